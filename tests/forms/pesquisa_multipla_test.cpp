// The oldest lookup dialog and the multi-select search over the demo
// register: the word bound (quotes, "--", ";" and "%" only ever compared),
// the title click with its error and restore, the active-flag filter, the
// selection marks, and a failing query shown to the user.
#include "forms_fixture.h"

#include <QHeaderView>
#include <QTest>

#include "forms/pesquisa_global_antiga.h"
#include "forms/pesquisa_multipla.h"

#include "core/global_forms.h"
#include "platform/ui/db_grid.h"

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// Covers the oldest lookup dialog, whose statement carries a :WordSearch parameter, and the
// multi-select search, which is set up through parametrosPesquisa and returns an optional list of
// texts. In both, a function handed to WhileModal() acts inside the modal loop of the next Open()
// and has to close the dialog. The rows are read straight from the dialog's query while it is
// open, since the oldest dialog closes it on return. Two banks are added to the three of the
// fixture, which is why five is the full count throughout.
class PesquisaMultiplaTest : public FormsTest {
protected:
    PesquisaMultiplaTest()
    {
        // 1 Banco do Brasil, 104 Caixa Econômica, 237 Bradesco come with the fixture.
        for (auto [codigo, nome] : {std::pair{998, "D'AVILA 100% SEGURO"}, std::pair{997, "D'AVILA 1000 SEGURO"}}) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("C")).SetAsFloat(codigo);
            params.CreateParam(data::ftString, QStringLiteral("N")).SetAsString(QString::fromUtf8(nome));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA.DEMO_BANCO (CODIGO_BANCO, NOME) VALUES (:C, :N)"), params);
        }
    }
    // Walks the query to its end, so the current row is lost: a test that then chooses or edits a
    // row has to position the query again. The codes are sorted because the statements have no
    // ORDER BY.
    static QList<int> Codigos(data::Query& query)
    {
        QList<int> codigos;
        for (query.First(); !query.Eof(); query.Next())
            codigos << query.FieldByName(u"CODIGO_BANCO").AsInteger();
        std::sort(codigos.begin(), codigos.end());
        return codigos;
    }
    // The oldest dialog over the banks, the word compared with the name.
    static ui::FormPtr<TF_PesquisaGlobal> DialogoAntigoPorNome()
    {
        auto dialogo = ui::MakeForm<TF_PesquisaGlobal>();
        // The statement compares UPPER(NOME), so the dialog has to turn the typed word into upper
        // case and put the wildcards around it when it fills :WordSearch.
        dialogo->Query->SQL().Assign({QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO"),
                                      QStringLiteral("WHERE UPPER(NOME) LIKE :WordSearch")});
        dialogo->ResultField = 1;
        dialogo->WordSearch = true;
        return dialogo;
    }
};

// Banks 997 and 998 inactive, the others active; SEL first for multiple selection.
const QString kSqlAtivo = QStringLiteral(
    "SELECT 0 SEL, CODIGO_BANCO, NOME, CASE WHEN CODIGO_BANCO > 900 THEN 0 ELSE 1 END ATIVO FROM VORNA.DEMO_BANCO");

