#pragma once

// Amounts in the tests' tables of cases are written as text, exactly as a
// clerk types them, so that no binary fraction creeps into an expected value.
#include "platform/util/decimal.h"

#include <QString>

namespace ne::testing {

inline Decimal D(const char* text)
{
    return Decimal::Parse(QString::fromLatin1(text));
}

} // namespace ne::testing
