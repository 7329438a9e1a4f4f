// The cargo manifests' roads against the manager server fake, on the demo's
// manifests of load list 9061 (8561 in typing, 7902 in processing) and one
// of the test's own (7920): the batch posted and its outcomes written, the
// checks that keep a batch from leaving, the resolve and the answers that
// must not lose what is stored.
#include "edoc/mdfe/roads_mdfe.h"

#include "core/u_vorna_db.h"
#include "edoc/manager_cliente.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace ne::edoc::mdfe {
namespace {

using test::DocumentoManager;

// The row id differs from the manifest number: queries use 9000501, while log lines name the
// manifest as 8561.
constexpr double k8561 = 9000501;  // demo, typing, two NF-e and a CT-e
constexpr double k7902 = 7902;     // demo, processing
constexpr double k7920 = 7920;     // the test's, typing, its key holds "999"

class RoadsMDFeTest : public ::testing::Test {
protected:
    // The identity given to the fake here is repeated in the client's configuration below; change
    // both together.
    RoadsMDFeTest() : servidor(QStringLiteral("11222333000181"), "SERRA AZUL", "integra", "s3nh@")
    {
        ConfiguracaoManager c;
        c.host = servidor.Host();
        c.porta = servidor.Porta();
        c.grupo = QStringLiteral("SERRA AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("s3nh@");
        c.delimitador = QStringLiteral("|");
        c.cnpj = QStringLiteral("11222333000181");
        cliente.Configura(c);
        // The resolve test lowers these limits for one unanswered request and then puts them back
        // to the same values.
        cliente.DefineLimites({5000, 10000});
        // The load list's notes are authorised: nothing blocks the manifests.
        Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN "
                            "(9000501, 9000502, 9000503)"));
        // The key is bound from the constant that tests later compare with, so the stored key and
        // the expected one cannot drift apart.
        data::Params p;
        p.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(kChave7920);
        // Manifest 7920 joins load list 9061 in situation 'D', so it can be sent in the same batch
        // as 8561 and is subject to the same notes.
        standIn.Db().ExecSQL(
            QStringLiteral("INSERT INTO VORNA_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, MODELO_CODIGO_DOCUMENTO, SERIE, "
                           "NUMERO_MDFE, SITUACAO_MDFE, SITUACAO_FECHAMENTO, FORMA_EMISSAO, CHAVE_ACESSO, "
                           "SEQUENCIAL_ROMANEIO, DATA_EMISSAO, TIPO_AMBIENTE) VALUES (7920, 1, '58', '1', 7920, 'D', "
                           "'F', 1, :CHAVE, 9061, TRUNC(SYSDATE), 2)"),
            p);
    }

    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
    // Reads columns of one manifest, returned in the order they are named. The column list is
    // pasted into the SQL text, so pass literals only; the id is bound.
    std::vector<QVariant> Linha(const QString& colunas, double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db().SelectRow(QStringLiteral("SELECT %1 FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID").arg(colunas), p);
    }
    QString Situacao(double id) { return Linha(QStringLiteral("SITUACAO_MDFE"), id)[0].toString(); }
    QString Chave(double id) { return Linha(QStringLiteral("CHAVE_ACESSO"), id)[0].toString(); }
    // Counts every request to this exact path since the fixture was built. Counts never go back
    // down, so a test with several steps must compare with an earlier count or expect a running
    // total.
    int Pedidos(const QString& caminho) const
    {
        int n = 0;
        // The comparison gives 1 or 0, so the sum is the number of matching requests.
        for (const test::ReceivedRequest& p : servidor.Requests())
            n += p.path == caminho;
        return n;
    }
    // itemModo 0 is normal sending and 1 is contingency, which the contingency test sees stored as
    // FORMA_EMISSAO 2. The callback only counts, so a test can tell whether and how often the road
    // asked for the status.
    ContextoMDFe Contexto(ui::RoadLog& log, int itemModo = 0, const QString& motivo = {})
    {
        return ContextoMDFe{cliente, log, formaEmissaoMDFe(itemModo), motivo, [this] { ++statusConsultados; }};
    }

