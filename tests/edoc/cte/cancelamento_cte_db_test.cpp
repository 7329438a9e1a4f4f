// The cancellation of the demo's authorised CT-e (7701 to 7705) through the
// manager server fake and through a scripted engine: the refusals before
// anything changes, what an accepted cancellation writes, a refusal that
// leaves the CT-e for the resolve, and that no transaction waits on the
// outside call.
#include "edoc/cte/cancelamento_cte.h"

#include "edoc/cte/envio_cte.h"
#include "edoc/cte/inutilizacao_cte.h"
#include "edoc/cte/servidor_cte.h"
#include "edoc/manager_cliente.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <memory>

namespace ne::edoc::cte {
namespace {

using test::DocumentoManager;

// The ids are doubles because the helpers below bind them with SetAsFloat to a ftFloat parameter.
constexpr double k7701 = 7701;  // authorised
constexpr double k7702 = 7702;  // on an authorised MDF-e
constexpr double k7703 = 7703;  // its title partly received
constexpr double k7704 = 7704;  // issued outside the system
constexpr double k7705 = 7705;  // authorised, its title open

// Each test gets a fresh fixture: a database session, a manager server fake that holds the five
// CT-e, a client pointed at that fake and a log. A test cancels through `cliente` or through a
// component, then compares three things: the row in the database, the requests the fake recorded
// and the coloured lines of the log.
class CancelamentoCTeTest : public ::testing::Test {
protected:
    // The body reads the database through Linha and Chave, which works because every member,
    // `standIn` included, is built before the constructor's body runs.
    CancelamentoCTeTest() : servidor(QStringLiteral("11222333000181"), "SERRA AZUL", "integra", "s3nh@")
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
        cliente.DefineLimites({2000, 4000});
        // The fake learns each CT-e with the key and protocol the database already holds, so both
        // sides agree on the document and a test can look it up by its key.
        for (const double id : {k7701, k7702, k7703, k7704, k7705}) {
            DocumentoManager d;
            d.chave = Chave(id);
            d.protocolo = Linha(QStringLiteral("NUMERO_PROTOCOLO"), id)[0].toString();
            servidor.Adiciona(d);
        }
    }

    // Reads columns of one CT-e. `colunas` becomes part of the SQL text and only the id is bound,
    // so pass literal column names; the values come back in the order the names were listed, and
    // the tests index them by that position.
    std::vector<QVariant> Linha(const QString& colunas, double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db().SelectRow(QStringLiteral("SELECT %1 FROM VORNA_FIS.CTE WHERE ID_CTE = :ID").arg(colunas), p);
    }
    QString Situacao(double id) { return Linha(QStringLiteral("SITUACAO"), id)[0].toString(); }
    QString Chave(double id) { return Linha(QStringLiteral("CHAVE_ACESSO"), id)[0].toString(); }
    // Counts the rows of CTE_CANCELAMENTO for the CT-e. The situation alone cannot show whether
    // the database's own cancellation ran: 0 means it did not, 1 that it ran once, and 2 would
    // reveal a second run.
    int Cancelamentos(double id)
    {
        data::Params p;
        p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db()
            .SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_CANCELAMENTO WHERE ID_CTE = :ID"), p)[0]
            .toInt();
    }
    // Opens the second session at its first use and returns the same one afterwards. `outraSessao`
    // owns the connection and `outra` works on its raw pointer, so `outraSessao` must stay
    // declared before `outra`: members are destroyed in reverse order and the connection has to go
    // last.
    data::Database& Outra()
    {
        if (!outraSessao) {
            outraSessao = standIn.Reconnect();
            outra.AdoptHandle(outraSessao.get());
        }
        return outra;
    }
    // Builds a request for the given ids. The default justification is also what the resolve test
    // expects to find in the row later, so changing it here means changing that expectation too.
    PedidoCancelamentoCTe Pedido(std::vector<double> ids, const QString& justificativa = QStringLiteral(
                                                              "Frete lançado em duplicidade"))
    {
        return {std::move(ids), true, justificativa};
    }
    // The group passed here is the one the client was configured with and the fake was built with;
    // the three have to stay equal.
    void CancelaPeloServidor(const PedidoCancelamentoCTe& pedido)
    {
        CancelarCTeServidor(pedido, cliente, QStringLiteral("SERRA AZUL"), log);
    }
    // The text may be any part of a line, but text and colour must match on the same line, so a
    // warning written in the wrong colour does not count.
    bool Contem(const QString& texto, ui::LogColor cor) const
    {
        for (const ui::LogLine& l : log.Lines())
            if (l.text.contains(texto) && l.color == cor)
                return true;
        return false;
    }
    // The whole log as one string, appended to the expectations so that a failure shows what the
    // road reported.
    std::string Log() const { return log.Texts().join(u'\n').toStdString(); }

