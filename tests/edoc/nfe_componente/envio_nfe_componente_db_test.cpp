// The NF-e send and resolve through the native engine, on the stand-in and
// against the loopback SEFAZ: synchronous and by receipt, the receipt's
// waits, each note's result as SEFAZ gave it, EPEC, the lot that fails
// before it leaves, and the resolve by receipt or note by note.
#include "envio_componente_fixture.h"

#include "fakes/sefaz_fake.h"
#include "platform/ui/application.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nfe {
namespace {

using testing::ChaveDeTeste;
using testing::Executa;
using testing::Linha;
using testing::NotaEmDigitacao;

class EnvioNFeComponenteTest : public ::testing::Test {
protected:
    EnvioNFeComponenteTest()
    {
        // The constructor body runs after the members below are built, so the environment
        // variables already hold the XML and schema folders when the fake is put in place for the
        // process.
        fake.UseForThisProcess();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    // The defaults describe company 1 sending in form 1, Normal. The interval of 7 ms keeps the
    // tests quick and cannot be mistaken for the first wait of 5000 ms when the recorded waits are
    // compared. Two attempts come on top of the first receipt query, so a lot that stays in
    // processing is asked for three times at most.
    PedidoNFe Pedido(std::vector<double> ids, FormaEmissaoNFe forma = {1, QStringLiteral("Normal")}) const
    {
        PedidoNFe p;
        p.codigoEmpresa = 1;
        p.idsNotas = std::move(ids);
        p.forma = std::move(forma);
        p.ambiente = QStringLiteral("Homologação");
        p.intervaloConsultaMs = 7;
        p.numeroTentativas = 2;
        return p;
    }

    // The road with nobody watching.
    ui::RoadLog Envia(const PedidoNFe& pedido)
    {
        // The log is built on semNinguem, a member of the fixture, so the prompts are still there
        // when the returned log is read by the test.
        ui::RoadLog log(semNinguem);
        EnviarNFeComponente(pedido, log, nullptr);
        return log;
    }

    // SITUACAO|FORMA_EMISSAO|NUMERO_PROTOCOLO of the note.
    QString Estado(double id)
    {
        const auto l = Linha(db,
                             QStringLiteral("SELECT SITUACAO, FORMA_EMISSAO, NUMERO_PROTOCOLO FROM VORNA_NFE.NOTA_FISCAL "
                                            "WHERE ID_NOTA_FISCAL = :ID"),
                             id);
        // A null column turns into empty text, so "P|1|" means in processing, form 1, no protocol,
        // while an authorised note reads "A|1|342...". The tests take the protocol back out with
        // section(u'|', 2), which is why the order of the three fields must stay as it is.
        return l.at(0).toString() + u'|' + l.at(1).toString() + u'|' + l.at(2).toString();
    }
    QString Xml(double id)
    {
        return Linha(db, QStringLiteral("SELECT ARQUIVO_NFE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), id)
            .at(0)
            .toString();
    }
    QString Recibo(double id)
    {
        return Linha(db, QStringLiteral("SELECT NUMERO_RECIBO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), id)
            .at(0)
            .toString();
    }
    static std::string Texto(const ui::RoadLog& log) { return log.Texts().join(u'\n').toStdString(); }
    // Text and colour must match on the same line: the right words in another colour do not count.
    // The text may be any part of the line, so a short fragment can match several lines.
    static bool TemLinha(const ui::RoadLog& log, const QString& parte, ui::LogColor cor)
    {
        for (const ui::LogLine& l : log.Lines())
            if (l.text.contains(parte) && l.color == cor)
                return true;
        return false;
    }

    // The loopback SEFAZ answers from the application's event loop.
    const bool aplicacao_ = (ui::App(), true);
    // Declaration order matters from here on, because members are built from top to bottom: the
    // application comes first, db refers into standIn, and pastaXml reads the path of pasta.
    // Moving one above what it uses would read an object not yet built.
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    // Holds what a test may change about the send, such as the date synchronous sending starts or
    // the total time allowed, and collects in esperas the waits the run asked for, in milliseconds
    // and in order.
    testing::ServicosDeTeste servicos;
    ui::UnattendedPrompts semNinguem;
};

// A lot of one note takes the short road: SEFAZ answers in the same call, so there is neither a
// receipt query nor a wait. Compare AnotherCompanysNoteOfTheSameReceiptIsNotOfTheLot, where a
// later start date sends a single note by receipt.
TEST_F(EnvioNFeComponenteTest, OneNoteInForceOfTheTechnicalNoteGoesSynchronouslyAndIsStoredWithItsXml)
{
    NotaEmDigitacao(db, 9100001, 11);
    const ui::RoadLog log = Envia(Pedido({9100001}));
    ASSERT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1) << Texto(log);
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao")[0].body.contains("<indSinc>1</indSinc>"));
    EXPECT_TRUE(fake.RequestsOf("NFeRetAutorizacao").isEmpty()) << "no receipt to ask for";
    EXPECT_TRUE(servicos.esperas.empty());

    const QString estado = Estado(9100001);
    EXPECT_TRUE(estado.startsWith("A|1|342")) << estado.toStdString() << "\n" << Texto(log);
    const QString xml = Xml(9100001);
    EXPECT_TRUE(xml.contains("<nfeProc")) << xml.left(200).toStdString();
    EXPECT_TRUE(xml.contains(ChaveDeTeste(11)));
    // The third field of "A|1|342..." is the protocol, so this ties the column and the stored XML
    // to the same authorisation.
    EXPECT_TRUE(xml.contains(estado.section(u'|', 2))) << "the XML carries the protocol stored";
    EXPECT_EQ(Linha(db, "SELECT CHAVE_ACESSO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID", 9100001).at(0),
              ChaveDeTeste(11));
    EXPECT_TRUE(TemLinha(log, "Processando Retorno Sincrono NFe ...", ui::LogColor::Black));
    EXPECT_TRUE(TemLinha(log, "NFe: 000000011 : Autorizado o uso da NF-e", ui::LogColor::Green)) << Texto(log);
    EXPECT_TRUE(TemLinha(log, "E-mail após o envio não disponível.", ui::LogColor::Black));
}

// The demo's own notes, written by the TX2 builder as the window sends them,
// are authorised by the loopback SEFAZ, which checks each against the
// national schema and its signature.
TEST_F(EnvioNFeComponenteTest, TheDemoNotesAreAuthorised)
{
    // The exchange returns the services that were in place and leaves an empty set behind, so the
    // full set has to be put back before anything is sent. Only the TX2 builder changes; the other
    // services remain those of the fixture.
    ServicosEnvioNFe reais = TrocaServicosEnvioNFe({});
    reais.montarTX2 = MontarTX2NFe;
    TrocaServicosEnvioNFe(std::move(reais));
    // A request carries a single company code, so the notes are grouped by company and each group
    // is sent as a lot of its own.
    for (const auto& [empresa, ids] :
         {std::pair{1.0, std::vector<double>{9000501, 9000502, 9000503, 9000504, 9000505, 9000603}},
          std::pair{2.0, std::vector<double>{9000506}}}) {
        PedidoNFe pedido = Pedido(ids);
        pedido.codigoEmpresa = empresa;
        const ui::RoadLog log = Envia(pedido);
        for (const double id : ids) {
            EXPECT_TRUE(Estado(id).startsWith("A|")) << id << ": " << Estado(id).toStdString() << "\n" << Texto(log);
            EXPECT_TRUE(Xml(id).contains("<nfeProc")) << id;
        }
    }
}

// More than one note means indSinc 0 and a receipt. The two scripted answers of 105 keep the lot
// in processing for two queries and the third finds it processed: three queries, with waits of
// 5000, 7 and 7 ms, one before each.
TEST_F(EnvioNFeComponenteTest, TwoNotesWaitForTheReceiptUntilTheLotIsProcessed)
{
    NotaEmDigitacao(db, 9100011, 21);
    NotaEmDigitacao(db, 9100012, 22);
    fake.NextReceiptSequence({"105", "105"});
    const ui::RoadLog log = Envia(Pedido({9100011, 9100012}));
    // value(0) gives an empty request when none was recorded, so a lot that was never sent shows
    // up as a failed expectation and not as an index out of range.
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").value(0).body.contains("<indSinc>0</indSinc>"));
    EXPECT_EQ(fake.RequestsOf("NFeRetAutorizacao").size(), 3) << Texto(log);
    EXPECT_EQ(servicos.esperas, (std::vector<int>{5000, 7, 7})) << "SEFAZ's moment, then the interval";
    for (const double id : {9100011.0, 9100012.0}) {
        EXPECT_TRUE(Estado(id).startsWith("A|1|")) << Estado(id).toStdString();
        EXPECT_TRUE(Xml(id).contains("<nfeProc"));
        EXPECT_EQ(Recibo(id).size(), 15);
    }
}

TEST_F(EnvioNFeComponenteTest, WithoutFurtherAttemptsOneQueryLeavesTheNotesInProcessing)
{
    NotaEmDigitacao(db, 9100021, 31);
    NotaEmDigitacao(db, 9100022, 32);
    fake.NextReceiptSequence({"105"});
    PedidoNFe pedido = Pedido({9100021, 9100022});
    // Zero counts only the repetitions: the first query is still made after its wait of 5000 ms.
    // With the single 105 scripted above, the run ends there and the notes keep the receipt with
    // which they can be resolved later.
    pedido.numeroTentativas = 0;
    const ui::RoadLog log = Envia(pedido);
    EXPECT_EQ(fake.RequestsOf("NFeRetAutorizacao").size(), 1);
    EXPECT_EQ(servicos.esperas, std::vector<int>{5000});
    EXPECT_TRUE(TemLinha(log, "Lote em processamento", ui::LogColor::Black)) << Texto(log);
    EXPECT_EQ(Estado(9100021), "P|1|");
    EXPECT_EQ(Estado(9100022), "P|1|");
    EXPECT_FALSE(Recibo(9100021).isEmpty()) << "the resolve asks for this receipt";
}

// Each note of a processed lot takes SEFAZ's own answer, and its line.
TEST_F(EnvioNFeComponenteTest, EachNoteOfTheLotTakesItsOwnResult)
{
    // Four notes, four outcomes: 41 has no script and is authorised, 42 is denied with 110 and
    // ends in G, 43 and 44 are rejected and return to D. A rejected note does not drag the others
    // of its lot along.
    NotaEmDigitacao(db, 9100031, 41);
    NotaEmDigitacao(db, 9100032, 42);
    NotaEmDigitacao(db, 9100033, 43, 4);  // issued in EPEC, sent now in the normal form
    NotaEmDigitacao(db, 9100034, 44);
    fake.ScriptNFe(ChaveDeTeste(42), {.cStat = "110", .xMotivo = "Uso Denegado: Irregularidade fiscal do emitente"});
    // The form of issue is part of the access key, so the script for note 43 must use the key
    // built with form 4. The request asks for form 1, yet the note still goes out under its EPEC
    // key, or this script would not be met.
    fake.ScriptNFe(ChaveDeTeste(43, 4), {.cStat = "468", .xMotivo = "Rejeicao: NF-e com Indicativo do EPEC"});
    fake.ScriptNFe(ChaveDeTeste(44), {.cStat = "539", .xMotivo = "Rejeicao: Duplicidade de NF-e com diferenca na Chave"});
    servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    const ui::RoadLog log = Envia(Pedido({9100031, 9100032, 9100033, 9100034}));
    EXPECT_TRUE(Estado(9100031).startsWith("A|1|342")) << Texto(log);
    EXPECT_EQ(Estado(9100032), "G|1|");
    EXPECT_EQ(Estado(9100033), "D|4|") << "back to typing, still in EPEC: SEFAZ waits for the registered note";
    EXPECT_EQ(Estado(9100034), "D|1|");
    // The advice to wait belongs to code 468 and sits in the same log line as SEFAZ's answer,
    // parted from it by a carriage return, so one comparison covers both.
    EXPECT_TRUE(TemLinha(log, "Código 468  Rejeicao: NF-e com Indicativo do EPEC\rPor Favor Aguarde o Compartilhamento "
                              "do Evento EPEC pela Sefaz Nacional e Realize a Trasmissão da NFe Novamente.",
                         ui::LogColor::Red))
        << Texto(log);
    EXPECT_TRUE(TemLinha(log, "NFe: 000000042 : Código 110  Uso Denegado", ui::LogColor::Red));
    EXPECT_TRUE(Xml(9100032).isEmpty());
}

// Nothing of the lot left SEFAZ's door: the run's notes are back in typing
// in the form they had; once a request may have arrived they stay in
// processing.
TEST_F(EnvioNFeComponenteTest, ALotThatFailsBeforeItLeavesGivesItsNotesBack)
{
    // The run asks for a form that neither note has, 1 for the first and 5 for the second, so a
    // form left behind by the failed run would show in the state checked below.
    const FormaEmissaoNFe svcan{6, QStringLiteral("SVC-AN")};
    struct Caso {
        const char* nome;
        std::function<void(TNFe&, const OpcoesTX2NFe&, ui::RoadLog&)> montar;
        const char* linhaVermelha;
    };
    const std::vector<Caso> casos{
        {"the builder refuses the second note",
         [](TNFe& nota, const OpcoesTX2NFe& o, ui::RoadLog& log) {
             // The ids end in 51 and 52, so the remainder of 2 picks the second note. The first
             // one is already built by then, which proves that a failure halfway gives back the
             // whole lot and not just the note that caused it.
             if (nota.id_nota % 10 == 2)
                 throw std::runtime_error("Atenção! Série 919 não permitida para emitente Pessoa Física.");
             testing::MontaTX2DeTeste(nota, o, log);
         },
         "NFe 52: Atenção! Série 919 não permitida para emitente Pessoa Física."},
        {"the builder stops the lot after its red line",
         [](TNFe& nota, const OpcoesTX2NFe& o, ui::RoadLog& log) {
             if (nota.id_nota % 10 == 2) {
                 // Here the builder tells the clerk itself and the exception only stops the lot.
                 // The count of one below fails if the sender writes that message again.
                 log.Write("Atenção! Os Códigos de Meio de Pagamento ...", ui::LogColor::Red);
                 throw LoteInterrompido("interrompido");
             }
             testing::MontaTX2DeTeste(nota, o, log);
         },
         "Atenção! Os Códigos de Meio de Pagamento ..."},
        {"the engine refuses the lot",
         [](TNFe& nota, const OpcoesTX2NFe& o, ui::RoadLog& log) {
             testing::MontaTX2DeTeste(nota, o, log);
             // The test builder has to run first, as the unknown field is slipped in among the
             // lines it wrote. Building succeeds, and the refusal comes when the engine reads the
             // field name.
             nota.NFe->insert(2, "campoInexistente_Z99=1");
         },
         "campoInexistente_Z99"},
        {"a value that does not fit its field's type",
         [](TNFe& nota, const OpcoesTX2NFe& o, ui::RoadLog& log) {
             testing::MontaTX2DeTeste(nota, o, log);
             // The eight digits become four in both notes. The expected message gives the TX2
             // line, 34, so adding or removing lines before CEP_C13 in the test builder changes
             // that text too.
             nota.NFe->replaceInStrings("CEP_C13=88010000", "CEP_C13=8801");
         },
         "Campo TX2 CEP_C13 (linha 34): valor \"8801\" deve ter 8 dígitos"},
        {"the national schema refuses the lot at the door",
         [](TNFe& nota, const OpcoesTX2NFe& o, ui::RoadLog& log) {
             testing::MontaTX2DeTeste(nota, o, log);
             // XX fills the field but is no state the schema knows. The refusal names note 51, the
             // first of the lot, and comes before any request is made.
             nota.NFe->replaceInStrings("UF_C12=SC", "UF_C12=XX");
         },
         "Rejeição de esquema na NF-e 51: UF"},
    };
    // Keeps the fixture's services as the base for the cases. Each case works on a fresh copy with
    // its own builder, so nothing of one case reaches the next.
    ServicosEnvioNFe s = TrocaServicosEnvioNFe({});
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases reuse the same two ids, so the rows of the case before must go before the
        // notes are typed again.
        Executa(db, "DELETE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (9100051, 9100052)");
        NotaEmDigitacao(db, 9100051, 51);
        NotaEmDigitacao(db, 9100052, 52, 5);  // already stamped FS-DA
        ServicosEnvioNFe comFalha = s;
        comFalha.montarTX2 = caso.montar;
        TrocaServicosEnvioNFe(comFalha);
        PedidoNFe pedido = Pedido({9100051, 9100052}, svcan);
        pedido.motivoContingencia = QStringLiteral("Queda da SEFAZ");
        const ui::RoadLog log = Envia(pedido);
        // The notes return to forms 1 and 5, not to the 6 that was asked for: the failed run
        // restores the form each note had and not one common value.
        EXPECT_EQ(Estado(9100051), "D|1|") << Texto(log);
        EXPECT_EQ(Estado(9100052), "D|5|");
        EXPECT_TRUE(TemLinha(log, QString::fromUtf8(caso.linhaVermelha), ui::LogColor::Red)) << Texto(log);
        EXPECT_EQ(log.Texts().filter(QString::fromUtf8(caso.linhaVermelha)).size(), 1) << "told once";
    }
    // The ordinary builder must be back for the silent SEFAZ below, since the last case left one
    // that spoils the UF.
    TrocaServicosEnvioNFe(s);
    // Checked once after the loop, this covers all the cases together: none of them let a request
    // out.
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").isEmpty());

    // SEFAZ got the lot but its answer never came back: who knows what it did.
    Executa(db, "DELETE FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (9100051, 9100052)");
    NotaEmDigitacao(db, 9100051, 51);
    // The fake records the request but gives no answer. That is the dividing line of this test:
    // one request went out, so the note stays in P and is not given back as in the cases above.
    fake.ScriptNFe(ChaveDeTeste(51), {.silent = true});
    // Shortens the time the send may take, so the test does not sit through the usual wait for an
    // answer that will not come.
    servicos.tempoTotalMs = 1500;
    const ui::RoadLog log = Envia(Pedido({9100051}));
    EXPECT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1);
    EXPECT_EQ(Estado(9100051), "P|1|") << Texto(log);
    EXPECT_TRUE(TemLinha(log, "SEFAZ não respondeu", ui::LogColor::Red)) << Texto(log);
}

// In EPEC the run sends an event, not the note. Once registered, the note waits in P with form 4
// and without a protocol, because its own authorisation is still to come.
TEST_F(EnvioNFeComponenteTest, EpecRegisteredStaysInProcessingAndRefusedGoesBackToTyping)
{
    NotaEmDigitacao(db, 9100061, 61);
    NotaEmDigitacao(db, 9100062, 62);
    const FormaEmissaoNFe epec{4, QStringLiteral("EPEC")};
    PedidoNFe pedido = Pedido({9100061}, epec);
    pedido.motivoContingencia = QStringLiteral("Queda da SEFAZ");
    const ui::RoadLog registrada = Envia(pedido);
    ASSERT_EQ(fake.RequestsOf("NFeRecepcaoEvento").size(), 1) << Texto(registrada);
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join('\n').toStdString();
    EXPECT_TRUE(fake.RequestsOf("NFeAutorizacao").isEmpty()) << "the note itself goes later";
    EXPECT_TRUE(TemLinha(registrada, "Finalizada transmissao EPEC", ui::LogColor::Black));
    EXPECT_TRUE(TemLinha(registrada, "NFe: 61 : Evento registrado", ui::LogColor::Green)) << Texto(registrada);
    EXPECT_EQ(Estado(9100061), "P|4|");

    // SEFAZ refuses the event.
    const QByteArray recusa = test::SefazFake::Envelope(
        "<nfeRecepcaoEventoNFResult xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\"><retEnvEvento "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><tpAmb>1</tpAmb><verAplic>FAKE"
        "</verAplic><cOrgao>91</cOrgao><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo><retEvento "
        "versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><verAplic>FAKE</verAplic><cOrgao>91</cOrgao><cStat>467</cStat>"
        "<xMotivo>Rejeicao: Dados da NF-e divergentes do EPEC</xMotivo><chNFe>" +
        ChaveDeTeste(62, 4).toLatin1() +
        "</chNFe><tpEvento>110140</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></retEvento></retEnvEvento>"
        "</nfeRecepcaoEventoNFResult>");
    // The queued answer has two levels: the lot says 128, processed, while the event inside says
    // 467, refused. The note must follow the inner code. The answer names the key of note 62 in
    // form 4, the form under which the event is sent.
    fake.Then("NFeRecepcaoEvento", {200, recusa});
    pedido.idsNotas = {9100062};
    const ui::RoadLog recusada = Envia(pedido);
    // The refused event also undoes the form: the note had 1 before the run and has 1 again,
    // unlike the registered note 61, which keeps 4.
    EXPECT_EQ(Estado(9100062), "D|1|") << Texto(recusada);
    EXPECT_TRUE(TemLinha(recusada, "NFe: 62 : Código 467  Rejeicao: Dados da NF-e divergentes do EPEC", ui::LogColor::Red))
        << Texto(recusada);
}

// A lot left in processing: the notes of company 1 sent in it, and a note of
// company 2 whose lot SEFAZ gave the same receipt number.
class ResolveNFeComponenteTest : public EnvioNFeComponenteTest {
protected:
    // Leaves notes 71 to 73 in processing through a real send, so that their keys and receipt are
    // those the engine stored. It returns void because GoogleTest allows ASSERT only in such
    // functions.
    void LoteEmProcessamento()
    {
        for (int i = 1; i <= 3; ++i)
            NotaEmDigitacao(db, 9100070 + i, 70 + i);
        // One answer of 105 and no further attempts use up the script during the send, so the next
        // query for this receipt, made by the resolve, finds the lot processed.
        fake.NextReceiptSequence({"105"});
        PedidoNFe pedido = Pedido({9100071, 9100072, 9100073});
        pedido.numeroTentativas = 0;
        Envia(pedido);
        for (int i = 1; i <= 3; ++i)
            ASSERT_EQ(Estado(9100070 + i), "P|1|");
        recibo = Recibo(9100071);
        NotaEmDigitacao(db, 9100079, 79, 1, 2);
        // The note of company 2 gets both the receipt of the lot and the key of note 72. Whether
        // the resolve searched by receipt or by key, leaving out the company would change this
        // row.
        Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', NUMERO_RECIBO = :R, CHAVE_ACESSO = :C WHERE "
                    "ID_NOTA_FISCAL = 9100079",
                {{"R", recibo}, {"C", ChaveDeTeste(72)}});
    }
    void Resolve(ui::PromptService& prompts, ui::RoadLog*& saida)
    {
        // The fixture owns the log, so the pointer handed back stays good until the next call
        // replaces it.
        log_ = std::make_unique<ui::RoadLog>(prompts);
        ResolverNFeComponente(Pedido({9100071, 9100072, 9100073}), *log_, nullptr);
        saida = log_.get();
    }
    QString recibo;
    std::unique_ptr<ui::RoadLog> log_;
};

TEST_F(ResolveNFeComponenteTest, TheLotIsResolvedFromOneReceiptAnswerAfterOneQuestion)
{
    LoteEmProcessamento();
    ui::PromptScript script;
    script.Expect(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?"),
                  ui::mrYes);
    ui::RoadLog* log = nullptr;
    Resolve(script, log);
    EXPECT_EQ(script.Prompts().size(), 1u);
    EXPECT_TRUE(fake.RequestsOf("NFeConsultaProtocolo").isEmpty()) << Texto(*log);
    // One query belongs to the send that left the lot in processing and one to the resolve, whose
    // single answer settles all three notes.
    EXPECT_EQ(fake.RequestsOf("NFeRetAutorizacao").size(), 2);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Estado(9100070 + i).startsWith("A|1|342")) << Texto(*log);
        EXPECT_TRUE(Xml(9100070 + i).contains(ChaveDeTeste(70 + i)));
    }
    EXPECT_EQ(Estado(9100079), "P|1|") << "another company's note is not this lot's";
    EXPECT_TRUE(Xml(9100079).isEmpty());
}