    // The digits 999 inside the key are deliberate: an answer line that contains them must still
    // be matched to its manifest and not be taken for an error line. The constructor body inserts
    // this key.
    const QString kChave7920 = QStringLiteral("42261211222333000181580019990079201000079209");
    // The fake serves through the application's event loop: made first.
    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    // Members are built in this order and destroyed in reverse, so the server is up before the
    // client is configured and outlives it.
    test::ManagerServidorFake servidor;
    ClienteManager cliente;
    ui::UnattendedPrompts semNinguem;
    int statusConsultados = 0;
};

// Follows the normal path from end to end: one post for both manifests, then each outcome written
// to its own row, logged and audited.
TEST_F(RoadsMDFeTest, TwoManifestsGoInOneBatchAndAreAuthorised)
{
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561, k7920}));

    // An assertion, not an expectation, because front() below needs a batch to be there.
    ASSERT_EQ(servidor.LotesMDFe().size(), 1) << log.Texts().join('\n').toStdString();
    const auto& lote = servidor.LotesMDFe().front();
    // The keys must arrive in the order of the selection, 8561 before 7920.
    EXPECT_EQ(lote.chaves, (QStringList{Chave(k8561), kChave7920}));
    EXPECT_EQ(lote.linhas.front(), QStringLiteral("Formato=tx2"));
    // Each manifest carries its own idLote line, so there are two. removeDuplicates returns how
    // many entries it dropped, and dropping 1 of 2 proves both lines are the same.
    EXPECT_EQ(lote.linhas.filter(QStringLiteral("idLote=")).size(), 2);
    EXPECT_EQ(lote.linhas.filter(QStringLiteral("idLote=")).removeDuplicates(), 1) << "one batch number";
    // The status is asked once for the batch, not once for each manifest.
    EXPECT_EQ(statusConsultados, 1);
    for (const double id : {k8561, k7920}) {
        const std::vector<QVariant> l = Linha(QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO, DATA_AUTORIZACAO, "
                                                             "ARQUIVO_MDFE"),
                                              id);
        EXPECT_EQ(l[0].toString(), QStringLiteral("A")) << id;
        EXPECT_TRUE(l[1].toString().startsWith(QStringLiteral("958260000")));
        // The time comes from the server's answer and not from the clock, so a fixed value can be
        // compared.
        EXPECT_EQ(l[2].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(15, 20, 30)));
        EXPECT_TRUE(l[3].toString().startsWith(QStringLiteral("<mdfeProc")));
    }
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("MDFe: 7920 : Resultado: 100  Autorizado o uso do MDF-e")))
        << "a key holding 999 is still read from its line: " << log.Texts().join('\n').toStdString();
    // Texts and Lines run in parallel, so the position of a text gives the line whose colour is
    // wanted.
    EXPECT_EQ(log.Lines()[size_t(log.Texts().indexOf(QStringLiteral("MDFe: 7920 : Resultado: 100  Autorizado o uso do "
                                                                      "MDF-e")))]
                  .color,
              ui::LogColor::Green);
    // The answer is also kept in the audit table, in one entry for 7920 with the batch mark after
    // its number.
    const std::vector<QVariant> auditoria = standIn.Db().SelectRow(
        QStringLiteral("SELECT COUNT(*) FROM VORNA.LOG_VORNA WHERE OBSERVACAO LIKE 'Retorno MDFE - 7920 - LOTE|%'"), {});
    EXPECT_EQ(auditoria[0].toInt(), 1);
}