    // Members are built in the order declared. The comma expression calls ui::App() for its
    // effect, before the database, the fake and the log below it are built.
    const bool aplicacao = (ui::App(), true);
    test::StandInDb standIn;
    std::unique_ptr<data::Connection> outraSessao;
    data::Database outra;
    test::ManagerServidorFake servidor;
    ClienteManager cliente;
    ui::UnattendedPrompts semNinguem;
    // Built on `semNinguem`, which therefore has to be declared before it.
    ui::RoadLog log{semNinguem};
};

TEST_F(CancelamentoCTeTest, ASelectionThatMayNotBeCancelledIsRefusedBeforeTheQuestion)
{
    // One CT-e that is not authorised refuses the whole selection. 7701 is authorised and 7601 is
    // still in typing, so the message names only number 12, the one of 7601.
    EXPECT_EQ(RecusaCancelamentoCTe({k7701, 7601}).value_or(QString()),
              QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) 12 pois somente é permitido o cancelamento "
                             "de CTe Autorizadas! "));
    EXPECT_EQ(RecusaCancelamentoCTe({}).value_or(QString()), QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
    // Changing the form of issue of 7705 is enough to refuse it together with 7701. The last
    // expectation asks for 7701 alone, which passes, so the refusal came from 7705.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET FORMA_EMISSAO = 3 WHERE ID_CTE = 7705"));
    EXPECT_TRUE(RecusaCancelamentoCTe({k7701, k7705}).value_or(QString()).contains(QStringLiteral("Contigência SCAN")));
    EXPECT_FALSE(RecusaCancelamentoCTe({k7701}).has_value());
}

