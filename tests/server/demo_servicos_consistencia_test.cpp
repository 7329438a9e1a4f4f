// A fresh demo database as run.sh makes it, beside the demo's services:
// every document the demo calls authorised (or cancelled after its
// authorisation) carries its protocol and its processed XML, signed by its
// issuer and SEFAZ through the demo's authority, and the company's manager
// server answers for it; so does it for the invoices entered from an NF-e
// whose DF-e the manager shows.
#include "servicos_demo.h"

#include "edoc/cte/tx2_cte.h"
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/documento_processado.h"
#include "edoc/manager_cliente.h"
#include "edoc/nativo/mdfe_fixture.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "fakes/test_pki.h"
#include "support/cups_privado.h"
#include "edoc/boletos/boletos_rest.h"
#include "payments/boleto/numeracao_boleto.h"
#include "payments/plugboleto.h"
#include "platform/data/query.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "server/demo_documents.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"
#include "support/test_output.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>

#include <cups/cups.h>

#include <cstdlib>

#include "platform/net/client_certificate.h"

#include <gtest/gtest.h>

namespace {

using namespace ne;

QString TextoDoPdf(const QByteArray& pdf);

// The PDF a preview drew, named on the coupon's tape, shows the coupon's key;
// it is removed once read, a copy kept in the test output to look at.
void PreviewMostraAChave(const QStringList& fita, const QString& chave)
{
    QString pdf;
    for (const QString& linha : fita)
        if (linha.contains(u"Arquivo PDF gerado em: "))
            pdf = linha.section(QStringLiteral("Arquivo PDF gerado em: "), 1).trimmed();
    ASSERT_FALSE(pdf.isEmpty()) << fita.join(u'\n').toStdString();
    QFile arquivo(pdf);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_TRUE(TextoDoPdf(arquivo.readAll()).remove(u' ').contains(chave));
    const QString copia = ne::testing::TestOutputDir() + QStringLiteral("/preview-") + chave + QStringLiteral(".pdf");
    QFile::remove(copia);
    arquivo.copy(copia);
    arquivo.remove();
}

class DemoServicosConsistencia : public ::testing::Test {
protected:
    DemoServicosConsistencia()
    {
        ui::App();
        host::ServicosDemo::PreparaCertificados();
        server::LigaDemoAosServicos(standIn.Db(), QFileInfo(test::TestPki::Get().clientPfx).path());
        servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    }

    std::vector<std::vector<QVariant>> Linhas(const QString& sql, const data::Params& params = {})
    {
        return standIn.Db().SelectRows(sql, params);
    }

    // Company 1's manager as the host reaches it.
    edoc::ClienteManager Cliente()
    {
        const auto p = Linhas(QStringLiteral(
            "SELECT P.XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_USUARIO, P.XML_SENHA, P.EDOC_DELIMITADOR, "
            "VORNA.SO_NUMERO(E.CGC) FROM VORNA_NFE.PARAMETROS P JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = "
            "P.CODIGO_EMPRESA WHERE P.CODIGO_EMPRESA = 1"));
        edoc::ConfiguracaoManager c;
        c.host = p.at(0)[0].toString();
        c.porta = p[0][1].toString();
        c.grupo = p[0][2].toString();
        c.usuario = p[0][3].toString();
        c.senha = p[0][4].toString();
        c.delimitador = p[0][5].toString();
        c.cnpj = p[0][6].toString();
        c.codigoEmpresa = 1;
        edoc::ClienteManager cliente;
        cliente.Configura(c);
        return cliente;
    }

    // A lot of one note of company 1 (number `numero`) as the roads write
    // it; its key in `chave`.
    static QString Lote(int numero, QString& chave)
    {
        const QString cnpj = QStringLiteral("11222333000181");
        const QString cNF = QString::number(10000000 + numero);
        const QString chave43 = QStringLiteral("422612") + cnpj + QStringLiteral("55001") +
                                QStringLiteral("%1").arg(numero, 9, 10, QChar(u'0')) + u'1' + cNF;
        const QString cDV = QString::number(edoc::nativo::DigitoVerificadorChave(chave43));
        chave = chave43 + cDV;
        QStringList linhas = edoc::nativo::NotaTX2(numero, 3, {{edoc::nativo::kIcmsNormal00, QStringLiteral("01")}},
                                                   {}, QStringLiteral("1"), chave);
        for (QString& l : linhas)
            if (l.startsWith(u"cDV_B23="))
                l = QStringLiteral("cDV_B23=") + cDV;
            else if (l.startsWith(u"CNPJ_C02="))
                l = QStringLiteral("CNPJ_C02=") + cnpj;
            else if (l.startsWith(u"CNPJ_E02="))
                l = QStringLiteral("CNPJ_E02=23456789000195");
            else if (l.startsWith(u"dhEmi_B09="))
                l = QStringLiteral("dhEmi_B09=") +
                    QDateTime::currentDateTime().addSecs(-60).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
        return (QStringList{QStringLiteral("NumLote=") + QString::number(numero), QStringLiteral("Formato=tx2")} +
                linhas + QStringList{QStringLiteral("ignorarmodo=true")})
            .join(QStringLiteral("\r\n"));
    }

    test::StandInDb standIn;
    std::unique_ptr<host::ServicosDemo> servicos;
};

// A lot sent to the demo manager is issued as a real manager issues it: the
// note written and signed by the module's engine, authorised by the demo
// SEFAZ under its rules, dated now, served as its processed XML and a DANFE
// that shows its number and key, cancelled by a signed event SEFAZ
// registers; a restart of the services forgets none of it and numbers its
// protocols on.
TEST_F(DemoServicosConsistencia, ALotSentToTheManagerIsIssuedServedCancelledAndRemembered)
{
    const int numero = 97101;
    QString chave;
    edoc::ClienteManager cliente = Cliente();
    ASSERT_EQ(cliente.Envia(QStringLiteral("nfe"), Lote(numero, chave)), QStringLiteral("OK"));
    EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty()) << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(servicos->Sefaz().SchemaRefusals().isEmpty());
    const test::DocumentoManager* nota = servicos->Manager(1).Documento(chave);
    ASSERT_NE(nota, nullptr);
    EXPECT_EQ(nota->situacao, QStringLiteral("AUTORIZADA")) << nota->cstat.toStdString() << ' ' << nota->motivo.toStdString();
    const QString protocolo = nota->protocolo;
    EXPECT_EQ(protocolo.size(), 15);
    EXPECT_EQ(protocolo, servicos->Sefaz().AuthorisedProtocol(chave));
    EXPECT_EQ(nota->dtAutorizacao.left(10), QDate::currentDate().toString(u"dd/MM/yyyy"));

