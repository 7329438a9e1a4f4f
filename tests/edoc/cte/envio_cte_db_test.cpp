// The component path's CT-e send on the stand-in: the demo CT-e written,
// signed and checked by the native engine's writer, SEFAZ's answer scripted
// per key; what each answer leaves in the CT-e row and the log, and which
// CT-e go out at all.
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/escritor_cte.h"

#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

const bool kEsquemas = [] {
    qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    return true;
}();

constexpr int kSerie1Numero12 = 7601;
constexpr int kSerie2Numero12 = 7604;
constexpr int kCst60 = 7605;

// The engine's own writing and signing; SEFAZ's side scripted: the answer
// code per key (none: no answer in time), the processed CT-e left in the
// folder for an authorisation.
class ComponenteRoteirizado : public IComponenteCTe {
public:
    QByteArray GerarXMLporTX2(const QStringList& tx2) override
    {
        escrito_ = EscreveCTe400(tx2);
        return escrito_.xml;
    }
    QByteArray AssinarCT(const QByteArray&) override
    {
        static const auto certificado =
            net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password);
        AssinaCTe(escrito_, certificado);
        ValidaCTe400(escrito_);
        return escrito_.xml;
    }
    QByteArray EnviarCTSincrono(const QByteArray& assinado) override
    {
        // The key of the CT-e on the wire, which may be one kept from before.
        const qsizetype id = assinado.indexOf("Id=\"CTe") + 7;
        const QString chave = QString::fromLatin1(assinado.mid(id, 44));
        enviadas << chave;
        if (!codigos.contains(chave))
            throw net::ENetError(net::ENetError::Kind::Timeout,
                                 QStringLiteral("A SEFAZ não respondeu no tempo limite."));
        const int codigo = codigos.value(chave);
        const QByteArray motivo = codigo == 100   ? "Autorizado o uso do CT-e"
                                  : codigo == 110 ? "Uso Denegado"
                                                  : "Rejeição: CT-e sem seguro";
        QByteArray prot = "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chCTe>" +
                          chave.toLatin1() + "</chCTe><dhRecbto>2026-12-18T14:05:09-03:00</dhRecbto>";
        if (codigo == 100 || codigo == 110)
            prot += "<nProt>342260000076011</nProt>";
        prot += "<cStat>" + QByteArray::number(codigo) + "</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protCTe>";
        if (codigo == 100) {
            QFile arquivo(QDir(pasta.path()).filePath(chave + "-cte.xml"));
            arquivo.open(QIODevice::WriteOnly);
            arquivo.write("<cteProc versao=\"4.00\">" + assinado + prot + "</cteProc>");
        }
        return "<retCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>42</cUF>"
               "<verAplic>T</verAplic><cStat>" +
               QByteArray::number(codigo) + "</cStat><xMotivo>" + motivo + "</xMotivo>" + prot + "</retCTe>";
    }
    QString DiretorioXmlTomadorServico() const override { return pasta.path(); }
    // What SEFAZ knows of a key: 217 (no record) unless scripted.
    QByteArray ConsultarCT(const QString& chave) override
    {
        consultadas << chave;
        const int codigo = situacoes.value(chave, 217);
        QByteArray resposta = "<retConsSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"
                              "<tpAmb>2</tpAmb><verAplic>T</verAplic><cStat>" +
                              QByteArray::number(codigo) + "</cStat><xMotivo>" +
                              (codigo == 100   ? "Autorizado o uso do CT-e"
                               : codigo == 101 ? "Cancelamento de CT-e homologado"
                                               : "CT-e nao consta na base de dados da SEFAZ") +
                              "</xMotivo><cUF>42</cUF>";
        if (codigo == 101)
            resposta += "<procEventoCTe versao=\"4.00\"><eventoCTe versao=\"4.00\"><infEvento Id=\"ID110111" +
                        chave.toLatin1() + "001\"><tpEvento>110111</tpEvento></infEvento></eventoCTe>"
                        "<retEventoCTe versao=\"4.00\"><infEvento><cStat>135</cStat><chCTe>" + chave.toLatin1() +
                        "</chCTe><tpEvento>110111</tpEvento><dhRegEvento>2026-12-19T09:30:00-03:00</dhRegEvento>"
                        "<nProt>342260000078777</nProt></infEvento></retEventoCTe></procEventoCTe>";
        if (codigo == 100)
            resposta += "<protCTe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic><chCTe>" +
                        chave.toLatin1() +
                        "</chCTe><dhRecbto>2026-12-18T15:00:00-03:00</dhRecbto><nProt>342260000076099</nProt>"
                        "<cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo></infProt></protCTe>";
        return resposta + "</retConsSitCTe>";
    }

    // The EPEC events in order: each fails as the next of `falhasEvento`
    // says, else SEFAZ registers it and the registration is filed beside
    // the CT-e, as the engine files it.
    QByteArray EnviarEventoEPEC(const QByteArray& cteAssinado, const QString&) override
    {
        eventos << cteAssinado;
        if (!falhasEvento.isEmpty())
            throw net::ENetError(falhasEvento.takeFirst(), QStringLiteral("O evento EPEC falhou."));
        const QByteArray chave = cteAssinado.mid(cteAssinado.indexOf("Id=\"CTe") + 7, 44);
        const QByteArray retorno =
            "<retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento><tpAmb>2</tpAmb>"
            "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a CT-e</xMotivo><chCTe>" + chave +
            "</chCTe><tpEvento>110113</tpEvento><nProt>342260000078501</nProt></infEvento></retEventoCTe>";
        QFile arquivo(QDir(pasta.path()).filePath(QString::fromLatin1(chave) + "-epec.xml"));
        arquivo.open(QIODevice::WriteOnly);
        arquivo.write("<procEventoCTe versao=\"4.00\"><eventoCTe/>" + retorno + "</procEventoCTe>");
        return retorno;
    }

    QHash<QString, int> codigos;
    QHash<QString, int> situacoes;
    QList<net::ENetError::Kind> falhasEvento;
    QByteArrayList eventos;
    QStringList consultadas;
    QStringList enviadas;
    QTemporaryDir pasta;

