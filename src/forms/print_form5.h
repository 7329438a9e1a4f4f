#pragma once
// TF_Print_Form5: base of the newer report parameter forms. The derived form
// adds its filters and gives B_Visualiza and B_Imprime their click handlers
// in its constructor; the base keeps those handlers and runs them behind a
// guard, so a second click while one is running is ignored. The base also
// offers the preview and the exports of queries and reports.
#include "platform/data/dataset.h"
#include "platform/report/dataset_rows.h"
#include "platform/report/print_exports.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/translation.h"

namespace ne::report {
class Report;
}

namespace ne::forms {

class TF_Print_Form5 : public ui::Form {
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form5"));

    ui::ToolBar* ToolBar1;
    ui::Button* B_Visualiza;
    ui::Button* B_Imprime;
    ui::Button* B_Exportar;
    ui::Button* B_Envia;
    ui::Button* B_Sair;
    ui::TranslationTable* siLang_F_Print_Form5;

    bool BotaoClicado = false;
    ui::NotifyEvent EventoVisualizaFilho;
    ui::NotifyEvent EventoImprimeFilho;
    // Set and read by derived forms.
    data::DataSet* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    QString caminho;

    void FormCreate() override;
    void FormKeyPress(QChar& key) override;
    // Printer dialog, for a configure button of a derived form.
    void B_ConfiguraClick();
    void B_SairClick();

    void Preview(report::Report& report);
    void exportar_excel(data::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(data::DataSet& Q_Registro, const QString& caminho);
    void exportar_excel_filtro_fields(data::DataSet& Q_Registro, const QString& pFields, const QString& caminho);
    void exportar_csv_filtro_fields(data::DataSet& DataSet, const QString& caminho, const QString& pJsonArrayStr);
    void exportar_pdf(report::Report& ppRelatorio, const QString& caminho);

private:
    // Runs the derived form's handler once at a time.
    void Guarded(const ui::NotifyEvent& handler);
};

} // namespace ne::forms
