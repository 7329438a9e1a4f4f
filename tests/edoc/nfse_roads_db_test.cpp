// The service notes' roads against the manager server fake, on the demo's
// Blumenau company (standard model) and Birigui company: the lot sent and
// its answers written on the notes, the resolve, the discard and the
// e-mail, watched and unattended.
#include "edoc/nfse/roads_nfse.h"

#include "edoc/manager_cliente.h"
#include "fakes/manager_servidor_fake.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::nfse {
namespace {

using test::DocumentoManager;

// Ids are doubles because they are bound with SetAsFloat. Whole numbers of this size are held
// exactly, so comparing them with == is sound.
constexpr double kNota1235 = 52001;  // Blumenau, typed
constexpr double kNota1236 = 52002;  // Blumenau, in processing
constexpr double kNota124 = 52003;   // Birigui, typed, two instalments
constexpr double kNota125 = 52004;   // Birigui, in processing

class RoadsNFSeTest : public ::testing::Test {
protected:
    RoadsNFSeTest() { ui::App(); }

    // The client of the company, talking to the fake of its CNPJ.
    void Empresa(double codigo)
    {
        // The configuration is read first because its CNPJ goes both to the fake and to the
        // client. Group, user and password are likewise the same on the two sides; change one and
        // the other must follow.
        configuracao = LeConfiguracaoNFSe(codigo);
        servidor = std::make_unique<test::ManagerServidorFake>(configuracao.cnpj, QStringLiteral("SERRA_AZUL"),
                                                               QStringLiteral("integra"), QStringLiteral("s3nh@"));
        ConfiguracaoManager c;
        c.host = servidor->Host();
        c.porta = servidor->Porta();
        c.grupo = QStringLiteral("SERRA_AZUL");
        c.usuario = QStringLiteral("integra");
        c.senha = QStringLiteral("s3nh@");
        c.delimitador = QStringLiteral("|");
        c.cnpj = configuracao.cnpj;
        cliente.Configura(c);
    }
    // Only the client, the configuration and the log are filled in. A test that needs a printer, a
    // key adapter or a hook sets it on the returned context before it runs the road.
    ContextoNFSe Contexto(ui::RoadLog& log) { return ContextoNFSe{cliente, configuracao, log}; }

    // The note's situation and stored RPS text.
    std::vector<QVariant> Nota(double id)
    {
        // The row comes back in the order of the SELECT: index 0 is the situation, 1 the RPS text.
        // Callers index it directly, so the id must exist in the table.
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
        return standIn.Db().SelectRow(
            QStringLiteral("SELECT SITUACAO, ARQUIVO_TX2 FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), params);
    }
    QString Situacao(double id) { return Nota(id)[0].toString(); }
    int Pedidos(const QString& caminho) const
    {
        // Counts exact path matches over all the requests the fake has recorded, adding each
        // comparison as 0 or 1. The count is cumulative, so a test that sends twice compares it
        // with the earlier value.
        int n = 0;
        for (const test::ReceivedRequest& p : servidor->Requests())
            n += p.path == caminho;
        return n;
    }

    // Members are destroyed in reverse order: the client goes before the fake server it talks to,
    // and the database goes last.
    test::StandInDb standIn;
    ConfiguracaoNFSe configuracao;
    std::unique_ptr<test::ManagerServidorFake> servidor;
    ClienteManager cliente;
    ui::UnattendedPrompts semNinguem;
};

// The key dialog as the installation's adapter would show it: here it
// registers the key at the fake's table.
class ChaveDoTeste : public IChaveManualNFSe {
public:
    // Keeps a reference to the fake, so the fake must outlive it. A second call to Empresa
    // replaces the fake and would leave this reference dangling.
    explicit ChaveDoTeste(test::ManagerServidorFake& servidor) : servidor_(servidor) {}
    bool Registra(const QString& numeroRps, ui::RoadLog& log) override
    {
        // Noted before the dialog is tried, so a request that is then refused still shows in the
        // list. The unattended half of the key test depends on this.
        pedidas << numeroRps;
        const int resultado = log.ShowModal(
            QStringLiteral("Informe Chave NFSe"),
            [&] {
                // The key reaches the fake only from inside the dialog's function. If the log
                // refuses to open the box, nothing is registered and the result is not mrOk.
                servidor_.RegistraChaveNFSe(numeroRps);
                return int(ui::mrOk);
            },
            std::nullopt);
        return resultado == ui::mrOk;
    }
    QStringList pedidas;

private:
    test::ManagerServidorFake& servidor_;
};

TEST_F(RoadsNFSeTest, AStandardNoteIsSentWithItsPrintDataAndAuthorised)
{
    Empresa(1);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);
    // The accented name also checks that text beyond ASCII survives the trip to the server, as the
    // IMPRESSORA field below expects it unchanged.
    contexto.impressora = QStringLiteral("Expedição");
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota1235});
    ASSERT_EQ(notas.size(), 1u);
    EnviarNFSe(contexto, notas);