TEST_F(CancelamentoCTeTest, EachCTeIsCheckedAndOnlyTheFreeOnesReachTheServer)
{
    // One row per check. An empty `preparo` means the database is used as it is. An empty `aviso`
    // means the cancellation must go through and reach the server; otherwise it is the red text
    // expected, and no request may be sent.
    struct Caso {
        const char* nome;
        double id;
        QString preparo;
        QString situacao;
        QString aviso;
    };
    // The order matters, because the cases share one database. 7702 is first refused while its
    // MDF-e is authorised and stays 'A'; a later case sets that MDF-e to 'C', and the same CT-e
    // can then be cancelled.
    const Caso casos[] = {
        {"in typing", 7601, {}, QStringLiteral("D"), QStringLiteral("na situação \"Autorizada\"!")},
        {"on an authorised MDF-e", k7702, {}, QStringLiteral("A"),
         QStringLiteral("ligado a um MDFe que está com a situação \"AUTORIZADO\"!")},
        {"its title received", k7703, {}, QStringLiteral("A"), QStringLiteral("existe titulo receber baixado")},
        {"on a cancelled MDF-e", k7702, QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'C' WHERE ID_MDFE = 7702"),
         QStringLiteral("C"), {}},
        {"its title open", k7705, {}, QStringLiteral("C"), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (!c.preparo.isEmpty())
            standIn.Db().ExecSQL(c.preparo);
        // The fake keeps its requests from one case to the next, so each case compares the
        // difference: 1 more request when accepted, 0 when refused.
        const qsizetype pedidos = servidor.CancelamentosCTe().size();
        CancelaPeloServidor(Pedido({c.id}));
        EXPECT_EQ(Situacao(c.id), c.situacao) << Log();
        EXPECT_EQ(servidor.CancelamentosCTe().size() - pedidos, c.aviso.isEmpty() ? 1 : 0);
        if (!c.aviso.isEmpty())
            EXPECT_TRUE(Contem(c.aviso, ui::LogColor::Red)) << Log();
    }
}

TEST_F(CancelamentoCTeTest, AnAcceptedCancellationWritesItAllInOneGoWithNoTransactionDuringTheCall)
{
    // Another session writes the CT-e while the server is asked: it would
    // wait on, or fail against, a transaction held across the call.
    bool outraGravou = false;
    // Runs when the fake receives the cancellation request, thus while the client is still waiting
    // for its answer. The flag is checked afterwards because without it a callback that never ran
    // would go unnoticed.
    servidor.AoReceber(QStringLiteral("/ManagerAPIWeb/cte/cancela"), [&] {
        Outra().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET OBSERVACOES_GERAIS = 'conferido' WHERE ID_CTE = 7701"));
        outraGravou = true;
    });
    // The & and = would split the field in two if the text were put into a form body without
    // encoding, so this justification shows whether it is escaped.
    const QString justificativa = QStringLiteral("Frete a&b=c cobrado em dobro");
    CancelaPeloServidor(Pedido({k7701}, justificativa));

    EXPECT_TRUE(outraGravou);
    // An ASSERT rather than an EXPECT, since front() on an empty list in the next line would be
    // undefined behaviour.
    ASSERT_EQ(servidor.CancelamentosCTe().size(), 1);
    const auto& campos = servidor.CancelamentosCTe().front();
    EXPECT_EQ(campos.value(QStringLiteral("justificativa")), justificativa) << "the justification arrives whole";
    EXPECT_EQ(campos.value(QStringLiteral("chavenota")), Chave(k7701));
    EXPECT_EQ(campos.value(QStringLiteral("fuso")), QStringLiteral("-03:00"));
    EXPECT_EQ(campos.value(QStringLiteral("cnpj")), QStringLiteral("11222333000181"));
    EXPECT_EQ(campos.value(QStringLiteral("grupo")), QStringLiteral("SERRA AZUL"));

    // The indexes of `l` below follow this column list: 0 is SITUACAO and 6 is OBSERVACOES_GERAIS.
    // A column added in the middle shifts the ones after it.
    const std::vector<QVariant> l = Linha(
        QStringLiteral("SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, JUSTIFICATIVA_CANCELAMENTO, USUARIO_CANCELAMENTO, "
                       "XML_CANCELAMENTO, DATA_CANCELAMENTO, OBSERVACOES_GERAIS"),
        k7701);
    EXPECT_EQ(l[0].toString(), QStringLiteral("C")) << Log();
    // The protocol is read from the fake's own document, so the test checks that the server's
    // number was stored without fixing its value here.
    EXPECT_EQ(l[1].toString(), servidor.Documento(Chave(k7701))->protocoloCancelamento);
    EXPECT_EQ(l[2].toString(), justificativa);
    // The user recorded must be the one the database session is logged in as, so the expected
    // value is asked of the same session.
    EXPECT_EQ(l[3].toString(), standIn.Db().SelectRow(QStringLiteral("SELECT TRIM(USER) FROM DUAL"), {})[0].toString());
    EXPECT_TRUE(l[4].toString().startsWith(QStringLiteral("<procEventoCTe")));
    EXPECT_TRUE(l[4].toString().endsWith(QStringLiteral("</procEventoCTe>")));
    EXPECT_EQ(l[5].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(10, 0)));
    // The other session's text is still there, so closing the cancellation did not write the row
    // back with values read before the call.
    EXPECT_EQ(l[6].toString(), QStringLiteral("conferido"));
    EXPECT_EQ(Cancelamentos(k7701), 1);
    EXPECT_TRUE(Contem(QStringLiteral("Evento registrado e vinculado a CT-e"), ui::LogColor::Green)) << Log();
}

