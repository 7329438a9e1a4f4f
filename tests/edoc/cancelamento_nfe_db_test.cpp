// The cancellation of authorised NF-e on the stand-in, through the manager
// server fake and through the native engine against the loopback SEFAZ:
// what a cancelled note keeps, the reversal run once, nothing sent when the
// reversal refuses, a note left in processing when the answer does not
// cancel or the closing fails, and closed by the next resolve; and the
// voiding of unused numbers through the engine. The notes are read through another session,
// so only what was committed counts.
#include "edoc/nfe/cancelamento_nfe.h"

#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfce.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/envio_nfe_componente.h"
#include "edoc/nfe/ganchos_nfe.h"
#include "edoc/nfe/inutilizacao_nfe.h"
#include "edoc/nfse/roads_nfse.h"
#include "fakes/manager_servidor_fake.h"
#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace ne::edoc::nfe {
namespace {

// A key an authoriser accepts: its random code differs from the number and
// its check digit is computed.
QString Chave(const QString& cnpj, qlonglong numero, const QString& modelo = QStringLiteral("55"))
{
    const QString chave43 = QStringLiteral("422612") + cnpj + modelo + QStringLiteral("001") +
                            QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')) + QStringLiteral("1") +
                            QStringLiteral("%1").arg(30000000 + numero, 8, 10, QLatin1Char('0'));
    return chave43 + QString::number(nativo::DigitoVerificadorChave(chave43));
}

class CancelamentoNFeTest : public ::testing::Test {
protected:
    CancelamentoNFeTest() { ui::App(); }

    void Exec(data::Database& banco, const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            const data::FieldType tipo = valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat;
            params.CreateParam(tipo, QString::fromLatin1(nome)).SetValue(valor);
        }
        banco.ExecSQL(sql, params);
    }
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        Exec(db, sql, valores);
    }

    data::Database& Outra()
    {
        if (!outraSessao) {
            outraSessao = standIn.Reconnect();
            outra.AdoptHandle(outraSessao.get());
        }
        return outra;
    }

    // An authorised NF-e of company 1 sold on order `id`.
    QString Nota(int id, const QString& cnpjChave, const QString& situacao = QStringLiteral("A"))
    {
        const QString chave = Chave(cnpjChave, id - 720000);
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                            "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO, TIPO_DOCUMENTO, NUMERO_PROTOCOLO, "
                            "DATA_CRIACAO) VALUES (:ID, 1, 1, :S, 1, :N, '1', :C, 1, '142000000000001', SYSDATE)"),
             {{"ID", id}, {"S", situacao}, {"N", id - 720000}, {"C", chave}});
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                            "ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (:ID, 1, :N, :ID, :ID)"),
             {{"ID", id}, {"N", id - 720000}});
        Exec(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, "
                            "VALOR, VALOR_ABERTO) VALUES (:ID, 1, 100, 100)"),
             {{"ID", id}});
        Exec(QStringLiteral("INSERT INTO VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                            "SEQUENCIAL_PEDIDO) VALUES (:ID, :ID)"),
             {{"ID", id}});
        return chave;
    }
    // The note's title received: the reversal refuses the note.
    void TituloRecebido(data::Database& banco, int id)
    {
        Exec(banco, QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET VALOR_ABERTO = 0 WHERE SEQUENCIAL_TITULO_RECEBER = :ID"),
             {{"ID", id}});
    }

    // A log that, once the request is about to leave (the trial reversal
    // passed), has the note's title received by another session: the
    // closing after the cancellation then fails.
    ui::RoadLog::Sink TituloRecebidoAoPedir(int id)
    {
        return [this, id](const ui::LogLine& linha) {
            if (linha.text == u"Recebendo Retorno...")
                TituloRecebido(Outra(), id);
        };
    }
    void TituloEmAberto(int id)
    {
        Exec(Outra(), QStringLiteral("UPDATE VORNA_FIN.TITULO_RECEBER SET VALOR_ABERTO = 100 WHERE SEQUENCIAL_TITULO_RECEBER = :ID"),
             {{"ID", id}});
    }
    static PedidoNFe PedidoResolve(double id)
    {
        PedidoNFe p;
        p.codigoEmpresa = 1;
        p.idsNotas = {id};
        p.forma = {1, QStringLiteral("Normal")};
        return p;
    }
    // Closed by the resolve: cancelled with its event, reversed once with
    // the justification it kept, without another cancellation's motive.
    void ConfereFechadaPeloResolve(int id, const QString& justificativa, const ui::RoadLog& log)
    {
        const Gravada n = Lida(id);
        EXPECT_EQ(n.situacao, "C") << log.Texts().join('\n').toStdString();
        EXPECT_FALSE(n.protocolo.isEmpty());
        EXPECT_FALSE(n.data.isEmpty());
        EXPECT_TRUE(n.xml.contains("<procEventoNFe")) << n.xml.toStdString();
        EXPECT_TRUE(n.xml.endsWith("</procEventoNFe>")) << n.xml.toStdString();
        EXPECT_EQ(n.estornos, 1);
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> estorno = Outra().SelectRow(
            QStringLiteral("SELECT JUSTIFICATIVA, MOTIVO_CANCELAMENTO FROM VORNA_NFE.ESTORNO_NOTA_FISCAL "
                           "WHERE ID_NOTA_FISCAL = :ID"),
            params);
        ASSERT_FALSE(estorno.empty());
        EXPECT_EQ(estorno[0].toString(), justificativa);
        EXPECT_TRUE(estorno[1].toString().isEmpty());
    }

    struct Gravada {
        QString situacao, protocolo, data, xml, justificativa;
        int estornos = 0;
    };
    Gravada Lida(int id)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> l = Outra().SelectRow(
            QStringLiteral("SELECT SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS'), "
                           "XML_CANCELAMENTO, JUSTIFICATIVA_CANCELAMENTO, "
                           "(SELECT COUNT(*) FROM VORNA_NFE.ESTORNO_NOTA_FISCAL E WHERE E.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
                           "FROM VORNA_NFE.NOTA_FISCAL N WHERE ID_NOTA_FISCAL = :ID"),
            params);
        return {l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(), l[5].toInt()};
    }

    PedidoCancelamentoNFe Pedido(std::vector<double> ids, const QString& justificativa)
    {
        PedidoCancelamentoNFe p;
        p.codigoEmpresa = 1;
        p.idsNotas = std::move(ids);
        p.resposta.confirmado = true;
        p.resposta.justificativa = justificativa;
        p.resposta.motivo = QStringLiteral("D");
        return p;
    }

    static QStringList Linhas(const ui::RoadLog& log, ui::LogColor cor)
    {
        QStringList v;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == cor && !l.text.isEmpty())
                v << l.text;
        return v;
    }

    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    std::unique_ptr<data::Connection> outraSessao;
    data::Database outra;
    ui::UnattendedPrompts semNinguem;
};

