/*
 * Settles the type of each column when it is built, then converts the values to it as rows are
 * fetched. A type comes from the inner cursor, else from the translator's hint, else from the
 * declared source column, else from the first row. That row is read early, kept in peeked_ and
 * handed out by the first Fetch, so no row is lost.
 */
#include "platform/data/result_cursor.h"

namespace ne::data {

namespace {

FieldType TypeOfHint(sql::ValueType type)
{
    switch (type) {
    case sql::ValueType::Date:
        return FieldType::DateTime;
    case sql::ValueType::Number:
        return FieldType::Float;
    case sql::ValueType::Text:
        return FieldType::String;
    default:
        return FieldType::Unknown;
    }
}

// Columns nothing else typed: numbers as the shared database gives them
// (floating point), texts, blobs.
FieldType TypeOfFirstValue(const QVariant& value)
{
    // Whole numbers become Float too, since a column that starts with 3 may go on with 3.5.
    switch (TypeOfValue(value)) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
        return FieldType::Float;
    case FieldType::Blob:
        return FieldType::Blob;
    case FieldType::DateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

}  // namespace

ResultCursor::ResultCursor(Connection& connection, std::unique_ptr<Cursor> inner,
                           const std::vector<sql::ColumnHint>& hints, QString shownSql)
    : inner_(std::move(inner)), shownSql_(std::move(shownSql)), columns_(inner_->Columns()),
      convert_(columns_.size(), false)
{
    // Hints describe the select list item by item until the first *; past
    // it they cannot be matched to columns.
    bool aligned = true;
    bool untyped = false;
    for (size_t i = 0; i < columns_.size(); ++i) {
        ColumnInfo& column = columns_[i];
        const sql::ColumnHint* hint = nullptr;
        if (aligned && i < hints.size()) {
            // For A, T.*, B the first column takes hint 0; the star at hint 1 then leaves every
            // later column without a hint, B included.
            if (hints[i].star)
                aligned = false;
            else
                hint = &hints[i];
        }
        if (hint)
            column.quoted = hint->quoted;
        // A type the inner cursor knows is kept and its values pass unconverted. The exception is
        // SQLite reporting, say, Float for an item hinted as Date, which becomes DateTime.
        if (column.type != FieldType::Unknown && !(hint && hint->type == sql::ValueType::Date
                                                   && connection.dialect() == Dialect::SQLite && !IsDateType(column.type)
                                                   && !IsTextType(column.type)))
            continue;
        FieldType type = hint ? TypeOfHint(hint->type) : FieldType::Unknown;
        if (type == FieldType::Unknown && hint && !hint->sourceColumn.isEmpty())
            type = connection.DeclaredType(hint->sourceTable, hint->sourceColumn);
        if (type != FieldType::Unknown) {
            column.type = type;
            convert_[i] = true;
        } else {
            untyped = true;
        }
    }
    if (!untyped)
        return;
    std::vector<QVariant> first;
    // Reached only when a column is still untyped, so other queries read no row before the first
    // Fetch. A failure to read surfaces from the constructor.
    if (FetchInner(first))
        peeked_ = std::move(first);
    else
        peekedEnd_ = true;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].type == FieldType::Unknown) {
            // An empty result offers no value to judge by, so the column becomes String.
            columns_[i].type = peeked_ ? TypeOfFirstValue((*peeked_)[i]) : FieldType::String;
            convert_[i] = true;
        }
}

bool ResultCursor::Fetch(std::vector<QVariant>& row)
{
    if (peeked_) {
        row = std::move(*peeked_);
        peeked_.reset();
    } else if (peekedEnd_ || !FetchInner(row)) {
        // Remembers the end, so that further calls do not ask the inner cursor again.
        peekedEnd_ = true;
        return false;
    }
    // The row read early is stored raw and converted here like the others; nulls stay null.
    for (size_t i = 0; i < columns_.size() && i < row.size(); ++i)
        if (convert_[i] && !row[i].isNull())
            row[i] = ConvertValue(row[i], columns_[i].type);
    return true;
}

bool ResultCursor::FetchInner(std::vector<QVariant>& row)
{
    try {
        return inner_->Fetch(row);
    } catch (const DatabaseError& error) {
        throw DatabaseError(error.DatabaseMessage(), shownSql_, error.SqlState());
    }
}

void ResultCursor::Close()
{
    // Drops a row still waiting and marks the end, so a Fetch after Close returns false without
    // reaching the inner cursor.
    peeked_.reset();
    peekedEnd_ = true;
    inner_->Close();
}

}  // namespace ne::data