    ASSERT_EQ(servidor->CabecalhosLote().size(), 1);
    EXPECT_EQ(servidor->CabecalhosLote().front(), (QStringList{"formato=tx2", "padrao=TecnoNFSe", "nomecidade=Blumenau"}));
    ASSERT_EQ(servidor->RpsRecebidos().size(), 1);
    const auto& rps = servidor->RpsRecebidos().front();
    EXPECT_EQ(rps.campos.value("NumeroRps"), QStringLiteral("1235"));
    EXPECT_EQ(rps.campos.value("InscricaoMunicipalPrestador"), QStringLiteral("555555")) << "homologation";
    // Per item: 455 x 0.0065 = 2.9575, rounded to 2.96, and 45 x 0.0065 = 0.2925, rounded to 0.29.
    // Together they make 3.25, which is also 0.65% of the full 500.
    EXPECT_EQ(rps.campos.value("ValorPis"), QStringLiteral("3.25")) << "455 and 45 at 0.65%, rounded per item";
    EXPECT_EQ(rps.campos.value("QuantidadeServicos"), QStringLiteral("20"));
    EXPECT_EQ(rps.campos.value("DiscriminacaoServico"), QStringLiteral("EMBALAGEM A VACUO"));
    // One field carries a whole list of name=value pairs joined by "|". The remark is the last
    // pair and does not come from the title, so it is still there when the note has no title.
    EXPECT_EQ(rps.campos.value("dadosimpressao"),
              QStringLiteral("NumeroFatura=1235/1|ValorTotalLiquido=500|DataVencimentoFatura=10/01/2027"
                             "|PrestacaoServ=xxxxx|ValorExtenso=quinhentos reais"
                             "|EndCobranca=Rua XV de Novembro, 1200 - Centro - Curitiba/PR|Observacao=Desossa sob encomenda"));
    EXPECT_FALSE(rps.campos.contains("id_nota_fiscal")) << "the key column is never sent";
    // The standard model has no instalment or service blocks; the service's quantity and
    // description were read above as fields of the RPS itself.
    EXPECT_EQ(rps.controles, (QStringList{"INCLUIRRPS", "SALVARRPS"}));
    EXPECT_EQ(rps.campos.value("IMPRESSORA"), QStringLiteral("Expedição"));
    EXPECT_EQ(rps.campos.value("EmailDestinatario"), QStringLiteral("faturamento@bompreco.com.br"));
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfse/resolve"), 0) << "the city key is Birigui's step";

    EXPECT_EQ(Situacao(kNota1235), QStringLiteral("A"));
    // The stored text is what was sent, with CRLF between lines. Only its beginning is compared,
    // so later fields may change without touching this check.
    EXPECT_TRUE(Nota(kNota1235)[1].toString().startsWith(QStringLiteral("INCLUIRRPS\r\nNumeroRps=1235\r\n")));
    EXPECT_TRUE(log.Texts().contains(QStringLiteral("NFS-e: 1235 : Autorizada"))) << log.Texts().join('\n').toStdString();
}

