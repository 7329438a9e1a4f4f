// The company's NF-e sent and resolved through the manager server fake, on
// the stand-in: the lot and its consultation read at the company's
// delimiter, each answer line written on its own note, the contingency and
// EPEC answers, the refusals before anything leaves, and the resolve's
// failures that must not lose a note SEFAZ may have authorised.
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/envio_nfe_servidor.h"

#include "edoc/montagem_lote_teste.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/scoped_env.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

#include <set>

namespace ne::edoc::nfe {
namespace {

using test::DocumentoManager;

using teste::Chave;

// Sends and resolves notes through EnviarNFeServidor and ResolverNFeServidor against a fake
// manager server, then checks the note rows, the requests received and the red log lines. Each
// test calls Servidor first: it fills the CNPJ that Nota needs for its keys and creates the fake
// that Pedidos reads. Notes are written through one database session and read back through
// another. Answers are scripted in the fake by access key, so a test must script the key in the
// form the note leaves in, not the one it was inserted with.
class EnvioNFeServidorTest : public ::testing::Test {
protected:
    EnvioNFeServidorTest() { ui::App(); }

    // The fake and the company's PARAMETROS row must hold the same group, user, password and
    // delimiter, so both are filled here from the same values. Call it before Nota, which builds
    // its keys from the CNPJ read here.
    void Servidor(const QString& delimitador = QStringLiteral("|"))
    {
        cnpj = db.SelectRow(QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"),
                            {})[0]
                   .toString();
        servidor = std::make_unique<test::ManagerServidorFake>(cnpj, "SERRA AZUL", "integra", "s3nh@", delimitador);
        // Written after the fake exists, because the host and port come from it.
        Exec(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', EDOC_HOST = :H, EDOC_PORTA = :P, "
                            "EDOC_GRUPO = 'SERRA AZUL', EDOC_USUARIO = 'integra', EDOC_SENHA = 's3nh@', "
                            "EDOC_DELIMITADOR = :D WHERE CODIGO_EMPRESA = 1"),
             {{"H", servidor->Host()}, {"P", servidor->Porta()}, {"D", delimitador}});
    }

