// The browse bases of both generations driven through the demo register:
// rights at show, the filter dialogs (values bound, names checked), ordering
// by title clicks, the row refresh, and the edit form opened from the list.
#include "demo_browse.h"
#include "forms_fixture.h"

#include "core/u_vorna_log.h"
#include "forms/sql_markers.h"
#include "platform/util/abort.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/translation.h"

#include <QApplication>
#include <QHeaderView>

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// A bank whose name holds what an attacker would type into a filter.
const QString kNomeMalicioso = QStringLiteral("D'Avila %; -- x");

// Adds a fourth bank, 999, to the three of the register: 1 Banco do Brasil, 104 Caixa Econômica
// and 237 Bradesco. The expected code lists in the tests below come from these four rows; sorted
// by name they read 1, 237, 104, 999.
class EntryGridTest : public FormsTest {
protected:
    EntryGridTest()
    {
        // The name goes in as a parameter because its quote would end a string literal written
        // into the statement.
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("NOME")).SetAsString(kNomeMalicioso);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA.DEMO_BANCO (CODIGO_BANCO, NOME) VALUES (999, :NOME)"), params);
    }

    // Walks the rows in the order the dataset delivers them, so comparing the result checks the
    // ordering as well as the selection. It moves the cursor and leaves it on the first row, so a
    // test that needs another row has to locate it afterwards.
    static QList<int> Codigos(data::DataSet& dataSet)
    {
        QList<int> codigos;
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            codigos << dataSet.FieldByName(u"CODIGO_BANCO").AsInteger();
        dataSet.First();
        return codigos;
    }
    static void ClicaTitulo(ui::DBGrid* grid, int section)
    {
        // The click goes to the viewport, the widget that receives a header's mouse events, and
        // lands five pixels inside the section at half its height. A real click takes the whole
        // way from the header to the grid's title handler.
        QHeaderView* header = grid->View()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    }
};

TEST_F(EntryGridTest, ShowReadsTheRightsAndOpensTheList)
{
    // Switched off beforehand, so that finding it on after MakeForm proves that creating the form
    // did it.
    core::vLogAuditoriaAtivo = false;
    SetRight("NO_UPDATE", 1);
    SetRight("NO_DELETE", 1);
    auto browse = ui::MakeForm<TF_Banco>();
    EXPECT_TRUE(core::vLogAuditoriaAtivo) << "a browse form lets the audit log write";
    browse->Show();
    // Without the update right the button is renamed and stays usable: the record can be looked at
    // but not changed. The delete right, in contrast, disables its button and its menu entry.
    EXPECT_EQ(browse->B_Altera->Caption(), QStringLiteral("&Visualiza"));
    EXPECT_TRUE(browse->B_Altera->Enabled()) << "the record still opens, locked";
    EXPECT_TRUE(browse->B_Novo->Enabled()) << "a null right grants";
    EXPECT_FALSE(browse->B_Exclui->Enabled());
    EXPECT_FALSE(browse->Exclui1->Enabled());
    EXPECT_EQ(Codigos(*browse->Q_Bancos).size(), 4);
    ui::testing::Screenshot(browse.get(), "forms_entry_grid2");
    browse->Close();

    // The same form is closed and shown again with the right given back; rights read once at
    // creation would leave the caption at "&Visualiza".
    SetRight("NO_UPDATE", 0);
    browse->Show();
    EXPECT_EQ(browse->B_Altera->Caption(), QStringLiteral("&Altera")) << "rights are read at every show";
}