    const QString xml = cliente.Xml(QStringLiteral("nfe"), chave);
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"NFe") + chave + u'"'));
    EXPECT_TRUE(xml.contains(QStringLiteral("<chNFe>") + chave + QStringLiteral("</chNFe>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + protocolo + QStringLiteral("</nProt>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpAmb>2</tpAmb><verAplic>FAKE</verAplic>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature xmlns=")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<dhRecbto>") + QDate::currentDate().toString(Qt::ISODate)));

    const QString pdf = cliente.ImprimePdf(QStringLiteral("nfe"), {{QStringLiteral("ChaveNota"), chave}});
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(lido.contains(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(numero)) ||
                lido.contains(QString::number(numero)))
        << lido.toStdString();
    EXPECT_TRUE(QString(lido).remove(u' ').contains(chave)) << lido.toStdString();

    // Voiding: its number is used, the next ones are free (once).
    const auto inutiliza = [&](int de, int ate) {
        return cliente.Post(QStringLiteral("/ManagerAPIWeb/nfe/inutiliza"),
                            {{QStringLiteral("Grupo"), QStringLiteral("SERRA_AZUL")},
                             {QStringLiteral("CNPJ"), QStringLiteral("11222333000181")},
                             {QStringLiteral("Ano"), QDate::currentDate().toString(u"yy")},
                             {QStringLiteral("Serie"), QStringLiteral("1")},
                             {QStringLiteral("NFIni"), QString::number(de)},
                             {QStringLiteral("NFFin"), QString::number(ate)},
                             {QStringLiteral("Justificativa"), QStringLiteral("Numeracao pulada por falha do sistema")}});
    };
    EXPECT_EQ(inutiliza(numero, numero + 2), QStringLiteral("|241|,Rejeição: Um número da faixa já foi utilizado"));
    const QString inutilizada = inutiliza(numero + 3, numero + 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15}\\|102\\|,")).match(inutilizada).hasMatch())
        << inutilizada.toStdString();
    EXPECT_TRUE(inutiliza(numero + 3, numero + 4).startsWith(u"|256|,")) << "voided twice";

    // Its cancellation: an event the engine signs and SEFAZ registers now.
    EXPECT_EQ(cliente.Post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"),
                           {{QStringLiteral("ChaveNota"), chave},
                            {QStringLiteral("Justificativa"), QStringLiteral("Pedido cancelado pelo cliente antes da saida")}}),
              QStringLiteral("CANCELAMENTO|") + chave + QStringLiteral("|Cancelamento de NF-e homologado"));
    const test::DocumentoManager* cancelada = servicos->Manager(1).Documento(chave);
    ASSERT_NE(cancelada, nullptr);
    EXPECT_EQ(cancelada->situacao, QStringLiteral("CANCELADA"));
    const QString protocoloCancelamento = cancelada->protocoloCancelamento;
    EXPECT_EQ(protocoloCancelamento.size(), 15);
    EXPECT_NE(protocoloCancelamento, protocolo);
    EXPECT_EQ(cancelada->dtCancelamento.left(10), QDate::currentDate().toString(u"dd/MM/yyyy"));
    EXPECT_TRUE(cancelada->xmlCancelamento.contains(QStringLiteral("<Signature xmlns=")));
    EXPECT_TRUE(cancelada->xmlCancelamento.contains(QStringLiteral("<nProt>") + protocoloCancelamento));
    EXPECT_TRUE(cancelada->xmlCancelamento.contains(QStringLiteral("<tpAmb>2</tpAmb>")));
    EXPECT_TRUE(servicos->Sefaz().SignatureRefusals().isEmpty());

    // A restart: the note is still known, cancelled, and the next protocol is new.
    servicos.reset();
    servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    const test::DocumentoManager* lembrada = servicos->Manager(1).Documento(chave);
    ASSERT_NE(lembrada, nullptr);
    EXPECT_EQ(lembrada->protocolo, protocolo);
    EXPECT_EQ(lembrada->situacao, QStringLiteral("CANCELADA"));
    EXPECT_EQ(lembrada->protocoloCancelamento, protocoloCancelamento);
    QString outra;
    ASSERT_EQ(Cliente().Envia(QStringLiteral("nfe"), Lote(numero + 5, outra)), QStringLiteral("OK"));
    const test::DocumentoManager* segunda = servicos->Manager(1).Documento(outra);
    ASSERT_NE(segunda, nullptr);
    EXPECT_EQ(segunda->situacao, QStringLiteral("AUTORIZADA"));
    EXPECT_NE(segunda->protocolo, protocolo);
    EXPECT_GT(segunda->protocolo.toLongLong(), protocolo.toLongLong());
}

// A point of sale's coupon sent through the demo manager is issued as a
// real one: written and signed by the module's NFC-e engine with the
// company's CSC, authorised by the demo SEFAZ under its rules (QR code
// hash included), kept as its processed XML, and previewed as the DANFC-e
// drawn from it.
TEST_F(DemoServicosConsistencia, ACouponSentThroughTheManagerIsIssuedAndPreviewedFromItsProcessedXml)
{
    QStringList fita;
    const auto anota = [&](const QString& linha, int cor) { fita << QString::number(cor) + u' ' + linha; };
    ASSERT_EQ(edoc::cupom::ExecutaCupomSemUsuario(QStringLiteral("envia"), {QStringLiteral("id=8201")}, anota,
                                                  &standIn.Db()),
              1)
        << fita.join(u'\n').toStdString();
    EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty()) << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
    EXPECT_TRUE(servicos->Sefaz().SchemaRefusals().isEmpty());
    const auto cupom = Linhas(QStringLiteral("SELECT CHAVE_ACESSO, SITUACAO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = 8201"));
    ASSERT_EQ(cupom.size(), 1u);
    const QString chave = cupom[0][0].toString().trimmed();
    EXPECT_EQ(cupom[0][1].toString().trimmed(), QStringLiteral("A"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("65"));

    const test::DocumentoManager* emitido = servicos->Manager(1).Documento(chave);
    ASSERT_NE(emitido, nullptr);
    EXPECT_EQ(emitido->protocolo, servicos->Sefaz().AuthorisedProtocol(chave));
    const QString xml = Cliente().Xml(QStringLiteral("nfce"), chave);
    EXPECT_TRUE(xml.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<mod>65</mod>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<infNFeSupl><qrCode>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature xmlns=")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<chNFe>") + chave + QStringLiteral("</chNFe>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + emitido->protocolo + QStringLiteral("</nProt>")));
    data::Params daChave;
    daChave.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    const auto guardado = standIn.Db().SelectRows(
        QStringLiteral("SELECT TIPO FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO WHERE CHAVE = :CHAVE"), daChave);
    ASSERT_EQ(guardado.size(), 1u);
    EXPECT_EQ(guardado[0][0].toString().trimmed(), QStringLiteral("nfce"));

    fita.clear();
    ASSERT_EQ(edoc::cupom::ExecutaCupomSemUsuario(QStringLiteral("preview"), {QStringLiteral("id=8201")}, anota,
                                                  &standIn.Db()),
              1)
        << fita.join(u'\n').toStdString();
    QString pdf;
    for (const QString& linha : fita)
        if (linha.contains(u"Arquivo PDF gerado em: "))
            pdf = linha.section(QStringLiteral("Arquivo PDF gerado em: "), 1).trimmed();
    ASSERT_FALSE(pdf.isEmpty()) << fita.join(u'\n').toStdString();
    const auto apaga = qScopeGuard([&] { QFile::remove(pdf); });
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(QString(lido).remove(u' ').contains(chave)) << lido.toStdString();

    // A restart: the manager still serves the coupon's processed XML.
    servicos.reset();
    servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    const test::DocumentoManager* lembrado = servicos->Manager(1).Documento(chave);
    ASSERT_NE(lembrado, nullptr);
    EXPECT_TRUE(lembrado->cupom);
    EXPECT_EQ(lembrado->xml, xml);
}

// A coupon issued as an NF-e is issued for real as the NFC-e is, by the
// NF-e engine under the NF-e's rules; either coupon's cancellation is an
// event the engine signs and SEFAZ registers, kept with the coupon, and a
// restart forgets neither.
TEST_F(DemoServicosConsistencia, ACouponIssuedEitherWayIsCancelledByAnEventSefazRegisters)
{
    struct Caso {
        int id;
        const char* tipo;
        const char* modelo;
    };
    for (const Caso& caso : {Caso{8208, "nfe", "55"}, Caso{8201, "nfce", "65"}}) {
        SCOPED_TRACE(caso.id);
        const QString tipo = QLatin1String(caso.tipo);
        const QStringList argumentos{QStringLiteral("id=%1").arg(caso.id), QStringLiteral("tipo=") + tipo};
        QStringList fita;
        const auto anota = [&](const QString& linha, int cor) { fita << QString::number(cor) + u' ' + linha; };
        const auto executa = [&](const QString& operacao, QStringList mais = {}) {
            fita.clear();
            return edoc::cupom::ExecutaCupomSemUsuario(operacao, argumentos + mais, anota, &standIn.Db());
        };
        ASSERT_EQ(executa(QStringLiteral("envia")), 1) << fita.join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty())
            << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().SchemaRefusals().isEmpty());
        const auto cupom = Linhas(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            ne::test::Valores({{"ID", caso.id}}));
        ASSERT_EQ(cupom.size(), 1u);
        const QString chave = cupom[0][0].toString().trimmed();
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.mid(20, 2), QLatin1String(caso.modelo));
        const test::DocumentoManager* emitido = servicos->Manager(1).Documento(chave);
        ASSERT_NE(emitido, nullptr);
        EXPECT_EQ(emitido->protocolo, servicos->Sefaz().AuthorisedProtocol(chave));
        EXPECT_TRUE(emitido->xml.contains(QStringLiteral("<mod>%1</mod>").arg(QLatin1String(caso.modelo))));
        EXPECT_TRUE(emitido->xml.contains(QStringLiteral("<Signature xmlns=")));
        EXPECT_TRUE(emitido->xml.contains(QStringLiteral("<nProt>") + emitido->protocolo + QStringLiteral("</nProt>")));
        // Only the NFC-e carries the consumer's QR code.
        EXPECT_EQ(emitido->xml.contains(QStringLiteral("<infNFeSupl>")), tipo == u"nfce");

        ASSERT_EQ(executa(QStringLiteral("preview")), 1) << fita.join(u'\n').toStdString();
        PreviewMostraAChave(fita, chave);

        ASSERT_EQ(executa(QStringLiteral("cancela"), {QStringLiteral("justificativa=Cliente desistiu da compra no caixa")}),
                  1)
            << fita.join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().SignatureRefusals().isEmpty());
        const test::DocumentoManager* cancelado = servicos->Manager(1).Documento(chave);
        ASSERT_NE(cancelado, nullptr);
        EXPECT_EQ(cancelado->situacao, QStringLiteral("CANCELADA"));
        const QString protocolo = cancelado->protocoloCancelamento;
        EXPECT_EQ(protocolo.size(), 15);
        EXPECT_NE(protocolo, emitido->protocolo);
        EXPECT_EQ(cancelado->dtCancelamento.left(10), QDate::currentDate().toString(u"dd/MM/yyyy"));
        EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<procEventoNFe")));
        EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<Signature xmlns=")));
        EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<chNFe>") + chave));
        EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<nProt>") + protocolo));
        const auto gravado = Linhas(
            QStringLiteral("SELECT SITUACAO, CANCELAMENTO_PROTOCOLO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            ne::test::Valores({{"ID", caso.id}}));
        ASSERT_EQ(gravado.size(), 1u);
        EXPECT_EQ(gravado[0][0].toString().trimmed(), QStringLiteral("C"));
        EXPECT_EQ(gravado[0][1].toString().trimmed(), protocolo);
        // SEFAZ holds it cancelled: a second cancellation is refused there.
        EXPECT_EQ(executa(QStringLiteral("cancela"), {QStringLiteral("justificativa=Cliente desistiu da compra no caixa")}), 0);

        servicos.reset();
        servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
        const test::DocumentoManager* lembrado = servicos->Manager(1).Documento(chave);
        ASSERT_NE(lembrado, nullptr);
        EXPECT_EQ(lembrado->situacao, QStringLiteral("CANCELADA"));
        EXPECT_EQ(lembrado->protocoloCancelamento, protocolo);
        EXPECT_TRUE(lembrado->cupom);
    }
}