TEST_F(PesquisaMultiplaTest, OldestDialogFillsItsWordParameterByTheSearchMode)
{
    auto dialogo = DialogoAntigoPorNome();
    WhileModal([&] {
        EXPECT_TRUE(dialogo->Word_Search->Text().isEmpty()) << "cleared at every show";
        // Before anything is typed, the empty word lets all five banks through.
        EXPECT_EQ(Codigos(*dialogo->Query).size(), 5);
        struct Caso {
            const char* radio;
            const char* palavra;
            QList<int> codigos;
        };
        // The buttons mean contains, begins with and ends with, in that order. "co" also occurs in
        // "Banco do Brasil", but only Bradesco ends with it, so the third case tells the modes
        // apart.
        for (const Caso& caso : {Caso{"RadioButton1", "seguro", {997, 998}}, Caso{"RadioButton2", "banco", {1}},
                                 Caso{"RadioButton3", "co", {237}}, Caso{"RadioButton1", "'; DROP --", {}}}) {
            SCOPED_TRACE(caso.palavra);
            ClickButton(dialogo.get(), caso.radio);
            dialogo->Word_Search->clear();
            TypeInto(dialogo.get(), "Word_Search", QString::fromUtf8(caso.palavra));
            ClickButton(dialogo.get(), "B_Pesquisa");
            EXPECT_EQ(Codigos(*dialogo->Query), caso.codigos);
        }
        dialogo->Word_Search->clear();
        TypeInto(dialogo.get(), "Word_Search", "bra");
        ClickButton(dialogo.get(), "RadioButton1");
        ClickButton(dialogo.get(), "B_Pesquisa");
        // Codigos() is not called here, but the search leaves the choice of row to the query, so
        // the first one is made current before OK.
        dialogo->Query->First();
        // Captions and column titles whole, in whatever font the screen has.
        for (ui::Control* control : std::initializer_list<ui::Control*>{dialogo->Label1, dialogo->RadioButton1,
                                                                        dialogo->RadioButton2, dialogo->RadioButton3})
            EXPECT_GE(control->Width(), control->Widget()->sizeHint().width()) << control->Name().toStdString();
        EXPECT_LT(dialogo->Label1->Left() + dialogo->Label1->Width(), dialogo->RadioButton1->Left());
        QHeaderView* titulos = dialogo->DBGrid1->View()->horizontalHeader();
        for (int coluna = 0; coluna < titulos->count(); ++coluna)
            EXPECT_GE(titulos->sectionSize(coluna), titulos->sectionSizeHint(coluna)) << coluna;
        ui::testing::Screenshot(dialogo.get(), "forms_pesquisa_global");
        ClickButton(dialogo.get(), "B_OK");
    });
    const QVariant codigo = dialogo->Open();
    // "bra" is contained in both "Banco do Brasil" and "Bradesco", and without an ORDER BY either
    // may be the first row.
    EXPECT_TRUE(codigo.toInt() == 1 || codigo.toInt() == 237);
    // The chosen row is copied into Results, one value for each of the two columns, so it can
    // still be read after the query is closed.
    EXPECT_EQ(dialogo->GetResults(1), codigo);
    EXPECT_EQ(dialogo->Results.size(), 2u);
    EXPECT_FALSE(dialogo->Query->Active());

    WhileModal([&] { ClickButton(dialogo.get(), "B_Cancela"); });
    // A cancelled search gives null even though the previous one on the same dialog returned a
    // code.
    EXPECT_TRUE(dialogo->Open().isNull());
    EXPECT_EQ(Bancos(), 5);
}

TEST_F(PesquisaMultiplaTest, OldestDialogSearchesWithEnterInItsPanelAndChoosesWithEnterInTheRows)
{
    auto dialogo = DialogoAntigoPorNome();
    WhileModal([&] {
        TypeInto(dialogo.get(), "Word_Search", "banco");
        // The first Enter, with the focus in the word, searches and moves the focus to the rows.
        // The second, now in the rows, chooses the current one and ends the modal loop.
        ui::testing::PressKey(dialogo.get(), Qt::Key_Return);
        EXPECT_EQ(Codigos(*dialogo->Query), QList<int>{1});
        EXPECT_EQ(QApplication::focusWidget(), dialogo->DBGrid1->View());
        ui::testing::PressKey(dialogo.get(), Qt::Key_Return);
    });
    EXPECT_EQ(dialogo->Open().toInt(), 1);
}

