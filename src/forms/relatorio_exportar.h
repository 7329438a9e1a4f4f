#pragma once
// TF_RelatorioExportar: the dialog a print form opens to save its query as a
// spreadsheet or its report as PDF. The caller hands over the query and the
// report, shows it modally and releases it (TF_Print_Form5::exportar_relatorio).
#include "forms/single_forms.h"
#include "platform/data/dataset.h"

namespace ne::report {
class Report;
}

namespace ne::forms {

class TF_RelatorioExportar : public TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr,
                                  const QString& name = QStringLiteral("F_RelatorioExportar"));

    ui::Label* Label1;  // "Formato"
    ui::ComboBox* cxComboFormaExportar;
    ui::Label* Label2;  // "Caminho"
    ui::Edit* caminho;
    ui::Button* b_arquivo;

    data::DataSet* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    // Asks for the file and puts its name into the path box.
    void b_arquivoClick();
    // Saves in the chosen format; an empty path sends the user back to the box.
    void B_LocalizaClick() override;

protected:
    void FormShow() override;
};

} // namespace ne::forms