// Criteria typed into the filter dialog, applied without showing it.
TEST_F(EntryGridTest, TypedCriteriaReachTheDatabaseAsBoundValuesAndCheckedColumns)
{
    auto browse = ui::MakeForm<TF_Banco>();
    browse->Show();
    struct Caso {
        const char* criterio;
        QList<int> codigos;  // empty: refused, the list stays as it was
    };
    // The first four are accepted. A doubled quote stands for one quote inside a literal, and `--`
    // within a literal is plain text. The third selects 104 by name and 237 and 999 by code. The
    // others are refused: a second statement, the two comment forms, a subquery, a column the list
    // does not have, and a parameter marker.
    const Caso casos[] = {
        {R"("NOME" = 'D''Avila %; -- x')", {999}},
        {R"(NOME like '%; --%')", {999}},
        {R"("NOME" like 'Ca%' or "CODIGO_BANCO" >= 237)", {104, 237, 999}},
        {R"("CODIGO_BANCO" IN (1, 237))", {1, 237}},
        {R"("CODIGO_BANCO" = 1; DELETE FROM VORNA.DEMO_BANCO)", {}},
        {R"("CODIGO_BANCO" = 1 -- or 1 = 1)", {}},
        {R"("CODIGO_BANCO" = 1 /* */ or 1 = 1)", {}},
        {R"("CODIGO_BANCO" IN (SELECT CODIGO_BANCO FROM VORNA.DEMO_BANCO))", {}},
        {R"("SENHA" = 'x')", {}},
        {R"("NOME" = :NOME)", {}},
    };
    for (const Caso& caso : casos) {
        // Puts the criterion into the failure messages of this round; the checks are the same for
        // the whole table.
        SCOPED_TRACE(caso.criterio);
        // Clears the last criterion before filtering, so a round starts from the full list and not
        // from the selection of the round before.
        browse->ULTIMO_CRITERIO_Filtro.clear();
        browse->AplicaFiltro(QString());  // back to every row
        const QString sqlAntes = browse->Q_Bancos->SQL().Text();
        browse->ULTIMO_CRITERIO_Filtro = QString::fromUtf8(caso.criterio);
        if (caso.codigos.isEmpty()) {
            dialogs.Expect("Erro no filtro!", ui::mrOk);
            // The refusal first shows the error dialog and then aborts, so the test has to expect
            // both. The query text must be the one taken before the attempt.
            EXPECT_THROW(browse->AplicaFiltro(QString()), EAbort);
            EXPECT_EQ(browse->Q_Bancos->SQL().Text(), sqlAntes);
        } else {
            browse->AplicaFiltro(QString());
            EXPECT_EQ(Codigos(*browse->Q_Bancos), caso.codigos);
        }
        // Checked in each round, so an expected dialog that did not appear is reported with the
        // criterion it belongs to.
        dialogs.VerifyDone();
    }
    EXPECT_EQ(Bancos(), 4) << "nothing typed ever ran";
}

TEST_F(EntryGridTest, FilterDialogBuildsTheCriterionFromTheButtonsAndKeepsItForTheNextFilter)
{
    auto browse = ui::MakeForm<TF_Banco>();
    // Set before Show, so the list opens without bank 1, and the user's criterion is applied on
    // top of this condition.
    browse->ULTIMA_CONDICAO_EXTRA = QStringLiteral("CODIGO_BANCO <> 1");
    browse->Show();
    WhileModal([&] {
        auto* dialogo = dynamic_cast<TF_FiltroGlobal*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        dialogo->ListFieldWhere->setCurrentItem(dialogo->ListFieldWhere->findItems("NOME", Qt::MatchExactly).value(0));
        // The operator button asks for a value and builds the literal itself: the typed quote is
        // doubled and a `%` is put at either end, so `'Avila %` becomes `'%''Avila %%'`.
        dialogs.ExpectInput("Contendo", "'Avila %");
        ClickButton(dialogo, "SpeedButton11");
        EXPECT_EQ(dialogo->MemoWhere->Text(), QStringLiteral(R"( "NOME" like '%''Avila %%')"));
        ClickButton(dialogo, "SpeedButton8");  // OU
        dialogo->ListFieldWhere->setCurrentItem(
            dialogo->ListFieldWhere->findItems("CODIGO_BANCO", Qt::MatchExactly).value(0));
        dialogs.ExpectInput("Valor igual a", "104");
        ClickButton(dialogo, "SpeedButton3");
        // Order: NOME descending.
        dialogo->ListFieldOrder->setCurrentItem(dialogo->ListFieldOrder->findItems("NOME", Qt::MatchExactly).value(0));
        // The tick has to be set before B_adiciona, because the direction becomes part of the
        // entry that is moved: "NOME" leaves the left list and "NOME desc" appears among the
        // chosen ones.
        dialogo->ckDesc->SetChecked(true);
        ClickButton(dialogo, "B_adiciona");
        EXPECT_EQ(dialogo->ListFieldOrder->findItems("NOME", Qt::MatchExactly).size(), 0);
        ui::testing::Screenshot(dialogo, "forms_filtro_global");
        ClickButton(dialogo, "B_OK");
    });
    browse->B_Filtro->Click();
    // 999 matches by name and 104 by code. Descending by name puts "D'Avila" before "Caixa", which
    // gives 999, 104.
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{999, 104}));
    // The kept criterion is the text of the dialog alone; the program's extra condition on bank 1
    // is not mixed into it, so the user does not meet it when the dialog opens again.
    EXPECT_EQ(browse->GetCriterioFiltro(), QStringLiteral(R"( "NOME" like '%''Avila %%' OR  "CODIGO_BANCO" = 104)"));
    EXPECT_EQ(browse->ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"NOME desc\""));

    // Cancel leaves the list untouched; the dialog starts from the last filter.
    const QString sqlFiltrado = browse->Q_Bancos->SQL().Text();
    WhileModal([&] {
        auto* dialogo = dynamic_cast<TF_FiltroGlobal*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_EQ(dialogo->MemoWhere->Text(), browse->GetCriterioFiltro());
        EXPECT_EQ(dialogo->ListFieldOrderSelect->ItemText(0, 0), QStringLiteral("NOME desc"));
        ClickButton(dialogo, "B_Cancela");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(browse->Q_Bancos->SQL().Text(), sqlFiltrado);
    EXPECT_TRUE(browse->Q_Bancos->Active());
}

// Two filters in a row, through the dialog, without going back to every row in
// between: the values are bound, so the second one differs in its values only.
TEST_F(EntryGridTest, EachFilterAppliesItsOwnValuesAlsoAfterTheListIsShownAgain)
{
    auto browse = ui::MakeForm<TF_Banco>();
    browse->Show();
    const auto filtra = [&](const char* criterio) {
        WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_FiltroGlobal*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            // The dialog opens with the last criterion in it, so it is cleared first; otherwise
            // the new text would be typed into the old one.
            ClickButton(dialogo, "SpeedButton1");  // Limpar
            TypeInto(dialogo, "MemoWhere", QString::fromUtf8(criterio));
            ClickButton(dialogo, "B_OK");
        });
        browse->B_Filtro->Click();
    };
    filtra(R"("CODIGO_BANCO" >= 100)");
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{104, 237, 999}));
    // This differs from the filter before in its value, 200 in place of 100. With bound values the
    // query text may come out the same, so the new value has to take effect without relying on a
    // changed text: 104 drops out.
    filtra(R"("CODIGO_BANCO" >= 200)");
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{237, 999}));

    // Shown again, the list starts from the filtered text; the next filter
    // narrows it with values of its own.
    browse->Close();
    browse->Show();
    // The criterion alone would also let 1 and 104 through. That 237 remains by itself shows that
    // the earlier limit of 200 still holds with its own value beside the new 900.
    filtra(R"("CODIGO_BANCO" < 900)");
    EXPECT_EQ(Codigos(*browse->Q_Bancos), QList<int>{237});

    // The program's extra condition: only its value changes.
    browse->AplicaFiltro(QStringLiteral("NOME LIKE 'B%'"));
    // "Banco do Brasil" begins with B too, but code 1 is below the limit of 200 that is still in
    // force, so Bradesco is the one left.
    EXPECT_EQ(Codigos(*browse->Q_Bancos), QList<int>{237});
    browse->AplicaFiltro(QStringLiteral("NOME LIKE 'X%'"));
    EXPECT_TRUE(Codigos(*browse->Q_Bancos).isEmpty());
    EXPECT_EQ(browse->ULTIMA_CONDICAO_EXTRA, QStringLiteral("NOME LIKE 'X%'"));
}

