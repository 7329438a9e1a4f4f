#include "forms/print_form5.h"

#include "platform/report/preview.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <QApplication>

namespace ne::forms {

TF_Print_Form5::TF_Print_Form5(QWidget* owner, const QString& name) : Form(owner, name)
{
    SetCaption(QStringLiteral("Relatorio"));
    SetPosition(ui::FormPosition::ScreenCenter);
    SetKeyPreview(true);

    ToolBar1 = new ui::ToolBar(this, QStringLiteral("ToolBar1"));
    ToolBar1->SetAlign(ui::Align::Top);
    B_Visualiza = new ui::Button(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                 QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = new ui::Button(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"));
    B_Exportar = new ui::Button(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"));
    B_Exportar->SetVisible(false);
    B_Envia = new ui::Button(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                             QStringLiteral("Enviar E-mail"));
    B_Envia->SetVisible(false);
    B_Sair = new ui::Button(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Fechar a janela"));
    B_Sair->OnClick = [this] { B_SairClick(); };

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

void TF_Print_Form5::FormCreate()
{
    ui::App().ProcessMessages();
    // The derived form's constructor gave the buttons their handlers.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this] { Guarded(EventoVisualizaFilho); };
    B_Imprime->OnClick = [this] { Guarded(EventoImprimeFilho); };
    BotaoClicado = false;
}

void TF_Print_Form5::Guarded(const ui::NotifyEvent& handler)
{
    SetActiveControl(nullptr);  // a pending exit check runs first
    if (BotaoClicado)
        return;
    BotaoClicado = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{BotaoClicado};
    if (handler)
        handler();
}

void TF_Print_Form5::FormKeyPress(QChar& key)
{
    if (key != u'\r')
        return;
    auto* focused = dynamic_cast<ui::Component*>(QApplication::focusWidget());
    // Memos take Enter as a new line; grids move between their own columns.
    if (focused && (focused->IsA(ui::ControlKind::Memo) || focused->IsA(ui::ControlKind::Grid)))
        return;
    SelectNext();
    key = QChar();
}

void TF_Print_Form5::B_ConfiguraClick()
{
    ui::PrinterSetup();
}

void TF_Print_Form5::B_SairClick()
{
    Close();
}

void TF_Print_Form5::Preview(report::Report& report)
{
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

} // namespace ne::forms
