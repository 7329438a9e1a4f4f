/*
 * Extends the guarded Preview and Print pair with Export, Send and Exit buttons, a table of texts
 * in three languages, and helpers for previewing and exporting. The query exports wrap the data
 * set in report::DataSetRows and pass it to the matching function in the report namespace; preview
 * and PDF take the report directly. exportar_relatorio instead opens a modal dialog where the user
 * picks format and path.
 */
#include "forms/print_form5.h"

#include "forms/edit_protocol.h"

#include "forms/relatorio_exportar.h"
#include "platform/report/preview.h"
#include "platform/ui/application.h"

namespace ne::forms {

TF_Print_Form5::TF_Print_Form5(QWidget* owner, const QString& name)
    : TF_Print_FormBase(owner, name, QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Imprimir o relatório"))
{
    // Export and Send start hidden and get no click handler here: a derived form that shows one
    // must supply it. The base's FormCreate wraps just Preview and Print, so such a handler runs
    // without the BotaoClicado guard.
    B_Exportar = new ui::Button(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"));
    B_Exportar->SetVisible(false);
    B_Envia = new ui::Button(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                             QStringLiteral("Enviar E-mail"));
    B_Envia->SetVisible(false);
    B_Sair = new ui::Button(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this] { B_SairClick(); };

    // A key joins the component's name and the property; the texts follow as Portuguese, Spanish,
    // English. Renaming a button means changing its key too.
    siLang_F_Print_Form5 = new ui::TranslationTable(this, QStringLiteral("siLang_F_Print_Form5"));
    siLang_F_Print_Form5->Add(QStringLiteral("Caption"), QStringLiteral("Relatorio"), QStringLiteral("Reporte"),
                              QStringLiteral("Report"));
    siLang_F_Print_Form5->Add(QStringLiteral("B_Visualiza.Caption"), QStringLiteral("&Visualiza"),
                              QStringLiteral("&Ver"), QStringLiteral("&View"));
    siLang_F_Print_Form5->Add(QStringLiteral("B_Imprime.Caption"), QStringLiteral("&Imprime"),
                              QStringLiteral("&Imprime"), QStringLiteral("&Print"));
    siLang_F_Print_Form5->Add(QStringLiteral("B_Envia.Caption"), QStringLiteral("&Envia"), QStringLiteral("&Envia"),
                              QStringLiteral("&Send"));
    siLang_F_Print_Form5->Add(QStringLiteral("B_Sair.Caption"), QStringLiteral("&Sair"), QStringLiteral("&Salir"),
                              QStringLiteral("E&xit"));
    SetTranslations(siLang_F_Print_Form5);
}

void TF_Print_Form5::FormKeyPress(QChar& key)
{
    TeclaEnter(*this, key, {ui::ControlKind::Memo});
}

void TF_Print_Form5::Preview(report::Report& report)
{
    // The qualifier matters: a plain Preview(report) would find this method first and call itself
    // without end.
    report::Preview(report);
}

void TF_Print_Form5::exportar_excel(data::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    report::DataSetRows rows(Q_Registro);
    report::ExportarExcel(rows, caminho, NumeroTotalColunas);
}

void TF_Print_Form5::exportar_excel2(data::DataSet& Q_Registro, const QString& caminho)
{
    report::DataSetRows rows(Q_Registro);
    report::ExportarExcel2(rows, caminho);
}

void TF_Print_Form5::exportar_excel_filtro_fields(data::DataSet& Q_Registro, const QString& pFields,
                                                  const QString& caminho)
{
    report::DataSetRows rows(Q_Registro);
    report::ExportarExcelFiltroFields(rows, pFields, caminho);
}

// Here the path comes before the field list, while exportar_excel_filtro_fields takes the fields
// first. Both are QString, so swapped arguments still compile.
void TF_Print_Form5::exportar_csv_filtro_fields(data::DataSet& DataSet, const QString& caminho,
                                                const QString& pJsonArrayStr)
{
    report::DataSetRows rows(DataSet);
    report::ExportarCsvFiltroFields(rows, caminho, pJsonArrayStr);
}

void TF_Print_Form5::exportar_pdf(report::Report& ppRelatorio, const QString& caminho)
{
    report::ExportarPdf(ppRelatorio, caminho);
}

void TF_Print_Form5::exportar_relatorio(data::DataSet* Q_Registro, report::Report* ppRelatorio,
                                        int NumeroTotalColunas)
{
    ui::FormPtr<TF_RelatorioExportar> F_RelatorioExportar =
        ui::MakeForm<TF_RelatorioExportar>(ui::App().MainWindow());
    // The dialog works on these pointers while it is open, so they are set before ShowModal and
    // must stay valid until it returns. The parameter ppRelatorio hides the form's field of that
    // name: the report passed in is used, not the stored one.
    F_RelatorioExportar->Q_Registro = Q_Registro;
    F_RelatorioExportar->ppRelatorio = ppRelatorio;
    F_RelatorioExportar->NumeroTotalColunas = NumeroTotalColunas;
    F_RelatorioExportar->ShowModal();
}

} // namespace ne::forms