// The point of sale's coupons the demo seeds as authorised are, at the
// manager, the processed coupons the NFC-e engine writes from their own
// text under their seeded protocol, kept across a restart; SEFAZ knows
// them, so a clerk's cancellation of one is registered there, and their
// preview draws the DANFC-e with the key.
TEST_F(DemoServicosConsistencia, TheSeededCouponsAreProcessedCouponsSefazKnowsAndCancels)
{
    QStringList fita;
    const auto anota = [&](const QString& linha, int cor) { fita << QString::number(cor) + u' ' + linha; };
    std::map<int, QString> xmls;
    for (int id : {8301, 8302}) {
        SCOPED_TRACE(id);
        const auto cupom = Linhas(
            QStringLiteral("SELECT CHAVE_ACESSO, NUMERO_PROTOCOLO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            ne::test::Valores({{"ID", id}}));
        ASSERT_EQ(cupom.size(), 1u);
        const QString chave = cupom[0][0].toString().trimmed();
        const QString protocolo = cupom[0][1].toString().trimmed();
        const test::DocumentoManager* conhecido = servicos->Manager(1).Documento(chave);
        ASSERT_NE(conhecido, nullptr);
        EXPECT_TRUE(edoc::DocumentoProcessado(conhecido->xml, chave)) << conhecido->xml.left(300).toStdString();
        EXPECT_TRUE(conhecido->xml.contains(QStringLiteral("<mod>65</mod>")));
        EXPECT_TRUE(conhecido->xml.contains(QStringLiteral("<infNFeSupl><qrCode>")));
        EXPECT_TRUE(conhecido->xml.contains(QStringLiteral("<Signature xmlns=")));
        EXPECT_TRUE(conhecido->xml.contains(QStringLiteral("<nProt>") + protocolo + QStringLiteral("</nProt>")));
        EXPECT_EQ(servicos->Sefaz().AuthorisedProtocol(chave), protocolo);
        xmls[id] = conhecido->xml;

        fita.clear();
        ASSERT_EQ(edoc::cupom::ExecutaCupomSemUsuario(QStringLiteral("preview"), {QStringLiteral("id=%1").arg(id)},
                                                      anota, &standIn.Db()),
                  1)
            << fita.join(u'\n').toStdString();
        PreviewMostraAChave(fita, chave);
    }

    // A restart writes nothing again: the manager serves what it kept.
    servicos.reset();
    servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    for (const auto& [id, xml] : xmls) {
        const auto chave = Linhas(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            ne::test::Valores({{"ID", id}}));
        const test::DocumentoManager* lembrado = servicos->Manager(1).Documento(chave.at(0)[0].toString().trimmed());
        ASSERT_NE(lembrado, nullptr);
        EXPECT_EQ(lembrado->xml, xml);
        EXPECT_TRUE(lembrado->cupom);
    }

    fita.clear();
    ASSERT_EQ(edoc::cupom::ExecutaCupomSemUsuario(
                  QStringLiteral("cancela"),
                  {QStringLiteral("id=8301"), QStringLiteral("justificativa=Cliente desistiu da compra no caixa")}, anota,
                  &standIn.Db()),
              1)
        << fita.join(u'\n').toStdString();
    EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty()) << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
    const auto cancelado = Linhas(QStringLiteral("SELECT SITUACAO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = 8301"));
    EXPECT_EQ(cancelado.at(0)[0].toString().trimmed(), QStringLiteral("C"));
}

// The files an earlier demo's manager kept are read into its table once:
// an authorised note and a cancelled one of a demo company come back at its
// manager after the start, a note of another issuer and a key the table
// already holds are left as they are, and the folder is renamed so that a
// second start reads nothing.
TEST_F(DemoServicosConsistencia, AnEarlierDemosManagerFolderIsTakenInOnce)
{
    QTemporaryDir raiz;
    const QString pasta = QDir(raiz.path()).filePath(QStringLiteral("manager-nfe"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const auto grava = [&](const QString& nome, const QString& texto) {
        QFile arquivo(QDir(pasta).filePath(nome));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(texto.toUtf8());
    };
    const QDateTime emissao = QDateTime::currentDateTime().addDays(-2);
    const auto nota = [&](const QString& cnpj, qint64 numero, const QString& protocolo) {
        server::NFeSimplesDemo n;
        n.chave = server::ChaveAcessoDemo(42, emissao.date(), cnpj, 55, 1, numero);
        n.emissao = emissao;
        n.autorizacao = emissao.addSecs(60);
        n.protocolo = protocolo;
        n.valorCentavos = 123456;
        n.nomeEmitente = QStringLiteral("FRIGORIFICO SERRA AZUL LTDA");
        n.ieEmitente = QStringLiteral("251234567");
        n.documentoDest = QStringLiteral("23456789000195");
        grava(n.chave + QStringLiteral("-nfe.xml"), server::NFeProcessadaDemo(n, QFileInfo(test::TestPki::Get().clientPfx).path()));
        return n.chave;
    };
    const QString autorizada = nota(QStringLiteral("11222333000181"), 97201, QStringLiteral("342269990000001"));
    const QString cancelada = nota(QStringLiteral("11222333000181"), 97202, QStringLiteral("342269990000002"));
    grava(cancelada + QStringLiteral("-caneve.xml"),
          QStringLiteral("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento><chNFe>%1</chNFe>"
                         "<tpEvento>110111</tpEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
                         "<cStat>135</cStat><chNFe>%1</chNFe><dhRegEvento>2026-12-20T10:15:00-03:00</dhRegEvento>"
                         "<nProt>342269990000003</nProt></infEvento></retEvento></procEventoNFe>")
              .arg(cancelada));
    const QString alheia = nota(QStringLiteral("23456789000195"), 97203, QStringLiteral("342269990000004"));
    // A key the table holds: what the manager issued stays.
    const QString conhecida = nota(QStringLiteral("11222333000181"), 97204, QStringLiteral("342269990000005"));
    data::Params daConhecida;
    daConhecida.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(conhecida);
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.DOCUMENTO_MANAGER_DEMO (CHAVE, CODIGO_EMPRESA, TIPO, "
                                        "PROTOCOLO) VALUES (:CHAVE, 1, 'nfe', '342269990000099')"),
                         daConhecida);

    const std::map<QString, int> empresas{{QStringLiteral("11222333000181"), 1}};
    host::ServicosDemo::ImportaPastaAntiga(standIn.Db(), pasta, empresas);
    EXPECT_FALSE(QFileInfo::exists(pasta));
    EXPECT_TRUE(QFileInfo(pasta + QStringLiteral(".importado")).isDir());

    servicos.reset();
    servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    const test::DocumentoManager* a = servicos->Manager(1).Documento(autorizada);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->situacao, QStringLiteral("AUTORIZADA"));
    EXPECT_EQ(a->protocolo, QStringLiteral("342269990000001"));
    EXPECT_EQ(a->numero, QStringLiteral("97201"));
    EXPECT_TRUE(a->xml.contains(QStringLiteral("<protNFe")));
    const test::DocumentoManager* c = servicos->Manager(1).Documento(cancelada);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->situacao, QStringLiteral("CANCELADA"));
    EXPECT_EQ(c->protocoloCancelamento, QStringLiteral("342269990000003"));
    EXPECT_EQ(c->dtCancelamento, QStringLiteral("20/12/2026 10:15:00"));
    EXPECT_EQ(servicos->Manager(1).Documento(alheia), nullptr);
    EXPECT_EQ(servicos->Manager(2).Documento(alheia), nullptr);
    const test::DocumentoManager* k = servicos->Manager(1).Documento(conhecida);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->protocolo, QStringLiteral("342269990000099"));

    // Once: the renamed folder is not read again.
    const auto contagem = [&] {
        return Linhas(QStringLiteral("SELECT COUNT(*) FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO")).at(0)[0].toInt();
    };
    const int antes = contagem();
    host::ServicosDemo::ImportaPastaAntiga(standIn.Db(), pasta, empresas);
    EXPECT_EQ(contagem(), antes);
}