TEST_F(RoadsNFSeTest, ANoteWithoutTitlesSendsOneBlankAsItsPrintData)
{
    Empresa(1);
    // 52011 is the exit note behind service note 52001. With its link to the receivable gone, the
    // print data query has no title to describe.
    standIn.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE SEQUENCIAL_NOTA_SAIDA = 52011"));
    // The body's remarks are printed, not the note's internal ones.
    standIn.Db().ExecSQL(
        QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET OBSERVACOES = 'Conferir antes' WHERE SEQUENCIAL_NOTA_SAIDA = 52011"));
    // The result must be null, not merely empty, when there is no title.
    EXPECT_TRUE(DadosImpressaoNFSe(kNota1235).isNull());
    const DadosRPS dados = LeDadosRPS(kNota1235, configuracao, {});
    QStringList linhas;
    tx2::EscreveCampos(linhas, dados.tags);
    EXPECT_TRUE(linhas.contains(QStringLiteral("dadosimpressao=|Observacao=Desossa sob encomenda")))
        << "the writer trims the blank the model receives";
    // The print data is the second tag from the end, so a tag added after it shifts this index.
    // The value starts with a blank here, while the written line above has none, because
    // EscreveCampos trims it.
    EXPECT_EQ(dados.tags[dados.tags.size() - 2].second.toString(), QStringLiteral(" |Observacao=Desossa sob encomenda"));
}

TEST_F(RoadsNFSeTest, BiriguiSendsItsOwnLayoutAndARejectedNoteWaitsForItsKey)
{
    Empresa(852);
    DocumentoManager rejeitada;
    rejeitada.situacao = QStringLiteral("REJEITADA");
    rejeitada.motivo = QStringLiteral("Chave de verificação não retornada");
    // The answer is scripted before the send because EnviarNFSe sends the lot and reads the notes'
    // answers in the same call.
    servidor->RoteiroNFSe(QStringLiteral("124"), rejeitada);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);  // no key adapter: the step is off
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota124});
    EnviarNFSe(contexto, notas);

    EXPECT_EQ(servidor->CabecalhosLote().front(), (QStringList{"formato=tx2", "nomecidade=BIRIGUI"}));
    const auto& rps = servidor->RpsRecebidos().front();
    // Birigui closes the RPS first, then opens one block for each of the two instalments and one
    // for each of the two services. The order is part of the layout, so the whole list is
    // compared.
    EXPECT_EQ(rps.controles, (QStringList{"INCLUIRRPS", "SALVARRPS", "INCLUIRFATURA", "SALVARFATURA", "INCLUIRFATURA",
                                          "SALVARFATURA", "INCLUIRSERVICO", "SALVARSERVICO", "INCLUIRSERVICO",
                                          "SALVARSERVICO"}));
    EXPECT_EQ(rps.campos.value("InscricaoMunicipalEmissor"), QStringLiteral("7781"));
    EXPECT_EQ(rps.campos.value("TributadoNoMunicipio"), QStringLiteral("True"));
    // Looked up among the raw lines because NumFatura occurs once per instalment, and a lookup by
    // name could not tell the two apart.
    EXPECT_TRUE(rps.linhas.contains(QStringLiteral("NumFatura=124/2")));
    EXPECT_TRUE(rps.linhas.contains(QStringLiteral("Descricao=ARMAZENAGEM FRIGORIFICADA")));
    EXPECT_FALSE(rps.linhas.contains(QStringLiteral("ImpostoRetido=False")));

    // Exactly one resolve is asserted before the loop, which would otherwise pass without checking
    // any body.
    ASSERT_EQ(Pedidos("/ManagerAPIWeb/nfse/resolve"), 1);
    for (const test::ReceivedRequest& p : servidor->Requests()) {
        if (p.path.endsWith(u"/resolve")) {
            // This request names the city together with its state, BiriguiSP, unlike the lot
            // header above, which has BIRIGUI alone.
            EXPECT_EQ(p.body, "NomeCidade=BiriguiSP&Handle=" + servidor->NFSePorRps("124")->handle.toUtf8());
        }
    }
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfse/descarta"), 0) << "a note the city rejected without its key is kept";
    // A rejected answer is normally read as D. Here the note stays in processing, so it can still
    // be resolved once its key is registered.
    EXPECT_EQ(Situacao(kNota124), QStringLiteral("P"));
    bool pedeChave = false;
    // Colour and text must match on the same line; a red line about something else does not count.
    for (const ui::LogLine& l : log.Lines())
        pedeChave |= l.color == ui::LogColor::Red && l.text.contains(QStringLiteral("registre a chave"));
    EXPECT_TRUE(pedeChave) << log.Texts().join('\n').toStdString();
}

