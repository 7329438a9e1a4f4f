/*
 * Turns the consult form into a small save dialog with a format list, a path box and a browse
 * button. The caller sets Q_Registro and ppRelatorio before showing it; the inherited Localiza
 * button, relabelled as Save, then passes the chosen format, the path and both sources to
 * report::SalvarExportacao.
 */
#include "forms/relatorio_exportar.h"

#include "platform/report/dataset_rows.h"
#include "platform/report/print_exports.h"
#include "platform/ui/dialogs.h"

#include <optional>

namespace ne::forms {

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* owner, const QString& name) : TF_Consult_Form5(owner, name)
{
    SetCaption(QStringLiteral("Exportar"));
    SetClientSize(420, 150);
    // The click needs no new wiring: the handler set by TF_Consult_Form5 calls the virtual
    // B_LocalizaClick, which reaches the override below.
    B_Localiza->SetCaption(QStringLiteral("&Salvar"));
    B_Localiza->SetHint(QStringLiteral("Salvar"));
    b_detalhe->SetVisible(false);
    b_imprime->SetVisible(false);

    auto* painel = new ui::Panel(this, QStringLiteral("Panel1"));
    painel->SetAlign(ui::Align::Client);
    Label1 = new ui::Label(painel, QStringLiteral("Label1"), QStringLiteral("Formato"));
    Label1->SetBounds(12, 12, 60, 16);
    cxComboFormaExportar = new ui::ComboBox(painel, QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->SetItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->SetBounds(12, 30, 120, 22);
    Label2 = new ui::Label(painel, QStringLiteral("Label2"), QStringLiteral("Caminho"));
    Label2->SetBounds(12, 58, 60, 16);
    caminho = new ui::Edit(painel, QStringLiteral("caminho"));
    caminho->SetBounds(12, 76, 360, 22);
    b_arquivo = new ui::Button(painel, QStringLiteral("b_arquivo"), QStringLiteral("..."));
    b_arquivo->SetBounds(376, 76, 28, 22);
    b_arquivo->OnClick = [this] { b_arquivoClick(); };
}

void TF_RelatorioExportar::FormShow()
{
    // Each show puts the format back to Excel, even if PDF was chosen before.
    cxComboFormaExportar->SetText(QStringLiteral("Excel"));
}

void TF_RelatorioExportar::b_arquivoClick()
{
    ui::FileDialogOptions options;
    options.defaultExt = QStringLiteral("xlsx");
    options.fileName = caminho->Text();
    // A cancelled file dialog gives no value, and the path already typed stays.
    if (const std::optional<QString> arquivo = ui::SaveFile(options))
        caminho->SetText(*arquivo);
}

void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    // The optional keeps the row adapter alive through the save call. Without a query it stays
    // empty and a null pointer is passed, so a report alone can be handed over.
    std::optional<report::DataSetRows> registros;
    if (Q_Registro)
        registros.emplace(*Q_Registro);
    if (!report::SalvarExportacao(cxComboFormaExportar->Text(), caminho->Text(), registros ? &*registros : nullptr,
                                  ppRelatorio))
        caminho->setFocus();
}

} // namespace ne::forms
