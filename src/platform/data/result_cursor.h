#pragma once
// A cursor over a translated SELECT that gives every column the type business
// code expects: expression columns that SQLite cannot type (SYSDATE, NVL of
// a date column, MAX(...)) take the translator's hint or the declared type of
// the column they follow, so a date reads as QDateTime on both backends
// (internal).
#include "platform/data/connection.h"
#include "platform/data/sql/translator.h"

#include <memory>
#include <optional>

namespace ne::data {

class ResultCursor final : public Cursor {
public:
    // A failure to read a row names `shownSql`, the statement as business
    // code wrote it (secrets masked).
    ResultCursor(Connection& connection, std::unique_ptr<Cursor> inner, const std::vector<sql::ColumnHint>& hints,
                 QString shownSql);

    const std::vector<ColumnInfo>& Columns() const override { return columns_; }
    bool Fetch(std::vector<QVariant>& row) override;
    void Close() override;

private:
    bool FetchInner(std::vector<QVariant>& row);

    std::unique_ptr<Cursor> inner_;
    QString shownSql_;
    std::vector<ColumnInfo> columns_;
    std::vector<bool> convert_;
    std::optional<std::vector<QVariant>> peeked_;
    bool peekedEnd_ = false;
};

}  // namespace ne::data
