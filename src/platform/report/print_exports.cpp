#include "platform/report/print_exports.h"

#include "platform/report/exports.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ne::report {

namespace {

SpreadsheetOpener& Opener()
{
    static SpreadsheetOpener opener;
    return opener;
}

bool OpenSpreadsheet(const QString& path)
{
    if (Opener())
        return Opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// False when the file is there and the user keeps it.
bool MayWrite(const QString& path)
{
    return !QFileInfo::exists(path) ||
           ui::MessageDlg(QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?"),
                          ui::mtWarning, ui::mbYes | ui::mbNo) == ui::mrYes;
}

void Exported()
{
    ui::MessageDlg(QStringLiteral("Relatório exportado com sucesso"), ui::mtInformation, ui::mbOK);
}

void ExportAndOffer(RowSource& registros, const std::vector<ExportColumn>& columns, const QString& caminho)
{
    try {
        ExportXlsx(registros, columns, caminho, {QStringLiteral("Relatório"), false});
    } catch (const std::exception& error) {
        // The classic text, followed by what really went wrong.
        ui::MessageDlg(QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: "
                                      "Office ou OpenOffice.\r\n") +
                           QString::fromUtf8(error.what()),
                       ui::mtInformation, ui::mbOK);
        return;
    }
    if (ui::MessageDlgCaption(QStringLiteral(".:: Processo Concluído ::."),
                              QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                              ui::mtConfirmation, ui::mbYes | ui::mbNo) != ui::mrYes)
        return;
    if (!OpenSpreadsheet(caminho))
        ui::MessageDlgCaption(QStringLiteral(".:: Advertência ::."),
                              QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                             "Verifique se algum destes softwares estão instalado!"),
                              ui::mtWarning, ui::mbOK);
}

} // namespace

void SetSpreadsheetOpener(SpreadsheetOpener opener)
{
    Opener() = std::move(opener);
}

void ExportarExcel(RowSource& registros, const QString& caminho, int numeroTotalColunas)
{
    if (!MayWrite(caminho))
        return;
    {
        ui::WaitCursor wait(ui::WaitCursor::SqlWait);
        // The classic export leaves room beside the longest text of each column.
        ExportXlsx(registros, FirstFields(registros, numeroTotalColunas), caminho,
                   {QStringLiteral("Relatório"), true, 10});
    }
    Exported();
}

void ExportarExcel2(RowSource& registros, const QString& caminho)
{
    ExportAndOffer(registros, FirstFields(registros), caminho);
}

void ExportarExcelFiltroFields(RowSource& registros, const QString& pFields, const QString& caminho)
{
    ExportAndOffer(registros, FieldsByLabel(registros, pFields), caminho);
}

void ExportarCsvFiltroFields(RowSource& registros, const QString& caminho, const QString& pJsonArrayStr)
{
    try {
        ExportCsv(registros, ColumnsFromJson(registros, pJsonArrayStr), caminho);
    } catch (const std::exception& error) {
        throw EReportError(QStringLiteral("Erro ao Gerar Arquivo!\r") + QString::fromUtf8(error.what()));
    }
}

void ExportarPdf(Report& relatorio, const QString& caminho)
{
    if (!MayWrite(PdfPath(caminho)))
        return;
    ExportPdf(relatorio, caminho);
    Exported();
}

bool SalvarExportacao(const QString& formato, const QString& caminho, RowSource* registros, Report* relatorio)
{
    if (caminho.trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                       ui::mtInformation, ui::mbOK);
        return false;
    }
    switch (ParseExportFormat(formato)) {
    case ExportFormat::Pdf:
        if (!relatorio)
            throw EReportError(QStringLiteral("Não há relatório para exportar em PDF."));
        ExportarPdf(*relatorio, caminho);
        return true;
    case ExportFormat::Xlsx:
        if (!registros)
            throw EReportError(QStringLiteral("Não há registros para exportar para a planilha."));
        ExportarExcel2(*registros, caminho);
        return true;
    case ExportFormat::Csv:
        break;
    }
    throw EReportError(QStringLiteral("Formato de exportação desconhecido: \"%1\".").arg(formato));
}

} // namespace ne::report
