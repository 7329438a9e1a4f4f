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
// clipboard keys get through, everything else beeps and is dropped; the
// decimals never grow beyond Decimals.

#include "platform/ui/controls.h"

namespace ne::ui {

class TNumEdit : public Edit {
public:
    TNumEdit(QWidget* parent, const QString& name, ControlKind kind = ControlKind::NumEdit);

    double Value() const;
    void SetValue(double value);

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString FixedText(double value) const;
    // Handles one typed character; returns false when it was refused.
    bool Type(QChar ch);
    bool Fits(const QString& text) const;

    int decimals_ = 2;
    double min_value_ = 0;
    double max_value_ = 0;
    bool show_separator_ = true;
    TextAlignment alignment_ = TextAlignment::Right;
    bool keeping_focus_ = false;
};

} // namespace ne::ui
