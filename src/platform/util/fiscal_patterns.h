#pragma once
// The shapes of the fiscal identifiers that every layer checks before it
// sends or stores one, from the services' clients to the business checks.
// Since July 2026 a CNPJ may carry upper-case letters in its first twelve
// positions (its two check digits stay numeric); an NF-e or CT-e access key
// carries its issuer's CNPJ in positions 7 to 20, so those may hold letters
// too and every other position is a digit. The check digits themselves are
// the business routines' concern.
#include <QRegularExpression>

namespace ne {

inline const QRegularExpression& PadraoChaveAcesso()
{
    static const QRegularExpression padrao(QStringLiteral("^[0-9]{6}[0-9A-Z]{14}[0-9]{24}$"));
    return padrao;
}

inline const QRegularExpression& PadraoCnpj()
{
    static const QRegularExpression padrao(QStringLiteral("^[0-9A-Z]{12}[0-9]{2}$"));
    return padrao;
}

} // namespace ne