TEST_F(EntryGridTest, ACriterionNeverReachesOutOfItsParenthesesSoTheExtraConditionStillFilters)
{
    auto browse = ui::MakeForm<TF_Banco>();
    // This condition hides bank 237, and the criteria below try to bring it back. Whether 237
    // shows up in the list is therefore the test for all of them.
    browse->ULTIMA_CONDICAO_EXTRA = QStringLiteral("CODIGO_BANCO <> 237");
    browse->Show();
    const auto filtra = [&](const char* criterio, bool recusado) {
        WhileModal([&] {
            auto* dialogo = dynamic_cast<TF_FiltroGlobal*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            dialogo->MemoWhere->SetText(QString::fromUtf8(criterio));
            // A refused criterion shows the error and leaves the dialog open, so the steps must
            // also cancel it; otherwise the click on B_Filtro would not return.
            if (recusado)
                dialogs.Expect("Erro no filtro!", ui::mrOk);
            ClickButton(dialogo, "B_OK");
            if (recusado)
                ClickButton(dialogo, "B_Cancela");  // the dialog stayed open for correction
        });
        browse->B_Filtro->Click();
        dialogs.VerifyDone();
    };
    // AND binds tighter than OR: without parentheses, `code > 0 OR code = 237 AND code <> 237` is
    // already true for 237 through its first part. Enclosed as one expression, the criterion lets
    // 237 through and the extra condition then removes it.
    filtra(R"("CODIGO_BANCO" > 0 OR "CODIGO_BANCO" = 237)", false);
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{1, 104, 999}));
    // The first two have as many closing as opening parentheses, so counting them would find
    // nothing wrong; it is their order that closes the enclosing pair early. In `1 = 1)) OR ((1 =
    // 1` the depth falls to minus two before it rises again. In the third it does not fall below
    // zero.
    const struct {
        const char* criterio;
        bool recusado;
    } fugas[] = {
        {R"("CODIGO_BANCO" > 0) OR ("CODIGO_BANCO" = 237)", true},
        {R"(1 = 1)) OR ((1 = 1)", true},
        {R"("NOME" IN ('x') OR (1 = 1))", false},  // one expression: it stays inside
    };
    for (const auto& fuga : fugas) {
        SCOPED_TRACE(fuga.criterio);
        filtra(fuga.criterio, fuga.recusado);
        // For a refused criterion this looks at the list as the filter before left it; for the
        // accepted one, whose `1 = 1` holds for every bank, at a fresh result.
        EXPECT_FALSE(Codigos(*browse->Q_Bancos).contains(237)) << "the extra condition filters";
    }

    // The program's own condition is one expression too.
    dialogs.Expect("Erro no filtro!", ui::mrOk);
    // Called directly, without the dialog, so the abort reaches the test after the message has
    // been shown.
    EXPECT_THROW(browse->AplicaFiltro(QStringLiteral("CODIGO_BANCO <> 1) OR (1 = 1")), EAbort);
    EXPECT_FALSE(Codigos(*browse->Q_Bancos).contains(237));
}