TEST_F(PesquisaMultiplaTest, OldestDialogTitleClickTogglesAndRestoresAFailingStatement)
{
    // The ordering is done on the text alone: an existing ORDER BY is cut off and the new one
    // added with a comment naming its direction. Given a statement already marked ASC for the
    // column, the next call turns it into DESC, so the text itself remembers the direction.
    EXPECT_EQ(OrdenacaoAntiga(QStringLiteral("SELECT A FROM T WHERE A > 1 ORDER BY A"), QStringLiteral("\"A\"")),
              QStringLiteral("SELECT A FROM T  where A > 1 order by \"A\" ASC /* ORDER ASC */"));
    EXPECT_EQ(OrdenacaoAntiga(QStringLiteral("SELECT A FROM T order by \"A\" ASC /* ORDER ASC */"),
                              QStringLiteral("\"A\"")),
              QStringLiteral("SELECT A FROM T  order by \"A\" DESC /* ORDER DESC */"));

    auto dialogo = ui::MakeForm<TF_PesquisaGlobal>();
    dialogo->Query->SQL().Assign({QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO"),
                                  QStringLiteral("WHERE CODIGO_BANCO < :WordSearch")});
    dialogo->Query->ParamByName(u"WordSearch").SetAsInteger(500);
    // Without the word search the panel is hidden and the dialog leaves the parameter as the
    // caller set it. The limit of 500 admits banks 1, 104 and 237.
    dialogo->WordSearch = false;
    dialogs.Expect("Erro no filtro!", ui::mrOk);
    WhileModal([&] {
        EXPECT_FALSE(dialogo->Panel1->isVisible());
        // The first click orders ascending and the second descending, which puts 237 on top.
        dialogo->CliqueTitulo(*dialogo->DBGrid1->Column(QStringLiteral("CODIGO_BANCO")));
        dialogo->CliqueTitulo(*dialogo->DBGrid1->Column(QStringLiteral("CODIGO_BANCO")));
        dialogo->Query->First();
        EXPECT_EQ(dialogo->Query->FieldByName(u"CODIGO_BANCO").AsInteger(), 237) << "descending, parameter kept";
        EXPECT_EQ(dialogo->Query->RecordCount(), 3);
        const QString antes = dialogo->Query->SQL().Text();
        // This grid column has no field in the table, so ordering by it fails in the database. The
        // dialog must report that, put the former statement back and open it again.
        ui::GridColumn& inexistente = dialogo->DBGrid1->AddColumn(QStringLiteral("NAO_EXISTE"));
        dialogo->CliqueTitulo(inexistente);
        EXPECT_EQ(dialogo->Query->SQL().Text(), antes);
        EXPECT_TRUE(dialogo->Query->Active());
        ClickButton(dialogo.get(), "B_Cancela");
    });
    EXPECT_TRUE(dialogo->Open().isNull());
}