// A resolve that finds a note cancelled closes it with the justification
// the note itself keeps, not with another cancellation's answers.
TEST_F(CancelamentoNFeTest, AResolvedCancellationIsClosedWithTheNotesOwnJustification)
{
    Nota(720001, QStringLiteral("11222333000181"), QStringLiteral("P"));
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = 'Pedido faturado em duplicidade' "
                        "WHERE ID_NOTA_FISCAL = 720001"));
    FecharNFeCancelada(720001, QStringLiteral("142000000000555"), QStringLiteral("2024-05-04T09:30:00-03:00"),
                       QStringLiteral("<procEventoNFe/>"));

    const Gravada n = Lida(720001);
    EXPECT_EQ(n.situacao, "C");
    EXPECT_EQ(n.protocolo, "142000000000555");
    EXPECT_EQ(n.data, "04/05/2024 09:30:00");
    EXPECT_EQ(n.xml, "<procEventoNFe/>");
    EXPECT_EQ(n.estornos, 1);
    const std::vector<QVariant> estorno = Outra().SelectRow(
        QStringLiteral("SELECT JUSTIFICATIVA, MOTIVO_CANCELAMENTO, ID_RECEPCAO_FISICA, SEQUENCIA_PEDIDO_DESTINO "
                       "FROM VORNA_NFE.ESTORNO_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 720001"),
        {});
    EXPECT_EQ(estorno[0].toString(), "Pedido faturado em duplicidade");
    EXPECT_TRUE(estorno[1].toString().isEmpty());
    EXPECT_TRUE(estorno[2].isNull());
    EXPECT_TRUE(estorno[3].isNull());
}

// ---- through the manager server -------------------------------------------------

class CancelamentoServidorTest : public CancelamentoNFeTest {
protected:
    CancelamentoServidorTest()
    {
        cnpj = db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
                            {})[0]
                   .toString();
        servidor = std::make_unique<test::ManagerServidorFake>(cnpj, "SERRA AZUL", "integra", "s3nh@");
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = :H, EDOC_PORTA = :P, "
                            "EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', EDOC_SENHA = 's3nh@', "
                            "EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1"),
             {{"H", servidor->Host()}, {"P", servidor->Porta()}});
    }

    QString NotaNoServidor(int id, bool recusa = false)
    {
        const QString chave = Nota(id, cnpj);
        test::DocumentoManager d;
        d.chave = chave;
        d.numero = QString::number(id - 720000);
        d.protocolo = QStringLiteral("142000000000001");
        d.recusaCancelamento = recusa;
        servidor->Adiciona(d);
        return chave;
    }

    int PedidosDeCancelamento() const
    {
        int n = 0;
        for (const test::ReceivedRequest& r : servidor->Requests())
            n += r.path == QStringLiteral("/ManagerAPIWeb/nfe/cancela");
        return n;
    }

    QString cnpj;
    std::unique_ptr<test::ManagerServidorFake> servidor;
};

TEST_F(CancelamentoServidorTest, ACancelledNoteKeepsProtocolDateAndTheWholeEventAndIsReversedOnce)
{
    const QString chave = NotaNoServidor(720101);
    NotaNoServidor(720102);
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 720102"));
    ui::RoadLog log(semNinguem);
    // Typed on two lines, with an "&" that must not add a field to the form.
    CancelarNFeServidor(Pedido({720101, 720102}, "Cliente desistiu\r\nda compra & pediu outra"), log);

    const Gravada n = Lida(720101);
    EXPECT_EQ(n.situacao, "C") << log.Texts().join('\n').toStdString();
    EXPECT_EQ(n.protocolo, "142000000000001");
    EXPECT_EQ(n.data, "02/05/2024 10:00:00");
    EXPECT_TRUE(n.xml.startsWith("<procEventoNFe")) << n.xml.toStdString();
    EXPECT_TRUE(n.xml.endsWith("</procEventoNFe>")) << n.xml.toStdString();
    EXPECT_TRUE(n.xml.contains("<xJust>Cliente desistiu da compra &amp; pediu outra</xJust>"));
    EXPECT_EQ(n.justificativa, "Cliente desistiu da compra & pediu outra");
    EXPECT_EQ(n.estornos, 1);

    // Only the authorised note was asked for; the typing one was warned.
    ASSERT_EQ(servidor->CancelamentosNFe().size(), 1);
    const QHash<QString, QString>& campos = servidor->CancelamentosNFe().front();
    EXPECT_EQ(campos.value("chavenota"), chave);
    EXPECT_EQ(campos.value("justificativa"), "Cliente desistiu da compra & pediu outra");
    EXPECT_EQ(campos.value("cnpj"), cnpj);
    EXPECT_EQ(campos.value("grupo"), "SERRA AZUL");
    EXPECT_FALSE(campos.contains(" pediu outra"));
    EXPECT_EQ(Lida(720102).situacao, "D");
    EXPECT_EQ(Lida(720102).estornos, 0);
    EXPECT_TRUE(log.Texts().join('\n').contains("somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                                 "\"Autorizada\"",
                                                 Qt::CaseInsensitive));
    EXPECT_TRUE(Linhas(log, ui::LogColor::Green).contains("Cancelamento de NF-e homologado"));
}

TEST_F(CancelamentoServidorTest, AReversalRefusedSendsNothingAndTheNoteStaysAuthorised)
{
    NotaNoServidor(720111);
    TituloRecebido(db, 720111);
    ui::RoadLog log(semNinguem);
    CancelarNFeServidor(Pedido({720111}, "Cliente desistiu da compra"), log);

    EXPECT_EQ(PedidosDeCancelamento(), 0);
    const Gravada n = Lida(720111);
    EXPECT_EQ(n.situacao, "A");
    EXPECT_EQ(n.estornos, 0);
    EXPECT_TRUE(Linhas(log, ui::LogColor::Red).join('\n').contains("título a receber baixado"))
        << log.Texts().join('\n').toStdString();
}

TEST_F(CancelamentoServidorTest, AnAnswerThatDoesNotCancelLeavesTheNoteInProcessingUnreversed)
{
    NotaNoServidor(720121, true);
    ui::RoadLog log(semNinguem);
    CancelarNFeServidor(Pedido({720121}, "   "), log);

    EXPECT_EQ(PedidosDeCancelamento(), 1);
    // A blank justification goes as the house default.
    EXPECT_EQ(servidor->CancelamentosNFe().front().value("justificativa"), "Erro na Digitação da Nota Fiscal");
    const Gravada n = Lida(720121);
    EXPECT_EQ(n.situacao, "P");
    EXPECT_EQ(n.estornos, 0);
    EXPECT_TRUE(n.protocolo.isEmpty());
    EXPECT_TRUE(Linhas(log, ui::LogColor::Green).join('\n').contains("Prazo de Cancelamento"))
        << log.Texts().join('\n').toStdString();
}

