// The lookup dialogs over the demo register: the word bound as a parameter,
// "%" and "_" typed by the user found literally, the one-row shortcut of the
// newer dialog, ROWID hidden, and the dialogs made at the library's load.
#include "forms_fixture.h"

#include "forms/pesquisa_global.h"

#include "core/global_forms.h"
#include "platform/ui/db_grid.h"

#include <QApplication>

namespace ne::forms::demo {
namespace {

using ui::testing::ClickButton;
using ui::testing::TypeInto;
using ui::testing::WhileModal;

// Drives the lookup dialogs as a user would. WhileModal() is given a function first; the Open()
// that follows enters the modal loop, where that function types, clicks and records what the query
// shows, and the value Open() returns is checked afterwards. The function has to end by closing
// the dialog, through a button, Enter or a search that finds a single row, or Open() would not
// return. Cancel gives a null result. The statement here reads the demo banks, whose names are
// chosen so that a wildcard taken as one would find a row too many.
const QString kSql = QStringLiteral("SELECT CODIGO_BANCO, NOME FROM VORNA.DEMO_BANCO");

// Adds four banks to the ones of the fixture, so a test starts with seven.
class PesquisaGlobalTest : public FormsTest {
protected:
    PesquisaGlobalTest()
    {
        // Each pair differs where a wildcard would hide the difference: "100%" as a pattern would
        // also find "1000 SEGURO", and "PAGA_" would also find "PAGAXFACIL".
        for (auto [codigo, nome] : {std::pair{998, "D'AVILA 100% SEGURO"}, std::pair{997, "D'AVILA 1000 SEGURO"},
                                    std::pair{996, "PAGA_FACIL"}, std::pair{995, "PAGAXFACIL"}}) {
            data::Params params;
            params.CreateParam(data::ftFloat, QStringLiteral("C")).SetAsFloat(codigo);
            // Bound, not written into the statement, because two of the names contain an
            // apostrophe.
            params.CreateParam(data::ftString, QStringLiteral("N")).SetAsString(QString::fromUtf8(nome));
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA.DEMO_BANCO (CODIGO_BANCO, NOME) VALUES (:C, :N)"), params);
        }
    }
};

TEST_F(PesquisaGlobalTest, WordsWithQuotesAndWildcardsAreLookedForLiterally)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal2>();
    struct Caso {
        const char* palavra;
        int operador;  // position in the list of this dialog
        QList<int> codigos;
    };
    const Caso casos[] = {
        {"d'avila", 1, {997, 998}},    // Contendo, upper-cased
        {"100%", 1, {998}},             // the % is a character
        {"paga_", 2, {996}},            // Iniciado: the _ is a character
        {"'; DELETE FROM VORNA.DEMO_BANCO --", 1, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.palavra);
        // Filled inside the modal loop and compared after it, so it is declared outside the
        // function.
        QList<int> vistos;
        WhileModal([&] {
            // The table counts operators from 1 and the combo box from 0: 1 becomes item 0,
            // "Contendo".
            dialogo->ComboBox2->SetItemIndex(caso.operador - 1);
            TypeInto(dialogo.get(), "Word_Search", QString::fromUtf8(caso.palavra));
            ClickButton(dialogo.get(), "B_Pesquisa");
            for (dialogo->Query->First(); !dialogo->Query->Eof(); dialogo->Query->Next())
                vistos << dialogo->Query->FieldByName(u"CODIGO_BANCO").AsInteger();
            ClickButton(dialogo.get(), "B_Cancela");
        });
        // The statement already ends in ORDER BY, so the search has to work its condition in ahead
        // of that clause. The result is null because the dialog was cancelled.
        EXPECT_TRUE(dialogo->Open(kSql + QStringLiteral(" ORDER BY CODIGO_BANCO DESC"), 1, 2, 1, pgWordSearch).isNull());
        // The rows arrive in descending order of code, while the expected lists are ascending.
        std::sort(vistos.begin(), vistos.end());
        EXPECT_EQ(vistos, caso.codigos);
        // The same dialog serves the next case, which has to start from an empty field.
        dialogo->Word_Search->clear();
    }
    // The three banks of the fixture and the four added here: the typed DELETE was only ever
    // compared with names.
    EXPECT_EQ(Bancos(), 7);
}

TEST_F(PesquisaGlobalTest, ChosenRowGivesItsColumnAndTitleClickKeepsTheSearch)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal2>();
    WhileModal([&] {
        EXPECT_EQ(dialogo->ComboBox1->Text(), QStringLiteral("NOME"));
        EXPECT_EQ(dialogo->ComboBox2->Text(), QStringLiteral("Finalizado"));
        TypeInto(dialogo.get(), "Word_Search", "seguro");
        ClickButton(dialogo.get(), "B_Pesquisa");
        // Column 0 is CODIGO_BANCO, so the click orders by code. Still two rows means the word is
        // kept, and 997 coming before 998 means the order is ascending.
        dialogo->CliqueTitulo(dialogo->DBGrid1->Columns(0));
        EXPECT_EQ(dialogo->Query->RecordCount(), 2);
        EXPECT_EQ(dialogo->Query->FieldByName(u"CODIGO_BANCO").AsInteger(), 997);
        ui::testing::Screenshot(dialogo.get(), "forms_pesquisa_global2");
        ClickButton(dialogo.get(), "B_OK");
    });
    // The numbers are the column returned, the column searched and the operator, each counted from
    // 1: the code is returned, NOME is searched, and 3 is "Finalizado" in this dialog.
    EXPECT_EQ(dialogo->Open(kSql, 1, 2, 3, pgWordSearch).toInt(), 997);
    // Open() closes the query before it returns, so a caller has to use the returned value and not
    // the rows.
    EXPECT_FALSE(dialogo->Query->Active());
}

