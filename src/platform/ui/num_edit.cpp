/*
 * A numeric edit whose value lives in its own text: every read parses the characters again, and
 * every setter writes them in fixed notation. Keys arrive at keyPressEvent, which refuses some
 * itself and hands the rest to Type, or to the plain edit when the box is judged on exit. Leaving
 * goes through CanExit, which checks the text, rewrites it as held and then tests the range.
 * DecimalValue must only be reached after FitsPrecision has passed, so callers here test that
 * first. Without the focus the box paints DisplayText instead of the raw text.
 */
#include "platform/ui/num_edit.h"

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/util/format.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionFrame>

#include <optional>

namespace ne::ui {

namespace {

// Asked for on each call and never stored. The text of a box is written with this separator, so it
// has to stay the same while a box holds text: with '.' in force, "1234,50" would be read as
// 123450.
QChar DecimalSeparator()
{
    return FormatSettings().DecimalSeparator;
}

// Backspace and the clipboard keys Ctrl+C, Ctrl+V, Ctrl+X.
bool IsEditingKey(QChar ch)
{
    return ch == QChar(8) || ch == QChar(3) || ch == QChar(22) || ch == QChar(24);
}

// What the database's floating columns keep exactly.
constexpr int kDefaultPrecision = 15;

// The digits of a typed number: those before the first decimal separator
// (leading zeros dropped) and those after it; every other character skipped.
struct TypedNumber {
    // Empty for "0,50" and "7" for "007,5", so its size is the count of significant integer digits
    // that FitsPrecision needs.
    QString integer;
    QString fraction;
    bool negative = false;
};

// Later separators are skipped like any other character: with a comma as separator, "1,2,3" gives
// integer "1" and fraction "23". A minus counts only as the very first character.
TypedNumber ReadTyped(const QString& text)
{
    const QChar separator = DecimalSeparator();
    TypedNumber number;
    bool separatorSeen = false;
    for (const QChar c : text) {
        if (c.isDigit()) (separatorSeen ? number.fraction : number.integer) += c;
        else if (c == separator) separatorSeen = true;
    }
    while (number.integer.startsWith(QLatin1Char('0'))) number.integer.remove(0, 1);
    number.negative = text.startsWith(QLatin1Char('-'));
    return number;
}

// A number typed freely, written the way the box writes it: "1.234,50" (dots
// group thousands when a comma parts the decimals) and "1234.50" both give
// "1234,50". Nothing when the text is no number.
std::optional<QString> PlainNumber(const QString& typed)
{
    QString body = typed.trimmed();
    const bool negative = body.startsWith(QLatin1Char('-'));
    if (negative) body.remove(0, 1);
    // With a comma present the dots go, wherever they stand. Without one each dot becomes a comma,
    // so "1.234.567" turns into "1,234,567" and fails the pattern below, which takes a single
    // comma.
    if (body.contains(QLatin1Char(','))) body.remove(QLatin1Char('.'));
    else body.replace(QLatin1Char('.'), QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^(\\d+(,\\d*)?|,\\d+)$"));
    if (!number.match(body).hasMatch()) return std::nullopt;
    // ReadTyped and Value look for the configured separator, so the comma used for matching is
    // turned into it last.
    body.replace(QLatin1Char(','), DecimalSeparator());
    return negative ? QLatin1Char('-') + body : body;
}

// Two decimals with thousands give "#,##0.00"; no decimals without thousands give "0", with no
// trailing point.
QString NumberMask(int decimals, bool thousands)
{
    QString mask = thousands ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0) mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

} // namespace

QString ExcessDecimalsRefusal(const QString& text, const QString& named, int decimals)
{
    return QStringLiteral("O valor %1 tem mais casas decimais do que %2 guarda: são aceitas %3 depois da vírgula.")
        .arg(text.trimmed(), named.isEmpty() ? QStringLiteral("o campo") : named)
        .arg(decimals);
}

// "1.234,50" counts 2, "1234.5" counts 1 and "1.234.567" counts 0. The comma is looked for
// literally here, not through DecimalSeparator.
int TypedDecimals(const QString& text, bool typing)
{
    const QString t = text.trimmed();
    if (const qsizetype comma = t.lastIndexOf(u','); comma >= 0)
        return int(t.size() - comma - 1);
    const qsizetype point = t.indexOf(u'.');
    if (point < 0 || t.indexOf(u'.', point + 1) >= 0)
        return 0;  // no point, or points grouping thousands
    // One to three digits, a point and up to three more may still become a grouped number. While
    // typing, "7.125" therefore counts 0, but "7.1254" counts 4 and "1234.5" counts 1, since
    // neither can be grouping.
    static const QRegularExpression grouping(QStringLiteral("^[-+]?\\d{1,3}\\.\\d{0,3}$"));
    if (typing && grouping.match(t).hasMatch())
        return 0;
    return int(t.size() - point - 1);
}

TNumEdit::TNumEdit(QWidget* parent, const QString& name, ControlKind kind)
    : Edit(parent, name, kind), precision_(kDefaultPrecision)
{
    Edit::SetAlignment(alignment_);
    SetValue(0);
}

// No thousands dots: in a box without decimals that is checked on exit, "1.234" would be read back
// as one and a fraction.
QString TNumEdit::FixedText(double value) const
{
    return FormatFloat(NumberMask(decimals_, false), value);
}

// A text that is no number comes back as it stands, so the readers still pick the digits out of
// it; CheckValue is what refuses it.
QString TNumEdit::Typed() const
{
    if (!checked_on_exit_) return text();
    return PlainNumber(text()).value_or(text());
}

QString TNumEdit::DisplayText() const
{
    if (Empty()) return {};
    // The precision test comes before DecimalValue, which throws on a larger text. A text that
    // would be refused on leaving is painted raw, so the user sees what was typed.
    if (!FitsPrecision() || (checked_on_exit_ && !PlainNumber(text()))) return text();
    return FormatFloat(NumberMask(decimals_, show_separator_), DecimalValue());
}

Decimal TNumEdit::DecimalValue() const
{
    const TypedNumber typed = ReadTyped(Typed());
    // Digits past Decimal::Scale are cut before parsing. While decimals_ is below that scale, the
    // digit that decides the rounding is still there.
    const QString digits = (typed.integer.isEmpty() ? QStringLiteral("0") : typed.integer) + QLatin1Char('.') +
                           (typed.fraction.isEmpty() ? QStringLiteral("0") : typed.fraction.left(Decimal::Scale));
    // The size is rounded first and the sign put on afterwards, so halves move away from zero:
    // "-1,005" with two decimals gives -1.01.
    const Decimal value = Decimal::Parse(digits).Round(decimals_, RoundingMode::HalfUp);
    return typed.negative ? -value : value;
}

void TNumEdit::SetDecimalValue(const Decimal& value)
{
    setText(FormatFloat(NumberMask(decimals_, false), value));
    // Selecting everything lets the next typed character replace the value just written.
    if (hasFocus()) selectAll();
    update();
}

void TNumEdit::SetPrecision(int precision)
{
    precision_ = precision > 0 ? precision : kDefaultPrecision;
}

QString TNumEdit::Named() const
{
    const QString label = DisplayLabel();
    return label.isEmpty() ? QString() : QStringLiteral("'%1'").arg(label);
}

// With the defaults, 15 - 2 = 13. When the decimals use up the whole precision it is 0, and only
// numbers such as "0,50" fit.
int TNumEdit::IntegerDigits() const
{
    return std::max(0, precision_ - decimals_);
}

// Only integer digits are counted; surplus decimals are a matter for CheckValue and the rounding.
bool TNumEdit::FitsPrecision() const
{
    return ReadTyped(Typed()).integer.size() <= IntegerDigits();
}

QString TNumEdit::Caption() const
{
    const QString label = DisplayLabel();
    return label.isEmpty() ? QStringLiteral("Este campo") : QStringLiteral("O campo \"%1\"").arg(label);
}

// Changes nothing in the box and sets `refusal` only when it returns false. The first failing rule
// gives the message.
bool TNumEdit::CheckValue(QString& refusal) const
{
    // This goes first because the later tests pick digits out of whatever text there is. A blank
    // text is let through and reads as zero.
    if (checked_on_exit_ && !text().trimmed().isEmpty() && !PlainNumber(text())) {
        refusal = QStringLiteral("%1 aceita somente números: \"%2\" não é um número válido.")
                      .arg(Caption(), text().trimmed());
        return false;
    }
    // A point parts the decimals of a text without a comma; one the keyboard
    // let through as possibly grouping thousands ("7.125") would be rounded.
    if (!text().contains(u',') && TypedDecimals(text(), false) > decimals_) {
        refusal = ExcessDecimalsRefusal(text(), Named(), decimals_);
        return false;
    }
    if (!FitsPrecision()) {
        const QString where = Named().isEmpty() ? QStringLiteral("é grande demais") : QStringLiteral("não cabe em ") + Named();
        refusal = QStringLiteral("O valor %1 %2: são aceitos até %3 dígitos antes da vírgula e %4 depois.")
                      .arg(text().trimmed(), where)
                      .arg(IntegerDigits())
                      .arg(decimals_);
        return false;
    }
    // "-0,00" passes, because Value gives a plain zero for it.
    if (!allow_negative_ && Value() < 0) {
        refusal = checked_on_exit_ ? Caption() + QStringLiteral(" não aceita valor negativo.") : NegativeRefusal();
        return false;
    }
    return true;
}

QString TNumEdit::NegativeRefusal() const
{
    return Named().isEmpty() ? QStringLiteral("O valor não pode ser negativo.")
                             : QStringLiteral("O valor de %1 não pode ser negativo.").arg(Named());
}

// Unlike DecimalValue it does not round to decimals_, so a pasted "1,239" gives 1.239 until the
// box is left.
double TNumEdit::Value() const
{
    // "0" + every digit + the first decimal separator; everything else (the
    // thousands dots of a pasted "1.234,5", letters) is skipped.
    const QString current = Typed();
    const QChar separator = DecimalSeparator();
    QString number = QStringLiteral("0");
    bool separatorSeen = false;
    for (const QChar c : current) {
        if (c.isDigit()) {
            number += c;
        } else if (c == separator && !separatorSeen) {
            number += c;
            separatorSeen = true;
        }
    }
    // A number still being typed may end in the separator: "12," is read as "012".
    if (number.endsWith(separator)) number.chop(1);
    const double value = StrToFloatDef(number, 0.0);
    return value != 0 && current.startsWith(QLatin1Char('-')) ? -value : value;
}

void TNumEdit::SetValue(double value)
{
    setText(FixedText(value));
    if (hasFocus()) selectAll();
    update();
}

// The value is read under the old decimals before they change, then written under the new ones:
// "1,25" becomes "1,250" when going from two to three. A text beyond the precision is left
// untouched, as DecimalValue would throw on it.
void TNumEdit::SetDecimals(int decimals)
{
    const bool fits = FitsPrecision();
    const Decimal value = fits ? DecimalValue() : Decimal();
    decimals_ = std::clamp(decimals, 0, Decimal::Scale);
    if (fits) SetDecimalValue(value);
}

void TNumEdit::SetShowSeparator(bool show)
{
    show_separator_ = show;
    update();
}

// The alignment is kept twice: Edit uses its own while the box has the focus, and paintEvent uses
// alignment_ otherwise.
void TNumEdit::SetAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    Edit::SetAlignment(alignment);
    update();
}

// Setting one limit leaves the other in force at 0: a maximum of 100 alone also refuses -1.
bool TNumEdit::InRange() const
{
    if (min_value_ == 0 && max_value_ == 0) return true;
    const double value = Value();
    return value >= min_value_ && value <= max_value_;
}

bool TNumEdit::CanExit()
{
    QString refusal;
    if (!CheckValue(refusal)) {
        MessageDlg(refusal, mtError, mbOK);
        // Tells focusInEvent not to rewrite the text when the focus returns, so the refused entry
        // stays there to be corrected.
        keeping_focus_ = true;
        selectAll();
        return false;
    }
    // A pasted text with more decimals than the box keeps, or one typed
    // freely: shown as held.
    if (!Empty() && (checked_on_exit_ || ReadTyped(text()).fraction.size() > decimals_))
        SetDecimalValue(DecimalValue());
    // The range is tested after the rewriting, so it judges the rounded value: with a maximum of
    // 10, a pasted "10,004" has become "10,00" and passes.
    if (InRange()) {
        update();
        return true;
    }
    if (OnOutOfRange) OnOutOfRange();
    else Beep();
    keeping_focus_ = true; // the focus comes straight back: not a new entry
    selectAll();
    return false;
}

// True means the key was dealt with, even if the text did not change; false makes the caller beep.
// setText moves the caret to the end, so each branch that uses it puts the caret back.
bool TNumEdit::Type(QChar ch)
{
    const QChar separator = DecimalSeparator();
    if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) ch = separator;

