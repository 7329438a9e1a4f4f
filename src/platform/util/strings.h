#pragma once
// Small text helpers with the classic semantics that the platform's callers
// expect (names, SQL text, settings lines). Business text cleaning (accents,
// padding for printing, digits only) lives with the business routines.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace ne {

// Case-insensitive comparison (Unicode case folding): "Nota" == "NOTA".
bool SameText(QStringView a, QStringView b);
// < 0, 0 or > 0, case-insensitive.
int CompareText(QStringView a, QStringView b);
bool StartsText(QStringView prefix, QStringView text);
bool EndsText(QStringView suffix, QStringView text);
bool ContainsText(QStringView text, QStringView part);

// Remove blanks and control characters (every character up to code 32) from
// both ends, the left or the right.
QString Trim(QStringView text);
QString TrimLeft(QStringView text);
QString TrimRight(QStringView text);

// Every occurrence of `from` replaced by `to`, exact case; an empty `from`
// changes nothing.
QString ReplaceAll(QStringView text, QStringView from, QStringView to);

// Split at each occurrence of `separator`, keeping empty items:
// Split("a;;b;", u";") = {"a", "", "b", ""}; an empty text gives no items.
QStringList Split(QStringView text, QStringView separator);
QString Join(const QStringList& items, QStringView separator);

} // namespace ne