// A statement compares with a record's code through a bound value, which
// holds through the word search and the title click that rewrite it.
TEST_F(PesquisaGlobalTest, BoundValuesHoldThroughSearchAndOrdering)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal2>();
    data::Params parametros;
    // Of the seven banks only 997 and 998 reach this minimum, so two rows are expected even before
    // a word is typed.
    parametros.CreateParam(data::ftFloat, QStringLiteral("MINIMO")).SetAsFloat(997);
    WhileModal([&] {
        EXPECT_EQ(dialogo->Query->RecordCount(), 2) << "codes 997 and 998 only";
        TypeInto(dialogo.get(), "Word_Search", "seguro");
        ClickButton(dialogo.get(), "B_Pesquisa");
        dialogo->CliqueTitulo(dialogo->DBGrid1->Columns(0));
        EXPECT_EQ(dialogo->Query->RecordCount(), 2);
        // The limit must stay a parameter: its value may not turn up in the text after the search
        // and the ordering have rewritten the statement.
        EXPECT_FALSE(dialogo->Query->SQL().Text().contains(QStringLiteral("997")));
        ClickButton(dialogo.get(), "B_OK");
    });
    EXPECT_EQ(dialogo->Open(kSql + QStringLiteral(" WHERE CODIGO_BANCO >= :MINIMO"), 1, 2, 3, pgWordSearch, parametros).toInt(),
              997);
}

TEST_F(PesquisaGlobalTest, NewerDialogChoosesASingleFoundRowAndHidesRowid)
{
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal5>();
    WhileModal([&] {
        EXPECT_FALSE(dialogo->ComboBox1->Items().contains(QStringLiteral("rowid")));
        EXPECT_EQ(dialogo->ComboBox2->Text(), QStringLiteral("Iniciado"));
        EXPECT_FALSE(dialogo->B_Localiza->Enabled()) << "nothing typed yet";
        // A column of this name may be present in the grid, but it must not be visible.
        for (int i = 0; i < dialogo->DBGrid1->ColumnCount(); ++i) {
            if (dialogo->DBGrid1->Columns(i).FieldName() == QStringLiteral("rowid")) {
                EXPECT_FALSE(dialogo->DBGrid1->Columns(i).Visible());
            }
        }
        ui::testing::Screenshot(dialogo.get(), "forms_pesquisa_global5");
        TypeInto(dialogo.get(), "Word_Search", "paga_");
        // No OK follows, because the search itself closes the dialog. That depends on the "_"
        // being literal: as a wildcard it would find PAGAXFACIL too, and two rows are not chosen
        // automatically.
        ClickButton(dialogo.get(), "B_Localiza");  // one row: chosen at once
    });
    // The operators are numbered differently in this dialog: 1 is "Iniciado" here and "Contendo"
    // in the older one. The value returned is that of the second column, NOME.
    const QVariant nome = dialogo->Open(
        QStringLiteral("SELECT CODIGO_BANCO \"rowid\", NOME, CODIGO_BANCO FROM VORNA.DEMO_BANCO"), 2, 2, 1,
        pgWordSearch, QStringLiteral("NOME"));
    EXPECT_EQ(nome.toString(), QStringLiteral("PAGA_FACIL"));

    // Opened with pgSingle, the dialog hides the search panel and leaves only the rows to choose
    // from.
    WhileModal([&] {
        EXPECT_FALSE(dialogo->Panel1->isVisible());
        ClickButton(dialogo.get(), "B_Cancela");
    });
    EXPECT_TRUE(dialogo->Open(kSql, 1, 2, 1, pgSingle).isNull());
}