    const QString current = text();
    const bool allSelected = !current.isEmpty() && selectedText() == current;
    const bool nothingSelected = !hasSelectedText();
    const int caret = cursorPosition();

    const bool allowed = ch.isDigit() || ch == QLatin1Char('-') || ch == separator || IsEditingKey(ch);
    if (!allowed) return false;
    // A character placed before the minus would push it off the first position, and the readers
    // would no longer see the number as negative.
    if (caret == 0 && nothingSelected && current.startsWith(QLatin1Char('-')) && ch != QLatin1Char('-'))
        return false;
    if (ch == separator && decimals_ == 0) return false;
    if (IsEditingKey(ch)) return true; // left to the edit (caller passes it on)

    // The sign follows the value, so on zero the key is taken but changes nothing. "12,50" with
    // the caret at 1 becomes "-12,50" with the caret at 2. When everything is selected, the minus
    // replaces the text further down instead.
    if (ch == QLatin1Char('-') && !allSelected) {
        const double value = Value();
        if (value > 0) {
            setText(QLatin1Char('-') + current);
            setCursorPosition(caret + 1);
        } else if (value < 0) {
            setText(current.mid(1));
            setCursorPosition(std::max(0, caret - 1));
        }
        return true;
    }

    const int separatorAt = current.indexOf(separator);
    if (ch == separator && !allSelected) {
        // A second separator is not entered; the key moves the caret to the first decimal.
        if (separatorAt >= 0) {
            deselect();
            setCursorPosition(separatorAt + 1);
            return true;
        }
        QString next = current;
        // What stands right of the caret becomes the decimals, so the surplus is cut: "12345" with
        // the caret at 2 and two decimals becomes "12,34".
        if (next.size() - caret > decimals_) next = next.left(caret + decimals_);
        next.insert(caret, separator);
        setText(next);
        setCursorPosition(caret + 1);
        return true;
    }

