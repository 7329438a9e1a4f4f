#include "platform/report/exports.h"

#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace ne::report {

std::vector<ExportColumn> FirstFields(const RowSource& rows, int count)
{
    const QStringList fields = rows.FieldNames();
    const int taken = count <= 0 ? static_cast<int>(fields.size()) : std::min<int>(count, fields.size());
    std::vector<ExportColumn> columns;
    for (int i = 0; i < taken; ++i)
        columns.push_back({fields[i], rows.DisplayLabel(fields[i])});
    return columns;
}

std::vector<ExportColumn> FieldsByLabel(const RowSource& rows, const QString& labels)
{
    std::vector<ExportColumn> columns;
    for (const QString& field : rows.FieldNames()) {
        const QString label = rows.DisplayLabel(field);
        if (labels.contains(u',' + label + u','))
            columns.push_back({field, label});
    }
    return columns;
}

std::vector<ExportColumn> ColumnsFromJson(const RowSource& rows, const QString& jsonArray)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonArray.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw EReportError(QStringLiteral("A lista de colunas não é um array JSON válido: %1.")
                               .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                            : QStringLiteral("não é um array")));
    const QStringList fields = rows.FieldNames();
    std::vector<ExportColumn> columns;
    for (const QJsonValue& entry : document.array()) {
        const QJsonObject object = entry.toObject();
        for (const char* key : {"campo", "descricao"})
            if (!object.value(QLatin1String(key)).isString())
                throw EReportError(QStringLiteral("Valor \"%1\" não encontrado.").arg(QLatin1String(key)));
        const QString field = object.value(QLatin1String("campo")).toString();
        // The field name must match exactly: the list comes from the screen
        // that knows the dataset.
        if (fields.contains(field, Qt::CaseSensitive))
            columns.push_back({field, object.value(QLatin1String("descricao")).toString()});
    }
    return columns;
}

// ---- xlsx -------------------------------------------------------------------

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const { workbook_close(workbook); }
};

void Check(lxw_error result, const QString& path)
{
    if (result != LXW_NO_ERROR)
        throw EReportError(CannotWriteMessage(path, QString::fromUtf8(lxw_strerror(result))));
}

lxw_datetime ToLxw(const QDateTime& moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(),
            time.second() + time.msec() / 1000.0};
}

class XlsxWriter {
public:
    XlsxWriter(const QString& workPath, const QString& targetPath, const XlsxOptions& options)
        : targetPath_(targetPath), fitColumns_(options.fitColumns), textMargin_(options.textMargin)
    {
        const QByteArray file = QFile::encodeName(workPath);
        workbook_.reset(workbook_new(file.constData()));
        if (!workbook_)
            throw EReportError(CannotWriteMessage(targetPath, QStringLiteral("falha ao criar a planilha")));
        const QByteArray sheetName = options.sheetName.toUtf8();
        sheet_ = workbook_add_worksheet(workbook_.get(), sheetName.constData());
        if (!sheet_)
            throw EReportError(QStringLiteral("Nome de planilha inválido: \"%1\".").arg(options.sheetName));
        bold_ = workbook_add_format(workbook_.get());
        format_set_bold(bold_);
        date_ = workbook_add_format(workbook_.get());
        format_set_num_format(date_, "dd/mm/yyyy");
        dateTime_ = workbook_add_format(workbook_.get());
        format_set_num_format(dateTime_, "dd/mm/yyyy hh:mm:ss");
    }

    void Header(int column, const QString& title)
    {
        Widen(column, title.size(), 3);
        Check(worksheet_write_string(sheet_, 0, column, title.toUtf8().constData(), bold_), targetPath_);
    }