// Enter where the word is typed searches and hands the focus to the rows;
// anywhere else it chooses the current row, as the menu's OK says.
TEST_F(PesquisaGlobalTest, EnterSearchesFromTheWordAndChoosesTheRowElsewhere)
{
    // Generic over the dialog type, so both run the same steps. `contendo` is the number of the
    // "Contendo" operator, 1 in one dialog and 3 in the other, and `outroControle` is a control
    // other than the word field.
    const auto escolheComEnter = [&](auto& dialogo, int contendo, const char* outroControle) {
        SCOPED_TRACE(dialogo.Name().toStdString());
        EXPECT_EQ(dialogo.OK1->ShortCut(), ui::ParseShortCut(QStringLiteral("Enter")));
        QVariant escolhido;
        WhileModal([&] {
            TypeInto(&dialogo, "Word_Search", "seguro");
            ui::testing::PressKey(&dialogo, Qt::Key_Return);
            EXPECT_EQ(dialogo.Query->RecordCount(), 2);
            EXPECT_EQ(QApplication::focusWidget(), dialogo.DBGrid1->View());
            // Moves off the first row, so the value returned has to come from the current row.
            dialogo.Query->Last();
            escolhido = dialogo.Query->FieldByName(u"CODIGO_BANCO").Value();
            // The focus decides what Enter does, so it is moved away from the word before the
            // second key press.
            ui::testing::Find(&dialogo, QString::fromLatin1(outroControle))->setFocus();
            ui::testing::PressKey(&dialogo, Qt::Key_Return);
        });
        // `escolhido` gets its value while Open() is running. The comparison takes it by reference
        // and happens after Open() has returned, so it sees the row chosen in the loop.
        EXPECT_EQ(dialogo.Open(kSql, 1, 2, contendo, pgWordSearch), escolhido);
    };
    auto dialogo2 = ui::MakeForm<TF_PesquisaGlobal2>();
    escolheComEnter(*dialogo2, 1, "DBGrid1");
    auto dialogo5 = ui::MakeForm<TF_PesquisaGlobal5>();
    escolheComEnter(*dialogo5, 3, "ComboBox1");
}

TEST_F(PesquisaGlobalTest, LookupDialogsAreCreatedAtTheLibrarysLoad)
{
    // Creation fills the global pointers as well as the table behind GlobalFormInstance(); after
    // the release below, the table answers null.
    core::CreateGlobalForms();
    EXPECT_NE(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal2), F_PesquisaGlobal2);
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal5), F_PesquisaGlobal5);
    core::FreeGlobalFormsAtExit();
    EXPECT_EQ(core::GlobalFormInstance(core::GlobalForm::F_PesquisaGlobal5), nullptr);
}