// Two notes authorised in one lot; the first's cancellation registered at
// SEFAZ by a session that died before closing it (no file of the event
// left): the note in processing with its justification.
class CancelamentoInterrompidoTest : public ResolveNFeComponenteTest {
protected:
    // Sets up the state by hand in an order that matters: the notes must be authorised first,
    // because the cancellation needs the protocol. Calling the engine directly registers the event
    // at SEFAZ without touching the database, just as if the session had ended in between.
    void LoteComCancelamentoInterrompido()
    {
        NotaEmDigitacao(db, 9100061, 61);
        NotaEmDigitacao(db, 9100062, 62);
        Envia(Pedido({9100061, 9100062}));
        ASSERT_TRUE(Estado(9100061).startsWith("A|1|342"));
        ASSERT_TRUE(Estado(9100062).startsWith("A|1|342"));
        chave = ChaveDeTeste(61);
        const auto motor = testing::MotorDeTeste();
        motor->CancelarNFeEvento(chave, Estado(9100061).section(u'|', 2), QStringLiteral("Cliente desistiu da compra"),
                                 QStringLiteral("2024-05-02T09:59:00"), 1, QStringLiteral("-03:00"),
                                 QStringLiteral("1"));
        // The removal returns false if the file is not there, so this also confirms that the
        // engine had written the event to the XML folder. With it gone, the event can only come
        // from SEFAZ.
        ASSERT_TRUE(QFile::remove(pasta.filePath(chave + QStringLiteral("-caneve.xml"))));
        // The row goes back to P but keeps its receipt, key and protocol. The justification is
        // what sets it apart from note 62 as a cancellation under way.
        Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', JUSTIFICATIVA_CANCELAMENTO = 'Cliente desistiu "
                    "da compra' WHERE ID_NOTA_FISCAL = 9100061");
    }
    ui::RoadLog ResolveComResposta(int resposta)
    {
        // The question is expected before the run starts, and the answer chooses the road: yes
        // takes the lot from its receipt, no asks for the notes singly.
        script.Expect(QStringLiteral("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?"),
                      resposta);
        ui::RoadLog log(script);
        ResolverNFeComponente(Pedido({9100061, 9100062}), log, nullptr);
        return log;
    }
    // SITUACAO|NUMERO_PROTOCOLO_CANCELAMENTO|XML_CANCELAMENTO
    QStringList Cancelamento(double id)
    {
        const auto l = Linha(db,
                             QStringLiteral("SELECT SITUACAO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO FROM "
                                            "VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                             id);
        return {l.at(0).toString(), l.at(1).toString(), l.at(2).toString()};
    }
    QString chave;
    ui::PromptScript script;
};

// The lot's receipt still says the note was authorised: only the note's own
// situation tells it is cancelled, with the event SEFAZ keeps.
TEST_F(CancelamentoInterrompidoTest, TheReceiptBranchAsksTheNoteAndClosesItCancelledWithItsEvent)
{
    LoteComCancelamentoInterrompido();
    const ui::RoadLog log = ResolveComResposta(ui::mrYes);
    const QStringList c = Cancelamento(9100061);
    EXPECT_EQ(c.at(0), "C") << Texto(log);
    EXPECT_TRUE(c.at(1).startsWith("142")) << Texto(log);
    EXPECT_TRUE(c.at(2).contains("<procEventoNFe")) << c.at(2).toStdString();
    EXPECT_TRUE(c.at(2).contains("<chNFe>" + chave + "</chNFe>"));
    EXPECT_TRUE(c.at(2).contains("<nProt>" + c.at(1) + "</nProt>")) << "the event of the protocol stored";
    EXPECT_TRUE(c.at(2).contains("<xJust>Cliente desistiu da compra</xJust>"));
    EXPECT_EQ(fake.RequestsOf("NFeConsultaProtocolo").size(), 1) << "only the note whose cancellation was pending";
    EXPECT_TRUE(Estado(9100062).startsWith("A|1|342"));
    // The one event request is the one the helper sent through the engine; the resolve only reads.
    EXPECT_EQ(fake.RequestsOf("NFeRecepcaoEventoUF").size(), 1) << "nothing sent again";
}

// A note closed cancelled without its event gets it from the next resolve.
TEST_F(CancelamentoInterrompidoTest, ACancelledNoteWithoutItsEventGetsItAtTheNextResolve)
{
    LoteComCancelamentoInterrompido();
    // Answering no covers the other road: the note is asked for by itself and must also end
    // cancelled, as with the receipt.
    ResolveComResposta(ui::mrNo);
    ASSERT_EQ(Cancelamento(9100061).at(0), "C");
    // Only the XML is taken away; the situation C and the cancellation protocol stay. The next
    // resolve must therefore look at a note that is already closed, and the event it fetches has
    // to carry that same protocol.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 9100061");
    ui::RoadLog log(semNinguem);
    ResolverNFeComponente(Pedido({9100061}), log, nullptr);
    const QStringList c = Cancelamento(9100061);
    EXPECT_EQ(c.at(0), "C");
    EXPECT_TRUE(c.at(2).contains("<procEventoNFe")) << Texto(log);
    EXPECT_TRUE(c.at(2).contains("<nProt>" + c.at(1) + "</nProt>"));
}

TEST_F(ResolveNFeComponenteTest, UnattendedTheNotesAreAskedOneByOne)
{
    LoteEmProcessamento();
    ui::RoadLog* log = nullptr;
    // With nobody to answer, the question about the whole lot is not taken as a yes: the three
    // notes cost three queries by key, where the receipt would have cost one.
    Resolve(semNinguem, log);
    EXPECT_EQ(fake.RequestsOf("NFeConsultaProtocolo").size(), 3) << Texto(*log);
    EXPECT_EQ(log->Texts().count("Consultando NFe ..."), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(Estado(9100070 + i).startsWith("A|1|342")) << Texto(*log);
        EXPECT_TRUE(Xml(9100070 + i).contains("<nfeProc"));
    }
    EXPECT_EQ(Estado(9100079), "P|1|");
}

// A lot of one note of company 1 whose receipt number company 2's lot also
// got: no lot of several notes to ask the receipt for.
TEST_F(ResolveNFeComponenteTest, AnotherCompanysNoteOfTheSameReceiptIsNotOfTheLot)
{
    NotaEmDigitacao(db, 9100085, 85);
    fake.NextReceiptSequence({"105"});
    // With the start date this far ahead, even a single note goes by receipt. Without it the note
    // would be authorised at once, and there would be no receipt for the two companies to share.
    servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    PedidoNFe pedido = Pedido({9100085});
    pedido.numeroTentativas = 0;
    Envia(pedido);
    ASSERT_EQ(Estado(9100085), "P|1|");
    NotaEmDigitacao(db, 9100086, 86, 1, 2);
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', NUMERO_RECIBO = :R WHERE ID_NOTA_FISCAL = 9100086",
            {{"R", Recibo(9100085)}});
    // Nothing is scripted here because no question should come up: counting only company 1, the
    // receipt belongs to one note.
    ui::PromptScript semPergunta;
    ui::RoadLog log(semPergunta);
    ResolverNFeComponente(pedido, log, nullptr);
    EXPECT_TRUE(semPergunta.Prompts().empty()) << Texto(log);
    // That one query was made by the send. The resolve went straight to the note by its key, as
    // the next line shows.
    EXPECT_EQ(fake.RequestsOf("NFeRetAutorizacao").size(), 1) << "the receipt is not asked again";
    EXPECT_EQ(fake.RequestsOf("NFeConsultaProtocolo").size(), 1);
    EXPECT_TRUE(Estado(9100085).startsWith("A|1|342")) << Texto(log);
    EXPECT_EQ(Estado(9100086), "P|1|");
}