// Three ways for a selection to be turned down before anything is posted: it is empty, it holds a
// manifest not in typing, or contingency is asked for without a reason.
TEST_F(RoadsMDFeTest, ABatchDoesNotLeaveWhenASelectionCheckFails)
{
    struct Caso {
        const char* nome;
        std::vector<double> ids;
        int itemModo;
        QString aviso;
    };
    // Only 7920 is made unfit. In the second case it is selected with 8561, which is still in
    // typing, to show that one bad manifest holds back the whole batch.
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'A' WHERE ID_MDFE = 7920"));
    const Caso casos[] = {
        {"nothing selected", {}, 0, QStringLiteral("Atenção! Selecione um MDFe para prosseguir! ")},
        {"an authorised one", {k8561, k7920}, 0, QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!")},
        {"contingency without reason", {k8561}, 1,
         QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")},
    };
    // A new log for each case, so a warning from an earlier one cannot satisfy the check of a
    // later one.
    for (const Caso& c : casos) {
        ui::RoadLog log(semNinguem);
        ContextoMDFe contexto = Contexto(log, c.itemModo);
        gerenciarEnvioMDFe(contexto, LeMDFeSelecionados(c.ids));
        EXPECT_TRUE(log.Texts().join('\n').contains(c.aviso)) << c.nome << ": " << log.Texts().join('\n').toStdString();
    }
    // Checked after the loop, so this covers all three cases at once: no post, no change to 8561
    // and no status consultation.
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/envia")), 0);
    EXPECT_EQ(Situacao(k8561), QStringLiteral("D"));
    EXPECT_EQ(statusConsultados, 0);
}

// A note in situation 'D' blocks the manifest while its FORMA_EMISSAO is 1. Changing only that to
// 2 lets the same manifest through, although the note is still in 'D'.
TEST_F(RoadsMDFeTest, AnNFeOfTheLoadListBlocksUnlessItIsAContingencyInTyping)
{
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = "
                        "9000502"));
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561}));
    EXPECT_TRUE(log.Texts().join('\n').contains(
        QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento 8561\nPossui nota(s) em que a situação "
                       "não está Autorizada, Cancelada ou Contingência.")))
        << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/envia")), 0);

    // The second attempt also shows that the blocked one left the manifest in a state from which
    // it can be sent.
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 2 WHERE ID_NOTA_FISCAL = 9000502"));
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561}));
    EXPECT_EQ(Situacao(k8561), QStringLiteral("A"));
}

// The numbering check has to come before the manifest is moved to 'P'. Otherwise a stopped batch
// would leave 8561 in processing with nothing at the server to resolve.
TEST_F(RoadsMDFeTest, AutomaticNumberingAtTheServerStopsTheBatchBeforeAnyManifestLeavesTyping)
{
    servidor.DefineNumeroAutomatico(true);
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561}));
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("Atenção! Operação não permitida!\n    O ducumento MDF-e está com "
                                                    "numeração\n      automática ativa no ManagerEdoc.")))
        << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Situacao(k8561), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/envia")), 0);
}

TEST_F(RoadsMDFeTest, AManifestRegisteredInContingencyStaysInProcessingWithItsReason)
{
    DocumentoManager registrada;
    registrada.situacao = QStringLiteral("REGISTRADA");
    // A registered manifest has no result code yet, so the road has to go by the situation.
    registrada.cstat.clear();
    registrada.motivo = QStringLiteral("MDF-e registrado em contingência");
    // The script is tied to the access key, so it applies to this manifest and not to whichever is
    // sent next.
    servidor.RoteiroMDFe(Chave(k8561), registrada);
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log, 1, QStringLiteral("Falha de comunicação com a SEFAZ"));
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561}));

    const std::vector<QVariant> l =
        Linha(QStringLiteral("SITUACAO_MDFE, FORMA_EMISSAO, CONTINGENCIA_JUSTIFICATIVA, CONTINGENCIA_DATA"), k8561);
    // Registered is not authorised, so the manifest must not reach 'A'; the form of emission and
    // the reason are stored all the same.
    EXPECT_EQ(l[0].toString(), QStringLiteral("P"));
    EXPECT_EQ(l[1].toInt(), 2);
    EXPECT_EQ(l[2].toString(), QStringLiteral("Falha de comunicação com a SEFAZ")) << "the reason is kept";
    ASSERT_FALSE(l[3].isNull());
    // The moment the manifest went into contingency, not only its day.
    EXPECT_LE(std::abs(l[3].toDateTime().secsTo(core::DataHoraServidor())), 300)
        << l[3].toDateTime().toString(Qt::ISODate).toStdString();
    const qsizetype i = log.Texts().indexOf(QStringLiteral("MDFe: 8561 : Resultado: MDFe emitido em Contingência"));
    ASSERT_GE(i, 0) << log.Texts().join('\n').toStdString();
    EXPECT_EQ(log.Lines()[size_t(i)].color, ui::LogColor::Green);
}