TEST_F(EntryGridTest, TitleClicksAlternateTheDirectionAndTheNextFilterKeepsTheColumn)
{
    auto browse = ui::MakeForm<TF_Banco>();
    browse->Show();
    // The section number is the column's position in the grid: 0 is CODIGO_BANCO and 1 is NOME.
    ClicaTitulo(browse->DBGrid1, 1);  // NOME
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{1, 237, 104, 999}));
    ClicaTitulo(browse->DBGrid1, 1);
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{999, 104, 237, 1}));
    // Ordering puts the list's query inside an outer SELECT. The second click has to reuse that
    // outer query; wrapping it again would nest the text deeper with each click.
    EXPECT_EQ(browse->Q_Bancos->SQL().Text().count(QStringLiteral("SELECT * FROM (")), 1) << "wrapped once";
    ClicaTitulo(browse->DBGrid1, 0);  // another column starts ascending
    EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{1, 104, 237, 999}));
    // The column is also stored as the order of the last filter, which is how the next filter can
    // keep it.
    EXPECT_EQ(browse->ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"CODIGO_BANCO\""));
}

// The title click of the grids of edit and single forms, here on the list.
TEST_F(EntryGridTest, GridTitleClickOrdersAscendingOnlyAndTheNextFilterKeepsTheColumn)
{
    auto browse = ui::MakeForm<TF_Banco>();
    // Replaces the form's own title handler by the free function, so the same list and the same
    // clicks show the other behaviour: a second click on NOME leaves the order ascending.
    browse->DBGrid1->OnTitleClick = [&](ui::GridColumn& column) { CliqueTituloGrid(browse->DBGrid1, column); };
    browse->Show();
    for (int clique = 0; clique < 2; ++clique) {
        ClicaTitulo(browse->DBGrid1, 1);  // NOME
        EXPECT_EQ(Codigos(*browse->Q_Bancos), (QList<int>{1, 237, 104, 999})) << "no direction toggle";
    }
    EXPECT_EQ(browse->Q_Bancos->SQL().Lines().back(), QStringLiteral("ORDER BY \"NOME\""));
    EXPECT_EQ(browse->Q_Bancos->SQL().Text().count(QStringLiteral("SELECT * FROM (")), 1) << "wrapped once";
    EXPECT_EQ(browse->ULTIMO_ORDER_BY_Filtro, QStringLiteral("\"NOME\""));
}

TEST_F(EntryGridTest, RowRefreshTakesTheServersValuesWithoutWritingThem)
{
    auto browse = ui::MakeForm<TF_Banco>();
    browse->Show();
    ASSERT_TRUE(browse->Q_Bancos->Locate("CODIGO_BANCO", 237.0));
    // Changes the row behind the form's back; the open list still holds the old name until the row
    // is refreshed.
    Exec(QStringLiteral("UPDATE VORNA.DEMO_BANCO SET NOME = 'Bradesco S.A.' WHERE CODIGO_BANCO = 237"));
    // The argument names the key field by which the current row is looked up again on the server.
    browse->AtualizaValueFields(QStringLiteral("CODIGO_BANCO"));
    EXPECT_EQ(browse->Q_Bancos->FieldByName(u"NOME").AsString(), QStringLiteral("Bradesco S.A."));
    // The fetched name must not count as an edit, or the next save would write back values the
    // user did not type.
    EXPECT_FALSE(browse->Q_Bancos->UpdatesPending());
    // After the refresh the update object must hold a statement that updates the register's table,
    // so that later edits of this row can be saved.
    EXPECT_EQ(browse->Q_Bancos->UpdateObject()->ModifySQL().join(' ').left(6), QStringLiteral("UPDATE"));
    EXPECT_TRUE(browse->Q_Bancos->UpdateObject()->ModifySQL().join(' ').contains("DEMO_BANCO"));
    // A key the server no longer has changes nothing.
    Exec(QStringLiteral("DELETE FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = 237"));
    browse->AtualizaValueFields(QStringLiteral("CODIGO_BANCO"));
    // No row came back for the key, so the old values stay on show; they are not blanked.
    EXPECT_EQ(browse->Q_Bancos->FieldByName(u"NOME").AsString(), QStringLiteral("Bradesco S.A."));
}