TEST_F(ResolveNFeComponenteTest, ANoteWithoutKeyGoesBackToTypingAndOneSefazHasNotDecidedStays)
{
    NotaEmDigitacao(db, 9100081, 81);
    NotaEmDigitacao(db, 9100082, 82);
    // Both notes are put in processing without being sent, so neither has a receipt. Only 9100082
    // is then given a key, which leaves 9100081 with nothing to ask SEFAZ about.
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (9100081, 9100082)");
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = 9100082",
            {{"C", ChaveDeTeste(82)}});
    fake.Then("NFeConsultaProtocolo",
              {200, test::SefazFake::Envelope("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                              "NFeConsultaProtocolo4\"><retConsSitNFe xmlns=\"http://www.portalfiscal.inf."
                                              "br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>FAKE</verAplic><cStat>"
                                              "105</cStat><xMotivo>Lote em processamento</xMotivo><cUF>42</cUF><chNFe>" +
                                              ChaveDeTeste(82).toLatin1() + "</chNFe></retConsSitNFe></nfeResultMsg>")});
    ui::RoadLog log(semNinguem);
    ResolverNFeComponente(Pedido({9100081, 9100082}), log, nullptr);
    EXPECT_EQ(Estado(9100081), "D|1|");
    const QStringList linhas = log.Texts();
    // The note without a key comes first and is settled in these three lines, with no query
    // announced among them.
    EXPECT_EQ(linhas.mid(0, 3), (QStringList{"Resolvendo NFe...", "NFe Resolvida!!", ""})) << Texto(log);
    EXPECT_EQ(Estado(9100082), "P|1|");
    EXPECT_TRUE(TemLinha(log, "NFe: 000000082 : Código 105  Lote em processamento", ui::LogColor::Black)) << Texto(log);
    EXPECT_FALSE(TemLinha(log, "Lote em processamento", ui::LogColor::Red)) << "where it stands is no failure";
}

