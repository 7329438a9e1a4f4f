#pragma once
// Named values for a test's statements, bound rather than written into the
// SQL text: {{"ID", 5}, {"NOME", QStringLiteral("x")}}. Each parameter takes
// the type of its value.
#include "platform/data/params.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace ne::test {

inline data::Params Valores(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(data::ftUnknown, QString::fromLatin1(nome)).SetValue(valor);
    return params;
}

} // namespace ne::test
