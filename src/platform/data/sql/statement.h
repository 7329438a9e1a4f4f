#pragma once
// Parsing and emission of one statement (the uncached path of Translator).
#include "platform/data/sql/translator.h"

namespace ne::data::sql {

std::shared_ptr<const Statement> TranslateStatement(Dialect dialect, const Catalog& catalog,
                                                    QStringView houseSql);

} // namespace ne::data::sql