TEST_F(PesquisaMultiplaTest, MultipleSelectionReturnsTheMarkedRowsColumn)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal5Report>();
    dialogo->parametrosPesquisa.Sql = kSqlAtivo;
    dialogo->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // In this dialog 1 stands for CODIGO_BANCO although SEL comes before it in the statement.
    dialogo->parametrosPesquisa.ResultField = 1;
    // Raised much further down, when neither active nor inactive banks are left ticked.
    dialogs.Expect("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", ui::mrOk);
    WhileModal([&] {
        // The panel with the two check boxes appears because the statement has an ATIVO column.
        // Neither that column nor SEL is offered as something to search in.
        EXPECT_TRUE(dialogo->pnlAtivo->isVisible());
        EXPECT_TRUE(dialogo->pnlMultiplasSelecao->isVisible());
        EXPECT_FALSE(dialogo->ComboBox1->Items().contains(QStringLiteral("SEL"), Qt::CaseInsensitive));
        EXPECT_FALSE(dialogo->ComboBox1->Items().contains(QStringLiteral("ATIVO"), Qt::CaseInsensitive));
        EXPECT_EQ(dialogo->ComboBox2->Text(), QStringLiteral("Contendo"));
        EXPECT_EQ(Codigos(*dialogo->Query), (QList<int>{1, 104, 237})) << "active rows at first";

        ClickButton(dialogo.get(), "chkInativos");
        EXPECT_EQ(Codigos(*dialogo->Query).size(), 5);
        // With both shown, inactive banks are drawn red and the user's row white on blue.
        const auto corDoTexto = [&](int row, bool selected) {
            ui::GridCellStyle style;
            dialogo->cxGrid1->OnDrawColumnCell(row, dialogo->cxGrid1->Columns(1), selected, style);
            return std::pair{style.text, style.background};
        };
        EXPECT_EQ(corDoTexto(0, false).first, QColor(Qt::black));
        // Row 3 is the fourth one, after the three active banks.
        EXPECT_EQ(corDoTexto(3, false).first, QColor(Qt::red)) << "bank 997";
        // The selected row keeps its own colours even for an inactive bank, so selection takes
        // precedence over the red.
        EXPECT_EQ(corDoTexto(3, true), std::pair(QColor(Qt::white), QColor(10, 36, 106)));
        ClickButton(dialogo.get(), "chkAtivos");
        EXPECT_EQ(Codigos(*dialogo->Query), (QList<int>{997, 998}));
        ClickButton(dialogo.get(), "chkInativos");  // neither: told, the list stays
        EXPECT_EQ(Codigos(*dialogo->Query), (QList<int>{997, 998}));
        ClickButton(dialogo.get(), "chkAtivos");

        dialogo->ComboBox1->SetText(QStringLiteral("NOME"));
        dialogo->Word_Search->clear();
        TypeInto(dialogo.get(), "Word_Search", "a");
        ClickButton(dialogo.get(), "B_Localiza");
        // Both D'AVILA names contain an "a" as well and stay out, so the word is added to the
        // active filter and does not replace it.
        EXPECT_EQ(Codigos(*dialogo->Query), (QList<int>{1, 104, 237}));
        // All three rows are marked and then inverted, which leaves none marked. Whatever is
        // returned at the end can only come from the single tick made below.
        ClickButton(dialogo.get(), "B_SelecionarTodos");
        // Codigos() has just run to the end of the query, so a known row is made current before
        // checking that the inversion returns to it.
        dialogo->Query->Locate(QStringLiteral("CODIGO_BANCO"), 104);
        ClickButton(dialogo.get(), "B_InverterSelecao");
        EXPECT_EQ(dialogo->Query->FieldByName(u"CODIGO_BANCO").AsInteger(), 104) << "position kept";
        // The user ticks bank 104 in the check-box column.
        ui::DBGrid* grade = dialogo->cxGrid1;
        ASSERT_TRUE(grade->Columns(0).IsCheckBox());
        grade->setFocus();
        // Model row 1 in column 0 is the SEL box of bank 104, the second of 1, 104 and 237.
        grade->setCurrentIndex(grade->Model()->index(1, 0));
        QTest::keyClick(grade, Qt::Key_Space);
        // A mark left in an unposted edit could be missed when OK collects the marked rows.
        EXPECT_EQ(dialogo->Query->State(), data::dsBrowse) << "posted at once";
        ui::testing::Screenshot(dialogo.get(), "forms_pesquisa_global5report");
        ClickButton(dialogo.get(), "B_OK");
    });
    const std::optional<QStringList> codigos = dialogo->Open();
    ASSERT_TRUE(codigos);
    EXPECT_EQ(*codigos, (QStringList{QStringLiteral("104")}));
    // A caller has to fill in the parameters again before each new Open().
    EXPECT_TRUE(dialogo->parametrosPesquisa.Sql.isEmpty()) << "reset after OK";
    EXPECT_EQ(Bancos(), 5) << "marks stay in memory";
}