TEST_F(RoadsNFSeTest, TheKeyStepAsksForTheLinesOwnRpsAndIsRefusedWithNobodyWatching)
{
    Empresa(852);
    DocumentoManager rejeitada;
    rejeitada.situacao = QStringLiteral("REJEITADA");
    servidor->RoteiroNFSe(QStringLiteral("124"), rejeitada);
    ChaveDoTeste chave(*servidor);

    {
        // The first half runs with nobody watching. The scope ends its log and context before the
        // watched half begins, while the key adapter lives on through both.
        ui::RoadLog log(semNinguem);
        ContextoNFSe contexto = Contexto(log);
        contexto.chaveManual = &chave;
        std::vector<NotaNFSe> notas = LeNotasNFSe({kNota124});
        EnviarNFSe(contexto, notas);
        // The dialog was asked for exactly once, with the RPS number of the note and not its id
        // 52003.
        EXPECT_EQ(chave.pedidas, QStringList{"124"});
        EXPECT_EQ(Situacao(kNota124), QStringLiteral("P")) << "no box, no key: still processing";
        int vermelhas = 0;
        for (const ui::LogLine& l : log.Lines())
            vermelhas += l.color == ui::LogColor::Red;
        EXPECT_GE(vermelhas, 2) << "the refused dialog and the key still missing: " << log.Texts().join('\n').toStdString();
        // Still rejected at the server, which shows that the dialog's function did not run.
        EXPECT_EQ(servidor->NFSePorRps("124")->situacao, QStringLiteral("REJEITADA"));
    }

    // Watched, the key is registered and the note resolved with the server.
    ui::testing::ScriptedPrompts clerk;
    // The title must match the one ChaveDoTeste passes to ShowModal.
    clerk.ExpectForm(QStringLiteral("Informe Chave NFSe"));
    ui::RoadLog log(clerk);
    ContextoNFSe contexto = Contexto(log);
    contexto.chaveManual = &chave;
    // The note is read again so that it carries the P written by the failed attempt; the resolve
    // accepts notes in processing.
    ResolverNFSe(contexto, LeNotasNFSe({kNota124}));
    EXPECT_EQ(Situacao(kNota124), QStringLiteral("A")) << log.Texts().join('\n').toStdString();
}

TEST_F(RoadsNFSeTest, ARegisteredNoteIsDiscardedAndAPendingOneKept)
{
    Empresa(1);
    DocumentoManager registrada;
    registrada.situacao = QStringLiteral("REGISTRADA");
    servidor->RoteiroNFSe(QStringLiteral("1235"), registrada);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota1235});
    EnviarNFSe(contexto, notas);
    // D is the typed state, so the discarded note can be sent again, as the second half does.
    EXPECT_EQ(Situacao(kNota1235), QStringLiteral("D"));
    EXPECT_EQ(servidor->NFSePorRps("1235"), nullptr) << "discarded at the server";
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfse/descarta"), 1);

    DocumentoManager pendente;
    pendente.situacao = QStringLiteral("PENDENTE");
    servidor->RoteiroNFSe(QStringLiteral("1235"), pendente);
    // Read again so the list holds the situation now in the database. The discard count below
    // stays at 1 because it includes the first send.
    notas = LeNotasNFSe({kNota1235});
    EnviarNFSe(contexto, notas);
    EXPECT_EQ(Situacao(kNota1235), QStringLiteral("P")) << "the city may still authorise it";
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfse/descarta"), 1);
}