TEST_F(ResolveNFeComponenteTest, ANoteIssuedInEpecIsTransmittedInsteadOfAsked)
{
    // The fourth argument types the note in form 4, and the key below is built with the same form
    // so that the two agree. The resolve is asked for in form 1, yet the note keeps its 4 when
    // authorised.
    NotaEmDigitacao(db, 9100095, 95, 4);
    Executa(db, "UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', CHAVE_ACESSO = :C WHERE ID_NOTA_FISCAL = 9100095",
            {{"C", ChaveDeTeste(95, 4)}});
    ui::RoadLog log(semNinguem);
    ResolverNFeComponente(Pedido({9100095}), log, nullptr);
    EXPECT_EQ(fake.RequestsOf("NFeAutorizacao").size(), 1) << Texto(log);
    EXPECT_TRUE(fake.RequestsOf("NFeConsultaProtocolo").isEmpty());
    EXPECT_TRUE(Estado(9100095).startsWith("A|4|342")) << "authorised in the form it was issued in";
}

TEST_F(ResolveNFeComponenteTest, OnlyInTheNormalFormTheResolveRuns)
{
    NotaEmDigitacao(db, 9100091, 91);
    ui::RoadLog log(semNinguem);
    // The form is checked before anything else leaves: SVC-AN ends in PromptFailure, and the fake
    // has no request of any service on record.
    EXPECT_THROW(ResolverNFeComponente(Pedido({9100091}, {6, "SVC-AN"}), log, nullptr), ui::PromptFailure);
    EXPECT_TRUE(fake.Requests().isEmpty());
}

} // namespace
} // namespace ne::edoc::nfe
