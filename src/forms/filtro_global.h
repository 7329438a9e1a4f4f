#pragma once
// The filter dialogs of the browse bases.
//
// TF_FiltroGlobal (older browse base): the user composes the criterion text
// with the operator buttons or types it, and picks the sort fields; OK tests
// the rewritten statement against the database and hands it back with the
// query's parameters. The criterion is kept and shown as typed; what reaches
// the database has its values bound and its names checked (criterio_sql.h).
//
// TF_FiltroGlobal2 (newer browse base): a table of criteria rows (connector,
// field, operator, one or two values) turned into the WHERE block of the
// browse query's SQL, values bound, fields checked.
#include "forms/criterio_sql.h"
#include "forms/ctrl_grid.h"
#include "forms/single_forms.h"

#include "platform/data/database.h"
#include "platform/data/memtable.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}
namespace ne::ui {
class DBGrid;
}

namespace ne::forms {

// One parameter of the browse query, as the filter dialog hands it back.
struct ParametroFiltro {
    QVariant valor;
    QString nome;
    data::FieldType tipo = data::ftUnknown;
};

class TF_FiltroGlobal : public TFilter {
public:
    explicit TF_FiltroGlobal(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal"));

    ui::PageControl* PageControl1;
    ui::TabSheet* TabSheet1;
    ui::TabSheet* TabSheet2;
    ui::ListView* ListFieldOrder;
    ui::ListView* ListFieldOrderSelect;
    ui::Button* B_adiciona;
    ui::Button* B_Remove;
    ui::Memo* MemoWhere;
    ui::ListView* ListFieldWhere;
    ui::GroupBox* GroupBox1;
    ui::Button* SpeedButton1;  // Limpar
    ui::Button* SpeedButton2;  // Restaurar
    ui::CheckBox* ckDesc;
    data::Query* Query1;

    data::Query* MTable = nullptr;
    QString StrWhere;
    QString ResultCommand;
    // The browse query's parameters followed by the criterion's values.
    std::vector<ParametroFiltro> ParametersValues;
    int ParametersCount() const { return int(ParametersValues.size()); }
    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;

    // Returns the rewritten SQL, or MainTable's SQL unchanged when cancelled.
    // With `Oculto` the OK step runs without showing the dialog.
    QString Filtro(data::Query& MainTable, bool Oculto);

    // The chosen order as comma text: "NOME","""VALOR"" desc" ...
    QString OrderCommaText() const;
    void SetOrderCommaText(const QString& text);

    void B_OKClick() override;
    void B_adicionaClick();
    void B_RemoveClick();
    // A comparison of the selected field with the value the user types.
    void Expressao(const QString& titulo, const QString& operador);
    // 1 starts with, 2 contains, 3 ends with.
    void ExpressaoLike(int opcao);
    void Periodo();

private:
    QString CampoSelecionado() const;
    // The value as the criterion shows it, by the field's class.
    QString TextoNoCriterio(const QString& campo, const QString& valor) const;
    void Acrescenta(const QString& texto);
    ValoresCriterio valores_;
};

class TF_FiltroGlobal2 : public ui::Form {
public:
    explicit TF_FiltroGlobal2(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_FiltroGlobal2"));

    data::MemTable* Q_Criterio;
    data::DataSource* DS_Criterio;
    ui::Panel* Panel1;
    // One row per criterion: connector, field, operator and the values.
    DBCtrlGrid* DBCtrlGrid1;
    ui::DBComboBox* DBComboBox3;  // CONECTOR
    ui::DBComboBox* DBComboBox1;  // CAMPO
    ui::DBComboBox* DBComboBox2;  // OPERADOR
    ui::DBEdit* DBEdit1;          // VALOR1
    ui::DBEdit* DBEdit2;          // VALOR2
    ui::Panel* Panel2;
    // Insert and Delete of the criteria rows (deleting asks nothing).
    ui::Panel* DBNavigator1;
    ui::Button* nbInsert;
    ui::Button* nbDelete;
    data::Query* QryTeste;
    ui::Panel* Panel_ToolBar;
    ui::Panel* Panel_TopToolBar;
    ui::ToolBar* ToolBar1;
    ui::Bevel* Bevel_Panel;
    ui::Button* B_OK;
    ui::Button* B_Cancela;

    QString CampoDefault;
    bool OK = false;

    // The operators of the criteria rows, in list order.
    static const QStringList& Operadores();
    // The columns of the criteria rows (the browse base keeps its own copy).
    static void CriaColunas(data::MemTable& criterios);
    static void CopiaCriterios(data::DataSet& origem, data::DataSet& destino);

    // Shows the dialog; on OK the rows become MTable's WHERE block.
    void Filtro(data::Query& MTable);
    // VALOR1 takes a value unless the operator is NULO; VALOR2 only for ENTRE.
    // Run when the user clicks them (VALOR2 also when entered).
    void DBEdit1Click();
    void DBEdit2Click();
    // The OK work of Filtro: rewrites and reopens MTable from the rows.
    // Returns false (after the message) when the database refused the test.
    bool AplicaCriterios(data::Query& MTable);

private:
    bool AceitaNoBanco(QStringList linhas, bool temCriterio, const data::Params& mantidos,
                       const ValoresCriterio& valores);

    QStringList campos_;
};

} // namespace ne::forms