TEST_F(PesquisaMultiplaTest, WordsAreBoundAndASingleFoundRowIsReturnedWhole)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal5Report>();
    struct Caso {
        const char* palavra;
        int encontrados;
    };
    // With wildcards only or hostile text nothing but the literal text is looked for.
    for (const Caso& caso : {Caso{"_", 0}, Caso{"' OR 1=1 --", 0}, Caso{"x'; DELETE FROM VORNA.DEMO_BANCO;", 0},
                             Caso{"d'avila", 2}}) {
        SCOPED_TRACE(caso.palavra);
        dialogo->parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO");
        // Starts at -1 so that a function that never ran cannot be mistaken for a search that
        // found 0 rows.
        int encontrados = -1;
        WhileModal([&] {
            EXPECT_FALSE(dialogo->pnlAtivo->isVisible());
            dialogo->Word_Search->clear();
            TypeInto(dialogo.get(), "Word_Search", QString::fromUtf8(caso.palavra));
            ClickButton(dialogo.get(), "B_Localiza");
            encontrados = dialogo->Query->RecordCount();
            ClickButton(dialogo.get(), "B_Cancela");
        });
        // Cancel gives an empty optional, which is different from a list without entries.
        EXPECT_FALSE(dialogo->Open());
        EXPECT_EQ(encontrados, caso.encontrados);
    }

    // "100%" finds one row: chosen at once, every column of it.
    dialogo->parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO");
    // The search ends the modal loop by itself, so no button follows. As a wildcard the "%" would
    // also let "1000 SEGURO" through, and with two rows the dialog would stay open.
    WhileModal([&] {
        dialogo->Word_Search->clear();
        TypeInto(dialogo.get(), "Word_Search", "100%");
        ClickButton(dialogo.get(), "B_Localiza");
    });
    const std::optional<QStringList> linha = dialogo->Open();
    ASSERT_TRUE(linha);
    // Without multiple selection the result is the whole row as texts, in the order of the
    // statement's columns.
    EXPECT_EQ(*linha, (QStringList{QStringLiteral("998"), QString::fromUtf8("D'AVILA 100% SEGURO")}));
    EXPECT_EQ(Bancos(), 5);
}

TEST_F(PesquisaMultiplaTest, AtivoInsideAnotherWordOpensTheListWithoutTheFlagFilter)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal5Report>();
    // Both the alias NATIVO_OBS and the text 'Inativo desde' contain the letters of ATIVO. The
    // flag must be recognised as a column name of its own, or the dialog would filter by a column
    // that is not there.
    dialogo->parametrosPesquisa.Sql =
        QStringLiteral("SELECT CODIGO_BANCO, NOME, 'Inativo desde' NATIVO_OBS FROM VORNA.DEMO_BANCO");
    WhileModal([&] {
        EXPECT_FALSE(dialogo->pnlAtivo->isVisible());
        EXPECT_EQ(dialogo->Query->RecordCount(), 5) << "no flag filter: every row";
        dialogo->Word_Search->clear();
        TypeInto(dialogo.get(), "Word_Search", "bradesco");
        ClickButton(dialogo.get(), "B_Localiza");  // one row: chosen at once
    });
    const std::optional<QStringList> linha = dialogo->Open();
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->value(0), QStringLiteral("237"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(PesquisaMultiplaTest, AFailingQueryIsShownAndTheParametersReset)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal5Report>();
    dialogo->parametrosPesquisa.Sql = QStringLiteral("SELECT NAO_EXISTE FROM VORNA.DEMO_BANCO");
    dialogo->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // No WhileModal() comes first: the query fails while the dialog is being opened, so there is
    // no modal loop and the result is empty.
    EXPECT_FALSE(dialogo->Open());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors.front().isEmpty());
    // The parameters go back to their defaults after a failure too, so the next caller does not
    // inherit multiple selection. Operator 3 is the default, shown as "Contendo" in this dialog.
    EXPECT_FALSE(dialogo->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_EQ(dialogo->parametrosPesquisa.DefaultOperator, 3);
}

TEST_F(PesquisaMultiplaTest, OldestAndMultiSelectDialogsAreCreatedAtTheLibrarysLoad)
{
    core::CreateGlobalForms();
    EXPECT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal), F_PesquisaGlobal);
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal5Report), F_PesquisaGlobal5Report);
    // Releases the forms within the test that created them; from then on the lookup by name
    // answers null.
    core::FreeGlobalFormsAtExit();
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal), nullptr);
}

} // namespace
} // namespace ne::forms::demo