TEST_F(CancelamentoCTeTest, TheServersAnswerDecidesAndARefusalLeavesTheCTeForTheResolve)
{
    // 101 is accepted like 135; the XML the server does not keep is told.
    servidor.InjetaResposta(QStringLiteral("/ManagerAPIWeb/cte/cancela"), "342260000099001|101|Cancelamento de CT-e homologado");
    // The empty justification is deliberate: the row must end up with the standard text checked
    // below, not with an empty column.
    CancelaPeloServidor(Pedido({k7705}, {}));
    EXPECT_EQ(Situacao(k7705), QStringLiteral("C")) << Log();
    EXPECT_EQ(Linha(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"), k7705)[0].toString(),
              QStringLiteral("Erro na Digitação da Nota Fiscal"));
    // A missing XML does not undo the cancellation. The situation is already 'C', the column stays
    // empty and the red line in the log is the only sign of it.
    EXPECT_TRUE(Linha(QStringLiteral("XML_CANCELAMENTO"), k7705)[0].toString().isEmpty());
    EXPECT_TRUE(Contem(QStringLiteral("não devolveu o XML do cancelamento"), ui::LogColor::Red)) << Log();

    test::DocumentoManager recusa;
    recusa.chave = Chave(k7701);
    recusa.recusaCancelamento = true;
    // The fixture already added a document under this key. Adding it again changes what the server
    // answers for 7701, and the same is done further down to turn the refusal into a cancellation.
    servidor.Adiciona(recusa);
    CancelaPeloServidor(Pedido({k7701}));
    // After a refused request the CT-e is in 'P', not back in 'A', and it is this state that the
    // resolve below starts from.
    EXPECT_EQ(Situacao(k7701), QStringLiteral("P"));
    EXPECT_EQ(Cancelamentos(k7701), 0) << "the server's cancellation never ran";
    EXPECT_TRUE(Contem(QStringLiteral("Rejeicao: Prazo de Cancelamento"), ui::LogColor::Red)) << Log();
    EXPECT_TRUE(Contem(QStringLiteral("Ocorreu um erro durante o cancelamento da CTe."), ui::LogColor::Red)) << Log();

    // The server cancelled it after all (or the closing failed after its
    // acceptance): the resolve closes it, running the package once.
    servidor.Adiciona([&] {
        test::DocumentoManager d;
        d.chave = Chave(k7701);
        d.situacao = QStringLiteral("CANCELADA");
        d.cstat = QStringLiteral("135");
        d.motivo = QStringLiteral("Evento registrado");
        d.dtCancelamento = QStringLiteral("19/12/2026 11:00:00");
        d.xmlCancelamento = QStringLiteral("<procEventoCTe><retEventoCTe/></procEventoCTe>");
        return d;
    }());
    ContextoCTeServidor contexto{cliente, log, FormaEmissaoCTeServidor(0), {}};
    // The resolve asks the server about the CT-e by its key and sends no new cancellation; what it
    // writes comes from the document added just above.
    ResolverCTeServidor(contexto, k7701, Chave(k7701));
    const std::vector<QVariant> l = Linha(QStringLiteral("SITUACAO, JUSTIFICATIVA_CANCELAMENTO, XML_CANCELAMENTO"), k7701);
    EXPECT_EQ(l[0].toString(), QStringLiteral("C")) << Log();
    // The resolve is handed no justification, so this text can only be the one stored in the row
    // when the refused attempt was made.
    EXPECT_EQ(l[1].toString(), QStringLiteral("Frete lançado em duplicidade"));
    EXPECT_EQ(l[2].toString(), QStringLiteral("<procEventoCTe><retEventoCTe/></procEventoCTe>"));
    // The count was 0 after the refusal and is 1 now: the resolve ran the database's cancellation
    // exactly once.
    EXPECT_EQ(Cancelamentos(k7701), 1);
}

// For 7704 the database steps are the same as for the others, one row in CTE_CANCELAMENTO and
// situation 'C', but the fake must have recorded no request. The last line checks that the road
// left no transaction open behind it.
TEST_F(CancelamentoCTeTest, ACTeIssuedOutsideTheSystemIsCancelledInTheDatabaseAlone)
{
    CancelaPeloServidor(Pedido({k7704}));
    EXPECT_EQ(Situacao(k7704), QStringLiteral("C")) << Log();
    EXPECT_EQ(Cancelamentos(k7704), 1);
    EXPECT_TRUE(servidor.CancelamentosCTe().isEmpty());
    EXPECT_FALSE(standIn.Db().InTransaction());
}

TEST_F(CancelamentoCTeTest, ExtractsTheWholeEventOrNothing)
{
    // What comes before the opening tag and after the closing one is dropped, here the digits and
    // the line break.
    EXPECT_EQ(ExtrairProcEventoCTe(QStringLiteral("123456789<procEventoCTe><a/></procEventoCTe>\r\n")),
              QStringLiteral("<procEventoCTe><a/></procEventoCTe>"));
    // Without the closing tag the result is empty rather than the part that did arrive, so a cut
    // answer is not stored as if it were the event.
    EXPECT_TRUE(ExtrairProcEventoCTe(QStringLiteral("123456789<procEventoCTe><a/>")).isEmpty());
}

// SEFAZ's side of the engine scripted: the event's answer per call.
class ComponenteCancelamento : public IComponenteCTe {
public:
    // These methods return nothing because the cancellation tested here does not depend on what
    // they give.
    QByteArray GerarXMLporTX2(const QStringList&) override { return {}; }
    QByteArray AssinarCT(const QByteArray&) override { return {}; }
    QByteArray EnviarCTSincrono(const QByteArray&) override { return {}; }
    QString DiretorioXmlTomadorServico() const override { return {}; }
    QByteArray ConsultarCT(const QString&) override { return {}; }
    // Records the arguments and answers with an event for the same key. `codigo` and `motivo` are
    // read at each call, so a test can change them between two cancellations; the protocol and the
    // registration time are fixed, and the test expects to find them in the row.
    QByteArray CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                const QString& dataHora, int sequencia) override
    {
        // The test reads this list by position: 0 is the key, 1 the protocol, 2 the justification,
        // 3 the date and time, 4 the sequence.
        pedidos << QStringList{chave, protocolo, justificativa, dataHora, QString::number(sequencia)};
        return "<retEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>2</tpAmb>"
               "<verAplic>T</verAplic><cOrgao>42</cOrgao><cStat>" +
               codigo + "</cStat><xMotivo>" + motivo + "</xMotivo><chCTe>" + chave.toLatin1() +
               "</chCTe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>2026-12-19T09:30:00-03:00"
               "</dhRegEvento><nProt>342260000088001</nProt></infEvento></retEventoCTe>";
    }
    // A recognisable text instead of a real event, which must arrive in XML_CANCELAMENTO
    // unchanged.
    QByteArray ProcEventoCancelamentoCTe(const QString&) override { return "<procEventoCTe>evento</procEventoCTe>"; }

    // The defaults describe an accepted event; a test that wants a refusal overwrites both fields.
    QByteArray codigo = "135";
    QByteArray motivo = "Evento registrado e vinculado a CT-e";
    QList<QStringList> pedidos;
};