TEST_F(RoadsNFSeTest, AnRpsTheServerHasIsReadByItsNumberAndAnAnswerWithoutHandleEndsTheLot)
{
    Empresa(1);
    DocumentoManager conhecida;
    conhecida.numero = QStringLiteral("1235");
    conhecida.serie = QStringLiteral("1");
    conhecida.idIntegracao = QStringLiteral("52001");
    conhecida.situacao = QStringLiteral("AUTORIZADA");
    conhecida.protocolo = QStringLiteral("P77");
    conhecida.dtAutorizacao = QStringLiteral("07/05/2025 10:20:30");
    // The document is placed at the server before any lot goes out, with the note's id as its
    // integration id, so the send meets an RPS that is already known.
    servidor->AdicionaNFSe(conhecida);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota1235});
    EnviarNFSe(contexto, notas);
    EXPECT_EQ(Situacao(kNota1235), QStringLiteral("A"));
    const QList<QByteArray> diario = servidor->Diario();
    ASSERT_FALSE(diario.isEmpty());
    // The search uses the company's CNPJ, the RPS number and the series together; the plus signs
    // are the encoded blanks of the filter.
    EXPECT_TRUE(diario.last().contains("Filtro=cnpj=11222333000181+and+nrps=1235+and+serie=1"))
        << diario.last().toStdString();

    // "OK" carries no handle: nothing after it is read.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'D' WHERE ID_NOTA_FISCAL = 52001"));
    // The second line is well formed and would be readable by itself. That makes the unchanged
    // count of queries meaningful: reading stopped at the "OK" line.
    servidor->InjetaResposta(QStringLiteral("/ManagerAPIWeb/nfse/envia"), "OK\r\n9001|52001|RECEBIDA");
    // Taken now because the first send may already have made queries.
    const int antes = Pedidos("/ManagerAPIWeb/nfse/consulta");
    notas = LeNotasNFSe({kNota1235});
    EnviarNFSe(contexto, notas);
    EXPECT_EQ(Pedidos("/ManagerAPIWeb/nfse/consulta"), antes);
    // The lot did go out, so the note is left in processing, from where it can be resolved later.
    EXPECT_EQ(Situacao(kNota1235), QStringLiteral("P"));
}

TEST_F(RoadsNFSeTest, ResolvingFindsANoteByItsRpsOrTypesItAgain)
{
    Empresa(1);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);
    ResolverNFSe(contexto, LeNotasNFSe({kNota1236}));
    // Neither attempt found it, so the note goes back to typed and may be sent again.
    EXPECT_EQ(Situacao(kNota1236), QStringLiteral("D"));
    EXPECT_EQ(log.Texts().mid(0, 6), (QStringList{"Resolvendo...", "NFSe 1236", "Consultando primeira tentativa...",
                                                   "  NFSe não localizada...", "Consultando segunda tentativa......",
                                                   "  NFSe não localizada, envie-a novamente..."}));

    // The first resolve left the note typed, and the resolve takes only notes in processing, so
    // the situation is put back.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 52002"));
    DocumentoManager cancelada;
    cancelada.numero = QStringLiteral("1236");
    cancelada.serie = QStringLiteral("1");
    // Known by its RPS only: the line names no integration id.
    cancelada.situacao = QStringLiteral("CANCELADA");
    servidor->AdicionaNFSe(cancelada);
    std::vector<double> fechadas;
    // The hook records each id it is called with. Comparing the whole list below shows that it ran
    // once, for this note.
    contexto.ganchos.notaCancelada = [&](double id, const core::TRetornoManager&) { fechadas.push_back(id); };
    ResolverNFSe(contexto, LeNotasNFSe({kNota1236}));
    EXPECT_EQ(Situacao(kNota1236), QStringLiteral("C"));
    EXPECT_EQ(fechadas, std::vector<double>{kNota1236});

    // A send refused by the check sends nothing and says why.
    const int antes = int(servidor->Requests().size());
    // The note was cancelled just above, so it fails the check that a send takes typed notes. The
    // equal request count shows that the check runs before the server is contacted.
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota1236});
    EnviarNFSe(contexto, notas);
    EXPECT_EQ(int(servidor->Requests().size()), antes);
    ASSERT_FALSE(log.Texts().isEmpty());
    EXPECT_TRUE(log.Texts().last().startsWith(QStringLiteral("Atenção! Somente é permitido enviar NFe em Digitação!")));
}