TEST_F(EntryGridTest, NewAlterAndDeleteFromTheListThroughTheEditForm)
{
    auto browse = ui::MakeForm<TF_Banco>();
    browse->Show();
    // The steps type into the edit form that belongs to the list, and must be in place before
    // B_Novo is clicked, because that click opens the form and returns after it has closed.
    WhileModal([&] {
        TypeInto(browse->F_Banco_Detalhe.get(), "DBCodigo", "341");
        TypeInto(browse->F_Banco_Detalhe.get(), "DBNome", "Itau");
        ClickButton(browse->F_Banco_Detalhe.get(), "B_Grava");
    });
    ClickButton(browse.get(), "B_Novo");
    EXPECT_EQ(NomeDoBanco(341), QStringLiteral("Itau"));

    // B_Altera and later B_Exclui act on the current row of the list, so the new bank is made
    // current first.
    ASSERT_TRUE(browse->Q_Bancos->Locate("CODIGO_BANCO", 341.0));
    WhileModal([&] {
        TypeInto(browse->F_Banco_Detalhe.get(), "DBAgencia", "0001");
        ClickButton(browse->F_Banco_Detalhe.get(), "B_Grava");
    });
    ClickButton(browse.get(), "B_Altera");
    EXPECT_EQ(Scalar("SELECT AGENCIA FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO = 341").toString(),
              QStringLiteral("0001"));

    dialogs.Expect("Deseja excluir registro?", ui::mrNo);
    ClickButton(browse.get(), "B_Exclui");
    // Five: the three of the register, 999 from the fixture and 341 added above. Yes then brings
    // it back to four.
    EXPECT_EQ(Bancos(), 5);
    dialogs.Expect("Deseja excluir registro?", ui::mrYes);
    ClickButton(browse.get(), "B_Exclui");
    EXPECT_EQ(Bancos(), 4);
    EXPECT_TRUE(NomeDoBanco(341).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// ------------------------------------------------------------ newer generation

class EntryGrid5Test : public EntryGridTest {
protected:
    static TF_FiltroGlobal2* Dialogo()
    {
        auto* dialogo = dynamic_cast<TF_FiltroGlobal2*>(QApplication::activeModalWidget());
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a pointer does not allow.
        EXPECT_NE(dialogo, nullptr);
        return dialogo;
    }
    // Picks an item of a pick-only box, as the user does from its list.
    static void Escolhe(ui::ComboBox* box, const char* item)
    {
        box->setFocus();
        const int index = box->findText(QString::fromLatin1(item));
        ASSERT_GE(index, 0) << item;
        box->setCurrentIndex(index);
        // Setting the index from code does not emit `activated`, which Qt reserves for a choice
        // made by the user; it is emitted by hand so that whatever hangs on the user's choice runs
        // too.
        emit box->activated(index);
    }
    static void Digita(ui::DBEdit* valor, const QString& texto)
    {
        // Real clicks and key presses, so a box that is read-only refuses the text just as it
        // would for the user. The text is added to what the box already holds.
        QTest::mouseClick(valor, Qt::LeftButton);
        QTest::keyClicks(valor, texto);
    }
    // A new criterion row, typed into the row panel.
    static void Criterio(TF_FiltroGlobal2& dialogo, const char* conector, const char* campo, const char* operador,
                         const QString& valor1, const QString& valor2 = {})
    {
        // The order matters: inserting makes the new row the current one, and the operator is
        // chosen before the values because it decides which of the two value boxes accept text.
        ClickButton(&dialogo, "nbInsert");
        Escolhe(dialogo.DBComboBox3, conector);
        Escolhe(dialogo.DBComboBox1, campo);
        Escolhe(dialogo.DBComboBox2, operador);
        if (!valor1.isEmpty())
            Digita(dialogo.DBEdit1, valor1);
        if (!valor2.isEmpty())
            Digita(dialogo.DBEdit2, valor2);
    }
};

TEST_F(EntryGrid5Test, CriteriaTypedIntoTheRowsFilterWithBoundValuesAndAreKeptWhileTheFormIsShown)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    browse->Show();
    ClicaTitulo(browse->DBGrid1, 1);  // an ordering block the filter keeps
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        EXPECT_EQ(dialogo->DBComboBox1->Items(), (QStringList{"CODIGO_BANCO", "NOME", "AGENCIA"}));
        EXPECT_EQ(dialogo->DBComboBox2->Items(), TF_FiltroGlobal2::Operadores());
        EXPECT_EQ(dialogo->DBComboBox3->Items(), (QStringList{"E", "OU"}));
        // The first row finds 999, whose name contains `%; --`; the second, joined by OU, finds
        // 104 between 100 and 200. By name "Caixa" comes before "D'Avila", so the expected list is
        // 104, 999.
        Criterio(*dialogo, "E", "NOME", "CONTENDO", QStringLiteral("%; --"));
        Criterio(*dialogo, "OU", "CODIGO_BANCO", "ENTRE", QStringLiteral("100"), QStringLiteral("200"));
        // The row being typed holds the boxes; the other shows its values.
        EXPECT_EQ(dialogo->DBCtrlGrid1->CurrentRow(), 1);
        EXPECT_EQ(dialogo->DBCtrlGrid1->RowText(0, QStringLiteral("CAMPO")), QStringLiteral("NOME"));
        EXPECT_EQ(dialogo->DBCtrlGrid1->RowText(0, QStringLiteral("VALOR1")), QStringLiteral("%; --"));
        // The current row gives no texts of its own, because the edit boxes stand in its place.
        EXPECT_TRUE(dialogo->DBCtrlGrid1->RowText(1, QStringLiteral("VALOR1")).isEmpty());
        ui::testing::Screenshot(dialogo, "forms_filtro_global2");
        ClickButton(dialogo, "B_OK");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(Codigos(*browse->MainTable), (QList<int>{104, 999})) << "ordered by NOME still";
    EXPECT_FALSE(browse->MainTable->SQL().Text().contains(QStringLiteral("--"))) << "the value is bound";
    // The criteria are kept by the list form and outlive the dialog, which is why the next one can
    // start with both rows.
    EXPECT_EQ(browse->Q_Criterio_Filtro2->RecordCount(), 2);

    // The kept rows come back; deleted and replaced by one with a quote.
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        EXPECT_EQ(dialogo->Q_Criterio->RecordCount(), 2) << "the last criteria come back";
        ClickButton(dialogo, "nbDelete");
        ClickButton(dialogo, "nbDelete");
        // The value is typed as it is, with a single quote; unlike the text dialog of the older
        // generation, no literal has to be written.
        Criterio(*dialogo, "E", "NOME", "IGUAL", QStringLiteral("D'Avila %; -- x"));
        ClickButton(dialogo, "B_OK");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(Codigos(*browse->MainTable), QList<int>{999});

    // An IN list is a list of values: it cannot reach out of its parentheses.
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        ClickButton(dialogo, "nbDelete");
        Criterio(*dialogo, "E", "CODIGO_BANCO", "DENTRO", QStringLiteral("1, 237"));
        ClickButton(dialogo, "B_OK");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(Codigos(*browse->MainTable), (QList<int>{1, 237}));
    const QString sqlAntes = browse->MainTable->SQL().Text();
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        // Added below the kept row and not in its place, so the dialog holds two rows when the
        // filter is refused. The count of 1 checked afterwards shows that these rows were not
        // taken over.
        Criterio(*dialogo, "E", "CODIGO_BANCO", "DENTRO", QStringLiteral("104) OR (1 = 1"));
        dialogs.Expect("Erro no Critério de Seleção!");
        ClickButton(dialogo, "B_OK");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(browse->MainTable->SQL().Text(), sqlAntes);
    EXPECT_EQ(browse->Q_Criterio_Filtro2->RecordCount(), 1) << "a refused filter keeps the applied criteria";

    // No rows: the WHERE block goes and every bank is back.
    WhileModal([&] {
        // One deletion empties the dialog, since the refused row was not kept.
        ClickButton(Dialogo(), "nbDelete");
        ClickButton(Dialogo(), "B_OK");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(Codigos(*browse->MainTable).size(), 4);
    EXPECT_EQ(Bancos(), 4);
}

TEST_F(EntryGrid5Test, TheValueBoxesOfARowFollowItsOperator)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    browse->Show();
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        // A new row is filled in from the start: connector E, the first field of the query and the
        // operator IGUAL.
        ClickButton(dialogo, "nbInsert");
        EXPECT_EQ(dialogo->DBComboBox3->Text(), QStringLiteral("E"));
        EXPECT_EQ(dialogo->DBComboBox1->Text(), QStringLiteral("CODIGO_BANCO")) << "the query's first field";
        EXPECT_EQ(dialogo->DBComboBox2->Text(), QStringLiteral("IGUAL"));
        // Reads the criterion row itself. A box could look empty while its value was still stored
        // and would go into the filter, so values and boxes are checked separately.
        const auto valor = [&](const char* campo) { return dialogo->Q_Criterio->FieldByName(QString::fromLatin1(campo)).AsString(); };

        Escolhe(dialogo->DBComboBox2, "ENTRE");
        Digita(dialogo->DBEdit1, QStringLiteral("100"));
        Digita(dialogo->DBEdit2, QStringLiteral("200"));
        EXPECT_FALSE(dialogo->DBEdit2->ReadOnly());
        // MAIOR compares with one value: the 200 must leave the row and not just the screen, while
        // the 100 stays.
        Escolhe(dialogo->DBComboBox2, "MAIOR");
        EXPECT_TRUE(valor("VALOR2").isEmpty()) << "only ENTRE keeps a second value";
        EXPECT_EQ(valor("VALOR1"), QStringLiteral("100"));
        // The keys pressed here must leave no trace: the second box is read-only under MAIOR, and
        // the pointer over it shows that.
        Digita(dialogo->DBEdit2, QStringLiteral("300"));
        EXPECT_TRUE(dialogo->DBEdit2->ReadOnly());
        EXPECT_EQ(dialogo->DBEdit2->cursor().shape(), Qt::ForbiddenCursor);
        EXPECT_TRUE(dialogo->DBEdit2->Text().isEmpty());

        // NULO takes no value at all, so the first one is cleared as well and its box refuses the
        // 5.
        Escolhe(dialogo->DBComboBox2, "NULO");
        EXPECT_TRUE(valor("VALOR1").isEmpty());
        Digita(dialogo->DBEdit1, QStringLiteral("5"));
        EXPECT_TRUE(dialogo->DBEdit1->ReadOnly());
        EXPECT_TRUE(dialogo->DBEdit1->Text().isEmpty());
        // Going back to IGUAL must open the first box again, with the normal text pointer, and the
        // same key press now counts.
        Escolhe(dialogo->DBComboBox2, "IGUAL");
        Digita(dialogo->DBEdit1, QStringLiteral("5"));
        EXPECT_FALSE(dialogo->DBEdit1->ReadOnly());
        EXPECT_EQ(dialogo->DBEdit1->cursor().shape(), Qt::IBeamCursor);
        EXPECT_EQ(dialogo->DBEdit1->Text(), QStringLiteral("5"));
        ClickButton(dialogo, "B_Cancela");
    });
    browse->B_Filtro->Click();
    EXPECT_EQ(Codigos(*browse->MainTable).size(), 4) << "cancelled";
}