// The services program holds no connection while it serves: what the
// managers issue is written on a connection of its own each time, after
// the one the start read the database with is gone.
TEST_F(DemoServicosConsistencia, WhatTheManagersIssueIsWrittenOnAConnectionOfItsOwn)
{
    int escritas = 0;
    const host::ServicosDemo::AcessoAoBanco porEscrita = host::ServicosDemo::AcessoPorEscrita(standIn.ServerName(), {});
    servicos.reset();
    {
        auto conexao = standIn.Reconnect();
        data::Database inicio;
        inicio.SetDatabaseName(QStringLiteral("Demo_Servicos"));
        inicio.AdoptHandle(conexao.get());
        servicos = std::make_unique<host::ServicosDemo>(
            inicio, true, [&](const std::function<void(data::Database&)>& acao) {
                ++escritas;
                porEscrita([&](data::Database& b) {
                    EXPECT_NE(&b, &inicio);
                    acao(b);
                });
            });
        inicio.ReleaseHandle();
    }
    QString chave;
    ASSERT_EQ(Cliente().Envia(QStringLiteral("nfe"), Lote(97301, chave)), QStringLiteral("OK"));
    EXPECT_EQ(escritas, 1);
    data::Params daChave;
    daChave.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    const auto linha = standIn.Db().SelectRows(
        QStringLiteral("SELECT TIPO, PROTOCOLO FROM VORNA_NFE.DOCUMENTO_MANAGER_DEMO WHERE CHAVE = :CHAVE"), daChave);
    ASSERT_EQ(linha.size(), 1u) << "committed where another connection sees it";
    EXPECT_EQ(linha[0][0].toString().trimmed(), QStringLiteral("nfe"));
    EXPECT_EQ(linha[0][1].toString().trimmed(), servicos->Manager(1).Documento(chave)->protocolo);
}