    // The bind type follows the value: a QString goes as ftString and anything else as ftFloat, so
    // the integer ids are bound as numbers. A date passed here would be bound as a number too;
    // write dates in the SQL instead.
    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores) {
            const data::FieldType tipo = valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat;
            params.CreateParam(tipo, QString::fromLatin1(nome)).SetValue(valor);
        }
        db.ExecSQL(sql, params);
    }

    // An own NF-e of company 1; its key is given when it is numbered, so
    // it is already there.
    QString Nota(int id, const QString& situacao, int forma = 1, int tipo = 1)
    {
        // The document number is the id less 770000: note 770201 is number 201. Tests lean on this
        // when they build a key themselves, as in Chave(cnpj, 201, 6), and when they look for a
        // number in the log. The key returned belongs to the form given here; a note sent in
        // another form leaves with another key.
        const QString chave = Chave(cnpj, id - 770000, forma);
        Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, EMITENTE, SITUACAO, "
                            "FORMA_EMISSAO, NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO, TIPO_DOCUMENTO, DATA_CRIACAO) "
                            "VALUES (:ID, 1, 1, :S, :F, :N, '1', :C, :T, SYSDATE)"),
             {{"ID", id}, {"S", situacao}, {"F", forma}, {"N", id - 770000}, {"C", chave}, {"T", tipo}});
        return chave;
    }

    // The note as another session reads it: only what was committed.
    std::vector<QVariant> Linha(int id)
    {
        // The second session is opened at the first read and kept for the rest of the test. The
        // outra database gets only the raw handle; outraSessao goes on owning it.
        if (!outraSessao) {
            outraSessao = standIn.Reconnect();
            outra.AdoptHandle(outraSessao.get());
        }
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        // Callers index the row by this column order: 0 situation, 1 form, 2 protocol, 3 XML, 4
        // authorisation date. A column added in the middle would shift them.
        return outra.SelectRow(QStringLiteral("SELECT SITUACAO, FORMA_EMISSAO, NUMERO_PROTOCOLO, ARQUIVO_NFE, "
                                           "DATA_AUTORIZACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                            params);
    }
    // Reads the row again at each call, so it gives the situation as of now. The note must exist,
    // since the index is not checked.
    QString Situacao(int id) { return Linha(id)[0].toString(); }
    int Forma(int id) { return Linha(id)[1].toInt(); }

    // Company 1 and form 1 unless the test says otherwise. Any other form also gets a contingency
    // reason: {6, "SVC-AN"} carries "Queda da SEFAZ", while the default request leaves the reason
    // untouched.
    PedidoNFe Pedido(std::vector<double> ids, FormaEmissaoNFe forma = {1, QStringLiteral("Normal")})
    {
        PedidoNFe p;
        p.codigoEmpresa = 1;
        p.idsNotas = std::move(ids);
        p.forma = std::move(forma);
        if (p.forma.codigo != 1)
            p.motivoContingencia = QStringLiteral("Queda da SEFAZ");
        return p;
    }

    // Counts since the fake was created, not since the last send. A test with several sends must
    // allow for the earlier ones or take the count beforehand. A request the fake leaves
    // unanswered counts as well, which the silenced lot below relies on.
    int Pedidos(const QString& operacao) const
    {
        int n = 0;
        // The comparison adds 0 or 1, and the whole path has to match.
        for (const test::ReceivedRequest& r : servidor->Requests())
            n += r.path == QStringLiteral("/ManagerAPIWeb/nfe/") + operacao;
        return n;
    }

    // Keeps the order of the log, so front() is the first error told and last() the latest. Red
    // lines without text are left out, so an empty list means that no error text was shown.
    static QStringList Vermelhas(const ui::RoadLog& log)
    {
        QStringList v;
        for (const ui::LogLine& l : log.Lines())
            if (l.color == ui::LogColor::Red && !l.text.isEmpty())
                v << l.text;
        return v;
    }

    // Given to a UsaMontagemLoteServidor that each sending test creates before the send and holds
    // to its end. The resolve tests do without it.
    MontagemLoteServidor Montagem() { return montagem.Montagem(); }

    // Must stay the first member: db is a reference into it, bound while the fixture is being
    // constructed.
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // Declared before outra so that it is destroyed after it; outra holds a handle that this
    // pointer owns.
    std::unique_ptr<data::Connection> outraSessao;
    data::Database outra;
    QString cnpj;
    // Null until Servidor has run, and Pedidos dereferences it without a check.
    std::unique_ptr<test::ManagerServidorFake> servidor;
    // Must be declared before falhas, which refers to a map inside it.
    teste::MontagemDeTeste montagem;
    // Keyed by note id: a function stored under 770603 is what makes the build of that note throw.
    std::map<int, std::function<void()>>& falhas = montagem.falhas;
    // For logs where no dialog is expected. A test whose refusal is a message box uses
    // ScriptedPrompts in its place.
    ui::UnattendedPrompts semNinguem;
};

TEST_F(EnvioNFeServidorTest, ALotReadAtTheCompanysDelimiterAuthorisesEachNoteWithItsXml)
{
    // A delimiter other than the default "|" makes the test depend on the value stored in
    // EDOC_DELIMITADOR.
    Servidor(QStringLiteral(";"));
    const QString chave1 = Nota(770101, "D");
    const QString chave2 = Nota(770102, "D");
    UsaMontagemLoteServidor emUso(Montagem());
    ui::RoadLog log(semNinguem);
    EnviarNFeServidor(Pedido({770101, 770102}), log);

    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(servidor->LotesNFe().size(), 1) << log.Texts().join('\n').toStdString();
    const auto& lote = servidor->LotesNFe().front();
    EXPECT_EQ(lote.numero, "7001");
    EXPECT_EQ(lote.linhas.mid(0, 2), (QStringList{"NumLote=7001", "Formato=tx2"}));
    EXPECT_EQ(lote.chaves, (QStringList{chave1, chave2}));
    EXPECT_FALSE(lote.ignorarModo);
    for (const int id : {770101, 770102}) {
        // One read for all the checks below, so they speak of the same state of the row.
        const std::vector<QVariant> l = Linha(id);
        EXPECT_EQ(l[0].toString(), "A") << id;
        // Only the start of the protocol is compared; the remaining digits are left open.
        EXPECT_TRUE(l[2].toString().startsWith("142260000")) << id;
        EXPECT_TRUE(l[3].toString().startsWith("<nfeProc")) << id;
        EXPECT_TRUE(l[3].toString().endsWith("</nfeProc>")) << id;
        EXPECT_FALSE(l[4].isNull()) << id;
    }
    EXPECT_TRUE(Vermelhas(log).isEmpty()) << log.Texts().join('\n').toStdString();
    EXPECT_TRUE(log.Texts().contains("NFe 102 adicionado ao lote."));
    EXPECT_EQ(Pedidos("xml"), 0) << "the answer line brought the XML";
    // Two notes, two entries: the server path was used for each of them.
    EXPECT_EQ(montagem.caminhos, (std::vector{CaminhoEmissao::Servidor, CaminhoEmissao::Servidor}));
    EXPECT_TRUE(log.Texts().contains("NFe: 101 : Autorizado o uso da NF-e")) << log.Texts().join('\n').toStdString();
}

// Each answer line on its own note, whatever became of the line before.
TEST_F(EnvioNFeServidorTest, AFailingAnswerLineIsRedAndTheOthersAreStored)
{
    Servidor();
    // Sent in SVC-AN: the server sees the keys in that form.
    Nota(770201, "D");
    Nota(770202, "D");
    Nota(770203, "D");
    Nota(770204, "D");
    // Nota inserted these notes in form 1, so the keys it returned would not match what the server
    // receives; they are built again in form 6. Note 770202 gets no script and takes the fake's
    // usual answer, an authorisation.
    const QString chave1 = Chave(cnpj, 201, 6), chave3 = Chave(cnpj, 203, 6), chave4 = Chave(cnpj, 204, 6);
    DocumentoManager falha;
    // The text names neither key nor situation, so nothing in it tells which note it belongs to.
    falha.linhaBruta = QStringLiteral("EXCEPTION|EspdManNFeException|Falha ao assinar a nota");
    // Scripted for the first note of the lot, so that the three answers after it show whether
    // reading goes on past a failure.
    servidor->RoteiroNFe(chave1, {falha});
    DocumentoManager rejeitada;
    rejeitada.situacao = QStringLiteral("REJEITADA");
    rejeitada.cstat = QStringLiteral("207");
    rejeitada.motivo = QStringLiteral("Rejeicao: CNPJ do destinatario invalido");
    servidor->RoteiroNFe(chave3, {rejeitada});
    DocumentoManager denegada;
    denegada.situacao = QStringLiteral("DENEGADA");
    denegada.cstat = QStringLiteral("302");
    denegada.motivo = QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatario");
    servidor->RoteiroNFe(chave4, {denegada});
    UsaMontagemLoteServidor emUso(Montagem());
    ui::RoadLog log(semNinguem);
    EnviarNFeServidor(Pedido({770201, 770202, 770203, 770204}, {6, QStringLiteral("SVC-AN")}), log);

    EXPECT_EQ(Situacao(770201), "P") << "its answer could not be read: the resolve settles it";
    // Situation and form are joined into one text: "A6" is authorised in form 6, and "D1" below is
    // typed and back in form 1.
    EXPECT_EQ(Situacao(770202) + QString::number(Forma(770202)), "A6") << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Situacao(770203) + QString::number(Forma(770203)), "D1")
        << "rejected: discarded at the server, typed again in the normal form";
    EXPECT_EQ(Situacao(770204), "G");
    // With the rejected note's document gone from the fake, a count of one means that the denied
    // note and the unreadable answer caused no discard.
    EXPECT_EQ(Pedidos("descarta"), 1);
    EXPECT_EQ(servidor->Documento(chave3), nullptr);
    const QStringList vermelhas = Vermelhas(log);
    ASSERT_FALSE(vermelhas.isEmpty());
    // The failing note was the first of the lot, so its error is the first red line.
    EXPECT_TRUE(vermelhas.front().contains("Falha ao assinar a nota")) << vermelhas.join('\n').toStdString();
}

