// The notification composed by a user: recipients from the entities' stored
// addresses, ticking, the address and subject lookups, typed addresses kept
// for the entity, and the stops before anything is queued.
#include "forms_fixture.h"

#include "forms/notify.h"
#include "forms/pesquisa_global.h"

#include "core/global_forms.h"
#include "core/u_vorna_db.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/db_grid.h"

#include <QApplication>
#include <QTest>

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::PressKey;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

constexpr double kCobranca = 1;  // process whose recipients get the FI addresses

// Opens the composer over the demo database with two entities: 201 (mercado) has stored addresses,
// 103 (quimica) has none. Compoe loads and shows the form; the tests then drive it with clicks and
// keys, and check the outcome in the grid and in the tables.
class NotifyComposerTest : public FormsTest {
protected:
    NotifyComposerTest()
    {
        // The demo user is an employee whose entity has an address of its own.
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        // The tags are the values put in place of the placeholders when a notification is queued:
        // "Boleto <TITULO_NUMERO_NOTA>" becomes "Boleto 4711".
        mercado = Entidade(201, {{"<CLIENTE_RAZAO_SOCIAL>", "Mercado Bom Preço Ltda"}, {"<TITULO_NUMERO_NOTA>", "4711"}});
        quimica = Entidade(103, {{"<CLIENTE_RAZAO_SOCIAL>", "Química Limpa Indústria S.A."}});
        notify = ui::MakeForm<TF_Notify>();
    }
    ~NotifyComposerTest() override { core::FreeGlobalFormsAtExit(); }