TEST_F(EntryGrid5Test, TheRowPanelKeepsTheRowBeingTypedInSightAndAClickChoosesARow)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    browse->Show();
    WhileModal([&] {
        TF_FiltroGlobal2* dialogo = Dialogo();
        DBCtrlGrid& linhas = *dialogo->DBCtrlGrid1;
        // Ten criteria in a panel that shows eight rows: to keep the tenth in sight it scrolls by
        // two, so the top row holds the third criterion, with the value 3.
        for (int i = 1; i <= 10; ++i)
            Criterio(*dialogo, "OU", "CODIGO_BANCO", "IGUAL", QString::number(i));
        EXPECT_EQ(linhas.CurrentRow(), linhas.RowCount() - 1) << "the last of the eight rows shown";
        EXPECT_EQ(linhas.RowText(0, QStringLiteral("VALOR1")), QStringLiteral("3"));
        // The first frame directly below the panel is its top row. Clicking it moves the criteria
        // to the third record, and the edit boxes follow to row 0 without the panel scrolling
        // back.
        QTest::mouseClick(linhas.findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly).value(0), Qt::LeftButton);
        EXPECT_EQ(dialogo->Q_Criterio->FieldByName(u"VALOR1").AsString(), QStringLiteral("3"));
        EXPECT_EQ(linhas.CurrentRow(), 0);
        EXPECT_EQ(dialogo->DBEdit1->Text(), QStringLiteral("3")) << "the boxes moved to the row clicked";
        ClickButton(dialogo, "B_Cancela");
    });
    browse->B_Filtro->Click();
}