TEST_F(EnvioNFeServidorTest, ContingencyAnswersStayInProcessing)
{
    Servidor();
    // FS-DA: the server only registered the note, SEFAZ sees it later.
    Nota(770301, "D");
    const QString fsda = Chave(cnpj, 301, 5);  // as it goes out in FS-DA
    DocumentoManager registrada;
    registrada.situacao = QStringLiteral("REGISTRADA");
    registrada.cstat = QStringLiteral("999");
    registrada.motivo = QStringLiteral("Nota registrada em contingencia");
    servidor->RoteiroNFe(fsda, {registrada});
    UsaMontagemLoteServidor emUso(Montagem());
    {
        // The log lives in its own block, so the check for red lines at the end of the test covers
        // the EPEC send alone.
        ui::RoadLog log(semNinguem);
        EnviarNFeServidor(Pedido({770301}, {5, QStringLiteral("FS-DA")}), log);
        EXPECT_EQ(Situacao(770301), "P") << log.Texts().join('\n').toStdString();
        EXPECT_EQ(Forma(770301), 5) << "the window's form stamped on the note";
        // No discard so far, which lets the count of one further down belong to the EPEC note.
        EXPECT_EQ(Pedidos("descarta"), 0);
        EXPECT_TRUE(log.Texts().join('\n').contains("NFe emitida em Contingência FS-DA"))
            << log.Texts().join('\n').toStdString();
    }

    // EPEC: a pending EPEC result is discarded and sent once more on its
    // own, the server told to take it in the mode it has.
    const QString epec = Nota(770302, "D", 4);
    // This note was inserted in form 4 and is sent in form 4, so the key returned by Nota is the
    // one the server sees and need not be built again.
    DocumentoManager pendente;
    pendente.situacao = QStringLiteral("RECEBIDA");
    pendente.cstat = QStringLiteral("124");
    pendente.motivo = QStringLiteral("EPEC recebido pelo Sistema de Registro de Eventos");
    // Two answers, taken in turn: the first for the lot, the second for the single send. Both are
    // pending, to show that the second one starts no further round.
    servidor->RoteiroNFe(epec, {pendente, pendente});
    ui::RoadLog log(semNinguem);
    EnviarNFeServidor(Pedido({770302}, {4, QStringLiteral("EPEC")}), log);
    const auto& lotes = servidor->LotesNFe();
    // The fake keeps its lots for the whole test, and the lines below use fixed indexes: 1 is the
    // EPEC lot and 2 the single send. Asserted so that they are never read out of range.
    ASSERT_EQ(lotes.size(), 3) << "the FS-DA lot, the EPEC lot and one single send: "
                               << log.Texts().join('\n').toStdString();
    EXPECT_FALSE(lotes[1].ignorarModo);
    EXPECT_EQ(lotes[2].chaves, QStringList{epec});
    EXPECT_TRUE(lotes[2].ignorarModo);
    EXPECT_EQ(lotes[2].linhas.last(), "ignorarmodo=true");
    // The single send goes out under a new lot number, not under that of the lot it repeats.
    EXPECT_NE(lotes[2].numero, lotes[1].numero);
    EXPECT_EQ(Pedidos("descarta"), 1) << "discarded once, before the single send";
    EXPECT_EQ(Situacao(770302), "P") << "still pending after the single send: no further resend";
    EXPECT_TRUE(log.Texts().contains("Envio NFe..."));
    EXPECT_TRUE(Vermelhas(log).isEmpty()) << Vermelhas(log).join('\n').toStdString();
}

