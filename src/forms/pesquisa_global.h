#pragma once
// The lookup dialogs: a field that takes a code from another table hands an
// SQL statement to the dialog, the user searches and picks a row, and the
// dialog returns one column of it (Null when cancelled).
//
//   QVariant codigo = F_PesquisaGlobal5->Open(
//       "SELECT CODIGO_BANCO, NOME FROM VORNA.BANCO", 1, 2, 3, pgWordSearch, "NOME");
//
// The dialog wraps the statement between its WHERE and ORDER BY markers. The
// word the user types is bound as a parameter; in the LIKE operators the
// dialog adds the wildcards itself, so a "%" or "_" typed by the user is
// looked for literally. A number or date column is compared with the word
// read as a number or a date (one it cannot be read as is refused before
// anything runs); the case options touch text columns only. The searched column is one of the statement's own.
// Values the statement compares with (a record's codes) go in as bound
// parameters, never into its text:
//
//   data::Params p;
//   p.CreateParam(data::ftFloat, "FORNECEDOR").SetAsFloat(codigo);
//   F_PesquisaGlobal2->Open("SELECT ... WHERE CODIGO_FORNECEDOR = :FORNECEDOR", 1, 1, 1, pgWordSearch, p);
//
// One instance of each lives from the library's load to LibExit.
#include "forms/single_forms.h"

#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/menu.h"

#include <QVariant>

namespace ne::ui {
class DBGrid;
class GridColumn;
}

namespace ne::forms {

enum pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaGlobalBase : public ui::Form {
public:
    ui::PopupMenu* PopupMenu1;  // of the whole dialog
    ui::MenuItem* Pesquisar1;
    ui::MenuItem* OK1;          // Enter
    ui::MenuItem* Cancela1;
    ui::PopupMenu* PopupMenu2;  // where the word is typed
    ui::MenuItem* Localizar1;   // Enter: searches, then focuses the rows
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_OK;
    ui::Button* B_Cancela;
    ui::Button* B_Tabela;
    ui::Panel* Panel1;
    ui::ComboBox* ComboBox1;  // field
    ui::ComboBox* ComboBox2;  // operator
    ui::Edit* Word_Search;
    ui::RadioButton* RadioMaiuscula;
    ui::RadioButton* RadioMinuscula;
    ui::RadioButton* RadioIdentico;
    data::Query* Query;
    data::DataSource* DataSource1;
    ui::DBGrid* DBGrid1;

    // The comparison of a column with the word: the operator and the word's
    // parameter (with ESCAPE for the LIKE operators). The word's value is
    // left in PalavraPesquisada.
    QString Predicado(const QString& operador, const QString& valor);
    QString PalavraPesquisada() const { return palavra_.toString(); }

    // Runs the search with the word, the field and the operator chosen.
    virtual void Pesquisa();
    void CliqueTitulo(ui::GridColumn& Column);

protected:
    TF_PesquisaGlobalBase(QWidget* owner, const QString& name, const QStringList& operadores);
    // The dialog's statement around the caller's with the caller's
    // parameter values, then the fields offered.
    QVariant Abre(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField, const data::Params& Parametros);
    // The search button of the generation.
    virtual ui::Button* BotaoPesquisa() const = 0;
    // After the fields are offered (the newer dialog hides ROWID here).
    virtual void CamposOferecidos() {}
    // A line the search adds after its condition (" AND ..."); none by default.
    virtual QString CondicaoAdicional() const { return {}; }

private:
    // The condition on the chosen column, by its kind: a text with the case
    // chosen; a number compared as a number (matched as its text by the LIKE
    // operators); a date compared by its day (matched as dd/mm/yyyy). A word
    // the column cannot hold raises "Valor inválido para o campo ...".
    QString Comparacao(const data::Field& field, const QString& campo, const QString& operador,
                       const QString& texto);

    QVariant palavra_;  // the bound value of the word, of the column's kind
};

class TF_PesquisaGlobal2 : public TF_PesquisaGlobalBase {
public:
    explicit TF_PesquisaGlobal2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal2"));
    ui::Button* B_Pesquisa;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const data::Params& Parametros = {})
    {
        return Abre(SQL, ResultField, DefaultField, DefaultOperator, Style, QString(), Parametros);
    }

protected:
    void FormShow() override;
    ui::Button* BotaoPesquisa() const override { return B_Pesquisa; }
};

class TF_PesquisaGlobal5 : public TF_PesquisaGlobalBase {
public:
    explicit TF_PesquisaGlobal5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal5"));
    ui::Button* B_Localiza;

    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField = {}, const data::Params& Parametros = {})
    {
        return Abre(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, Parametros);
    }
    // One row found is chosen at once.
    void Pesquisa() override;

protected:
    void FormShow() override;
    ui::Button* BotaoPesquisa() const override { return B_Localiza; }
    void CamposOferecidos() override;

private:
    void EscondeRowid();
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace ne::forms
