#pragma once
// What the coupon's TX2 texts share, the NFC-e's and the CF-e SAT's: the
// layout's number formats and the ICMS codes (origin digit + CST or CSOSN)
// by what their groups carry.
#include "platform/util/decimal.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <initializer_list>

namespace ne::edoc::cupom {

// A value in the layout's decimals.
inline QVariant Fmt(const Decimal& valor, int casas)
{
    return valor.Round(casas).ToString(casas);
}

inline QString Digitos(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

// "SAO JOSE" as "Sao Jose": each word's first letter upper case.
inline QString IniciaisMaiusculas(const QString& texto)
{
    QString r = texto.toLower();
    bool inicio = true;
    for (QChar& c : r) {
        if (inicio && c.isLetter())
            c = c.toUpper();
        inicio = !c.isLetterOrNumber();
    }
    return r;
}

inline bool Em(const QString& codigo, std::initializer_list<const char*> lista)
{
    return std::any_of(lista.begin(), lista.end(), [&](const char* c) { return codigo == QLatin1String(c); });
}

// The codes whose group carries the goods' origin.
inline const std::initializer_list<const char*> kCodigosComOrigem = {
    "000", "010", "020", "030", "040", "041", "050", "051", "060", "070", "090", "100", "101",
    "102", "110", "120", "130", "140", "141", "150", "151", "160", "170", "190", "200", "201",
    "202", "210", "220", "230", "240", "241", "250", "251", "260", "270", "290", "500", "900"};
// The Simples Nacional's (CSOSN).
inline const std::initializer_list<const char*> kCodigosSimples = {"101", "102", "201", "202", "500", "900"};
// The codes whose group carries the ICMS base, rate and value.
inline const std::initializer_list<const char*> kCodigosComAliquota = {
    "000", "010", "020", "051", "070", "090", "100", "110", "120", "151", "170", "190", "200", "210",
    "220", "251", "270", "290", "900"};

} // namespace ne::edoc::cupom
