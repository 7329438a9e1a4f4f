/*
 * Case-insensitive comparison and search, plus trimming, replacing, splitting and joining, as thin
 * stateless wrappers over Qt's string operations. Input arrives as views that are read during the
 * call, and text results are returned as QStrings.
 */
#include "platform/util/strings.h"

namespace ne {

bool SameText(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int CompareText(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive); }

// The prefix comes before the text here, while ContainsText takes the text first; both are views,
// so swapped arguments still compile.
bool StartsText(QStringView prefix, QStringView text) { return text.startsWith(prefix, Qt::CaseInsensitive); }

bool EndsText(QStringView suffix, QStringView text) { return text.endsWith(suffix, Qt::CaseInsensitive); }

bool ContainsText(QStringView text, QStringView part) { return text.contains(part, Qt::CaseInsensitive); }

namespace {
// Tab, line breaks and space count as blank; the no-break space (code 160) does not.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 32; }
} // namespace

QString TrimLeft(QStringView text)
{
    qsizetype first = 0;
    while (first < text.size() && IsBlankOrControl(text[first]))
        ++first;
    return text.mid(first).toString();
}

QString TrimRight(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlankOrControl(text[end - 1]))
        --end;
    return text.left(end).toString();
}

QString Trim(QStringView text) { return TrimLeft(TrimRight(text)); }

QString ReplaceAll(QStringView text, QStringView from, QStringView to)
{
    QString result = text.toString();
    // QString::replace with an empty pattern would insert `to` around every character.
    if (!from.isEmpty())
        result.replace(from.toString(), to.toString(), Qt::CaseSensitive);
    return result;
}

QStringList Split(QStringView text, QStringView separator)
{
    if (text.isEmpty())
        return {};
    if (separator.isEmpty())
        return {text.toString()};
    QStringList items;
    for (QStringView item : text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive))
        items.append(item.toString());
    return items;
}

QString Join(const QStringList& items, QStringView separator) { return items.join(separator); }

} // namespace ne