// A note that an authorised manifest carries is named and left as it is; one
// carried only by a cancelled manifest cancels.
TEST_F(CancelamentoServidorTest, ANoteCarriedByAManifestInForceIsNotCancelled)
{
    const QString presa = NotaNoServidor(720131);
    NotaNoServidor(720132);
    for (const auto& [manifesto, situacao] : {std::pair{720131, "A"}, std::pair{720132, "C"}}) {
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO_MDFE) VALUES (:M, 1, :S)"),
             {{"M", manifesto}, {"S", QString::fromLatin1(situacao)}});
        Exec(QStringLiteral("INSERT INTO VORNA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, "
                            "ID_NOTA_FISCAL) VALUES (:M, :M, 3, :M)"),
             {{"M", manifesto}});
    }
    ui::RoadLog log(semNinguem);
    CancelarNFeServidor(Pedido({720131, 720132}, "Cliente desistiu da compra"), log);

    EXPECT_EQ(Lida(720131).situacao, "A");
    EXPECT_EQ(Lida(720131).estornos, 0);
    EXPECT_EQ(Lida(720132).situacao, "C") << log.Texts().join('\n').toStdString();
    ASSERT_EQ(servidor->CancelamentosNFe().size(), 1);
    EXPECT_NE(servidor->CancelamentosNFe().front().value("chavenota"), presa);
    EXPECT_TRUE(log.Texts().contains("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que "
                                     "está com a situação \"AUTORIZADO\"!"))
        << log.Texts().join('\n').toStdString();
}

// A company that prints its notes cancels them at the database only.
TEST_F(CancelamentoServidorTest, ACompanyWithoutNFeCancelsAtTheDatabaseOnly)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    NotaNoServidor(720131);
    ui::RoadLog log(semNinguem);
    CancelarNFeServidor(Pedido({720131}, "Cliente desistiu da compra"), log);

    EXPECT_EQ(PedidosDeCancelamento(), 0);
    EXPECT_EQ(Lida(720131).estornos, 1) << log.Texts().join('\n').toStdString();
}

// Such a company's refused note is told as a printed note's failure, once,
// with the reason in red in the log.
TEST_F(CancelamentoServidorTest, ACompanyWithoutNFeTellsARefusalAsAPrintedNotesFailure)
{
    Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET UTILIZA_NFE = 0 WHERE CODIGO_EMPRESA = 1"));
    NotaNoServidor(720133);
    TituloRecebido(db, 720133);
    ui::testing::ScriptedPrompts clerk;
    clerk.Expect(QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada em "
                                "vermelho no campo \"\"Progresso\"\" !"),
                 ui::mrOk);
    ui::RoadLog log(clerk);
    CancelarNFeServidor(Pedido({720133}, "Cliente desistiu da compra"), log);

    EXPECT_EQ(Lida(720133).estornos, 0);
    EXPECT_EQ(clerk.Prompts().size(), 1u);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().color, ui::LogColor::Red);
    EXPECT_FALSE(log.Lines().back().text.isEmpty());
}

// The server cancelled but the closing failed: the note stays in
// processing, and the resolve closes it once, however often it runs.
TEST_F(CancelamentoServidorTest, AClosingThatFailedIsFinishedByTheResolveOnce)
{
    NotaNoServidor(720141);
    ui::RoadLog log(semNinguem, TituloRecebidoAoPedir(720141));
    CancelarNFeServidor(Pedido({720141}, "Cliente desistiu da compra"), log);
    ASSERT_EQ(PedidosDeCancelamento(), 1);
    ASSERT_EQ(Lida(720141).situacao, "P") << log.Texts().join('\n').toStdString();
    ASSERT_EQ(Lida(720141).estornos, 0);

    TituloEmAberto(720141);
    for (int vez = 0; vez < 2; ++vez) {
        ui::RoadLog resolve(semNinguem);
        ResolverNFeServidor(PedidoResolve(720141), resolve);
        ConfereFechadaPeloResolve(720141, QStringLiteral("Cliente desistiu da compra"), resolve);
    }
    EXPECT_EQ(PedidosDeCancelamento(), 1);
}

// ---- through the native engine ---------------------------------------------------

// The engine, and what happens at the database while SEFAZ answers.
class ComponenteObservado final : public IComponenteNFe {
public:
    explicit ComponenteObservado(nativo::MotorNFe& motor) : motor_(motor) {}
    std::function<void()> aoCancelar;

    QByteArray ConverterLoteParaXml(const QString& lote) override { return motor_.ConverterLoteParaXml(lote); }
    QByteArray AssinarNota(const QByteArray& xml) override { return motor_.AssinarNota(xml); }
    QByteArray EnviarNFSincrono(const QString& l, const QByteArray& x) override { return motor_.EnviarNFSincrono(l, x); }
    QByteArray EnviarNF(const QString& l, const QByteArray& x) override { return motor_.EnviarNF(l, x); }
    QByteArray ConsultarRecibo(const QString& r) override { return motor_.ConsultarRecibo(r); }
    QByteArray ConsultarNF(const QString& c) override { return motor_.ConsultarNF(c); }
    QByteArray CancelarNFeEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                 const QString& dataHoraEvento, int sequencia, const QString& fuso,
                                 const QString& idLote) override
    {
        ++eventos;
        const QByteArray r = motor_.CancelarNFeEvento(chave, protocolo, justificativa, dataHoraEvento, sequencia, fuso, idLote);
        if (aoCancelar)
            aoCancelar();
        return r;
    }
    QByteArray MontarEPEC(const QString& l, const QByteArray& x, const QString& d, const QString& f) override
    {
        return motor_.MontarEPEC(l, x, d, f);
    }
    QByteArray AssinarEPEC(const QByteArray& x) override { return motor_.AssinarEPEC(x); }
    QByteArray EnviarEPEC(const QByteArray& x) override { return motor_.EnviarEPEC(x); }
    QByteArray InutilizarNF(const QString& a, const QString& b, const QString& c, const QString& d, const QString& e,
                            const QString& f, const QString& g, const QString& h) override
    {
        return motor_.InutilizarNF(a, b, c, d, e, f, g, h);
    }
    void ExportarDanfe(const QString& c, const QString& a) override { motor_.ExportarDanfe(c, a); }
    QString DiretorioXmlDestinatario() const override { return motor_.DiretorioXmlDestinatario(); }

    int eventos = 0;

private:
    nativo::MotorNFe& motor_;
};

