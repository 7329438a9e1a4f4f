#pragma once
// Pieces the two backends share (internal to the data layer).
#include "platform/data/connection.h"

#include <QString>

namespace ne::data::backend {

// Type of a column from its declared type ("VARCHAR(60)", "NUMBER(15,2)",
// "DATE"); size, precision and scale from the parentheses.
ColumnInfo ColumnFromDeclaredType(const QString& name, const QString& declaredType);

}  // namespace ne::data::backend