// Without a key the line cannot be matched to a manifest, so it is shown as it came. The manifest
// had already left typing for the send and stays in 'P', since nobody can tell from this answer
// what became of it.
TEST_F(RoadsMDFeTest, ASendAnswerLineWithoutAKeyIsSaidInRed)
{
    DocumentoManager semChave;
    semChave.linhaEnvio = QStringLiteral("ERRO|999|Lote recusado");
    servidor.RoteiroMDFe(Chave(k8561), semChave);
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    gerenciarEnvioMDFe(contexto, LeMDFeSelecionados({k8561}));
    const qsizetype i = log.Texts().indexOf(QStringLiteral("ERRO|999|Lote recusado"));
    ASSERT_GE(i, 0) << log.Texts().join('\n').toStdString();
    EXPECT_EQ(log.Lines()[size_t(i)].color, ui::LogColor::Red);
    EXPECT_EQ(Situacao(k8561), QStringLiteral("P")) << "left for the resolve";
}

// The steps build on each other: the same manifest is put back in 'P' between them, the server
// keeps its document and the request counts add up. Moving a step changes what the later ones
// expect.
TEST_F(RoadsMDFeTest, TheResolveStoresTheServersOutcomeAndKeepsWhatItCannotKnow)
{
    const QString chave = Chave(k7902);
    // Authorised at the server: nothing to resolve, the outcome is stored.
    DocumentoManager autorizado;
    autorizado.chave = chave;
    autorizado.numero = QStringLiteral("7902");
    autorizado.protocolo = QStringLiteral("958260000111");
    autorizado.dtAutorizacao = QStringLiteral("18/12/2026 16:00:00");
    autorizado.xml = QStringLiteral("<mdfeProc versao=\"3.00\"/>");
    // The consultation by key finds this document, so its outcome can be stored without a resolve
    // post.
    servidor.Adiciona(autorizado);
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    gerenciarResolveMDFe(contexto, LeMDFeSelecionados({k7902}));
    EXPECT_EQ(Situacao(k7902), QStringLiteral("A")) << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/resolve")), 0);

    // Still being handled, and the resolve post gets no answer: it stays.
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 7902"));
    // Added again under the same key, now as sent but not finished, so the consultation no longer
    // settles the matter and the road goes on to the resolve.
    autorizado.situacao = QStringLiteral("ENVIADA");
    servidor.Adiciona(autorizado);
    servidor.SilenciaProxima(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"));
    // Shortened only around the request that gets no answer, so the test does not wait out the
    // usual limits.
    cliente.DefineLimites({1000, 1500});
    gerenciarResolveMDFe(contexto, LeMDFeSelecionados({k7902}));
    cliente.DefineLimites({5000, 10000});
    // Silence proves nothing about the manifest, so it may be neither returned to typing nor
    // discarded.
    EXPECT_EQ(Situacao(k7902), QStringLiteral("P"));
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/descarta")), 0);

    // The server no longer has the manifest's handle: typed again, not
    // discarded.
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"),
                            "EXCEPTION|EspdManCTeHandleNotFoundException|Handle não encontrado");
    // The consultation still finds the document as sent, so the road reaches the resolve, where
    // the injected answer is waiting.
    gerenciarResolveMDFe(contexto, LeMDFeSelecionados({k7902}));
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO_MDFE, FORMA_EMISSAO"), k7902)[0].toString(), QStringLiteral("D"));
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/descarta")), 0);

    // The key consultation answers the server's error: nothing is known of
    // the manifest, so nothing is posted or discarded and it stays.
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = 7902"));
    // Earlier steps have already posted resolves, so the count is taken here and must be the same
    // afterwards.
    const int resolves = Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"));
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/consulta"),
                            "EXCEPTION|EspdManMDFeException|Falha ao consultar o manifesto");
    gerenciarResolveMDFe(contexto, LeMDFeSelecionados({k7902}));
    EXPECT_EQ(Situacao(k7902), QStringLiteral("P"));
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/resolve")), resolves);
    EXPECT_EQ(Pedidos(QStringLiteral("/ManagerAPIWeb/mdfe/descarta")), 0);
    // The text of the server's exception must reach the log, or the user would not learn why
    // nothing happened.
    EXPECT_TRUE(log.Texts().join('\n').contains(QStringLiteral("Falha ao consultar o manifesto")));

    // In contingency no resolve runs.
    ContextoMDFe contingencia = Contexto(log, 1, QStringLiteral("motivo"));
    // Counts requests to every path, because in contingency not even the key consultation may go
    // out.
    const int antes = int(servidor.Requests().size());
    gerenciarResolveMDFe(contingencia, LeMDFeSelecionados({k7902}));
    EXPECT_EQ(int(servidor.Requests().size()), antes);
    EXPECT_TRUE(log.Texts().join('\n').contains(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo "
                                                               "Normal!")));
}