private:
    CTeEscrito escrito_;
};

class EnvioCTeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 3.00 CT-e of series 2 goes as 4.00 too, to share number 12.
        Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '4.00' WHERE ID_CTE = 7604"));
    }

    void Executa(const QString& sql) { standIn.Db().ExecSQL(sql); }

    std::vector<QVariant> Linha(int idCte, const QString& colunas)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCte);
        return standIn.Db().SelectRow("SELECT " + colunas + " FROM VORNA_FIS.CTE WHERE ID_CTE = :ID", params);
    }

    QString Situacao(int idCte) { return Linha(idCte, QStringLiteral("SITUACAO")).front().toString(); }

    LinhaCTe LinhaDaLista(int idCte)
    {
        const auto linha = Linha(idCte, QStringLiteral("NUMERO_CTE, CHAVE_ACESSO"));
        return {idCte, QString::number(linha[0].toInt()), linha[1].toString()};
    }

    // The list shows both CT-e numbered 12 and the CST 60 one; the clerk
    // ticks `ticados`.
    EnvioCTe Selecao(QSet<int> ticados, const QString& modo)
    {
        EnvioCTe envio;
        envio.linhas = {LinhaDaLista(kSerie1Numero12), LinhaDaLista(kSerie2Numero12), LinhaDaLista(kCst60)};
        envio.selecionados = std::move(ticados);
        envio.forma = *FormaEmissaoDoModoCTe(modo);
        envio.motivoContingencia = QStringLiteral("SEFAZ fora do ar");
        return envio;
    }

    core::TRetornoManager Envia(QSet<int> ticados, const QString& modo = QStringLiteral("Normal"))
    {
        return EnviarLoteCTe(Selecao(std::move(ticados), modo), componente, log);
    }

    void Resolve(QSet<int> ticados, const QString& modo = QStringLiteral("Normal"))
    {
        ResolverCTe(Selecao(std::move(ticados), modo), componente, log);
    }

    QString Chave(int idCte) { return LinhaDaLista(idCte).chave_acesso; }

    bool Contem(const QString& texto, ui::LogColor cor)
    {
        for (const auto& linha : log.Lines())
            if (linha.text.contains(texto) && linha.color == cor)
                return true;
        return false;
    }

    test::StandInDb standIn;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log{semNinguem};
    ComponenteRoteirizado componente;
};

