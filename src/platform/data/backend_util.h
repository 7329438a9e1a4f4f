#pragma once
// Pieces the two backends share (internal to the data layer).
#include "platform/data/connection.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace ne::data::backend {

// Type of a column from its declared type ("VARCHAR(60)", "NUMBER(15,2)",
// "DATE"); size, precision and scale from the parentheses.
ColumnInfo ColumnFromDeclaredType(const QString& name, const QString& declaredType);

// The UTF-8 bytes of a text parameter (1-based `index` of `sql`). A text with
// the NUL character is refused: PostgreSQL would cut it there and SQLite keep
// it, so the same lookup would find different rows on the two backends.
QByteArray TextParam(const QString& text, int index, const std::string& sql);

}  // namespace ne::data::backend
