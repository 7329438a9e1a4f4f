#pragma once
// TNumEdit: the module's numeric input box.
//
// A single-line edit that takes only a signed decimal number with a fixed
// number of decimals. While it has the focus it is a plain edit showing the
// value in fixed notation ("1234,50"); without the focus it paints the value
// itself, with thousands separators when ShowSeparator ("1.234,50"). Leaving
// it with a value outside [MinValue, MaxValue] (both 0: no range) keeps the
// focus in the box: OnOutOfRange runs (or a beep sounds) and the exit handler
// does not.
//
// Typing: ',' and '.' both enter the decimal separator; '-' toggles the sign
// wherever the caret is; only digits, '-', the separator, Backspace and the
// clipboard keys get through: a letter or other character is refused with a
// message, a separator or digit out of place with a beep; the decimals never
// grow beyond Decimals.
//
// The value is an exact decimal: what the box shows is what it holds. It
// holds at most Precision digits, Decimals of them after the separator
// (15 unless set: what the database's floating columns keep exactly); leaving
// it with more integer digits, or with a negative value where AllowNegative
// is off, is refused with a message naming the box (DisplayLabel) and the
// focus stays. More decimals than Decimals (a pasted text) are rounded
// half-up on leaving.
//
// CheckedOnExit: the box takes the typing as a plain edit does and judges the
// whole text when it is left, refusing by name (DisplayLabel) a text that is
// no number ("1.234,50" and "1234.50" are numbers), one that does not fit or
// a negative one where AllowNegative is off; the focus stays. Without a
// comma a lone point parts the decimals: a digit past Decimals after it is
// refused as it is typed when the point cannot be grouping thousands, and
// such a text is refused on leaving ("7.125" in a box of two decimals).

#include "platform/ui/controls.h"
#include "platform/util/decimal.h"

namespace ne::ui {

class TNumEdit : public Edit {
public:
    TNumEdit(QWidget* parent, const QString& name, ControlKind kind = ControlKind::NumEdit);

    double Value() const;
    void SetValue(double value);
    // The exact value (more decimals than Decimals rounded half-up). Only for
    // a text within Precision (CheckValue); a larger one throws.
    Decimal DecimalValue() const;
    void SetDecimalValue(const Decimal& value);

    // Total digits held (integer and decimals); 0 restores the default.
    int Precision() const { return precision_; }
    void SetPrecision(int precision);
    // Off: a negative value is refused ("não pode ser negativo").
    bool AllowNegative() const { return allow_negative_; }
    void SetAllowNegative(bool allow) { allow_negative_ = allow; }
    // The name of the box in messages ("Frete").
    virtual QString DisplayLabel() const { return display_label_; }
    void SetDisplayLabel(const QString& label) { display_label_ = label; }
    // True when the text fits Precision and the sign rule; else false with
    // the Portuguese reason.
    bool CheckValue(QString& refusal) const;
    bool CheckedOnExit() const { return checked_on_exit_; }
    void SetCheckedOnExit(bool checked) { checked_on_exit_ = checked; }

    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals);
    double MinValue() const { return min_value_; }
    double MaxValue() const { return max_value_; }
    void SetMinValue(double value) { min_value_ = value; }
    void SetMaxValue(double value) { max_value_ = value; }
    bool ShowSeparator() const { return show_separator_; }
    void SetShowSeparator(bool show);
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment);

    // What the box shows without the focus (the painted text).
    QString DisplayText() const;
    bool InRange() const;

    NotifyEvent OnOutOfRange;

    bool CanExit() override;

protected:
    // An empty box holds no value (a null column): it shows empty and stays
    // so when it takes the focus.
    void SetEmptyIsNoValue(bool noValue) { empty_is_no_value_ = noValue; }
    bool Empty() const { return empty_is_no_value_ && text().trimmed().isEmpty(); }
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString FixedText(double value) const;
    // The text as the value is read from it (a freely typed number written
    // the box's way).
    QString Typed() const;
    // "O campo \"Frete\"" for the messages of a box checked on exit.
    QString Caption() const override;
    // Handles one typed character; returns false when it was refused.
    bool Type(QChar ch);
    // "'Frete'" for messages, or "" without a label.
    QString Named() const;
    QString NegativeRefusal() const;
    int IntegerDigits() const;
    bool FitsPrecision() const;

    int decimals_ = 2;
    int precision_;
    bool allow_negative_ = true;
    QString display_label_;
    double min_value_ = 0;
    double max_value_ = 0;
    bool show_separator_ = true;
    TextAlignment alignment_ = TextAlignment::Right;
    bool keeping_focus_ = false;
    bool checked_on_exit_ = false;
    bool empty_is_no_value_ = false;
};

// The decimals a typed amount carries: after its comma; without one, after a
// lone point, which then parts the decimals ("7.125" is seven and a
// fraction). `typing`: the text is still being typed, and a point that may
// yet be grouping thousands ("7.125" on its way to "7.125,00") counts none.
int TypedDecimals(const QString& text, bool typing);
// The refusal of an amount with more decimals than its box keeps; `named`
// the box as messages name it ("'Frete'"), empty when it has no label.
QString ExcessDecimalsRefusal(const QString& text, const QString& named, int decimals);

} // namespace ne::ui