class CancelamentoComponenteTest : public CancelamentoNFeTest {
protected:
    CancelamentoComponenteTest()
    {
        sefaz.UseForThisProcess();
        qputenv("NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR);
    }

    static nativo::MotorNFe Motor()
    {
        return nativo::MotorNFe(nativo::ConfiguracaoDeTeste());
    }

    // The resolve's engine: the same one, watched.
    void ResolveComEsteComponente()
    {
        ServicosEnvioNFe servicos = ServicosEnvioNFePadrao();
        servicos.criaComponente = [this](double) { return std::make_unique<ComponenteObservado>(motor); };
        servicosAnteriores = TrocaServicosEnvioNFe(std::move(servicos));
    }
    ~CancelamentoComponenteTest() override
    {
        if (servicosAnteriores)
            TrocaServicosEnvioNFe(std::move(*servicosAnteriores));
    }

    std::optional<ServicosEnvioNFe> servicosAnteriores;
    test::SefazFake sefaz;
    QTemporaryDir pasta;
    testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    nativo::MotorNFe motor = Motor();
    ComponenteObservado componente{motor};
};

TEST_F(CancelamentoComponenteTest, ACancelledNoteKeepsTheEventsProtocolDateAndProcessedEvent)
{
    const QString chave = Nota(720201, test::TestPki::Get().cnpj);
    ui::RoadLog log(semNinguem);
    CancelarNFeComponente(Pedido({720201}, "Cliente desistiu\nda compra"), log, componente);

    const Gravada n = Lida(720201);
    EXPECT_EQ(n.situacao, "C") << log.Texts().join('\n').toStdString();
    EXPECT_FALSE(n.protocolo.isEmpty());
    EXPECT_EQ(n.data, "02/05/2024 10:00:00");
    EXPECT_TRUE(n.xml.contains("<procEventoNFe")) << n.xml.toStdString();
    EXPECT_TRUE(n.xml.contains("<nProt>" + n.protocolo + "</nProt>"));
    EXPECT_EQ(n.estornos, 1);
    ASSERT_EQ(sefaz.RequestsOf("NFeRecepcaoEventoUF").size(), 1);
    EXPECT_TRUE(sefaz.RequestsOf("NFeRecepcaoEventoUF")[0].body.contains("<xJust>Cliente desistiu da compra</xJust>"));
    EXPECT_TRUE(sefaz.RequestsOf("NFeRecepcaoEventoUF")[0].body.contains("<chNFe>" + chave.toLatin1() + "</chNFe>"));
}

// The event's time is the real instant at the offset of the company's
// state, whichever zone the server's clock runs in (here the process's:
// the data layer keeps the station's offset of each day once read, so the
// zone is not changed under it).
TEST_F(CancelamentoComponenteTest, TheEventsTimeIsTheRealInstantAtTheStatesOffset)
{
    const struct {
        int id;
        const char* fuso;
    } casos[] = {{720231, "-03:00"}, {720232, "-04:00"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.fuso);
        Exec(QStringLiteral("UPDATE VORNA_MAT.ESTADO SET FUSO_HORARIO = :F"), {{"F", QString::fromLatin1(caso.fuso)}});
        Nota(caso.id, test::TestPki::Get().cnpj);
        ui::RoadLog log(semNinguem);
        CancelarNFeComponente(Pedido({double(caso.id)}, "Cliente desistiu da compra"), log, componente);
        const QList<test::SefazRequest> pedidos = sefaz.RequestsOf("NFeRecepcaoEventoUF");
        ASSERT_FALSE(pedidos.isEmpty());
        const QByteArray& corpo = pedidos.back().body;
        const qsizetype de = corpo.indexOf("<dhEvento>") + 10;
        const QString dhEvento = QString::fromLatin1(corpo.mid(de, corpo.indexOf("</dhEvento>") - de));
        EXPECT_TRUE(dhEvento.endsWith(QString::fromLatin1(caso.fuso))) << dhEvento.toStdString();
        const QDateTime lido = QDateTime::fromString(dhEvento, Qt::ISODate);
        ASSERT_TRUE(lido.isValid()) << dhEvento.toStdString();
        EXPECT_LE(std::abs(lido.secsTo(QDateTime::currentDateTimeUtc())), 120) << dhEvento.toStdString();
    }
}

TEST_F(CancelamentoComponenteTest, AClosingThatFailsAfterTheEventLeavesTheNoteInProcessingAndARedLine)
{
    Nota(720211, test::TestPki::Get().cnpj);
    componente.aoCancelar = [this] { TituloRecebido(Outra(), 720211); };
    ui::RoadLog log(semNinguem);
    CancelarNFeComponente(Pedido({720211}, "Cliente desistiu da compra"), log, componente);

    EXPECT_EQ(componente.eventos, 1);
    const Gravada n = Lida(720211);
    EXPECT_EQ(n.situacao, "P");
    EXPECT_EQ(n.estornos, 0);
    EXPECT_TRUE(n.protocolo.isEmpty());
    EXPECT_TRUE(Linhas(log, ui::LogColor::Red).join('\n').contains("fica em processamento para o Resolve"))
        << log.Texts().join('\n').toStdString();
}

// The finance service's step follows each note recorded cancelled, and only
// such a note: the refused one after it stops the road before it.
TEST_F(CancelamentoComponenteTest, ANoteRecordedCancelledHasItsFinanceInvoicingCancelled)
{
    struct Anota final : IGanchoNFe {
        std::function<void(const PedidoNFe&)> ao;
        void Executa(const PedidoNFe& pedido, ui::RoadLog&) override { ao(pedido); }
    };
    auto gancho = std::make_shared<Anota>();
    std::vector<std::pair<double, QString>> vistas;
    gancho->ao = [&](const PedidoNFe& pedido) {
        for (double id : pedido.idsNotas)
            vistas.emplace_back(id, Lida(int(id)).situacao);
    };
    RegistraGancho(GanchoNFe::PagamentosAposCancelamento, gancho);
    Nota(720201, test::TestPki::Get().cnpj);
    Nota(720221, test::TestPki::Get().cnpj);
    TituloRecebido(db, 720221);
    ui::RoadLog log(semNinguem);
    CancelarNFeComponente(Pedido({720201, 720221}, "Cliente desistiu da compra"), log, componente);
    RemoveGancho(GanchoNFe::PagamentosAposCancelamento);

    EXPECT_EQ(vistas, (std::vector<std::pair<double, QString>>{{720201, QStringLiteral("C")}}))
        << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Lida(720221).situacao, "A");
}

TEST_F(CancelamentoComponenteTest, AReversalRefusedSendsNoEvent)
{
    Nota(720221, test::TestPki::Get().cnpj);
    TituloRecebido(db, 720221);
    ui::RoadLog log(semNinguem);
    CancelarNFeComponente(Pedido({720221}, "Cliente desistiu da compra"), log, componente);

    EXPECT_EQ(componente.eventos, 0);
    EXPECT_TRUE(sefaz.RequestsOf("NFeRecepcaoEventoUF").isEmpty());
    EXPECT_EQ(Lida(720221).situacao, "A");
}