    void Cell(int row, int column, const QVariant& value, const QString& text)
    {
        const ValueKind kind = KindOfValue(value);
        if (kind == ValueKind::Null)
            return;
        Widen(column, text.size(), textMargin_);
        switch (kind) {
        case ValueKind::Integer:
        case ValueKind::Float:
            Check(worksheet_write_number(sheet_, row, column, value.toDouble(), nullptr), targetPath_);
            return;
        case ValueKind::Boolean:
            Check(worksheet_write_boolean(sheet_, row, column, value.toBool(), nullptr), targetPath_);
            return;
        case ValueKind::Date: {
            lxw_datetime date = ToLxw(QDateTime(value.toDate(), QTime(0, 0)));
            Check(worksheet_write_datetime(sheet_, row, column, &date, date_), targetPath_);
            return;
        }
        case ValueKind::DateTime: {
            lxw_datetime moment = ToLxw(value.toDateTime());
            Check(worksheet_write_datetime(sheet_, row, column, &moment, dateTime_), targetPath_);
            return;
        }
        case ValueKind::Null:
        case ValueKind::Text:
            break;
        }
        // Texts stay texts, also when they are made of digits.
        Check(worksheet_write_string(sheet_, row, column, value.toString().toUtf8().constData(), nullptr),
              targetPath_);
    }

    void Close()
    {
        if (fitColumns_)
            for (size_t column = 0; column < widths_.size(); ++column)
                worksheet_set_column(sheet_, column, column, widths_[column], nullptr);
        Check(workbook_close(workbook_.release()), targetPath_);
    }

private:
    void Widen(int column, qsizetype characters, int margin)
    {
        if (widths_.size() <= static_cast<size_t>(column))
            widths_.resize(column + 1, 8.43);  // the spreadsheet's default width
        if (widths_[column] < characters)
            widths_[column] = std::min<double>(characters + margin, 100);
    }

    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    QString targetPath_;
    bool fitColumns_;
    int textMargin_;
    std::vector<double> widths_;
};

} // namespace

void ExportXlsx(RowSource& rows, const std::vector<ExportColumn>& columns, const QString& path,
                const XlsxOptions& options)
{
    // Claimed first, so an unwritable path fails before any work.
    OutputFile output(path);
    QTemporaryFile work(QDir::tempPath() + QStringLiteral("/ne_export_XXXXXX.xlsx"));
    if (!work.open())
        throw EReportError(CannotWriteMessage(path, work.errorString()));
    work.close();

    XlsxWriter writer(work.fileName(), path, options);
    for (size_t c = 0; c < columns.size(); ++c)
        writer.Header(static_cast<int>(c), columns[c].title);
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row)
        for (size_t c = 0; c < columns.size(); ++c)
            writer.Cell(row, static_cast<int>(c), rows.Value(columns[c].field), rows.DisplayText(columns[c].field));
    writer.Close();

    QFile written(work.fileName());
    if (!written.open(QIODevice::ReadOnly))
        throw EReportError(CannotWriteMessage(path, written.errorString()));
    output.Device().write(written.readAll());
    output.Commit();
}

// ---- csv --------------------------------------------------------------------

namespace {

QString CsvValue(const QString& text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

void ExportCsv(RowSource& rows, const std::vector<ExportColumn>& columns, const QString& path)
{
    OutputFile output(path);
    QByteArray bytes("\xEF\xBB\xBF");
    auto line = [&](auto valueOf) {
        QString text;
        for (const ExportColumn& column : columns)
            text += CsvValue(valueOf(column)) + u';';
        bytes += text.toUtf8() + "\r\n";
    };
    line([](const ExportColumn& column) { return column.title; });
    for (; !rows.Eof(); rows.Next())
        line([&](const ExportColumn& column) { return rows.DisplayText(column.field); });
    output.Device().write(bytes);
    output.Commit();
}

// ---- pdf --------------------------------------------------------------------

QString PdfPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

QString ExportPdf(Report& report, const QString& path)
{
    const QString target = PdfPath(path);
    OutputFile output(target);
    {
        PdfSink sink(output.Device(), report.Title());
        report.Render(sink);
    }
    output.Commit();
    return target;
}

ExportFormat ParseExportFormat(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    if (key == u"EXCEL" || key == u"XLSX")
        return ExportFormat::Xlsx;
    if (key == u"CSV")
        return ExportFormat::Csv;
    if (key == u"PDF")
        return ExportFormat::Pdf;
    throw EReportError(QStringLiteral("Formato de exportação desconhecido: \"%1\".").arg(name));
}

} // namespace ne::report