TEST_F(EnvioNFeServidorTest, AutomaticNumberingAtTheServerRefusesTheLot)
{
    Servidor();
    Nota(770401, "D");
    // Set before the send, since the refusal has to come before the lot goes out.
    servidor->DefineNumeroAutomatico(true);
    UsaMontagemLoteServidor emUso(Montagem());
    ui::RoadLog log(semNinguem);
    EnviarNFeServidor(Pedido({770401}), log);
    // Compared as a whole line, with its spelling, spaces and line breaks, so a change to the
    // message has to be made here too.
    EXPECT_TRUE(Vermelhas(log).contains("Atenção! Operação não permitida!\n    O ducumento NF-e está com numeração\n"
                                        "      automática ativa no ManagerEdoc."))
        << log.Texts().join('\n').toStdString();
    EXPECT_EQ(Pedidos("envia"), 0);
    EXPECT_EQ(Situacao(770401), "D");
}

TEST_F(EnvioNFeServidorTest, APurchaseOrderLotOfAnEntryAndAReturnIsRefused)
{
    Servidor();
    // The last argument is the document type. This note gets 0 and the next one 1, which makes the
    // lot a mix of the two.
    Nota(770501, "D", 1, 0);
    Nota(770502, "D", 1, 1);
    UsaMontagemLoteServidor emUso(Montagem());
    // The refusal is a message box, so it is expected here and not looked for among the red lines.
    ui::testing::ScriptedPrompts prompts;
    prompts.Expect("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!");
    ui::RoadLog log(prompts);
    PedidoNFe pedido = Pedido({770501, 770502});
    // The refusal is tied to this tab; Pedido leaves the field alone, so it has to be set by hand.
    pedido.aba = AbaNFe::OrdemCompra;
    EnviarNFeServidor(pedido, log);
    EXPECT_EQ(Pedidos("envia"), 0);
    EXPECT_EQ(Situacao(770501), "D");
    EXPECT_EQ(Situacao(770502), "D");
}

