#pragma once
// Pieces the two backends share (internal to the data layer).
#include "platform/data/connection.h"

#include <QString>

namespace ne::data::backend {

// The connection string with any password removed ("password=..." of a
// conninfo, "user:secret@" of a URI), for error texts.
QString MaskConnectionString(const QString& serverName);

// Type of a column from its declared type ("VARCHAR(60)", "NUMBER(15,2)",
// "DATE"); size, precision and scale from the parentheses.
ColumnInfo ColumnFromDeclaredType(const QString& name, const QString& declaredType);

}  // namespace ne::data::backend