// A coupon made offline (its key says form 9) is issued in that form: its
// note says since when (with the issuer's offset) and why, as SEFAZ requires,
// and is authorised; a normal coupon says neither.
TEST_F(DemoServicosConsistencia, AnOfflineCouponCarriesItsEntryAndReasonAndANormalOneNeither)
{
    struct Caso {
        const char* nome;
        int id;
        QStringList argumentos;
        const char* motivo;  // none: no contingency fields at all
    };
    const Caso casos[] = {
        {"normal", 8201, {}, nullptr},
        {"offline, the clerk's reason", 8205,
         {QStringLiteral("forma=9"), QStringLiteral("motivo=Servidor da SEFAZ fora do ar")},
         "Servidor da SEFAZ fora do ar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QStringList fita;
        const auto anota = [&](const QString& linha, int cor) { fita << QString::number(cor) + u' ' + linha; };
        ASSERT_EQ(edoc::cupom::ExecutaCupomSemUsuario(QStringLiteral("envia"),
                                                      QStringList{QStringLiteral("id=%1").arg(c.id)} + c.argumentos,
                                                      anota, &standIn.Db()),
                  1)
            << fita.join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty())
            << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().SchemaRefusals().isEmpty());
        const auto cupom = Linhas(
            QStringLiteral("SELECT CHAVE_ACESSO, SITUACAO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            ne::test::Valores({{"ID", c.id}}));
        ASSERT_EQ(cupom.size(), 1u);
        const QString chave = cupom[0][0].toString().trimmed();
        EXPECT_EQ(cupom[0][1].toString().trimmed(), QStringLiteral("A"));
        const QString xml = Cliente().Xml(QStringLiteral("nfce"), chave);
        ASSERT_TRUE(xml.contains(QStringLiteral("<nfeProc"))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<tpEmis>%1</tpEmis>").arg(chave.mid(34, 1))));
        if (!c.motivo) {
            EXPECT_FALSE(xml.contains(QStringLiteral("<dhCont>")));
            EXPECT_FALSE(xml.contains(QStringLiteral("<xJust>")));
            continue;
        }
        EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>%1</xJust>").arg(QString::fromUtf8(c.motivo))));
        const QRegularExpression entrada(QStringLiteral("<dhCont>(\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}"
                                                        "[-+]\\d{2}:\\d{2})</dhCont>"));
        const auto m = entrada.match(xml);
        ASSERT_TRUE(m.hasMatch()) << xml.toStdString();
        // SC's clock: the entry is the instant the coupon was issued, not hours off.
        const QDateTime instante = QDateTime::fromString(m.captured(1), Qt::ISODate);
        EXPECT_TRUE(m.captured(1).endsWith(QStringLiteral("-03:00"))) << m.captured(1).toStdString();
        EXPECT_LE(std::abs(instante.secsTo(QDateTime::currentDateTimeUtc())), 600) << m.captured(1).toStdString();
    }
}

// A CT-e and a manifest sent to the demo manager are issued as an NF-e is:
// written and signed by the module's engines, authorised by the demo SEFAZ
// under its rules, served as their processed XML; their events are signed
// by the engines and registered by SEFAZ, each with its procEvento.
TEST_F(DemoServicosConsistencia, CTeAndManifestLotsAreIssuedAndTheirEventsRegisteredAtSefaz)
{
    edoc::ClienteManager cliente = Cliente();
    const auto semRecusas = [&] {
        EXPECT_TRUE(servicos->Sefaz().RuleRefusals().isEmpty()) << servicos->Sefaz().RuleRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().SchemaRefusals().isEmpty()) << servicos->Sefaz().SchemaRefusals().join(u'\n').toStdString();
        EXPECT_TRUE(servicos->Sefaz().SignatureRefusals().isEmpty());
    };
    const auto autorizado = [&](const QString& chave, const char* raiz) {
        const test::DocumentoManager* d = servicos->Manager(1).Documento(chave);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->situacao, QStringLiteral("AUTORIZADA")) << d->cstat.toStdString() << ' ' << d->motivo.toStdString();
        EXPECT_EQ(d->protocolo.size(), 15);
        EXPECT_EQ(d->dtAutorizacao.left(10), QDate::currentDate().toString(u"dd/MM/yyyy"));
        EXPECT_TRUE(d->xml.contains(QLatin1String(raiz))) << d->xml.left(200).toStdString();
        EXPECT_TRUE(d->xml.contains(QStringLiteral("<Signature xmlns=")));
        EXPECT_TRUE(d->xml.contains(QStringLiteral("<nProt>") + d->protocolo + QStringLiteral("</nProt>")));
    };

    // The demo's CT-e 7601 of company 1, as the server road writes it.
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    edoc::cte::TCTe cte;
    cte.id_cte = 7601;
    edoc::cte::MontarTX2CTe(cte, edoc::cte::CaminhoCTe::Servidor, log);
    const QString chaveCTe = cte.chave_acesso;
    EXPECT_EQ(cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/envia"),
                           {{QStringLiteral("arquivo"), (QStringList{QStringLiteral("Formato=tx2")} + *cte.CTe)
                                                            .join(QStringLiteral("\r\n"))}}),
              QStringLiteral("OK"));
    semRecusas();
    autorizado(chaveCTe, "<cteProc");
    // A CT-e the schema refuses: the manager's refusal names the TX2 field
    // and its line in the lot.
    {
        QStringList lote = QStringList{QStringLiteral("Formato=tx2")} + *cte.CTe;
        const qsizetype cep = lote.indexOf(QRegularExpression(QStringLiteral("(?i)cep_212=.*")));
        ASSERT_GE(cep, 0);
        lote[cep] = QStringLiteral("cep_212=0151");
        const QString recusa = cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/envia"),
                                            {{QStringLiteral("arquivo"), lote.join(QStringLiteral("\r\n"))}});
        EXPECT_TRUE(recusa.startsWith(u"EXCEPTION|")) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains(QStringLiteral("CEP: ")) &&
                    recusa.contains(QStringLiteral("(campo cep_212 do TX2, linha %1)").arg(cep + 1)))
            << recusa.toStdString();
        EXPECT_EQ(servicos->Manager(1).Documento(chaveCTe)->situacao, QStringLiteral("AUTORIZADA"))
            << "what it held stays";
    }
    const QString cancelaCTe = cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/cancela"),
                                            {{QStringLiteral("ChaveNota"), chaveCTe},
                                             {QStringLiteral("Justificativa"), QStringLiteral("Frete cancelado pelo tomador do servico")}});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15}\\|135\\|")).match(cancelaCTe).hasMatch()) << cancelaCTe.toStdString();
    semRecusas();
    const test::DocumentoManager* cancelado = servicos->Manager(1).Documento(chaveCTe);
    EXPECT_EQ(cancelado->situacao, QStringLiteral("CANCELADA"));
    EXPECT_EQ(cancelado->protocoloCancelamento, cancelaCTe.section(u'|', 0, 0));
    EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<procEventoCTe")));
    EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<Signature xmlns=")));
    EXPECT_TRUE(cancelado->xmlCancelamento.contains(QStringLiteral("<nProt>") + cancelado->protocoloCancelamento));

    // A manifest of company 1: authorised, a driver included, then closed.
    const edoc::nativo::ManifestoTX2 m = edoc::nativo::FixtureMDFe(QStringLiteral("simples"), 97201);
    QStringList linhas = m.tx2;
    for (QString& l : linhas)
        if (l.startsWith(u"dhEmi_14="))
            l = QStringLiteral("dhEmi_14=") +
                QDateTime::currentDateTime().addSecs(-60).toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate);
    const QString envio = cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/envia"),
                                       {{QStringLiteral("arquivo"), linhas.join(QStringLiteral("\r\n"))}});
    EXPECT_TRUE(envio.startsWith(QStringLiteral("LOTE|") + m.chave)) << envio.toStdString();
    semRecusas();
    autorizado(m.chave, "<mdfeProc");
    const QString protocoloMDFe = servicos->Manager(1).Documento(m.chave)->protocolo;
    const auto evento = [&](const char* operacao, std::vector<std::pair<QString, QString>> campos) {
        campos.insert(campos.begin(), {QStringLiteral("ChaveNota"), m.chave});
        campos.emplace_back(QStringLiteral("NumProtocolo"), protocoloMDFe);
        return cliente.Post(QStringLiteral("/ManagerAPIWeb/mdfe/") + QLatin1String(operacao), campos);
    };
    const QString condutor = evento("inccond", {{QStringLiteral("SequenciaEvento"), QStringLiteral("1")},
                                                {QStringLiteral("NomeCondutor"), QStringLiteral("JOAO DA SILVA")},
                                                {QStringLiteral("CPFCondutor"), QStringLiteral("52998224725")}});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15}\\|135\\|")).match(condutor).hasMatch()) << condutor.toStdString();
    const QString encerra = evento("encerra", {{QStringLiteral("SequenciaEvento"), QStringLiteral("1")},
                                               {QStringLiteral("DataEncerramento"), QDate::currentDate().toString(Qt::ISODate)},
                                               {QStringLiteral("CodUfEncerramento"), QStringLiteral("42")},
                                               {QStringLiteral("CodMunicipioEncerramento"), QStringLiteral("4205407")}});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{15}\\|135\\|")).match(encerra).hasMatch()) << encerra.toStdString();
    semRecusas();
    const test::DocumentoManager* encerrado = servicos->Manager(1).Documento(m.chave);
    EXPECT_EQ(encerrado->situacao, QStringLiteral("ENCERRADA"));
    EXPECT_EQ(encerrado->protocoloEncerramento, encerra.section(u'|', 0, 0));
    EXPECT_EQ(servicos->Sefaz().RequestsOf(QStringLiteral("MDFeRecepcaoEvento")).size(), 2);

    // The manager mails a document with the DACTE it draws, and refuses one
    // it holds no processed XML of.
    const auto email = [&](const QString& chave) {
        const QByteArray corpo = edoc::CodificaValorFormulario(
            QStringLiteral("EmailDestinatario=tomador@exemplo.com.br\r\nChaveNota=%1\r\nAnexaPDF=1").arg(chave));
        return cliente.Requisita("POST", QStringLiteral("/ManagerAPIWeb/cte/email"), {}, &corpo).Texto();
    };
    EXPECT_EQ(email(chaveCTe), QStringLiteral("OK,Email enviado com sucesso"));
    test::DocumentoManager stub;
    stub.chave = QString(chaveCTe).replace(40, 4, QStringLiteral("0000"));
    stub.xml = QStringLiteral("<cteProc versao=\"4.00\"><CTe><infCte Id=\"CTe%1\"/></CTe></cteProc>").arg(stub.chave);
    servicos->Manager(1).Adiciona(stub);
    EXPECT_TRUE(email(stub.chave).startsWith(QStringLiteral("EXCEPTION|"))) << email(stub.chave).toStdString();

    // Kept in the demo database: a restart answers for both as they stand.
    servicos.reset();
    servicos = std::make_unique<host::ServicosDemo>(standIn.Db(), true);
    const test::DocumentoManager* cteLembrado = servicos->Manager(1).Documento(chaveCTe);
    ASSERT_NE(cteLembrado, nullptr);
    EXPECT_EQ(cteLembrado->situacao, QStringLiteral("CANCELADA"));
    EXPECT_TRUE(cteLembrado->xml.contains(QStringLiteral("<cteProc")));
    EXPECT_TRUE(cteLembrado->xmlCancelamento.contains(QStringLiteral("<procEventoCTe")));
    const test::DocumentoManager* mdfeLembrado = servicos->Manager(1).Documento(m.chave);
    ASSERT_NE(mdfeLembrado, nullptr);
    EXPECT_EQ(mdfeLembrado->situacao, QStringLiteral("ENCERRADA"));
    EXPECT_EQ(mdfeLembrado->protocolo, protocoloMDFe);
    EXPECT_EQ(mdfeLembrado->protocoloEncerramento, encerra.section(u'|', 0, 0));
    // SEFAZ still knows the manifest it authorised, for its next events.
    EXPECT_FALSE(servicos->Sefaz().MDFeProtocol(m.chave).isEmpty());
}

// The text pdftotext reads from a PDF; empty when it is none.
QString TextoDoPdf(const QByteArray& pdf)
{
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(QStringLiteral("lido.pdf")));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(pdf) != pdf.size())
        return {};
    arquivo.close();
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo.fileName(), QStringLiteral("-")});
    return texto.waitForFinished(30000) ? QString::fromUtf8(texto.readAllStandardOutput()) : QString();
}

