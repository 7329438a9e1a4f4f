#pragma once
// The oldest lookup dialog, still used by the older windows. The caller
// writes the dialog's statement itself; with a word search it compares a
// column with the parameter :WordSearch, which the dialog fills with the word
// the user typed (upper-cased, with "%" where the search mode asks for it):
//
//   F_PesquisaGlobal->Query->SQL().Assign({"SELECT CODIGO, NOME FROM VORNA.BANCO",
//                                          "WHERE UPPER(NOME) LIKE :WordSearch"});
//   F_PesquisaGlobal->ResultField = 1;
//   F_PesquisaGlobal->WordSearch = true;
//   QVariant codigo = F_PesquisaGlobal->Open();
//
// The word is always a bound parameter. Its "%" and "_" stay wildcards: the
// caller's statement decides how the parameter is compared, and this dialog
// has always offered "%" to its users (the box starts with it).
#include "platform/data/database.h"
#include "platform/data/datasource.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"

#include <QVariant>

#include <vector>

namespace ne::ui {
class DBGrid;
class GridColumn;
}

namespace ne::forms {

class TF_PesquisaGlobal : public ui::Form {
public:
    explicit TF_PesquisaGlobal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_PesquisaGlobal"));

    // Every column of the row chosen last.
    std::vector<QVariant> Results;
    // 1-based position of the column Open returns.
    int ResultField = 1;
    // Shows the search panel and fills :WordSearch.
    bool WordSearch = false;
    // Kept for the callers that set it; the dialog does not use it.
    ui::Form* TableForm = nullptr;

    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_OK;
    ui::Button* B_Cancela;
    ui::Button* B_Tabela;
    ui::Panel* Panel1;
    ui::Label* Label1;
    ui::Edit* Word_Search;
    ui::RadioButton* RadioButton1;  // Conteúdo
    ui::RadioButton* RadioButton2;  // Iniciado por
    ui::RadioButton* RadioButton3;  // Finalizado por
    ui::Button* B_Pesquisa;
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Pesquisar1;
    ui::MenuItem* OK1;
    ui::MenuItem* Cancela1;
    ui::PopupMenu* PopupMenu2;
    ui::MenuItem* Localizar1;
    data::Query* Query;
    data::DataSource* DataSource1;
    ui::DBGrid* DBGrid1;

    // The chosen row's column at ResultField; Null when cancelled.
    QVariant Open();
    // Column at 1-based `index` of the row chosen last; Null when none.
    QVariant GetResults(int index) const;

    void B_PesquisaClick();
    // Orders by the clicked column, ascending, then descending on the next click.
    void CliqueTitulo(ui::GridColumn& Column);

protected:
    void FormShow() override;

private:
    // The word as the search mode puts it into :WordSearch.
    void PreencheParametro();
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

// The statement ordered by `quotedField`: the text is cut at its first
// "where" and first "order by" (in any case) and put together again with the
// condition and the new ordering. A second click on a field ordered
// ascending orders it descending; a click on the field it is ordered by
// exactly, without direction, leaves it without ordering.
QString OrdenacaoAntiga(const QString& sql, const QString& quotedField);

} // namespace ne::forms