TEST_F(EntryGrid5Test, ButtonsFollowTheRowsAndTheDeleteRight)
{
    SetRight("NO_DELETE", 1);
    auto browse = ui::MakeForm<TF_Banco5>();
    browse->Show();
    ui::testing::Screenshot(browse.get(), "forms_entry_grid5");
    EXPECT_TRUE(browse->B_Altera->Enabled());
    EXPECT_TRUE(browse->B_Print->Enabled());
    EXPECT_FALSE(browse->B_Exclui->Enabled()) << "never without the delete right";
    // The form is destroyed before the rights and rows change, so the second half starts from a
    // newly made one.
    browse.reset();

    SetRight("NO_DELETE", 0);
    // Leaves a single bank, so that the one deletion below empties the list and the buttons have
    // to react to having no row.
    Exec(QStringLiteral("DELETE FROM VORNA.DEMO_BANCO WHERE CODIGO_BANCO <> 1"));
    browse = ui::MakeForm<TF_Banco5>();
    browse->Show();
    EXPECT_TRUE(browse->B_Exclui->Enabled());
    dialogs.Expect("Deseja excluir registro?", ui::mrYes);
    ClickButton(browse.get(), "B_Exclui");
    EXPECT_EQ(Bancos(), 0);
    // Without a row there is nothing to alter, delete or print, so these buttons and their menu
    // entries go off although the rights allow them.
    for (ui::Button* b : {browse->B_Altera, browse->B_Exclui, browse->B_Print})
        EXPECT_FALSE(b->Enabled()) << b->Name().toStdString();
    EXPECT_FALSE(browse->Altera1->Enabled());
    EXPECT_FALSE(browse->Imprime1->Enabled());
}