// First an error answer must not overwrite the stored XML; then the same manifest, now cancelled
// at the server, gets its situation, event and date.
TEST_F(RoadsMDFeTest, AnErrorInsteadOfTheXmlKeepsTheStoredOneAndTheCancellationEventIsStoredWhole)
{
    Exec(QStringLiteral("UPDATE VORNA_FIS.MDFE SET ARQUIVO_MDFE = '<mdfeProc>guardado</mdfeProc>' WHERE ID_MDFE = 7902"));
    ui::RoadLog log(semNinguem);
    ContextoMDFe contexto = Contexto(log);
    // Filled by hand as a send or resolve would leave it: the id finds the row and the key finds
    // the document at the server.
    core::TRetornoManager r;
    r.id_documento = k7902;
    r.chaveAcesso = Chave(k7902);
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/mdfe/consulta"), "EXCEPTION|EspdManagerException|falhou");
    setarXmlMDFe(contexto, r);
    EXPECT_EQ(Linha(QStringLiteral("ARQUIVO_MDFE"), k7902)[0].toString(), QStringLiteral("<mdfeProc>guardado</mdfeProc>"));
    // The failure has to be the last thing logged, in red, so that keeping the old XML does not go
    // unnoticed.
    EXPECT_EQ(log.Lines().back().color, ui::LogColor::Red);

    DocumentoManager cancelado;
    cancelado.chave = r.chaveAcesso;
    cancelado.situacao = QStringLiteral("CANCELADA");
    cancelado.dtCancelamento = QStringLiteral("19/12/2026 09:00:00");
    cancelado.xmlCancelamento = QStringLiteral("<procEventoMDFe versao=\"3.00\"><eventoMDFe/><retEventoMDFe/>"
                                               "</procEventoMDFe>");
    // The injected error was used up by the call above, so the next consultation is answered from
    // this document.
    servidor.Adiciona(cancelado);
    setarSituacaoMDFeCancelado(contexto, k7902, r.chaveAcesso);
    const std::vector<QVariant> l = Linha(QStringLiteral("SITUACAO_MDFE, XML_CANCELAMENTO, DATA_CANCELAMENTO"), k7902);
    EXPECT_EQ(l[0].toString(), QStringLiteral("C"));
    // The whole envelope is compared, with both the event and its answer inside; storing just one
    // of the two parts would fail here.
    EXPECT_EQ(l[1].toString(), cancelado.xmlCancelamento);
    // The server writes day first, so "19/12/2026 09:00:00" must be stored as 19 December at nine,
    // with the time kept.
    EXPECT_EQ(l[2].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(9, 0)));
}

} // namespace
} // namespace ne::edoc::mdfe