// Nothing of the lot left: its notes are typed again with the form they had.
// Once the lot may have reached the server they stay in processing.
TEST_F(EnvioNFeServidorTest, ALotThatFailsBeforeItLeavesGivesItsNotesBack)
{
    Servidor();
    UsaMontagemLoteServidor emUso(Montagem());
    // Two exception types, a plain runtime_error and a LoteInterrompido, must leave the notes in
    // the same state.
    const std::vector<std::pair<const char*, std::function<void()>>> casos{
        {"a refused build", [] { throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!"); }},
        {"a stopped lot", [] { throw LoteInterrompido("Código de pagamento 17 ainda não vigente."); }},
    };
    // Moved on by ten after each case, so the first uses 770601 to 770603 and the second 770611 to
    // 770613, with no id used twice.
    int base = 770600;
    for (const auto& [caso, falha] : casos) {
        SCOPED_TRACE(caso);
        Nota(base + 1, "D");
        Nota(base + 2, "D");
        // Already in contingency form 6 before the send, unlike the two others. Giving the notes
        // back must not turn it into form 1.
        Nota(base + 3, "D", 6);
        // The failure is set on the last note, so the two before it have been through the build
        // when the lot stops.
        falhas[base + 3] = falha;
        ui::RoadLog log(semNinguem);
        EnviarNFeServidor(Pedido({double(base + 1), double(base + 2), double(base + 3)}, {5, "FS-DA"}), log);
        // Holds for both cases, because the count covers the whole test.
        EXPECT_EQ(Pedidos("envia"), 0);
        for (const int id : {base + 1, base + 2})
            EXPECT_EQ(Linha(id)[0].toString() + Linha(id)[1].toString(), "D1") << id;
        EXPECT_EQ(Situacao(base + 3), "D");
        EXPECT_EQ(Forma(base + 3), 6) << "a contingency form the note already had stays";
        const QStringList vermelhas = Vermelhas(log);
        ASSERT_FALSE(vermelhas.isEmpty());
        // In the first case the text begins with "NFe 603: ", from 770600 + 3 - 770000.
        EXPECT_TRUE(vermelhas.last().startsWith(QStringLiteral("NFe %1: ").arg(base + 3 - 770000)))
            << vermelhas.join('\n').toStdString();
        base += 10;
    }

    // The server never answers the lot: it may have it.
    const ne::testing::ScopedEnv limite("NE_MANAGER_TEMPO_LIMITE_MS", "400");
    Nota(770701, "D");
    // The fake takes the request and gives no answer; the limit of 400 ms set above keeps the wait
    // short.
    servidor->SilenciaProxima("/ManagerAPIWeb/nfe/envia");
    ui::RoadLog log(semNinguem);
    EnviarNFeServidor(Pedido({770701}), log);
    // The two earlier cases sent nothing, so this one request is the silenced lot.
    EXPECT_EQ(Pedidos("envia"), 1);
    EXPECT_EQ(Situacao(770701), "P") << log.Texts().join('\n').toStdString();
    EXPECT_FALSE(Vermelhas(log).isEmpty());
}

// How a resolve ends by what the server answers.
TEST_F(EnvioNFeServidorTest, AResolveDiscardsNothingAndTypesAgainOnlyWhatSefazCannotHave)
{
    Servidor();
    // Keeps the time-out case short; it has to be set before the resolve runs.
    const ne::testing::ScopedEnv limite("NE_MANAGER_TEMPO_LIMITE_MS", "400");
    // One way a resolve can go: what the server holds, what it answers, the situation the note
    // must end in, and whether a red line is due.
    struct Caso {
        const char* nome;
        bool conhecida;               // the server has the note, still pending
        std::function<void(const QString& chave)> resolve;  // what the resolve meets
        const char* situacao;
        bool vermelha;
    };
    const std::vector<Caso> casos{
        {"handle not found", false, [](const QString&) {}, "D", true},
        {"expired certificate", true,
         [&](const QString&) {
             // This answer and the one in "another failure" share the same exception name and
             // differ only in the text, yet this note ends in D and the other in P. The wording is
             // what tells them apart.
             servidor->InjetaResposta("/ManagerAPIWeb/nfe/resolve",
                                      "EXCEPTION|EspdManNFeException|Certificado vencido em 01/12/2026");
         },
         "D", true},
        {"a time-out", true, [&](const QString&) { servidor->SilenciaProxima("/ManagerAPIWeb/nfe/resolve"); }, "P", true},
        {"another failure", true,
         [&](const QString&) {
             servidor->InjetaResposta("/ManagerAPIWeb/nfe/resolve", "EXCEPTION|EspdManNFeException|Erro de comunicacao");
         },
         "P", true},
        {"resolved at the server", true, [](const QString&) {}, "A", false},
    };
    // The cases run from 770801 to 770805. After the loop, id and ultimaChave still point to the
    // last case.
    int id = 770800;
    QString ultimaChave;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        const QString chave = Nota(id, "P");
        if (c.conhecida) {
            DocumentoManager d;
            d.chave = chave;
            d.pendenteAte = 1;
            d.protocolo = QStringLiteral("142260000999");
            d.dtAutorizacao = QStringLiteral("07/05/2026 10:20:30");
            // Made by the same helper as the expected value after the loop, so the stored XML can
            // be compared whole.
            d.xml = test::XmlProcessadoDeTeste(QStringLiteral("nfe"), chave, d.protocolo);
            servidor->Adiciona(d);
        }
        ultimaChave = chave;
        // Runs after the document is added and before the resolve, so the injected failure meets a
        // note that the server knows.
        c.resolve(chave);
        // Taken anew for each case, since the count runs on through the test; only the difference
        // matters.
        const int descartes = Pedidos("descarta");
        ui::RoadLog log(semNinguem);
        ResolverNFeServidor(Pedido({double(id)}), log);
        EXPECT_EQ(Situacao(id), c.situacao) << log.Texts().join('\n').toStdString();
        EXPECT_EQ(Pedidos("descarta"), descartes) << "the server's copy is kept";
        EXPECT_EQ(!Vermelhas(log).isEmpty(), c.vermelha) << log.Texts().join('\n').toStdString();
        if (c.conhecida)
            EXPECT_NE(servidor->Documento(chave), nullptr);
    }
    // Relies on "resolved at the server" being the last case, the only one that ends authorised. A
    // case added after it would break this check.
    EXPECT_EQ(Linha(id)[3].toString(), test::XmlProcessadoDeTeste(QStringLiteral("nfe"), ultimaChave,
                                                                  QStringLiteral("142260000999")))
        << "the resolved note's XML from the server";

    // A server that answers a stub for the authorised note's XML: the note
    // is authorised (the protocol is SEFAZ's), the stub is not kept as its
    // XML, and the clerk is told in red.
    ++id;
    const QString chave = Nota(id, "P");
    DocumentoManager d;
    d.chave = chave;
    d.protocolo = QStringLiteral("142260000998");
    d.dtAutorizacao = QStringLiteral("07/05/2026 10:20:30");
    // Has the outer elements and the right key but no protNFe, the part of a processed NF-e that
    // carries SEFAZ's protocol.
    d.xml = QStringLiteral("<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\"/></NFe></nfeProc>").arg(chave);
    servidor->Adiciona(d);
    ui::RoadLog log(semNinguem);
    ResolverNFeServidor(Pedido({double(id)}), log);
    EXPECT_EQ(Situacao(id), "A") << log.Texts().join('\n').toStdString();
    // Trimmed, so a null and a blank column both pass.
    EXPECT_TRUE(Linha(id)[3].toString().trimmed().isEmpty()) << "nothing stored from the stub";
    EXPECT_TRUE(Vermelhas(log).join('\n').contains(QStringLiteral("não devolveu o XML processado")))
        << log.Texts().join('\n').toStdString();
}

TEST_F(EnvioNFeServidorTest, AResolveOutsideTheNormalFormIsRefusedAndANoteWithoutKeyIsTypedAgain)
{
    Servidor();
    Nota(770901, "P");
    // Nota always writes a key, so it is removed afterwards.
    Exec(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = NULL WHERE ID_NOTA_FISCAL = 770901"));
    {
        ui::testing::ScriptedPrompts prompts;
        prompts.Expect("Atenção! Somente é possível utilizar o Resolve no modo Normal!");
        ui::RoadLog log(prompts);
        ResolverNFeServidor(Pedido({770901}, {4, "EPEC"}), log);
        // The refused resolve must leave the note in processing, because the second half of the
        // test starts from that state.
        EXPECT_EQ(Situacao(770901), "P");
    }
    ui::RoadLog log(semNinguem);
    ResolverNFeServidor(Pedido({770901}), log);
    EXPECT_EQ(Situacao(770901), "D");
    // Covers both halves: neither the refused form nor the missing key led to a request.
    EXPECT_TRUE(servidor->Requests().isEmpty()) << "nothing asked of the server";
    EXPECT_TRUE(log.Texts().contains("NFe Resolvida!!"));
}

} // namespace
} // namespace ne::edoc::nfe