TEST_F(CancelamentoComponenteTest, AClosingThatFailedAfterTheEventIsFinishedByTheResolve)
{
    Nota(720241, test::TestPki::Get().cnpj);
    ui::RoadLog log(semNinguem, TituloRecebidoAoPedir(720241));
    CancelarNFeComponente(Pedido({720241}, "Cliente desistiu da compra"), log, componente);
    ASSERT_EQ(componente.eventos, 1);
    ASSERT_EQ(Lida(720241).situacao, "P") << log.Texts().join('\n').toStdString();

    TituloEmAberto(720241);
    ResolveComEsteComponente();
    ui::RoadLog resolve(semNinguem);
    ResolverNFeComponente(PedidoResolve(720241), resolve, nullptr);
    ConfereFechadaPeloResolve(720241, QStringLiteral("Cliente desistiu da compra"), resolve);
    EXPECT_EQ(sefaz.RequestsOf("NFeRecepcaoEventoUF").size(), 1);
}

// Without the note's situation the verdict is the event answer: only a
// registered cancellation of that very key counts.
TEST_F(CancelamentoComponenteTest, WithoutTheSituationOnlyARegisteredCancellationOfTheKeyCancels)
{
    struct Caso {
        const char* nome;
        QString cStat;
        bool outraChave;
        QString situacao;
    };
    const QList<Caso> casos{{"registered", "135", false, "C"},
                            {"registered out of time", "155", false, "C"},
                            {"another key's", "135", true, "P"},
                            {"duplicate holding 135 in its text", "573", false, "P"}};
    int id = 720230;
    for (const Caso& caso : casos) {
        const QString chave = Nota(++id, test::TestPki::Get().cnpj);
        QString daResposta = chave;
        if (caso.outraChave)
            daResposta[30] = daResposta[30] == u'9' ? u'1' : QChar(daResposta[30].unicode() + 1);
        const QByteArray info = "<infEvento><tpAmb>1</tpAmb><cStat>" + caso.cStat.toLatin1() +
                                "</cStat><xMotivo>Evento 135 processado</xMotivo><chNFe>" + daResposta.toLatin1() +
                                "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                                "<dhRegEvento>2024-05-03T11:00:00-03:00</dhRegEvento><nProt>142000000000777</nProt>"
                                "</infEvento>";
        sefaz.Then("NFeRecepcaoEventoUF",
                   {.body = test::SefazFake::Envelope(
                        "<nfeRecepcaoEventoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">"
                        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
                        "<tpAmb>1</tpAmb><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>"
                        "<retEvento versao=\"1.00\">" + info + "</retEvento></retEnvEvento></nfeRecepcaoEventoNFResult>")});
        sefaz.Then("NFeConsultaProtocolo", {.status = 500, .body = "falha"});
        ui::RoadLog log(semNinguem);
        CancelarNFeComponente(Pedido({double(id)}, "Cliente desistiu da compra"), log, componente);
        const Gravada n = Lida(id);
        EXPECT_EQ(n.situacao, caso.situacao) << caso.nome << "\n" << log.Texts().join('\n').toStdString();
        EXPECT_EQ(n.estornos, caso.situacao == u"C" ? 1 : 0) << caso.nome;
        if (caso.situacao == u"C") {
            EXPECT_EQ(n.protocolo, "142000000000777") << caso.nome;
            EXPECT_EQ(n.data, "03/05/2024 11:00:00") << caso.nome;
        }
    }
}

// A consumer note listed on the NF-e tab goes to the NFC-e engine, is not
// put in processing while its event is out, and takes its coupon along:
// both cancelled in one closing, or both left authorised when SEFAZ refuses.
TEST_F(CancelamentoComponenteTest, AConsumerNoteIsCancelledByTheNFCeEngineTogetherWithItsCoupon)
{
    // The NFC-e authoriser of Santa Catarina is the loopback SEFAZ too.
    testing::ScopedEnv evento{"NE_SEFAZ_NFERECEPCAOEVENTOUF_NFCE42_PRODUCAO",
                              sefaz.Url("NFeRecepcaoEventoUF").toString().toLatin1()};
    testing::ScopedEnv consulta{"NE_SEFAZ_NFECONSULTAPROTOCOLO_NFCE42_PRODUCAO",
                                sefaz.Url("NFeConsultaProtocolo").toString().toLatin1()};
    nativo::MotorNFCe motorNFCe{nativo::ConfiguracaoDeTeste()};
    const struct {
        const char* nome;
        int id;
        bool recusado;
    } casos[] = {{"registered", 720251, false}, {"refused", 720252, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString chave = Chave(test::TestPki::Get().cnpj, caso.id - 720000, QStringLiteral("65"));
        Nota(caso.id, test::TestPki::Get().cnpj);
        Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET MODELO = '65', CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = :ID"),
             {{"C", chave}, {"ID", caso.id}});
        Exec(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET ID_CUPOM = :ID WHERE SEQUENCIAL_NOTA_SAIDA = :ID"),
             {{"ID", caso.id}});
        Exec(QStringLiteral("INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SITUACAO, CHAVE_ACESSO) "
                            "VALUES (:ID, 1, 'A', :C)"),
             {{"ID", caso.id}, {"C", chave}});
        if (caso.recusado) {
            sefaz.Then("NFeRecepcaoEventoUF",
                       {.body = test::SefazFake::Envelope(
                            "<nfeRecepcaoEventoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">"
                            "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
                            "<tpAmb>1</tpAmb><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>"
                            "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><cStat>501</cStat>"
                            "<xMotivo>Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao</xMotivo>"
                            "<chNFe>" + chave.toLatin1() + "</chNFe></infEvento></retEvento></retEnvEvento>"
                            "</nfeRecepcaoEventoNFResult>")});
            sefaz.Then("NFeConsultaProtocolo", {.status = 500, .body = "falha"});
        }
        ComponenteObservado nfce{motorNFCe};
        QString situacaoDuranteEvento;
        nfce.aoCancelar = [&] {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(caso.id);
            situacaoDuranteEvento = Outra()
                                        .SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL "
                                                                  "WHERE ID_NOTA_FISCAL = :ID"),
                                                   params)
                                        .at(0)
                                        .toString();
        };
        ui::RoadLog log(semNinguem);
        CancelarNFeComponente(Pedido({double(caso.id)}, "Cliente desistiu da compra no caixa"), log, componente,
                              [&] { return std::make_unique<ComponenteObservado>(nfce); });

        EXPECT_EQ(componente.eventos, 0) << "the NF-e engine sends no coupon's event";
        EXPECT_EQ(situacaoDuranteEvento, "A");
        const Gravada n = Lida(caso.id);
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(caso.id);
        const std::vector<QVariant> cupom = Outra().SelectRow(
            QStringLiteral("SELECT SITUACAO, CANCELAMENTO_MOTIVO, CANCELAMENTO_DATA, SITUACAO_WS_OFFLINE "
                           "FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
            params);
        ASSERT_EQ(cupom.size(), 4u);
        if (caso.recusado) {
            EXPECT_EQ(n.situacao, "A");
            EXPECT_EQ(n.estornos, 0);
            EXPECT_EQ(cupom[0].toString(), "A");
            EXPECT_TRUE(Linhas(log, ui::LogColor::Red).join('\n').contains("Prazo de cancelamento"))
                << log.Texts().join('\n').toStdString();
        } else {
            EXPECT_EQ(n.situacao, "C") << log.Texts().join('\n').toStdString();
            EXPECT_FALSE(n.protocolo.isEmpty());
            EXPECT_EQ(n.estornos, 1);
            EXPECT_TRUE(n.xml.contains("<procEventoNFe")) << n.xml.toStdString();
            EXPECT_EQ(cupom[0].toString(), "C");
            EXPECT_EQ(cupom[1].toString(), "Cliente desistiu da compra no caixa");
            EXPECT_FALSE(cupom[2].isNull());
            EXPECT_EQ(cupom[3].toString(), "P");
        }
    }
}