    // With the decimals full, a digit overwrites instead of growing the text: in "12,34" with the
    // caret at 3, typing 9 gives "12,93". At the end of the text there is no place left, and the
    // digit is refused.
    if (ch.isDigit() && nothingSelected && separatorAt >= 0 && caret > separatorAt &&
        current.size() - separatorAt - 1 >= decimals_) {
        if (caret >= current.size()) return false;
        QString next = current;
        next.chop(1); // the new digit takes the last one's place
        next.insert(caret, ch);
        setText(next);
        setCursorPosition(caret + 1);
        return true;
    }

    // Replaces the selection, if there is one. The number of integer digits is not limited here;
    // CheckValue judges it on leaving.
    insert(QString(ch));
    return true;
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    if (checked_on_exit_ && !isReadOnly() && !typed.isEmpty() && typed.at(0).isDigit()) {
        // Judged on leaving, but a digit past the decimals the box keeps
        // would only be rounded away: refused as it is typed.
        QString next = text();
        // Builds the text as it would be after the key, with the selection replaced, so it can be
        // judged before the edit changes.
        qsizetype at = cursorPosition();
        if (hasSelectedText()) {
            at = selectionStart();
            next.remove(at, selectedText().size());
        }
        next.insert(at, typed);
        // The second test lets through digits that do not add decimals: with "1,255" already
        // pasted, a 3 typed in front is accepted, as the count stays at 3.
        if (TypedDecimals(next, true) > decimals_ && TypedDecimals(next, true) > TypedDecimals(text(), true)) {
            Beep();
            event->accept();
            return;
        }
    }
    if (typed.isEmpty() || isReadOnly() || checked_on_exit_) {
        Edit::keyPressEvent(event); // navigation, Delete, ...
        return;
    }
    const QChar ch = typed.at(0);
    const bool numberCharacter = ch.isDigit() || ch == QLatin1Char('-') || ch == QLatin1Char(',') ||
                                 ch == QLatin1Char('.') || IsEditingKey(ch);
    if (!numberCharacter && ch.isPrint()) {
        MessageDlg(QStringLiteral("'%1' não é aceito %2: digite apenas números.")
                       .arg(ch)
                       .arg(Named().isEmpty() ? QStringLiteral("neste campo") : QStringLiteral("em ") + Named()),
                   mtWarning, mbOK);
        event->accept();
        return;
    }
    // The minus is still let through on a negative value, where it takes the sign away.
    if (ch == QLatin1Char('-') && !allow_negative_ && !(Value() < 0)) {
        MessageDlg(NegativeRefusal(), mtWarning, mbOK);
        event->accept();
        return;
    }
    if (!Type(ch)) {
        Beep();
        event->accept();
        return;
    }
    // Type only approves the editing keys and the edit carries them out. For the others Type has
    // already changed the text, and passing them on would enter them twice.
    if (IsEditingKey(ch)) Edit::keyPressEvent(event);
    else event->accept();
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    Edit::focusInEvent(event);
    // On a fresh entry the text is brought to fixed notation. A text too long for the precision is
    // left alone, since DecimalValue would throw.
    if (!keeping_focus_ && !Empty() && FitsPrecision()) SetDecimalValue(DecimalValue());
    // The flag covers a single return of the focus; the next entry counts as new.
    keeping_focus_ = false;
    selectAll();
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    // The press that brings the focus selects everything and does not reach the edit, which would
    // place the caret and drop the selection. Later presses place the caret as usual.
    if (!hasFocus() && event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        selectAll();
        event->accept();
        return;
    }
    Edit::mousePressEvent(event);
}

// With the focus the edit draws itself, caret and selection included. Otherwise only the frame
// comes from the style and the text is drawn here, which is why the setters call update().
void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        Edit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -2, 0);
    painter.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(Qt::gray));
    Qt::Alignment align = Qt::AlignVCenter;
    switch (alignment_) {
    case TextAlignment::Right: align |= Qt::AlignRight; break;
    case TextAlignment::Center: align |= Qt::AlignHCenter; break;
    case TextAlignment::Left: align |= Qt::AlignLeft; break;
    }
    painter.drawText(area, align, DisplayText());
}

} // namespace ne::ui