TEST_F(CancelamentoCTeTest, TheEnginesEventIsJudgedByItsOwnStatus)
{
    // One component serves both cancellations, first with status 219 and then with 135. The first
    // leaves 7705 in 'P' with nothing cancelled in the database, though the engine did return an
    // event with a protocol: the status decides, not the presence of an answer.
    ComponenteCancelamento componente;
    componente.codigo = "219";
    componente.motivo = "Rejeicao: CT-e nao consta na base de dados da SEFAZ";
    CancelarCTeComponente(Pedido({k7705}), componente, log);
    EXPECT_EQ(Situacao(k7705), QStringLiteral("P"));
    EXPECT_EQ(Cancelamentos(k7705), 0);
    EXPECT_TRUE(Contem(QStringLiteral("Rejeicao: CT-e nao consta na base de dados da SEFAZ"), ui::LogColor::Red)) << Log();

    componente.codigo = "135";
    componente.motivo = "Evento registrado e vinculado a CT-e";
    CancelarCTeComponente(Pedido({k7701}), componente, log);
    // The refused request was recorded as well, hence 2, and the last one belongs to 7701.
    ASSERT_EQ(componente.pedidos.size(), 2);
    const QStringList& pedido = componente.pedidos.last();
    EXPECT_EQ(pedido[0], Chave(k7701));
    EXPECT_EQ(pedido[1], Linha(QStringLiteral("NUMERO_PROTOCOLO"), k7701)[0].toString());
    EXPECT_TRUE(pedido[3].endsWith(QStringLiteral("-03:00"))) << pedido[3].toStdString();
    const std::vector<QVariant> l =
        Linha(QStringLiteral("SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO, DATA_CANCELAMENTO"), k7701);
    EXPECT_EQ(l[0].toString(), QStringLiteral("C")) << Log();
    EXPECT_EQ(l[1].toString(), QStringLiteral("342260000088001"));
    EXPECT_EQ(l[2].toString(), QStringLiteral("<procEventoCTe>evento</procEventoCTe>"));
    // The time stored is the one SEFAZ put in the event, 09:30 as written there, without a shift
    // for its -03:00 offset.
    EXPECT_EQ(l[3].toDateTime(), QDateTime(QDate(2026, 12, 19), QTime(9, 30)));
    EXPECT_EQ(Cancelamentos(k7701), 1);
    // The road through the engine must not touch the manager server, even though the fixture has
    // one running.
    EXPECT_TRUE(servidor.CancelamentosCTe().isEmpty());
}