// Without an NFC-e engine a coupon's note is refused before anything leaves.
TEST_F(CancelamentoComponenteTest, AConsumerNoteWithoutAnNFCeEngineIsNotSent)
{
    Nota(720261, test::TestPki::Get().cnpj);
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET MODELO = '65' WHERE ID_NOTA_FISCAL = 720261"));
    ui::RoadLog log(semNinguem);
    CancelarNFeComponente(Pedido({720261}, "Cliente desistiu da compra"), log, componente,
                          [] () -> std::unique_ptr<IComponenteNFe> {
                              throw std::runtime_error("Arquivo de configuração nfceConfig.ini não encontrado.");
                          });
    EXPECT_EQ(componente.eventos, 0);
    EXPECT_TRUE(sefaz.RequestsOf("NFeRecepcaoEventoUF").isEmpty());
    const Gravada n = Lida(720261);
    EXPECT_EQ(n.situacao, "A");
    EXPECT_EQ(n.estornos, 0);
    EXPECT_TRUE(Linhas(log, ui::LogColor::Red).join('\n').contains("nfceConfig.ini"))
        << log.Texts().join('\n').toStdString();
}

// Several notes shipped with the reader are reversed each with its own
// destination order; a note the dialog did not answer takes the common one.
TEST_F(CancelamentoServidorTest, EachNoteIsReversedWithItsOwnDestinationOrder)
{
    for (const int id : {720131, 720132, 720133})
        NotaNoServidor(id);
    PedidoCancelamentoNFe pedido = Pedido({720131, 720132, 720133}, "Pedido refaturado para outro cliente");
    pedido.resposta.motivo = QStringLiteral("N");
    pedido.resposta.sequencialPedidoDestino = 9000653;
    pedido.resposta.porNota = {{720131, {0, 9000653}}, {720132, {0, 9000656}}};
    ui::RoadLog log(semNinguem);
    CancelarNFeServidor(pedido, log);

    for (const auto& [id, destino] : {std::pair{720131, 9000653}, std::pair{720132, 9000656}, std::pair{720133, 9000653}}) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        const std::vector<QVariant> estorno = Outra().SelectRow(
            QStringLiteral("SELECT MOTIVO_CANCELAMENTO, ID_RECEPCAO_FISICA, SEQUENCIA_PEDIDO_DESTINO "
                           "FROM VORNA_NFE.ESTORNO_NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
            params);
        ASSERT_FALSE(estorno.empty()) << id << log.Texts().join('\n').toStdString();
        EXPECT_EQ(estorno[0].toString(), "N") << id;
        EXPECT_TRUE(estorno[1].isNull()) << id;
        EXPECT_EQ(estorno[2].toDouble(), destino) << id;
    }
}

// Service notes are found at the server by their integration id; a note the
// server cancelled is closed at once, reversed once and without a
// protocol; one the city hall refuses stays in processing, unreversed.
TEST_F(CancelamentoServidorTest, AServiceNoteIsCancelledAtTheServerByItsIntegrationId)
{
    for (const int id : {720121, 720122}) {
        Nota(id, cnpj);
        test::DocumentoManager d;
        d.idIntegracao = QString::number(id);
        d.numero = QString::number(id - 720000);
        d.recusaCancelamento = id == 720122;
        servidor->AdicionaNFSe(d);
    }
    ui::RoadLog log(semNinguem);
    CancelarNFSe(Pedido({720121}, "Servico prestado em duplicidade"), log);

    const Gravada n = Lida(720121);
    EXPECT_EQ(n.situacao, "C") << log.Texts().join('\n').toStdString();
    EXPECT_TRUE(n.protocolo.isEmpty());
    EXPECT_FALSE(n.data.isEmpty());
    EXPECT_EQ(n.justificativa, "Servico prestado em duplicidade");
    EXPECT_EQ(n.estornos, 1);
    ASSERT_EQ(servidor->CancelamentosNFSe().size(), 1);
    const QHash<QString, QString>& campos = servidor->CancelamentosNFSe().front();
    EXPECT_EQ(campos.value("nomecidade"), nfse::LeConfiguracaoNFSe(1).cidade);
    EXPECT_FALSE(campos.value("nomecidade").isEmpty());
    EXPECT_EQ(campos.value("serierps"), "1");
    EXPECT_EQ(campos.value("numrps"), "121");
    EXPECT_EQ(campos.value("idintegracao"), "720121");
    EXPECT_EQ(campos.value("cnpj"), cnpj);
    EXPECT_EQ(campos.value("grupo"), "SERRA AZUL");
    EXPECT_TRUE(Linhas(log, ui::LogColor::Green).contains("Cancelamento de NFSe feito com sucesso!"));

    ui::RoadLog recusado(semNinguem);
    CancelarNFSe(Pedido({720122}, "Servico prestado em duplicidade"), recusado);
    EXPECT_EQ(Lida(720122).situacao, "P");
    EXPECT_EQ(Lida(720122).estornos, 0);
    EXPECT_TRUE(Linhas(recusado, ui::LogColor::Red).join('\n').contains("Prazo de cancelamento expirado"))
        << recusado.Texts().join('\n').toStdString();
}

// ---- voiding unused numbers through the native engine ---------------------------