TEST_F(EntryGrid5Test, TitleClickAppendsBothMarkersOnceAndEnterInTheGridMovesToTheNextColumn)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    // Activated and not merely shown, because the Enter keys below go to the widget that has the
    // focus.
    ui::testing::Activate(browse.get());
    ClicaTitulo(browse->DBGrid1, 1);
    ClicaTitulo(browse->DBGrid1, 0);
    const QStringList linhas = browse->MainTable->SQL().Lines();
    // The markers are whole lines of the query and are counted as such. Two title clicks must find
    // the markers of the first and reuse them; a second pair would make the place for the WHERE
    // and ORDER BY blocks ambiguous.
    EXPECT_EQ(linhas.count(kMarcadorWhere), 1);
    EXPECT_EQ(linhas.count(kMarcadorOrderBy), 1);
    EXPECT_EQ(linhas.back(), QStringLiteral("ORDER BY \"CODIGO_BANCO\""));
    EXPECT_EQ(Codigos(*browse->MainTable), (QList<int>{1, 104, 237, 999}));

    browse->SetKeyPreview(true);
    // Starts on NOME, the middle of three columns: Enter goes to AGENCIA, and the next one wraps
    // round to CODIGO_BANCO.
    browse->DBGrid1->SetSelectedColumn(browse->DBGrid1->Columns(1));
    browse->DBGrid1->View()->setFocus();
    for (const char* esperado : {"AGENCIA", "CODIGO_BANCO"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_NE(browse->DBGrid1->SelectedColumn(), nullptr);
        EXPECT_EQ(browse->DBGrid1->SelectedColumn()->FieldName(), QString::fromLatin1(esperado));
    }
}

TEST_F(EntryGrid5Test, ViewTitleClickTurnsTheOrderTheViewShows)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    // The same grid now plays the part of the view: Grid is cleared, cxGridTV takes its place, and
    // the title handler is the one written for views.
    browse->Grid = nullptr;
    browse->cxGridTV = browse->DBGrid1;
    browse->DBGrid1->OnTitleClick = [&](ui::GridColumn& column) {
        browse->CliqueTituloCxGrid(*browse->DBGrid1, column);
    };
    browse->Show();
    // The same column three times gives ascending, descending and ascending again; another column
    // then starts ascending, whatever the direction was before.
    const struct {
        int coluna;
        const char* ordem;
        QList<int> codigos;
        Qt::SortOrder mostrada;
    } cliques[] = {
        {1, "ORDER BY \"NOME\" ASC", {1, 237, 104, 999}, Qt::AscendingOrder},
        {1, "ORDER BY \"NOME\" DESC", {999, 104, 237, 1}, Qt::DescendingOrder},
        {1, "ORDER BY \"NOME\" ASC", {1, 237, 104, 999}, Qt::AscendingOrder},
        {0, "ORDER BY \"CODIGO_BANCO\" ASC", {1, 104, 237, 999}, Qt::AscendingOrder},
    };
    for (const auto& clique : cliques) {
        SCOPED_TRACE(clique.ordem);
        ClicaTitulo(browse->DBGrid1, clique.coluna);
        const QStringList linhas = browse->MainTable->SQL().Lines();
        // This handler writes the direction out, ASC included, where the plain title click ends
        // the query with the column name alone.
        EXPECT_EQ(linhas.back(), QString::fromLatin1(clique.ordem));
        EXPECT_EQ(linhas.count(kMarcadorWhere), 1);
        EXPECT_EQ(linhas.count(kMarcadorOrderBy), 1);
        EXPECT_EQ(Codigos(*browse->MainTable), clique.codigos);
        QHeaderView* titulos = browse->DBGrid1->horizontalHeader();
        // The arrow in the header has to match the query in column and direction, since the next
        // click turns the order that the view shows.
        EXPECT_EQ(titulos->sortIndicatorSection(), clique.coluna);
        EXPECT_EQ(titulos->sortIndicatorOrder(), clique.mostrada);
    }
}

TEST_F(EntryGrid5Test, CaptionsFollowTheSessionLanguage)
{
    auto browse = ui::MakeForm<TF_Banco5>();
    // The form is already made and has not been shown; its captions must change all the same.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::English);
    EXPECT_EQ(browse->B_Altera->Caption(), QStringLiteral("&Edit"));
    EXPECT_EQ(browse->B_Localiza->Caption(), QStringLiteral("&Find"));
    EXPECT_EQ(browse->Sair1->Caption(), QStringLiteral("E&xit"));
    // Texts looked up by key follow the language too, not just the captions of controls.
    EXPECT_EQ(browse->siLang_F_EntryGrid5->Text(QStringLiteral("IDS_0")), QStringLiteral("Report"));
    // The language belongs to the shared dispatcher and would otherwise carry over into the tests
    // that follow.
    ui::LangDispatcher::Main().SetActiveLanguage(ui::Language::Portuguese);
}

} // namespace
} // namespace ne::forms::demo