// A carrier's range over numbers it already used in that series (under
// itself, or under a company of its CNPJ), or over 10 000 numbers, is
// refused before the manager server is asked.
TEST(InutilizacaoCTeTest, ARangeOverUsedNumbersOrTenThousandNumbersIsRefusedBeforeSending)
{
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // Runs a statement with named values. Text is bound as ftString and the rest as ftFloat; a
    // QVariant() without a value is cleared, so it reaches the column as NULL.
    const auto exec = [&db](const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores) {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            data::Param& p = params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                                                QString::fromLatin1(nome));
            valor.isNull() ? p.Clear() : p.SetValue(valor);
        }
        db.ExecSQL(sql, params);
    };
    // The carrier 990001 has the CNPJ of company 1.
    exec(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, NOME, CPF_CNPJ) "
                        "SELECT 990001, 'TRANSPORTES DA CASA', CGC FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"),
         {{"E", 1}});
    // `emitente` is a QVariant so that it can be left empty, which inserts a CT-e with no
    // EMITENTE_ID_ENTIDADE.
    struct Cte {
        int id;
        QVariant emitente;
        const char* situacao;
        int numero;
        const char* serie;
    };
    // Two of the five numbers block carrier 990001 in series 1: 880001 and 880002. Each of the
    // others differs in one point that makes it free: its situation, its carrier or its series.
    const Cte ctes[] = {
        {990101, 990001, "A", 880001, "1"},
        {990102, QVariant(), "C", 880002, "1"},  // the company's own, of the carrier's CNPJ
        {990103, 990001, "D", 880003, "1"},      // still typed
        {990104, 990002, "A", 880004, "1"},      // another carrier
        {990105, 990001, "A", 880005, "2"},      // another series
    };
    for (const Cte& c : ctes)
        exec(QStringLiteral("INSERT INTO VORNA_FIS.CTE (ID_CTE, CODIGO_EMPRESA, NUMERO_CTE, SERIE, SITUACAO, "
                            "EMITENTE_ID_ENTIDADE) VALUES (:ID, 1, :N, :SERIE, :S, :EMITENTE)"),
             {{"ID", c.id}, {"N", c.numero}, {"SERIE", QString::fromLatin1(c.serie)},
              {"S", QString::fromLatin1(c.situacao)}, {"EMITENTE", c.emitente}});
    const QString usado = QStringLiteral("Um número da faixa já foi utilizado: CT-e da série 1 %1. A faixa não pode "
                                         "ser inutilizada!");
    struct Caso {
        const char* inicial;
        const char* final_;
        QString recusa;
    };
    // The range 880000 to 880009 covers all five numbers but names just the two used. Both ends
    // count: 500000 to 509999 is 509999 - 500000 + 1 = 10000 numbers and passes, while one more
    // makes 10001 and is refused.
    const Caso casos[] = {
        {"880001", "880001", usado.arg(QStringLiteral("número 880001 (autorizada)"))},
        {"880002", "880002", usado.arg(QStringLiteral("número 880002 (cancelada)"))},
        {"880000", "880009", usado.arg(QStringLiteral("números 880001 (autorizada), 880002 (cancelada)"))},
        {"880003", "880005", {}},
        {"500000", "509999", {}},
        {"500000", "510000", QStringLiteral("A faixa tem 10001 números: uma inutilização pode ter no máximo 10.000 "
                                      "números!")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.inicial) + "-" + caso.final_);
        FaixaInutilizacaoCTe faixa;
        faixa.codigoEmpresa = 1;
        faixa.idEmitente = 990001;
        faixa.serie = QStringLiteral("1");
        faixa.numeroInicial = QString::fromLatin1(caso.inicial);
        faixa.numeroFinal = QString::fromLatin1(caso.final_);
        faixa.motivo = QStringLiteral("Numeracao pulada por falha");
        EXPECT_EQ(RecusaFaixaDaSefazCTe(faixa).toStdString(), caso.recusa.toStdString());
        // An accepted range stops here: sending it would need a manager server, and this test sets
        // none up.
        if (caso.recusa.isEmpty())
            continue;
        // The sending function has to make the same check by itself and throw the same text, so a
        // caller that skips the check above is still stopped. Returning normally is the failure,
        // which ADD_FAILURE reports.
        try {
            InutilizarCTeServidor(faixa);
            ADD_FAILURE() << "sent";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), caso.recusa.toStdString());
        }
    }
}

} // namespace
} // namespace ne::edoc::cte