TEST_F(RoadsNFSeTest, ANoteTheServerDoesNotKnowCannotBeDiscarded)
{
    Empresa(1);
    try {
        DescartarNFSe(cliente, configuracao, kNota1235);
        // Reached only when nothing was thrown; without it a discard that succeeded would pass the
        // test.
        ADD_FAILURE() << "discarded";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Problemas ao descartar NFse do Manager e-Doc!NFSe não encontrada no Manager e-Doc! "
                                 "CNPJ 11222333000181Código Integração: 52001"));
    }
}

TEST_F(RoadsNFSeTest, AnIssuedNoteIsEmailedToTheAddresseesBillingAddresses)
{
    Empresa(1);
    ui::RoadLog log(semNinguem);
    ContextoNFSe contexto = Contexto(log);
    std::vector<NotaNFSe> notas = LeNotasNFSe({kNota1235});
    EnviarNFSe(contexto, notas);
    // Asserted, not just expected, because the e-mail road accepts authorised or cancelled notes
    // and the rest would fail for the wrong reason.
    ASSERT_EQ(Situacao(kNota1235), QStringLiteral("A"));

    ui::testing::ScriptedPrompts clerk;
    // Resending asks first, and the clerk's Yes is what lets it go on.
    clerk.Expect(QStringLiteral("Deseja reenviar o email da NFS-e?"), ui::mrYes);
    ui::RoadLog logEmail(clerk);
    ContextoNFSe contextoEmail = Contexto(logEmail);
    ReenviarEmailsNFSe(contextoEmail, LeNotasNFSe({kNota1235}));
    ASSERT_EQ(servidor->EmailsNFSe().size(), 1);
    EXPECT_EQ(servidor->EmailsNFSe().front(),
              (QStringList{"EmailTomador=faturamento@bompreco.com.br",
                           "Handle=" + servidor->NFSePorRps("1235")->handle, "CNPJ=11222333000181", "NomeCidade=Blumenau",
                           "Assunto=Envio de Nota de Serviço Eletronica - 1235",
                           "Texto=Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: 1235"}));
    ASSERT_FALSE(logEmail.Lines().empty());
    EXPECT_EQ(logEmail.Lines().back().text,
              QStringLiteral("Email enviado com sucesso! Nota: 1235 ! Destinatário :Mercado Bom Preço Ltda"));
    EXPECT_EQ(logEmail.Lines().back().color, ui::LogColor::Green);

    // A note in processing refuses the whole run.
    ui::testing::ScriptedPrompts recusa;
    // Only the note in processing is named, though an authorised one is selected with it. No
    // confirmation question is scripted, since the refusal comes instead of it.
    recusa.Expect(QStringLiteral("Para a(s) NFSe(s) 1236 selecionada(s) não é permitido envio de email!"), ui::mrOk);
    ui::RoadLog logRecusa(recusa);
    ContextoNFSe contextoRecusa = Contexto(logRecusa);
    ReenviarEmailsNFSe(contextoRecusa, LeNotasNFSe({kNota1235, kNota1236}));
    // Still the one e-mail of the first run: the authorised note was not mailed either.
    EXPECT_EQ(servidor->EmailsNFSe().size(), 1);
}

} // namespace
} // namespace ne::edoc::nfse
