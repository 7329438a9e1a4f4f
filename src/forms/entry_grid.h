#pragma once
// The browse bases: a list of records with a tool bar and a popup menu for
// New, Alter, Delete, Filter, Print and Exit. The derived form puts its grid
// and query on itself and hands them over in its creation handler:
//
//   TF_Banco(QWidget* owner) : TF_EntryGrid2(owner, "F_Banco") {
//       Q_Banco = new Q_Banco(this); MainTable = Q_Banco;
//       DBGrid1 = new ui::DBGrid(this, "DBGrid1", Q_Banco->DS_Banco); Grid = DBGrid1;
//       DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { OnCliqueTitulo(c); };
//       B_Novo->OnClick = [this] { F_Banco_Detalhe->NovoRegistro(*Q_Banco); };
//   }
//
// The rights are read at every show; the filter goes through the filter
// dialog of the generation (values bound, fields checked); a title click
// orders the query by the column.
#include "forms/filtro_global.h"

#include "platform/data/memtable.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/menu.h"
#include "platform/ui/translation.h"

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
}
namespace ne::ui {
class BandedDBGrid;
class DBGrid;
class GridColumn;
}

namespace ne::forms {

// What both generations share: the bar, the menu, the rights and the grids
// the listing prints.
class TF_EntryGridBase : public ui::Form {
public:
    ui::PopupMenu* PopupMenu1;
    ui::MenuItem* Novo1;
    ui::MenuItem* Altera1;
    ui::MenuItem* Exclui1;
    ui::MenuItem* N1;
    ui::MenuItem* Filtro1;
    ui::MenuItem* Imprime1;
    ui::MenuItem* N2;
    ui::MenuItem* Sair1;
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_Novo;
    ui::Button* B_Altera;
    ui::Button* B_Exclui;
    ui::Button* B_Filtro;
    ui::Button* B_Print;
    ui::Button* B_Sair;

    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    data::Query* MainTable = nullptr;
    // The grid the listing prints: the first one set, in this order.
    ui::DBGrid* Grid = nullptr;
    ui::DBGrid* cxGridTV = nullptr;
    ui::BandedDBGrid* cxGridBandTV = nullptr;
    // Where a derived form gathers the details of its audit rows.
    QString Log_Vorna;

    // Empty: derived forms call them first from their own handlers.
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_FiltroClick() = 0;
    virtual void B_PrintClick() = 0;
    virtual void B_SairClick() { Close(); }

protected:
    TF_EntryGridBase(QWidget* owner, const QString& name, const QString& hintSair);
    // Allows the audit log to write from now on.
    void FormCreate() override;
    void FormDestroy() override;
    void LeDireitosUsuario();
    // Adds a tool-bar button and binds its menu entry to click it.
    ui::Button* Botao(const QString& name, const QString& caption, const QString& hint);
};

class TF_EntryGrid2 : public TF_EntryGridBase {
public:
    explicit TF_EntryGrid2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid2"));

    ui::MenuItem* N3;
    ui::MenuItem* Permisses1;
    ui::Bevel* ToolButton5;
    ui::Bevel* ToolButton6;

    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    // The query the filter rewrites; MainTable when unset at show.
    data::Query* MainTableFiltro = nullptr;

    void SetMaintableFiltro(data::Query* query) { MainTableFiltro = query; }
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }

    void B_FiltroClick() override;
    // The filter with an extra condition of the program, without the dialog.
    void AplicaFiltro(const QString& Condicao);
    // The title click: the second click on a column orders it descending.
    void OnCliqueTitulo(ui::GridColumn& Column);
    // The filter's kept ordering, after a title click on the filtered query.
    void LembraOrdem(data::Query& query, const QString& campo);
    // Reads the current row again from the server by its unique key.
    void AtualizaValueFields(const QString& pChaveUnica);
    void B_PrintClick() override;

protected:
    void FormShow() override;
    void FormKeyPress(QChar& key) override;

private:
    void Filtra(const QString& condicaoExtra, bool oculto);
};

class TF_EntryGrid5 : public TF_EntryGridBase {
public:
    explicit TF_EntryGrid5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_EntryGrid5"));

    data::DataSource* DS_MainTable;
    data::UpdateSql* UPD_MainTable;
    // The criteria kept between filter dialogs while the form is displayed.
    data::MemTable* Q_Criterio_Filtro2;
    ui::Button* B_Localiza;
    ui::Button* B_Pesquisa_Principal;
    ui::TranslationTable* siLang_F_EntryGrid5;

    void Ativa_Desativa_Botoes();
    void B_FiltroClick() override;
    // Takes the focus away from the current control; derived forms search after.
    virtual void B_LocalizaClick() { SetActiveControl(nullptr); }
    void B_PrintClick() override;
    // Orders the grid's query by the column (always ascending).
    void CliqueTitulo(ui::GridColumn& Column);
    // The title click of a view of the newer grid: orders the query of this
    // form's view of that name by the clicked column, descending when the view
    // shows the column ascending, else ascending.
    void CliqueTituloCxGrid(ui::DBGrid& View, ui::GridColumn& Column);

protected:
    void FormShow() override;
    void FormClose(ui::CloseAction& action) override;
    void FormKeyPress(QChar& key) override;
};

// The title click of the grids of edit and single forms: orders the column's
// query by the column, ascending, without a direction toggle (the grid
// argument is not used); on the filtered query of an older browse form, the
// next filter keeps that ordering.
void CliqueTituloGrid(ui::DBGrid* Grid, ui::GridColumn& Column);

} // namespace ne::forms