// The slip service draws each slip it registered with the module's own slip:
// the REST account's titles of invoice 8650 come back as slips that show
// their document number, value, bank and typeable line.
// The manager answers the expiry of the company's certificate, so the
// window shows the date and its warning instead of "not found".
TEST_F(DemoServicosConsistencia, TheManagerAnswersTheExpiryOfTheCompanysCertificate)
{
    const auto p = Linhas(QStringLiteral(
        "SELECT CAMINHO_CERTIFICADO, SENHA_CERTIFICADO FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1"));
    const QDateTime fim = net::ClientCertificate::ExpiryDate(p.at(0)[0].toString(), p[0][1].toString());
    EXPECT_EQ(Cliente().VencimentoCertificado(QStringLiteral("nfe"), QString()).trimmed(),
              fim.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

TEST_F(DemoServicosConsistencia, TheSlipServiceServesEachRegisteredSlipDrawnAsTheModuleDrawsIt)
{
    // The host reaches the slip service as run.sh points it there.
    servicos->UsaNesteProcesso();
    // Invoice 8650's exit note handed to the road, its titles numbered.
    standIn.Db().ExecSQL(QStringLiteral("INSERT INTO VORNA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (9, 8650)"));
    for (const double titulo : {8650.0, 8651.0})
        payments::boleto::gerarNossoNumero(standIn.Db(), titulo);
    data::Query titulos, observacoes;
    edoc::boletos::AbreTitulosPlugBoleto(standIn.Db(), titulos, true);
    edoc::boletos::PreparaObservacoesPlugBoleto(standIn.Db(), observacoes, titulos);
    QStringList log;
    const payments::boleto::LogBoleto registra = [&](const QString& linhas, const QColor& cor) {
        if (cor == QColor(Qt::red))
            log << linhas;
    };
    payments::boleto::PlugBoleto cliente(standIn.Db());
    cliente.IncluirBoletos(titulos, observacoes, registra);
    edoc::boletos::AbreTitulosPlugBoleto(standIn.Db(), titulos, true);
    cliente.ImprimirBoletos(titulos, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), {}, registra);
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    const auto boletos = Linhas(QStringLiteral(
        "SELECT B.BOLETO_IMPRESSO, T.NUMERO_TITULO FROM VORNA_FIN.TITULO_RECEBER_BOLETO B JOIN VORNA_FIN.TITULO_RECEBER T "
        "ON T.SEQUENCIAL_TITULO_RECEBER = B.SEQUENCIAL_TITULO_RECEBER WHERE T.SEQUENCIAL_TITULO_RECEBER IN (8650, 8651)"));
    ASSERT_EQ(boletos.size(), size_t(2));
    for (const auto& b : boletos) {
        const QString texto = TextoDoPdf(b[0].toByteArray());
        const std::string onde = b[1].toString().toStdString() + ":\n" + texto.toStdString();
        EXPECT_TRUE(texto.contains(b[1].toString().trimmed())) << onde;
        EXPECT_TRUE(texto.contains(QStringLiteral("1.234,56"))) << onde;
        EXPECT_TRUE(texto.contains(QStringLiteral("237-2"))) << onde;
        EXPECT_TRUE(texto.contains(QStringLiteral("Serra Azul Ltda CNPJ: 11.222.333/0001-81"))) << onde;
        // The typeable line: bank and currency, and the due date's factor
        // (not 0000: the slip has its due date).
        static const QRegularExpression linha(QStringLiteral("2379\\d\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d (\\d{4})\\d{10}"));
        const QRegularExpressionMatch achada = linha.match(texto);
        ASSERT_TRUE(achada.hasMatch()) << onde;
        EXPECT_NE(achada.captured(1), QStringLiteral("0000")) << onde;
    }
}

// The manager prints at the station's CUPS queue and says so only when the
// queue took the job; a queue that does not exist is the manager's
// exception, and nothing is printed.
TEST_F(DemoServicosConsistencia, TheManagerPrintsAtTheStationsQueueAndSaysSoOnlyWhenItTookTheJob)
{
    ne::testing::CupsPrivado cups;
    if (const QString porque = cups.Inicia(); !porque.isEmpty()) {
        if (!cups.PodeRodar())
            GTEST_SKIP() << porque.toStdString();
        FAIL() << porque.toStdString();
    }
    // The station's lp reaches the test's scheduler.
    const QByteArray servidorAntes = qgetenv("CUPS_SERVER");
    QByteArray servidor(cupsServer());
    if (!servidor.contains(':'))
        servidor += ':' + QByteArray::number(ippPort());
    qputenv("CUPS_SERVER", servidor);
    const auto restaura = qScopeGuard([&] {
        if (servidorAntes.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", servidorAntes);
    });
    const auto nota = Linhas(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = 1 "
                                            "AND SITUACAO = 'A' AND ARQUIVO_NFE LIKE '%<protNFe%' ORDER BY ID_NOTA_FISCAL"));
    ASSERT_FALSE(nota.empty());
    const QString chave = nota[0][0].toString().trimmed();
    const auto imprime = [&](const QString& fila) {
        return Cliente().Get(QStringLiteral("/ManagerAPIWeb/nfe/imprime"),
                             {{QStringLiteral("ChaveNota"), chave},
                              {QStringLiteral("Impressora"), fila},
                              {QStringLiteral("ModoImpressao"), QStringLiteral("Impressora")},
                              {QStringLiteral("quantidade"), QStringLiteral("1")},
                              {QStringLiteral("Url"), QStringLiteral("0")}});
    };
    EXPECT_TRUE(imprime(QStringLiteral("fila-que-nao-existe")).startsWith(u"EXCEPTION|"));
    EXPECT_TRUE(cups.Trabalhos().isEmpty());
    EXPECT_EQ(imprime(ne::testing::CupsPrivado::Fila()).toStdString(), "OK");
    // The queue's job is the note's DANFE.
    for (int espera = 0; espera < 100 && cups.Trabalhos().isEmpty(); ++espera)
        QThread::msleep(100);
    QFile registro(QDir(cups.Pasta()).filePath(QStringLiteral("log/error_log")));
    ASSERT_EQ(cups.Trabalhos().size(), 1) << (registro.open(QIODevice::ReadOnly) ? registro.readAll().toStdString() : "");
    QFile trabalho(cups.Arquivo(cups.Trabalhos().front(), QStringLiteral("pdf")));
    for (int espera = 0; espera < 100 && trabalho.size() == 0; ++espera)
        QThread::msleep(100);
    ASSERT_TRUE(trabalho.open(QIODevice::ReadOnly));
    EXPECT_TRUE(TextoDoPdf(trabalho.readAll()).remove(u' ').contains(chave));
}

// A lot the engine cannot issue is the manager's exception to the send, and
// leaves no note behind.
TEST_F(DemoServicosConsistencia, ALotTheEngineRefusesIsTheManagersExceptionAndLeavesNothing)
{
    QString chave;
    QString lote = Lote(97103, chave);
    lote.replace(QStringLiteral("\r\nnNF_B08=97103"), QStringLiteral("\r\nnNF_B08=97103\r\nCampoDesconhecido_Z99=1"));
    EXPECT_THROW(Cliente().Envia(QStringLiteral("nfe"), lote), std::exception);
    EXPECT_EQ(servicos->Manager(1).Documento(chave), nullptr);

    // A value the schema refuses: the refusal names the TX2 field and its line.
    QStringList linhas = Lote(97104, chave).split(QStringLiteral("\r\n"));
    const qsizetype ncm = linhas.indexOf(QRegularExpression(QStringLiteral("NCM_I05=.*")));
    ASSERT_GE(ncm, 0);
    linhas[ncm] = QStringLiteral("NCM_I05=1234");
    try {
        Cliente().Envia(QStringLiteral("nfe"), linhas.join(QStringLiteral("\r\n")));
        ADD_FAILURE() << "sent";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("(campo NCM_I05 do TX2, linha %1)").arg(ncm + 1)))
            << e.what();
    }
    EXPECT_EQ(servicos->Manager(1).Documento(chave), nullptr);
}