TEST_F(EnvioCTeTest, AnAuthorisedCTeKeepsItsProtocolAndProcessedFileAndOnlyTheTickedOneGoes)
{
    componente.codigos.insert(Chave(kSerie2Numero12), 100);
    Envia({kSerie2Numero12});
    EXPECT_EQ(componente.enviadas, QStringList{Chave(kSerie2Numero12)}) << log.Texts().join(u'\n').toStdString();
    const auto linha = Linha(kSerie2Numero12, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toString(), QStringLiteral("342260000076011"));
    EXPECT_EQ(linha[2].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9)));
    QFile arquivo(QDir(componente.pasta.path()).filePath(Chave(kSerie2Numero12) + "-cte.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(linha[3].toString(), QString::fromUtf8(arquivo.readAll()));
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 12 : Resultado: 100  Autorizado o uso do CT-e"), ui::LogColor::Green));
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D")) << "the other number 12 was not ticked";
}

TEST_F(EnvioCTeTest, DeniedIsCancelledRejectedStaysInProcessing)
{
    componente.codigos.insert(Chave(kSerie1Numero12), 110);
    componente.codigos.insert(Chave(kSerie2Numero12), 539);
    Envia({kSerie1Numero12, kSerie2Numero12});
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("G"));
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kSerie1Numero12);
    EXPECT_EQ(standIn.Db()
                  .SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_FIS.CTE_CANCELAMENTO WHERE ID_CTE = :ID"), params)
                  .front()
                  .toString(),
              QStringLiteral("G"));
    EXPECT_EQ(Situacao(kSerie2Numero12), QStringLiteral("P"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 12 : Resultado: 539  Rejeição: CT-e sem seguro"), ui::LogColor::Red));
}

TEST_F(EnvioCTeTest, NoAnswerLeavesTheCTePendingAndEndsTheSend)
{
    componente.codigos.insert(Chave(kCst60), 100);
    EXPECT_THROW(Envia({kSerie1Numero12, kCst60}), std::exception);
    EXPECT_EQ(componente.enviadas, QStringList{Chave(kSerie1Numero12)});
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("P"));
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("D"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe 12: A SEFAZ não respondeu no tempo limite."), ui::LogColor::Red));
}

TEST_F(EnvioCTeTest, ACTeThatCannotGoOutIsTypedAgainAndTheNextGoes)
{
    componente.codigos.insert(Chave(kCst60), 100);
    // Refused by the schema: the RNTRC has letters.
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET MRODO_RNTRC = 'ABC' WHERE ID_CTE_DADOS = 7601"));
    // Refused by the pre-send check: the CST 60 group has no retained value.
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_VALOR = NULL WHERE ID_CTE_DADOS = 7604"));
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE_DADOS_EMISSAO SET ICMS_CST = '60' WHERE ID_CTE_DADOS = 7604"));
    Envia({kSerie1Numero12, kSerie2Numero12, kCst60});
    EXPECT_EQ(componente.enviadas, QStringList{Chave(kCst60)});
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe 12: Rejeição de esquema no CT-e 12: RNTRC: "), ui::LogColor::Red));
    const auto checado = Linha(kSerie2Numero12, QStringLiteral("SITUACAO, ARQUIVO_TX2"));
    EXPECT_EQ(checado[0].toString(), QStringLiteral("D"));
    EXPECT_TRUE(checado[1].isNull()) << "a CT-e the check refused is not even written";
    EXPECT_TRUE(Contem(QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido."), ui::LogColor::Red));
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("A"));
}

TEST_F(EnvioCTeTest, FsdaKeepsTheSignedCTeWithoutARequestAndNffWritesNothing)
{
    Envia({kSerie1Numero12}, QStringLiteral("FS-DA"));
    EXPECT_TRUE(componente.enviadas.isEmpty());
    const auto linha = Linha(kSerie1Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO, CONTINGENCIA_JUSTIFICATIVA, ARQUIVO_CTE"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("P")) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(linha[1].toInt(), 5);
    EXPECT_EQ(linha[2].toString(), QStringLiteral("SEFAZ fora do ar"));
    EXPECT_TRUE(linha[3].toString().contains(QStringLiteral("<Signature"))) << "the signed CT-e is kept to go later";
    // The key carries the form: the CT-e went with a key made again for FS-DA.
    EXPECT_EQ(Chave(kSerie1Numero12).mid(34, 1), QStringLiteral("5"));
    EXPECT_TRUE(linha[3].toString().contains("Id=\"CTe" + Chave(kSerie1Numero12) + "\""));
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 12 : Resultado: CT-e emitido em contingência FS-DA"), ui::LogColor::Green));

    Envia({kSerie2Numero12}, QStringLiteral("NFF"));
    EXPECT_TRUE(Contem(QStringLiteral("Função não disponível: envio de CT-e em NFF"), ui::LogColor::Red));
    const auto nff = Linha(kSerie2Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO"));
    EXPECT_EQ(nff[0].toString(), QStringLiteral("D"));
    EXPECT_EQ(nff[1].toInt(), 1);
}

// An EPEC event that could not be signed never left: its CT-e is typed
// again and the next goes. One lost on its way may stand at SEFAZ: it waits
// for the resolve and the send ends.
TEST_F(EnvioCTeTest, AnEpecEventNotSignedIsTypedAgainAndOneLostOnItsWayWaits)
{
    componente.falhasEvento = {net::ENetError::Kind::Signature};
    Envia({kSerie1Numero12, kCst60}, QStringLiteral("EPEC"));
    EXPECT_EQ(componente.eventos.size(), 2);
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("D")) << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Contem(QStringLiteral("CTe 12: O evento EPEC falhou."), ui::LogColor::Red));
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("P"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe: 15 : Resultado: CT-e emitido em contingência EPEC"), ui::LogColor::Green));
    EXPECT_TRUE(componente.enviadas.isEmpty()) << "only the events go";

    componente.falhasEvento = {net::ENetError::Kind::Timeout};
    EXPECT_THROW(Envia({kSerie1Numero12, kSerie2Numero12}, QStringLiteral("EPEC")), net::ENetError);
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("P"));
    EXPECT_EQ(Situacao(kSerie2Numero12), QStringLiteral("D")) << "the send ended before it";
}

// The registration is kept on the CT-e: the resolve transmits the CT-e it
// registered, and one whose signed CT-e was lost waits in processing rather
// than being typed again under a number already on the road.
TEST_F(EnvioCTeTest, AnEpecRegistrationIsKeptOnTheCTeAndTheResolveTransmitsTheCTeItRegistered)
{
    Envia({kSerie1Numero12, kCst60}, QStringLiteral("EPEC"));
    for (const int id : {kSerie1Numero12, kCst60}) {
        QFile arquivo(QDir(componente.pasta.path()).filePath(Chave(id) + "-epec.xml"));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << log.Texts().join(u'\n').toStdString();
        const auto linha = Linha(id, QStringLiteral("SITUACAO, XML_EPEC"));
        EXPECT_EQ(linha[0].toString(), QStringLiteral("P"));
        EXPECT_EQ(linha[1].toString().toUtf8(), arquivo.readAll()) << "the filed registration, kept on the CT-e";
    }
    const QString registrado = Chave(kSerie1Numero12);
    componente.codigos.insert(registrado, 100);
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = NULL WHERE ID_CTE = 7605"));

    Resolve({kSerie1Numero12, kCst60});
    EXPECT_EQ(componente.enviadas, QStringList{registrado}) << log.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(Contem(QStringLiteral("CTe 12: transmitindo o CT-e registrado em EPEC (protocolo 342260000078501)"),
                       ui::LogColor::Black));
    const auto autorizado = Linha(kSerie1Numero12, QStringLiteral("SITUACAO, XML_EPEC"));
    EXPECT_EQ(autorizado[0].toString(), QStringLiteral("A"));
    EXPECT_FALSE(autorizado[1].toString().isEmpty()) << "the registration it travelled on stays";
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("P"));
    EXPECT_TRUE(Contem(QStringLiteral("CTe 15: registrado em EPEC (protocolo 342260000078501), mas o CT-e assinado não "
                                      "está gravado; o CT-e permanece em processamento."),
                       ui::LogColor::Red));
}

TEST_F(EnvioCTeTest, ResolveWritesWhatSefazKnowsAndTransmitsTheKeptFsdaCTe)
{
    Resolve({kSerie1Numero12}, QStringLiteral("SVC-SP"));
    EXPECT_TRUE(Contem(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::LogColor::Red));
    EXPECT_TRUE(componente.consultadas.isEmpty());

    // 7601 went out on the security form; 7604 was refused (539); 7605 was
    // authorised though the answer was lost.
    Envia({kSerie1Numero12}, QStringLiteral("FS-DA"));
    componente.codigos.insert(Chave(kSerie2Numero12), 539);
    Envia({kSerie2Numero12});
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 7605"));
    componente.situacoes.insert(Chave(kCst60), 100);
    const QString chaveContingencia = Chave(kSerie1Numero12);
    componente.codigos.insert(chaveContingencia, 100);
    componente.enviadas.clear();

    Resolve({kSerie1Numero12, kSerie2Numero12, kCst60});
    EXPECT_EQ(componente.enviadas, QStringList{chaveContingencia}) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Situacao(kSerie1Numero12), QStringLiteral("A"));
    const auto recusado = Linha(kSerie2Numero12, QStringLiteral("SITUACAO, FORMA_EMISSAO"));
    EXPECT_EQ(recusado[0].toString(), QStringLiteral("D"));
    EXPECT_EQ(recusado[1].toInt(), 1);
    const auto perdido = Linha(kCst60, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO"));
    EXPECT_EQ(perdido[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(perdido[1].toString(), QStringLiteral("342260000076099"));
}

TEST_F(EnvioCTeTest, ResolveOfACTeSefazHasNotDecidedKeepsItInProcessingAndSaysEachStep)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 7605"));
    componente.situacoes.insert(Chave(kCst60), 105);
    Resolve({kCst60});
    EXPECT_EQ(Situacao(kCst60), QStringLiteral("P"));
    const QStringList linhas = log.Texts();
    const qsizetype consulta = linhas.indexOf(QStringLiteral("Consultando CTe ..."));
    ASSERT_GE(consulta, 0) << linhas.join(u'\n').toStdString();
    EXPECT_EQ(linhas.mid(consulta, 4), (QStringList{"Consultando CTe ...", "Setando parâmetros ...", "Resolvendo CTe...",
                                                    "Processando retorno..."}));
    EXPECT_EQ(linhas.last(), QString()) << "a blank line closes the CT-e's lines";
}

// SEFAZ registered the cancellation but its closing failed: the resolve
// closes the CT-e cancelled with the event SEFAZ keeps.
TEST_F(EnvioCTeTest, ResolveClosesACTeSefazHoldsCancelledWithItsEvent)
{
    Executa(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P', JUSTIFICATIVA_CANCELAMENTO = 'Frete nao realizado "
                           "pelo cliente' WHERE ID_CTE = 7605"));
    componente.situacoes.insert(Chave(kCst60), 101);
    Resolve({kCst60});
    const auto c = Linha(kCst60, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO, "
                                                "JUSTIFICATIVA_CANCELAMENTO"));
    EXPECT_EQ(c[0].toString(), QStringLiteral("C")) << log.Texts().join(u'\n').toStdString();
    EXPECT_EQ(c[1].toString(), QStringLiteral("342260000078777"));
    const QString xml = c[2].toString();
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nProt>342260000078777</nProt>")));
    EXPECT_EQ(c[3].toString(), QStringLiteral("Frete nao realizado pelo cliente"));
    EXPECT_TRUE(componente.enviadas.isEmpty());
}

} // namespace
} // namespace ne::edoc::cte
