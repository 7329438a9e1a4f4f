#pragma once
// TF_Print_Form5: base of the newer report parameter forms (the guarded
// Preview and Print buttons of forms/print_form.h). It also offers the
// preview and the exports of queries and reports.
#include "forms/print_form.h"
#include "platform/data/dataset.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/print_exports.h"
#include "platform/ui/translation.h"

namespace ne::report {
class Report;
}

namespace ne::forms {

class TF_Print_Form5 : public TF_Print_FormBase {
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form5"));

    ui::Button* B_Exportar;
    ui::Button* B_Envia;
    ui::Button* B_Sair;
    ui::TranslationTable* siLang_F_Print_Form5;

    // Set and read by derived forms.
    data::DataSet* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    // Enter moves to the next control, a memo keeps it; in a grid, to the next column.
    void FormKeyPress(QChar& key) override;

    void Preview(report::Report& report);
    void exportar_excel(data::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(data::DataSet& Q_Registro, const QString& caminho);
    void exportar_excel_filtro_fields(data::DataSet& Q_Registro, const QString& pFields, const QString& caminho);
    void exportar_csv_filtro_fields(data::DataSet& DataSet, const QString& caminho, const QString& pJsonArrayStr);
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);
    // The export dialog over the query and the report, shown modally.
    void exportar_relatorio(data::DataSet* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas);
};

} // namespace ne::forms
