#pragma once
// Today as the clerk types a date: the day the demo's load lists go out.
#include <QDate>
#include <QString>

namespace ne::printing::teste {

inline QString Hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace ne::printing::teste