TEST(InutilizacaoNFeTest, ARangeIsCheckedBeforeAnythingIsSent)
{
    struct Caso {
        const char* serie;
        const char* inicial;
        const char* final_;
        const char* motivo;
        const char* recusa;
    };
    const QList<Caso> casos{
        {"1", "90", "95", "Numeracao pulada", ""},  // 16 characters
        {"1", "90", "90", "Falha no sistema", ""},   // one number
        {"1", "90", "95", "Numero 15 chars", ""},
        {"1", "90", "95", "Numero 14 char", "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
        {"1", "96", "95", "Numeracao pulada", "O campo faixa inicial não pode ser maior que o campo faixa final!"},
        {"1", "", "95", "Numeracao pulada", "O Campo faixa inicial deve ser preenchido!"},
        {"1", "90", " ", "Numeracao pulada", "O Campo faixa final deve ser preenchido!"},
        {"", "90", "95", "Numeracao pulada", "O Campo Série deve ser preenchido!"},
    };
    for (const Caso& caso : casos) {
        const FaixaInutilizacaoNFe faixa{1, caso.serie, caso.inicial, caso.final_, caso.motivo};
        EXPECT_EQ(RecusaFaixaInutilizacao(faixa), QString::fromUtf8(caso.recusa)) << caso.motivo << " " << caso.inicial;
    }
}

// The ranges the tests voided (the demo's are numbered far above them):
// "series|first|last|reason|company|protocol|operation|XML".
QStringList FaixasGravadas(data::Database& banco)
{
    QStringList v;
    for (const std::vector<QVariant>& l : banco.SelectRows(
             QStringLiteral("SELECT SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, CODIGO_EMPRESA, NUMERO_PROTOCOLO, "
                            "INDICADOR_OPERACAO, XML FROM VORNA_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL < 1000 "
                            "ORDER BY ID_INUTILIZACAO_NFE"),
             {}))
        v << QStringList{l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString(), l[4].toString(),
                         l[5].toString(), l[6].toString(),
                         l[7].toString().contains(u"<ProcInutNFe") ? QStringLiteral("ProcInutNFe") : l[7].toString()}
                 .join(u'|');
    return v;
}

class InutilizacaoComponenteTest : public CancelamentoComponenteTest {
protected:
    InutilizacaoComponenteTest()
    {
        // The company issues under the certificate the engine signs with.
        Exec(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET CGC = :C WHERE CODIGO_EMPRESA = 1"),
             {{"C", test::TestPki::Get().cnpj}});
    }
    QStringList Faixas() { return FaixasGravadas(Outra()); }
};

// Homologated, the range is kept with SEFAZ's protocol and its whole
// answer; the same range again is refused and nothing more is kept.
TEST_F(InutilizacaoComponenteTest, AHomologatedRangeIsKeptWithItsProtocolAndAnswerARefusedOneIsNot)
{
    const FaixaInutilizacaoNFe faixa{1, "1", "90", "95", "Numeracao pulada por falha do sistema", 0};
    const core::TRetornoManager homologada = InutilizarNFeComponente(faixa, componente);
    ASSERT_EQ(homologada.codigoRetorno, "102") << homologada.descricaoRetorno.toStdString();
    EXPECT_EQ(Faixas(), QStringList{"1|90|95|Numeracao pulada por falha do sistema|1|" + homologada.protocolo +
                                    "|0|ProcInutNFe"})
        << Faixas().join('\n').toStdString();

    const core::TRetornoManager repetida = InutilizarNFeComponente(faixa, componente);
    EXPECT_EQ(repetida.codigoRetorno, "256");
    EXPECT_FALSE(repetida.descricaoRetorno.isEmpty());
    EXPECT_EQ(Faixas().size(), 1);

    EXPECT_THROW(InutilizarNFeComponente({1, "1", "96", "95", "Numeracao pulada por falha do sistema"}, componente),
                 std::runtime_error);
    EXPECT_EQ(sefaz.RequestsOf("NFeInutilizacao").size(), 2) << "a refused range is never sent";
}

// What a real authoriser counts as used in the company's series (a note
// authorised, cancelled, denied or in processing) and a range over 10 000
// numbers are refused before anything is sent, and nothing is kept.
TEST_F(InutilizacaoComponenteTest, ARangeOverUsedNumbersOrTenThousandNumbersIsRefusedBeforeSending)
{
    struct Nota {
        int id;
        int empresa;
        int emitente;
        const char* situacao;
        int numero;
        const char* serie;
        const char* modelo;
    };
    const Nota notas[] = {
        {720301, 1, 1, "A", 301, "1", "55"}, {720302, 1, 1, "C", 302, "1", nullptr},
        {720303, 1, 1, "G", 303, "1", "55"}, {720304, 1, 1, "P", 304, "1", "55"},
        {720305, 1, 1, "D", 305, "1", "55"},  // still typed: its number is free
        {720306, 1, 1, "A", 306, "2", "55"},  // another series
        {720307, 2, 1, "A", 307, "1", "55"},  // another company
        {720308, 1, 0, "A", 308, "1", "55"},  // a supplier's note
        {720309, 1, 1, "A", 309, "1", "65"},  // a consumer note
    };
    for (const Nota& n : notas) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(n.id);
        params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(n.empresa);
        params.CreateParam(data::ftFloat, QStringLiteral("EMITENTE")).SetAsFloat(n.emitente);
        params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(QString::fromLatin1(n.situacao));
        params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(n.numero);
        params.CreateParam(data::ftString, QStringLiteral("SERIE")).SetAsString(QString::fromLatin1(n.serie));
        data::Param& modelo = params.CreateParam(data::ftString, QStringLiteral("MODELO"));
        n.modelo ? modelo.SetAsString(QString::fromLatin1(n.modelo)) : modelo.Clear();
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, "
                                  "SITUACAO, FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, MODELO, TIPO_DOCUMENTO) "
                                  "VALUES (:ID, :EMPRESA, :EMITENTE, :S, 1, :N, :SERIE, :MODELO, 1)"),
                   params);
    }
    const QString usado = QStringLiteral("Um número da faixa já foi utilizado: NF-e da série %1 %2. A faixa não pode "
                                         "ser inutilizada!");
    const auto usadoEm = [&usado](const char* serie, const char* numeros) {
        return usado.arg(QString::fromUtf8(serie), QString::fromUtf8(numeros));
    };
    struct Caso {
        const char* serie;
        const char* inicial;
        const char* final_;
        QString recusa;
    };
    const Caso casos[] = {
        {"1", "301", "301", usadoEm("1", "número 301 (autorizada)")},
        {"1", "302", "302", usadoEm("1", "número 302 (cancelada)")},
        {"1", "303", "303", usadoEm("1", "número 303 (denegada)")},
        {"001", "304", "304", usadoEm("001", "número 304 (em processamento)")},
        {"1", "290", "310",
         usadoEm("1", "números 301 (autorizada), 302 (cancelada), 303 (denegada), 304 (em processamento)")},
        {"1", "305", "309", {}},
        {"2", "301", "305", {}},
        {"1", "500000", "509999", {}},
        {"1", "500000", "510000", QStringLiteral("A faixa tem 10001 números: uma inutilização pode ter no máximo "
                                              "10.000 números!")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.serie) + " " + caso.inicial + "-" + caso.final_);
        const FaixaInutilizacaoNFe faixa{1, caso.serie, caso.inicial, caso.final_, "Numeracao pulada por falha", 1};
        EXPECT_EQ(RecusaFaixaDaSefaz(faixa).toStdString(), caso.recusa.toStdString());
        if (caso.recusa.isEmpty())
            continue;
        try {
            InutilizarNFeComponente(faixa, componente);
            ADD_FAILURE() << "sent";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), caso.recusa.toStdString());
        }
    }
    EXPECT_TRUE(sefaz.RequestsOf("NFeInutilizacao").isEmpty());
    EXPECT_TRUE(Faixas().isEmpty());
}