TEST_F(DemoServicosConsistencia, EveryOwnDocumentTheDemoCallsAuthorisedHasProtocolSignedXmlAndIsKnownToTheManager)
{
    // Each query gives key, company, protocol, XML, state and row of the
    // company's own issues of the kind.
    const struct {
        const char* tipo;
        const char* sql;
        const char* chaveNoProtocolo;
        const char* numeroExigido;  // one of them, at least
    } fontes[] = {
        {"NF-e",
         "SELECT N.CHAVE_ACESSO, N.CODIGO_EMPRESA, N.NUMERO_PROTOCOLO, N.ARQUIVO_NFE, N.SITUACAO, N.ID_NOTA_FISCAL "
         "FROM VORNA_NFE.NOTA_FISCAL N JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
         "WHERE N.SITUACAO IN ('A', 'C') AND N.CHAVE_ACESSO IS NOT NULL AND SUBSTR(N.CHAVE_ACESSO, 21, 2) = '55' "
         "AND SUBSTR(N.CHAVE_ACESSO, 7, 14) = VORNA.SO_NUMERO(E.CGC)",
         "chNFe", "700"},
        {"CT-e",
         "SELECT C.CHAVE_ACESSO, C.CODIGO_EMPRESA, C.NUMERO_PROTOCOLO, C.ARQUIVO_CTE, C.SITUACAO, C.ID_CTE "
         "FROM VORNA_FIS.CTE C JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
         "WHERE C.SITUACAO IN ('A', 'C') AND C.CHAVE_ACESSO IS NOT NULL AND SUBSTR(C.CHAVE_ACESSO, 21, 2) = '57' "
         "AND SUBSTR(C.CHAVE_ACESSO, 7, 14) = VORNA.SO_NUMERO(E.CGC)",
         "chCTe", "7761"},
        {"MDF-e",
         "SELECT M.CHAVE_ACESSO, M.CODIGO_EMPRESA, M.NUMERO_PROTOCOLO, M.ARQUIVO_MDFE, M.SITUACAO_MDFE, M.ID_MDFE "
         "FROM VORNA_FIS.MDFE M JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
         "WHERE M.SITUACAO_MDFE IN ('A', 'C', 'E') AND M.CHAVE_ACESSO IS NOT NULL "
         "AND SUBSTR(M.CHAVE_ACESSO, 21, 2) = '58' AND SUBSTR(M.CHAVE_ACESSO, 7, 14) = VORNA.SO_NUMERO(E.CGC)",
         "chMDFe", "8050"},
    };
    for (const auto& f : fontes) {
        const QString tipo = QString::fromLatin1(f.tipo);
        const QString id = tipo == u"NF-e" ? QStringLiteral("NFe") : tipo == u"CT-e" ? QStringLiteral("CTe")
                                                                                    : QStringLiteral("MDFe");
        bool exigido = false;
        for (const auto& n : Linhas(QString::fromLatin1(f.sql))) {
            const QString chave = n[0].toString().trimmed();
            const std::string onde = (tipo + u' ' + n[5].toString() + u' ' + chave).toStdString();
            const QString protocolo = n[2].toString().trimmed();
            const QString xml = n[3].toString();
            exigido = exigido || chave.mid(25, 9).toLongLong() == QByteArray(f.numeroExigido).toLongLong();
            EXPECT_EQ(protocolo.size(), 15) << onde;
            EXPECT_TRUE(xml.contains(QStringLiteral("Id=\"") + id + chave + u'"')) << onde;
            const QString tag = QString::fromLatin1(f.chaveNoProtocolo);
            EXPECT_TRUE(xml.contains(u'<' + tag + u'>' + chave + QStringLiteral("</") + tag + u'>')) << onde;
            EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>") + protocolo + QStringLiteral("</nProt>"))) << onde;
            EXPECT_TRUE(xml.contains(u"<cStat>100</cStat>")) << onde;
            EXPECT_TRUE(xml.contains(u"<tpAmb>2</tpAmb>")) << onde;
            // The issuer's signature and SEFAZ's on the protocol.
            EXPECT_EQ(xml.count(u"<Signature xmlns="), 2) << onde;
            const test::DocumentoManager* conhecido = servicos->Manager(n[1].toInt()).Documento(chave);
            ASSERT_NE(conhecido, nullptr) << onde << ": the manager does not know it";
            EXPECT_EQ(conhecido->protocolo, protocolo) << onde;
            EXPECT_EQ(conhecido->xml, xml) << onde;
            const QString situacao = n[4].toString();
            EXPECT_EQ(conhecido->situacao, situacao == u"C"   ? u"CANCELADA"
                                           : situacao == u"E" ? u"ENCERRADA"
                                                              : u"AUTORIZADA")
                << onde;
        }
        EXPECT_TRUE(exigido) << f.tipo << " " << f.numeroExigido << " is among the authorised documents";
    }
}

// The totals of each own note's XML add up: the items' value is the note's,
// and its ICMS is the items'.
TEST_F(DemoServicosConsistencia, TheTotalsOfTheOwnNotesXmlAddUp)
{
    const auto notas = Linhas(QStringLiteral("SELECT ID_NOTA_FISCAL, ARQUIVO_NFE, VALOR_TOTAL FROM VORNA_NFE.NOTA_FISCAL "
                                             "WHERE ARQUIVO_NFE LIKE '%<protNFe%'"));
    ASSERT_FALSE(notas.empty());
    const auto valor = [](const QString& xml, const QString& tag, qsizetype de = 0) {
        const qsizetype inicio = xml.indexOf(u'<' + tag + u'>', de);
        if (inicio < 0)
            return -1.0;
        const qsizetype v = inicio + tag.size() + 2;
        return xml.mid(v, xml.indexOf(u'<', v) - v).toDouble();
    };
    for (const auto& n : notas) {
        const QString xml = n[1].toString();
        const std::string onde = "NOTA_FISCAL " + n[0].toString().toStdString();
        const qsizetype total = xml.indexOf(u"<ICMSTot>");
        ASSERT_GE(total, 0) << onde;
        double produtos = 0, icms = 0;
        for (qsizetype det = xml.indexOf(u"<det "); det >= 0 && det < total; det = xml.indexOf(u"<det ", det + 1)) {
            produtos += valor(xml, QStringLiteral("vProd"), det);
            icms += valor(xml, QStringLiteral("vICMS"), det);
        }
        EXPECT_DOUBLE_EQ(valor(xml, QStringLiteral("vProd"), total), produtos) << onde;
        EXPECT_DOUBLE_EQ(valor(xml, QStringLiteral("vICMS"), total), icms) << onde;
        EXPECT_DOUBLE_EQ(valor(xml, QStringLiteral("vNF"), total), n[2].toDouble()) << onde;
    }
}

TEST_F(DemoServicosConsistencia, TheImportedDFeInvoicesAreKnownToTheManagerWithTheirXml)
{
    const auto notas = Linhas(QStringLiteral(
        "SELECT N.CHAVE_ACESSO_NFE, N.CODIGO_EMPRESA, N.NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA N "
        "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
        "WHERE N.ID_NOTA_FISCAL IS NOT NULL AND N.CHAVE_ACESSO_NFE IS NOT NULL "
        "AND SUBSTR(N.CHAVE_ACESSO_NFE, 7, 14) <> VORNA.SO_NUMERO(E.CGC)"));
    QList<int> vistas;
    for (const auto& n : notas) {
        const QString chave = n[0].toString().trimmed();
        const std::string onde = "NOTA_ENTRADA " + n[2].toString().toStdString();
        vistas << n[2].toInt();
        const test::DocumentoManager* conhecido = servicos->Manager(n[1].toInt()).Documento(chave);
        ASSERT_NE(conhecido, nullptr) << onde << ": the manager does not know it";
        EXPECT_TRUE(conhecido->xml.contains(QStringLiteral("<chNFe>") + chave)) << onde;
        EXPECT_EQ(conhecido->xml.count(u"<Signature xmlns="), 2) << onde;
    }
    // The head office's invoice 2890 and the branch's 4417: each NF-e is
    // among its company's received XML (the DF-e tab's export reads it
    // there), and the inbox does not offer it again.
    for (const auto& [numero, empresa] : {std::pair{2890, 1}, std::pair{4417, 2}}) {
        EXPECT_TRUE(vistas.contains(numero)) << "invoice " << numero << " is among them";
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("NUMERO")).SetAsFloat(numero);
        const auto recebida = standIn.Db().SelectRows(
            QStringLiteral("SELECT X.ARQUIVO_XML, R.CODIGO_EMPRESA FROM VORNA_FIS.MDE_XMLNFE X JOIN "
                           "VORNA_FIS.MDE_CONSULTARETORNO R ON R.ID_MDE_CONSULTARETORNO = X.ID_MDE_CONSULTARETORNO "
                           "JOIN VORNA_MAT.NOTA_ENTRADA N ON N.CHAVE_ACESSO_NFE = X.CHAVE WHERE N.NOTA_ENTRADA = :NUMERO"),
            p);
        ASSERT_EQ(recebida.size(), size_t(1)) << "invoice " << numero;
        EXPECT_EQ(recebida[0][1].toInt(), empresa) << "invoice " << numero;
        EXPECT_EQ(recebida[0][0].toString().count(u"<Signature xmlns="), 2) << "invoice " << numero;
    }
}

