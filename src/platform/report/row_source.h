#pragma once
// The rows a report or an export reads: a forward cursor over records whose
// fields are read by name (case-insensitive, as FieldByName reads them).
// Datasets of the data layer, grids and in-memory lists are handed to the
// engine through this interface, so reports do not depend on where rows live.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace ne::report {

// A report or export that cannot be produced: the message is the one the user
// sees (Portuguese).
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

class RowSource {
public:
    virtual ~RowSource() = default;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;

    // Field names in field order.
    virtual QStringList FieldNames() const = 0;
    // The column title users see; the field name when none was given.
    virtual QString DisplayLabel(const QString& field) const;
    bool HasField(const QString& field) const;

    // Typed value of the current record: an invalid QVariant for NULL; ints,
    // doubles, QDate/QDateTime and QString as the column holds them. Unknown
    // fields throw EReportError.
    virtual QVariant Value(const QString& field) const = 0;
    // The text the user sees for the field (its display format applied).
    virtual QString DisplayText(const QString& field) const;
};

// What a value holds, as reports and exports tell numbers, dates and texts apart.
enum class ValueKind { Null, Integer, Float, Date, DateTime, Boolean, Text };
ValueKind KindOfValue(const QVariant& value);

// Text of a value under a display format in the classic mask syntax: numbers
// through FormatFloat ("#,##0.00"), dates through FormatDateTime
// ("dd/mm/yyyy"); no mask gives the plain text (dates as "dd/mm/yyyy", with
// the time when it is not midnight).
QString FormatValue(const QVariant& value, const QString& displayFormat = {});

// Rows held in memory: lists printed from a grid, tests, benchmarks.
class MemoryRowSource : public RowSource {
public:
    struct Field {
        QString name;
        QString label;          // empty: the name
        QString displayFormat;  // empty: plain text
    };

    explicit MemoryRowSource(std::vector<Field> fields);
    // Convenience: fields with names only.
    explicit MemoryRowSource(const QStringList& fieldNames);

    void AddRow(std::vector<QVariant> values);
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int RecNo() const { return current_; }

    void First() override { current_ = 0; }
    void Next() override;
    bool Eof() const override { return current_ >= RowCount(); }
    QStringList FieldNames() const override;
    QString DisplayLabel(const QString& field) const override;
    QVariant Value(const QString& field) const override;
    QString DisplayText(const QString& field) const override;

private:
    int IndexOf(const QString& field) const;

    std::vector<Field> fields_;
    std::vector<std::vector<QVariant>> rows_;
    int current_ = 0;
};

} // namespace ne::report