// ---- voiding unused numbers through the manager server --------------------------

TEST(InutilizacaoServidorRespostaTest, OnlyAHomologationWithoutExceptionOrRejectionIsAccepted)
{
    struct Caso {
        const char* resposta;
        const char* protocolo;  // null: refused with `mensagem`
        const char* mensagem;
    };
    const QList<Caso> casos{
        {" 142260000000001|102|,Inutilizacao de numero homologado\r\n", "142260000000001",
         "Inutilizacao de numero homologado"},
        {"142260000000003|102|,Rejeicao: Numeracao ja inutilizada", nullptr, "Rejeicao: Numeracao ja inutilizada"},
        {"EXCEPTION,EspdManNFeException,Serie nao habilitada|102|", nullptr, "Serie nao habilitada|102|"},
        {"|563|,Rejeicao,Duplicidade de inutilizacao", nullptr, "Duplicidade de inutilizacao"},
        {"Servico indisponivel", nullptr, "Servico indisponivel"},
        {"241,Um numero da faixa ja foi utilizado", nullptr, "Um numero da faixa ja foi utilizado"},
    };
    for (const Caso& caso : casos) {
        const QString resposta = QString::fromUtf8(caso.resposta);
        if (!caso.protocolo) {
            try {
                LeRespostaInutilizacaoServidor(resposta);
                ADD_FAILURE() << "accepted: " << caso.resposta;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(caso.mensagem)) << caso.resposta;
            }
            continue;
        }
        const RespostaInutilizacaoServidor r = LeRespostaInutilizacaoServidor(resposta);
        EXPECT_EQ(r.protocolo, caso.protocolo) << caso.resposta;
        EXPECT_EQ(r.mensagem, caso.mensagem) << caso.resposta;
    }
}

class InutilizacaoServidorTest : public CancelamentoServidorTest {
protected:
    InutilizacaoServidorTest() { Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET SERIE_NFSE = '3' WHERE CODIGO_EMPRESA = 1")); }
    RespostaInutilizacaoServidor Inutiliza(const FaixaInutilizacaoNFe& faixa, bool servico)
    {
        return InutilizarNumeracaoServidor(faixa, servico, LeConfiguracaoManager(1));
    }
    QStringList Faixas() { return FaixasGravadas(Outra()); }
};

// The form carries the company's group and CNPJ, the server's year and the
// range as typed, every value encoded; a homologated range is kept with the
// server's protocol and no XML, the service notes' through their own path.
TEST_F(InutilizacaoServidorTest, AHomologatedRangeIsKeptWithTheServersProtocolOnTheKindsPath)
{
    const RespostaInutilizacaoServidor nfe =
        Inutiliza({1, " 1", "90 ", "92", "Falha & queda de energia = perda", 0}, false);
    EXPECT_EQ(nfe.mensagem, "Inutilizacao de numero homologado");
    const RespostaInutilizacaoServidor nfse = Inutiliza({1, "3", "7", "7", "RPS descartado antes do envio", 1}, true);

    const QList<test::ManagerServidorFake::InutilizacaoRecebida>& pedidos = servidor->Inutilizacoes();
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(pedidos[0].caminho, "/ManagerAPIWeb/nfe/inutiliza");
    EXPECT_EQ(pedidos[1].caminho, "/ManagerAPIWeb/nfse/inutiliza");
    const QHash<QString, QString>& campos = pedidos[0].campos;
    EXPECT_EQ(campos.value("grupo"), "SERRA AZUL");
    EXPECT_EQ(campos.value("cnpj"), cnpj);
    EXPECT_EQ(campos.value("ano"), QDate::currentDate().toString("yy"));
    EXPECT_EQ(campos.value("serie"), "1");
    EXPECT_EQ(campos.value("nfini"), "90");
    EXPECT_EQ(campos.value("nffin"), "92");
    EXPECT_EQ(campos.value("justificativa"), "Falha & queda de energia = perda");
    const QByteArray pedido = servidor->Diario()[0];
    const QByteArray corpo = pedido.mid(pedido.indexOf('\n') + 1);
    EXPECT_TRUE(corpo.startsWith("Grupo=SERRA+AZUL&CNPJ=" + cnpj.toUtf8() + "&Ano=")) << corpo.toStdString();
    EXPECT_TRUE(corpo.endsWith("&Serie=1&NFIni=90&NFFin=92&Justificativa=Falha+%26+queda+de+energia+%3D+perda"))
        << corpo.toStdString();

    EXPECT_EQ(Faixas(), (QStringList{"1|90|92|Falha & queda de energia = perda|1|" + nfe.protocolo + "|0|",
                                     "3|7|7|RPS descartado antes do envio|1|" + nfse.protocolo + "|1|"}));
    EXPECT_NE(nfe.protocolo, nfse.protocolo);
}

// A refusal of the server raises its text and keeps nothing; a range the
// checks refuse never leaves.
TEST_F(InutilizacaoServidorTest, ARefusedRangeIsNotKeptAndABadOneIsNotSent)
{
    servidor->InjetaResposta("/ManagerAPIWeb/nfe/inutiliza", "142260000000009|102|,Rejeicao,Faixa ja inutilizada");
    try {
        Inutiliza({1, "1", "90", "92", "Numeracao pulada por falha", 1}, false);
        ADD_FAILURE() << "a rejection was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Faixa ja inutilizada");
    }
    EXPECT_THROW(Inutiliza({1, "1", "93", "92", "Numeracao pulada por falha", 1}, false), std::runtime_error);
    EXPECT_EQ(servidor->Requests().size(), 1);
    EXPECT_TRUE(Faixas().isEmpty()) << Faixas().join('\n').toStdString();
}

} // namespace
} // namespace ne::edoc::nfe