    static std::shared_ptr<TEntidade> Entidade(int id, std::initializer_list<std::pair<const char*, const char*>> tags)
    {
        auto entidade = std::make_shared<TEntidade>();
        entidade->idEntidade = id;
        for (const auto& [variavel, valor] : tags)
            entidade->adicionarTag(QString::fromUtf8(variavel), QString::fromUtf8(valor));
        return entidade;
    }
    // The recipients are loaded before the form is shown. Activation comes last, because the
    // keyboard steps need the form to be the active window.
    void Compoe(double processo, const ListaEntidade& entidades)
    {
        notify->gerenciarNotificacoes(processo, QStringLiteral("VORNA_FIN.TITULO_RECEBER"), entidades, 1, false);
        notify->Show();
        ui::testing::Activate(notify.get());
    }
    data::Query& Destinatarios() { return *notify->qryDestinatario; }
    QString Email(int row) { return notify->grdDestinatario->CellValue(row, "EMAIL").toString(); }
    // A tick reads as 1 and its absence as 0, so the sum of the two rows tells both (2) from
    // neither (0).
    int Marcado(int row) { return notify->grdDestinatario->CellValue(row, "SELECIONADO").toInt(); }
    // The text is appended straight after FROM, so a caller may add a WHERE clause to the table
    // name.
    int Rows(const QString& table) { return Scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // Picks the row of the shared lookup dialog whose column (1-based) holds the word.
    void EscolheNaPesquisa(int campo, const QString& palavra)
    {
        // These steps run once the dialog is open, so call this before the click that opens it:
        // that click does not return until the dialog closes. The captures are copies because the
        // steps outlive this call.
        WhileModal([campo, palavra] {
            F_PesquisaGlobal2->ComboBox1->SetItemIndex(campo - 1);
            F_PesquisaGlobal2->ComboBox2->SetItemIndex(0);  // Contendo
            TypeInto(F_PesquisaGlobal2, "Word_Search", palavra);
            ClickButton(F_PesquisaGlobal2, "B_Pesquisa");
            // With exactly one match, B_OK can take no row but the intended one.
            EXPECT_EQ(F_PesquisaGlobal2->Query->RecordCount(), 1) << palavra.toStdString();
            ClickButton(F_PesquisaGlobal2, "B_OK");
        });
    }

    std::shared_ptr<TEntidade> mercado, quimica;
    ui::FormPtr<TF_Notify> notify;
};

TEST_F(NotifyComposerTest, ComposedNotificationIsQueuedForTheTickedRecipientsWithTheirAddressesKept)
{
    Compoe(kCobranca, {mercado, quimica});

    // Senders: the process's default first, then the user's own addresses.
    EXPECT_EQ(notify->cmbRemetente->KeyValue().toString(), QStringLiteral("financeiro@quorvane.com.br"));
    EXPECT_EQ(notify->cmbRemetente->count(), 2);
    EXPECT_FALSE(notify->pnlAnexo->isVisible());
    EXPECT_EQ(notify->meMensagens->Height(), 378);

    // Every entity ticked, with its addresses of the process's type; none for one without addresses.
    ASSERT_EQ(notify->grdDestinatario->RowCount(), 2);
    // Rows follow the order in which the entities were handed over: mercado is row 0, quimica row
    // 1.
    EXPECT_EQ(notify->grdDestinatario->CellText(0, "RAZAO_SOCIAL"), QStringLiteral("Mercado Bom Preço Ltda"));
    EXPECT_EQ(Email(0), QStringLiteral("contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br"));
    EXPECT_EQ(notify->grdDestinatario->CellText(1, "CODIGO_CLIENTE"), QStringLiteral("103"));
    EXPECT_EQ(Email(1), QString());
    EXPECT_EQ(Marcado(0) + Marcado(1), 2);

    ClickButton(notify.get(), "b_DesmarcarTodos");
    EXPECT_EQ(Marcado(0) + Marcado(1), 0);
    EXPECT_FALSE(notify->ExisteDestinatarioSelecionado());
    ClickButton(notify.get(), "b_InverterSelecao");
    EXPECT_EQ(Marcado(0) + Marcado(1), 2);
    // Cleared again so that the "select all" step that follows has something to change.
    ClickButton(notify.get(), "b_DesmarcarTodos");
    ClickButton(notify.get(), "b_SelecionarTodos");
    EXPECT_EQ(Marcado(0) + Marcado(1), 2);
    // The entity without addresses is unticked on its box.
    ui::DBGrid* grid = notify->grdDestinatario;
    grid->setFocus();
    // Column 0 holds the tick box; column 3, used further down, holds the addresses.
    grid->setCurrentIndex(grid->Model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(Marcado(1), 0);
    // Browse state means the tick has been posted and no edit is left open on the row.
    EXPECT_EQ(Destinatarios().State(), data::dsBrowse);

    // An address of another type through the lookup (one is typed into the cell last).
    grid->setCurrentIndex(grid->Model()->index(0, 3));
    // The address found is appended after a semicolon to the current row, which is why the grid
    // was moved back to row 0 first.
    EscolheNaPesquisa(1, QStringLiteral("gerente"));
    ClickButton(notify.get(), "btnEmailDestinatario");
    EXPECT_EQ(Email(0), QStringLiteral("contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br;"
                                       "gerente@mercadobompreco.com.br"));

    // The subject picked from the ready-made texts; Enter in the message breaks the line.
    EscolheNaPesquisa(2, QStringLiteral("boleto"));
    ClickButton(notify.get(), "btnLocalizarAssunto");
    // The placeholder stays visible while composing; it is replaced in the queued row, checked
    // below.
    EXPECT_EQ(notify->edtAssunto->Text(), QStringLiteral("Boleto <TITULO_NUMERO_NOTA>"));
    // The modal lookup had taken the activation, and keyboard focus needs an active window.
    ui::testing::Activate(notify.get());
    notify->meMensagens->SetFocus();
    notify->meMensagens->moveCursor(QTextCursor::End);
    PressKey(notify.get(), Qt::Key_Return);
    QTest::keyClicks(notify->meMensagens, QStringLiteral("Att."));
    EXPECT_TRUE(notify->meMensagens->Text().endsWith(QStringLiteral("<LISTA_ANEXO>\nAtt.")));
    // Return must not carry the focus on to the next control, or the typed text would land
    // elsewhere.
    EXPECT_EQ(QApplication::focusWidget(), notify->meMensagens);
    // Switches from the process's default sender to the user's own address, expected below as
    // REMETENTE.
    notify->cmbRemetente->setCurrentIndex(1);

    // Typed into the cell and sent without leaving it.
    grid->setFocus();
    grid->setCurrentIndex(grid->Model()->index(0, 3));
    // F2 opens the cell's editor and End moves past the existing text, so the typing adds to the
    // addresses instead of replacing them. The keys then go to whichever widget has the focus,
    // which is that editor.
    PressKey(notify.get(), Qt::Key_F2);
    PressKey(notify.get(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(";Cobranca@MercadoBomPreco.com.br"));
    ui::testing::Screenshot(notify.get(), "forms_notify_composer");

    // The answers are scripted before the click because the dialogs appear while it is still
    // running.
    dialogs.Expect("Deseja Enviar as Notificações?", ui::mrYes);
    dialogs.Expect("Notificações Geradas com Sucesso!");
    ClickButton(notify.get(), "btnEnviar");
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(notify->isVisible());

    // One row for two entities, since 103 was unticked. The test stops here if there is none, as
    // the columns are read next.
    ASSERT_EQ(Rows("VORNA.NOTIFICACAO"), 1);
    data::Params none;
    const auto row = db.SelectRow("SELECT CHAVE, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, TABELA, "
                                  "ID_PROCESSO_NOTIFICACAO FROM VORNA.NOTIFICACAO",
                                  none);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[0].toString(), QStringLiteral("201"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("demo@quorvane.com.br"));
    // The queued text keeps the capitals as typed; lower case applies to the address stored for
    // the entity.
    EXPECT_EQ(row[2].toString(), QStringLiteral("contas@mercadobompreco.com.br;tesouraria@mercadobompreco.com.br;"
                                                "gerente@mercadobompreco.com.br;Cobranca@MercadoBomPreco.com.br"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("Boleto 4711"));
    EXPECT_TRUE(row[4].toString().startsWith(QStringLiteral("Prezado Mercado Bom Preço Ltda, segue o boleto")));
    EXPECT_EQ(row[5].toString(), QStringLiteral("VORNA_FIN.TITULO_RECEBER"));
    EXPECT_EQ(row[6].toInt(), 1);

    // The addresses the entity lacked are kept as its billing addresses, in lower case, once.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 201 AND TIPO_MAIL = 'FI' "
                     "AND EMAIL = 'cobranca@mercadobompreco.com.br'")
                  .toInt(),
              1);
    // Two billing addresses were stored at the start. The looked-up "gerente" address, held until
    // now under another type, and the typed one bring them to four.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 201 AND TIPO_MAIL = 'FI'")
                  .toInt(),
              4);
    // Nothing is stored for the unticked entity.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 103").toInt(), 0);
}

TEST_F(NotifyComposerTest, AProcessWithoutATypeStartsWithoutAddressesAndOffersEveryStoredOne)
{
    Compoe(3, {mercado});
    EXPECT_EQ(Email(0), QString());
    WhileModal([] {
        // The three are mercado's two billing addresses and its "gerente" one: without a type for
        // the process, the lookup does not narrow them down.
        EXPECT_EQ(F_PesquisaGlobal2->Query->RecordCount(), 3);
        ClickButton(F_PesquisaGlobal2, "B_Cancela");
    });
    ClickButton(notify.get(), "btnEmailDestinatario");
    EXPECT_EQ(Email(0), QString()) << "a cancelled lookup changes nothing";
    // The cancelled lookup must not leave the row in edit state either.
    EXPECT_EQ(Destinatarios().State(), data::dsBrowse);
}

TEST_F(NotifyComposerTest, StopsBeforeQueueingWriteNothing)
{
    // prepara changes the loaded form before sending, dialogos lists the expected messages in
    // order with their answers, and fecha says whether the form closes afterwards.
    struct Caso {
        const char* nome;
        std::function<void(TF_Notify&)> prepara;
        std::vector<std::pair<const char*, int>> dialogos;
        bool fecha;
    };
    // The first case needs no preparation, since 103 is loaded ticked and without an address; that
    // alone also holds back mercado, whose addresses are complete. The last case removes 103 from
    // the caller's list while its grid row stays ticked. Its address is empty there too, yet the
    // message is about membership, so that check comes first.
    const std::vector<Caso> casos = {
        {"entity without an address",
         [](TF_Notify&) {},
         {{"Deseja Enviar", ui::mrYes},
          {"É Necessário informar o Email para a Entidade: 103 - Química Limpa Indústria S.A.!", ui::mrOk}},
         true},
        {"nobody ticked",
         [](TF_Notify& f) { f.b_DesmarcarTodosClick(); },
         {{"Deseja Enviar", ui::mrYes},
          {"ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.", ui::mrOk}},
         false},
        {"the user says no", [](TF_Notify&) {}, {{"Deseja Enviar as Notificações?", ui::mrNo}}, false},
        {"a ticked recipient the caller did not hand over",
         [](TF_Notify& f) { std::erase_if(f.ListaEntidades, [](const auto& e) { return e->idEntidade == 103; }); },
         {{"Deseja Enviar", ui::mrYes},
          {"Erro: O destinatário 103 - Química Limpa Indústria S.A. não faz parte das entidades desta notificação.",
           ui::mrOk}},
         false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new form for each case, as the one before may have closed or had its ticks and
        // entities changed.
        notify = ui::MakeForm<TF_Notify>();
        Compoe(kCobranca, {mercado, quimica});
        notify->edtAssunto->SetText(QStringLiteral("Cobrança"));
        notify->meMensagens->SetText(QStringLiteral("Prezado <CLIENTE_RAZAO_SOCIAL>"));
        // Has to follow Compoe, which loads the ticks and the entity list that the cases alter.
        caso.prepara(*notify);
        for (const auto& [texto, resposta] : caso.dialogos)
            dialogs.Expect(QString::fromUtf8(texto), resposta);
        ClickButton(notify.get(), "btnEnviar");
        EXPECT_EQ(notify->isVisible(), !caso.fecha);
        // The cases share one database, so a row written by one would also fail those after it.
        EXPECT_EQ(Rows("VORNA.NOTIFICACAO"), 0);
        // The three addresses of 201 that were there at the start; 103 still has none.
        EXPECT_EQ(Rows("VORNA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE IN (103, 201)"), 3);
        EXPECT_TRUE(notify->listaNotificacoes.empty());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(NotifyComposerTest, ARefusedAddressRowNeitherStopsTheSendingNorCommitsTheCallersWork)
{
    // The next address id is taken already, so keeping the typed address fails.
    const double proximo = core::ProximoSequencial(QStringLiteral("VORNA_VEN.SQ_ENTIDADE_EMAIL")) + 1;
    // The call above uses up one number, so the form's own draw should give that number plus one,
    // and this row already holds it for entity 102. The cast to qint64 keeps a large double from
    // being written with an exponent.
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
                        "VALUES (%1, 102, 'PE', 'ocupado@embalagenssul.com.br')")
             .arg(qint64(proximo)));
    Compoe(kCobranca, {mercado});
    // Replaces the row's addresses with a single one that is not stored yet, so sending has to try
    // to keep it.
    notify->qryDestinatario->Edit();
    notify->qryDestinatario->FieldByName(u"EMAIL").SetAsString(QStringLiteral("nova@mercadobompreco.com.br"));
    notify->qryDestinatario->Post();
    notify->edtAssunto->SetText(QStringLiteral("Cobrança <TITULO_NUMERO_NOTA>"));
    notify->meMensagens->SetText(QStringLiteral("Prezado <CLIENTE_RAZAO_SOCIAL>"));

    // The test plays the caller here, with its own transaction open around the whole sending.
    db.StartTransaction();
    dialogs.Expect("Deseja Enviar", ui::mrYes);
    dialogs.Expect("Notificações Geradas com Sucesso!");
    ClickButton(notify.get(), "btnEnviar");
    // Stops the test if the transaction is gone, since the rollback below depends on it.
    ASSERT_TRUE(db.InTransaction()) << "the caller's transaction is left to the caller";
    // The notification is queued, with its placeholder filled in, although the address could not
    // be kept.
    EXPECT_EQ(Scalar("SELECT ASSUNTO FROM VORNA.NOTIFICACAO").toString(), QStringLiteral("Cobrança 4711"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VORNA_VEN.ENTIDADE_EMAIL WHERE EMAIL = 'nova@mercadobompreco.com.br'")
                  .toInt(),
              0);
    db.Rollback();
    // The rollback takes the notification away again, which shows that sending had not committed
    // it.
    EXPECT_EQ(Rows("VORNA.NOTIFICACAO"), 0);
    // The refused address row does not reach the application's error handler.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace ne::forms::demo