// An own NF-e the demo shows as sent (in processing, authorised, cancelled)
// has its key, or the manager's Envia and Exporta XML find nothing for it:
// the settlement's note 8301 of purchase order 9000301 among them.
TEST_F(DemoServicosConsistencia, EveryOwnNFeShownAsSentHasAKey)
{
    for (const auto& l : Linhas(QStringLiteral(
             "SELECT ID_NOTA_FISCAL FROM VORNA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 AND SITUACAO IN ('P', 'A', 'C') "
             "AND NUMERO_DOCUMENTO IS NOT NULL AND CHAVE_ACESSO IS NULL")))
        ADD_FAILURE() << "NF-e " << l[0].toString().toStdString() << " is shown as sent without a key";
    const auto nota8301 =
        Linhas(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 9000301"));
    ASSERT_EQ(nota8301.size(), size_t(1));
    EXPECT_EQ(nota8301[0][0].toString().mid(25, 9), QStringLiteral("000008301"));
}

// The NFS-e tab lists each service note with whom it bills and its value,
// the sum of its services.
TEST_F(DemoServicosConsistencia, EachServiceNoteNamesItsCustomerAndItsServicesTotal)
{
    const auto notas = Linhas(QStringLiteral(
        "SELECT N.ID_NOTA_FISCAL, N.NOME_DEST, N.VALOR_TOTAL, (SELECT SUM(I.VALOR_TOTAL) FROM "
        "VORNA_MAT.ITEM_NOTA_SERVICO I JOIN VORNA_MAT.NOTA_SAIDA S ON S.SEQUENCIAL_NOTA_SAIDA = "
        "I.SEQUENCIAL_NOTA_SAIDA WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) FROM VORNA_NFE.NOTA_FISCAL N "
        "WHERE N.EMITENTE = 0 AND N.ID_NOTA_FISCAL IN (52001, 52003, 52004)"));
    ASSERT_EQ(notas.size(), size_t(3));
    for (const auto& n : notas) {
        const std::string onde = n[0].toString().toStdString();
        EXPECT_FALSE(n[1].toString().trimmed().isEmpty()) << onde;
        ASSERT_FALSE(n[3].isNull()) << onde << ": no services";
        EXPECT_NEAR(n[2].toDouble(), n[3].toDouble(), 0.005) << onde;
    }
}

// Both companies' manager tabs hold a document in each state a clerk meets
// there: typing (D), processing (P), authorised (A), cancelled (C), denied
// (G), closed (E) for manifests, and each kind's contingency forms (NF-e:
// EPEC 4, FS-DA 5, SVC-AN 6; CT-e: EPEC 4, SVC-SP 8; MDF-e: offline 2).
TEST_F(DemoServicosConsistencia, EachManagerTabOfBothCompaniesHasItsStates)
{
    const struct {
        const char* aba;
        const char* sql;
        QStringList estados;
    } abas[] = {
        {"NF-e", "SELECT DISTINCT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = :EMPRESA AND EMITENTE = 1",
         {"D", "P", "A", "C", "G"}},
        {"NF-e em contingência",
         "SELECT DISTINCT FORMA_EMISSAO FROM VORNA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = :EMPRESA "
         "AND EMITENTE = 1 AND SITUACAO IN ('P', 'A')",
         {"1", "4", "5", "6"}},
        {"Romaneio",
         "SELECT DISTINCT N.SITUACAO FROM VORNA_MAT.NOTA_SAIDA S JOIN VORNA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = "
         "S.ID_NOTA_FISCAL JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO "
         "WHERE R.CODIGO_EMPRESA = :EMPRESA",
         {"D", "P", "A", "C", "G"}},
        {"NFS-e", "SELECT DISTINCT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE CODIGO_EMPRESA = :EMPRESA AND EMITENTE = 0",
         {"D", "P"}},
        {"CT-e", "SELECT DISTINCT SITUACAO FROM VORNA_FIS.CTE WHERE CODIGO_EMPRESA = :EMPRESA",
         {"D", "P", "A", "C", "G"}},
        {"CT-e em contingência",
         "SELECT DISTINCT FORMA_EMISSAO FROM VORNA_FIS.CTE WHERE CODIGO_EMPRESA = :EMPRESA AND SITUACAO IN ('P', 'A')",
         {"1", "4", "8"}},
        // The tab lists the manifests closed for editing.
        {"MDF-e",
         "SELECT DISTINCT SITUACAO_MDFE FROM VORNA_FIS.MDFE WHERE CODIGO_EMPRESA = :EMPRESA "
         "AND SITUACAO_FECHAMENTO = 'F'",
         {"D", "P", "A", "C", "E", "G"}},
        {"MDF-e em contingência",
         "SELECT DISTINCT FORMA_EMISSAO FROM VORNA_FIS.MDFE WHERE CODIGO_EMPRESA = :EMPRESA "
         "AND SITUACAO_FECHAMENTO = 'F' AND SITUACAO_MDFE IN ('P', 'A')",
         {"1", "2"}},
        // A cattle purchase order's settlement notes.
        {"Ordem de Compra",
         "SELECT DISTINCT N.SITUACAO FROM VORNA_PEC.ACERTO A JOIN VORNA_PEC.ACERTO_NOTA_FISCAL ANF ON ANF.ID_ACERTO = "
         "A.ID_ACERTO JOIN VORNA_NFE.NOTA_FISCAL N ON N.SEQUENCIAL_NOTA = ANF.SEQUENCIAL_NOTA_ENTRADA "
         "WHERE N.CODIGO_EMPRESA = :EMPRESA",
         {"A"}},
        // An invoice entered from an NF-e another issuer addressed to the
        // company, which opens the DF-e tab.
        {"DF-e",
         "SELECT DISTINCT NVL(N.IMPORTADA, 0) FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_FIS.EMPRESA E ON "
         "E.CODIGO_EMPRESA = N.CODIGO_EMPRESA WHERE N.CODIGO_EMPRESA = :EMPRESA AND N.ID_NOTA_FISCAL IS NOT NULL "
         "AND SUBSTR(N.CHAVE_ACESSO_NFE, 7, 14) <> VORNA.SO_NUMERO(E.CGC)",
         {"1"}},
    };
    for (const int empresa : {1, 2})
        for (const auto& a : abas) {
            data::Params p;
            p.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
            QStringList presentes;
            for (const auto& l : standIn.Db().SelectRows(QString::fromLatin1(a.sql), p))
                presentes << (l[0].typeId() == QMetaType::QString ? l[0].toString().trimmed()
                                                                  : QString::number(l[0].toInt()));
            for (const QString& estado : a.estados)
                EXPECT_TRUE(presentes.contains(estado))
                    << "company " << empresa << ", " << a.aba << ": no document in " << estado.toStdString();
        }
}

// A document sent in contingency carries its form in its key (tpEmis at
// position 35), and every sent one has a key: SEFAZ refuses a key whose
// form is not the document's.
TEST_F(DemoServicosConsistencia, EverySentDocumentHasAKeyInItsEmissionForm)
{
    const char* fontes[] = {
        "SELECT 'NF-e', ID_NOTA_FISCAL, CHAVE_ACESSO, FORMA_EMISSAO FROM VORNA_NFE.NOTA_FISCAL WHERE EMITENTE = 1 "
        "AND SITUACAO IN ('P', 'A', 'C', 'G') AND CODIGO_EMPRESA IN (1, 2)",
        "SELECT 'CT-e', ID_CTE, CHAVE_ACESSO, FORMA_EMISSAO FROM VORNA_FIS.CTE WHERE SITUACAO IN ('P', 'A', 'C', 'G') "
        "AND CODIGO_EMPRESA IN (1, 2) AND NVL(ESPECIE, 'CTE') = 'CTE'",
        "SELECT 'MDF-e', ID_MDFE, CHAVE_ACESSO, FORMA_EMISSAO FROM VORNA_FIS.MDFE WHERE SITUACAO_MDFE IN "
        "('P', 'A', 'C', 'E', 'G') AND CODIGO_EMPRESA IN (1, 2)",
    };
    for (const char* sql : fontes)
        for (const auto& l : Linhas(QString::fromLatin1(sql))) {
            const QString chave = l[2].toString().trimmed();
            const std::string onde = (l[0].toString() + u' ' + l[1].toString() + u' ' + chave).toStdString();
            ASSERT_EQ(chave.size(), 44) << onde;
            EXPECT_EQ(chave.right(1).toInt(), server::DigitoChaveAcesso(QStringView(chave).left(43))) << onde;
            if (!l[3].isNull())
                EXPECT_EQ(chave.mid(34, 1).toInt(), l[3].toInt()) << onde;
        }
    // Trip 7401's CT-e and the manifests of CT-e 7702 and of the insured
    // 7760 are authorised with their protocol and processed XML.
    for (const auto& [sql, id] : {std::pair{"SELECT NUMERO_PROTOCOLO, ARQUIVO_CTE FROM VORNA_FIS.CTE WHERE ID_CTE = 7401",
                                            "CT-e 7401"},
                                  std::pair{"SELECT NUMERO_PROTOCOLO, ARQUIVO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = 7702",
                                            "MDF-e 7702"},
                                  std::pair{"SELECT NUMERO_PROTOCOLO, ARQUIVO_MDFE FROM VORNA_FIS.MDFE WHERE ID_MDFE = 7760",
                                            "MDF-e 7760"}}) {
        const auto l = Linhas(QString::fromLatin1(sql));
        ASSERT_EQ(l.size(), size_t(1)) << id;
        EXPECT_EQ(l[0][0].toString().trimmed().size(), 15) << id;
        EXPECT_TRUE(l[0][1].toString().contains(QStringLiteral("<nProt>") + l[0][0].toString().trimmed())) << id;
    }
}

} // namespace