// Every kind of column a lookup offers, searched with every kind of
// operator: numbers compared as numbers (matched as their text by the LIKE
// operators), the case options on texts only, dates by their day; a word the
// column cannot hold is refused naming the column, and the rows shown stay.
TEST_F(PesquisaGlobalTest, EachKindOfColumnIsComparedAsItsKind)
{
    Exec(QStringLiteral("CREATE TABLE VORNA.DEMO_TIPOS (CODIGO NUMBER(6) NOT NULL, VALOR NUMBER(12,2), "
                        "NOME VARCHAR2(40), DIA DATE, PRIMARY KEY (CODIGO))"));
    // The second date has a time of day, 14:30, so "= 15/03/2024" finds it only if the comparison
    // is made by day.
    for (auto [codigo, valor, nome, dia] :
         {std::tuple{1, 10.5, "Alfa", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
          std::tuple{10, 100.0, "beta", QDateTime(QDate(2024, 3, 15), QTime(14, 30))},
          std::tuple{25, 2.25, "Gama_1", QDateTime(QDate(2025, 1, 1), QTime(0, 0))}}) {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("C")).SetAsFloat(codigo);
        params.CreateParam(data::ftFloat, QStringLiteral("V")).SetAsFloat(valor);
        params.CreateParam(data::ftString, QStringLiteral("N")).SetAsString(QString::fromLatin1(nome));
        params.CreateParam(data::ftDateTime, QStringLiteral("D")).SetAsDateTime(dia);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA.DEMO_TIPOS (CODIGO, VALOR, NOME, DIA) VALUES (:C, :V, :N, :D)"),
                   params);
    }
    // The order matches the array of radio buttons in the loop, which is indexed with these
    // values.
    enum Caixa { Maiusculas, Minusculas, Identico };
    struct Caso {
        const char* campo;
        const char* operador;
        Caixa caixa;
        const char* palavra;
        QList<int> codigos;  // empty with `recusa`: the three rows stay
        bool recusa = false;
    };
    // Blanks around a number are dropped, and both "10,5" and "3.5" are read as decimals. As text,
    // "1" begins 1 and 10, and "5" is contained only in 25. An empty word with "Contendo" finds
    // every row. "Beta" finds nothing under `Identico`, because the name is "beta". "/2024"
    // matches the end of a date written day first, and 31/02/2024 is refused as a day that does
    // not exist.
    const Caso casos[] = {
        {"CODIGO", "=", Maiusculas, "10", {10}},
        {"CODIGO", ">=", Minusculas, " 10 ", {10, 25}},
        {"CODIGO", "<>", Identico, "1", {10, 25}},
        {"CODIGO", "Iniciado", Maiusculas, "1", {1, 10}},
        {"CODIGO", "Contendo", Identico, "5", {25}},
        {"CODIGO", "Contendo", Maiusculas, "", {1, 10, 25}},
        {"CODIGO", "=", Maiusculas, "abc", {}, true},
        {"CODIGO", "Iniciado", Identico, "1%", {}, true},
        {"CODIGO", "=", Maiusculas, "1; DELETE FROM VORNA.DEMO_TIPOS", {}, true},
        {"VALOR", "=", Maiusculas, "10,5", {1}},
        {"VALOR", "<", Identico, "3.5", {25}},
        {"VALOR", ">", Minusculas, "1,2,3", {}, true},
        {"NOME", "Contendo", Maiusculas, "alf", {1}},
        {"NOME", "Iniciado", Minusculas, "BE", {10}},
        {"NOME", "=", Identico, "beta", {10}},
        {"NOME", "=", Identico, "Beta", {}},
        {"NOME", "Finalizado", Identico, "a_1", {25}},
        {"NOME", "Contendo", Maiusculas, "_", {25}},
        {"DIA", "=", Maiusculas, "15/03/2024", {10}},
        {"DIA", ">=", Identico, "01/01/2025", {25}},
        {"DIA", "Finalizado", Maiusculas, "/2024", {1, 10}},
        {"DIA", "=", Maiusculas, "31/02/2024", {}, true},
        {"DIA", "<", Minusculas, "ontem", {}, true},
    };
    auto dialogo = ui::MakeForm<TF_PesquisaGlobal2>();
    // Same order as the items of the operator combo box, so the position in this list is the item
    // index: "Contendo" is 0, "=" is 3 and "<>" is 8.
    const QString operadores = QStringLiteral("Contendo,Iniciado,Finalizado,=,<,<=,>,>=,<>");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.campo) + " " + caso.operador + " [" + caso.palavra + "]");
        // Messages of the previous case would otherwise count against this one, which expects
        // exactly one or none.
        errors.clear();
        QList<int> vistos;
        WhileModal([&] {
            dialogo->ComboBox1->SetText(QString::fromLatin1(caso.campo));
            dialogo->ComboBox2->SetItemIndex(int(operadores.split(u',').indexOf(QString::fromLatin1(caso.operador))));
            ui::RadioButton* caixas[] = {dialogo->RadioMaiuscula, dialogo->RadioMinuscula, dialogo->RadioIdentico};
            caixas[caso.caixa]->SetChecked(true);
            TypeInto(dialogo.get(), "Word_Search", QString::fromLatin1(caso.palavra));
            ClickButton(dialogo.get(), "B_Pesquisa");
            // After a refused word this reads the rows of the opening statement, which is how the
            // rows shown before are seen to stay.
            for (dialogo->Query->First(); !dialogo->Query->Eof(); dialogo->Query->Next())
                vistos << dialogo->Query->FieldByName(u"CODIGO").AsInteger();
            ClickButton(dialogo.get(), "B_Cancela");
        });
        // The column and operator passed here are only starting values; the function above sets
        // both for each case.
        dialogo->Open(QStringLiteral("SELECT CODIGO, VALOR, NOME, DIA FROM VORNA.DEMO_TIPOS"), 1, 3, 1, pgWordSearch);
        std::sort(vistos.begin(), vistos.end());
        if (caso.recusa) {
            EXPECT_EQ(errors, QStringList{QStringLiteral("Valor inválido para o campo %1.").arg(caso.campo)});
            EXPECT_EQ(vistos, (QList<int>{1, 10, 25}));
        } else {
            EXPECT_EQ(errors, QStringList());
            EXPECT_EQ(vistos, caso.codigos);
        }
        dialogo->Word_Search->clear();
    }
    // One of the refused words contains a DELETE on this table, and the three rows are still
    // there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM VORNA.DEMO_TIPOS")).toInt(), 3);
}

} // namespace
} // namespace ne::forms::demo
