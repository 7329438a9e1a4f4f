/*
 * Lays the records of a data source out as a fixed set of row frames, with one set of live
 * controls that travels to the current record's row while labels stand in for them elsewhere.
 * Dataset notifications arrive through data_ and mostly end in Refresh, which picks the first
 * visible position top_ and calls Layout; scrolling by the user changes top_ and calls Layout
 * alone. Positions count a record being inserted, record numbers of data_ do not, and Layout
 * converts between the two. The columns of data_, controls_, places_ and each row's texts share
 * one index, so AddControl must extend them together.
 */
#include "forms/ctrl_grid.h"

#include <QEvent>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

namespace ne::forms {

DBCtrlGrid::DBCtrlGrid(QWidget* parent, const QString& name, data::DataSource* source, int rowCount, int rowHeight)
    : Panel(parent, name), scroll_(new QScrollBar(Qt::Vertical, this)), rowHeight_(rowHeight)
{
    setFrameShape(QFrame::StyledPanel);
    for (int i = 0; i < rowCount; ++i) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setAutoFillBackground(true);
        frame->installEventFilter(this);
        rows_.push_back({frame, {}});
    }
    // Runs only when the user scrolls, because Refresh blocks the bar's signals; the current
    // record may therefore leave the visible rows here.
    QObject::connect(scroll_, &QScrollBar::valueChanged, this, [this](int top) {
        top_ = top;
        Layout();
    });
    // The handlers are in place before SetDataSource, so a notification raised while connecting
    // already finds them.
    data_.OnReset = [this] { Refresh(); };
    data_.OnCurrentChanged = [this] { Refresh(); };
    data_.OnRowsAdded = [this](int, int) { Refresh(); };
    // A changed value moves no record, so the texts are redrawn without pulling the current record
    // back into view.
    data_.OnRowChanged = [this](int) { Layout(); };
    data_.OnStateChange = [this] { Refresh(); };
    data_.SetDataSource(source);
    setMinimumHeight(rowCount * rowHeight + 2 * frameWidth());
}

DBCtrlGrid::~DBCtrlGrid() = default;

void DBCtrlGrid::AddControl(ui::Control& control, const QString& field)
{
    data_.AddColumn(field);
    controls_.push_back(&control);
    // The bounds are read once, here, as the place within a row; the control must have them
    // already, because Layout moves it from now on.
    places_.push_back(control.Widget()->geometry());
    for (Row& row : rows_) {
        auto* text = new QLabel(row.frame);
        text->setGeometry(places_.back());
        text->setFrameShape(QFrame::StyledPanel);
        text->setIndent(3);
        row.texts.push_back(text);
    }
    Layout();
}

int DBCtrlGrid::CurrentPosition() const
{
    if (!data_.Active())
        return -1;
    // A record being inserted stands before the current one, or at the end.
    const int current = data_.CurrentRow();
    // With 5 records and an insert at the end this gives 5, one past the last record number, and
    // Records() gives 6.
    return current < 0 && Inserting() ? data_.RowCount() : current;
}

bool DBCtrlGrid::Inserting() const
{
    // Active() is tested first because DataSet() is dereferenced.
    return data_.Active() && data_.DataSet()->State() == data::dsInsert;
}

int DBCtrlGrid::Records() const
{
    return data_.RowCount() + (Inserting() ? 1 : 0);
}

int DBCtrlGrid::CurrentRow() const
{
    const int row = CurrentPosition() - top_;
    return CurrentPosition() >= 0 && row >= 0 && row < RowCount() ? row : -1;
}

QString DBCtrlGrid::RowText(int row, const QString& field) const
{
    // isHidden() reports only an explicit hide, so the text is found even while the panel itself
    // is not on screen. An unknown field gives an empty string.
    for (size_t i = 0; i < controls_.size(); ++i)
        if (data_.Columns(int(i)).FieldName() == field)
            return rows_.at(size_t(row)).texts[i]->isHidden() ? QString() : rows_.at(size_t(row)).texts[i]->text();
    return {};
}

void DBCtrlGrid::Refresh()
{
    // Keep the current record in sight.
    const int shown = RowCount();
    const int records = Records();
    const int current = CurrentPosition();
    int top = top_;
    if (current >= 0 && current < top)
        top = current;
    else if (current >= top + shown)
        top = current - shown + 1;
    // With 20 records, 8 rows and top 0, current position 10 gives top 3, within the limits 0 to
    // 12. The clamp also pulls top back when records have gone.
    top = std::clamp(top, 0, std::max(0, records - shown));
    // setRange may itself change the value, which would run Layout with a half-updated position.
    const QSignalBlocker quiet(scroll_);
    scroll_->setRange(0, std::max(0, records - shown));
    scroll_->setPageStep(shown);
    scroll_->setValue(top);
    top_ = top;
    Layout();
}

void DBCtrlGrid::Layout()
{
    const QRect area = contentsRect();
    const int width = area.width() - scroll_->sizeHint().width();
    scroll_->setGeometry(area.left() + width, area.top(), scroll_->sizeHint().width(), area.height());
    const int current = CurrentPosition();
    const int records = Records();
    for (int i = 0; i < RowCount(); ++i) {
        Row& row = rows_[size_t(i)];
        row.frame->setGeometry(area.left(), area.top() + i * rowHeight_, width, rowHeight_);
        const int position = top_ + i;
        const bool live = position == current;
        row.frame->setBackgroundRole(live ? QPalette::AlternateBase : QPalette::Window);
        // The records after one being inserted stand one row further down.
        const int record = Inserting() && position > current ? position - 1 : position;
        for (size_t c = 0; c < row.texts.size(); ++c) {
            row.texts[c]->setVisible(!live && position < records);
            row.texts[c]->setText(live ? QString() : data_.CellText(record, int(c)));
        }
    }
    const int row = CurrentRow();
    for (size_t c = 0; c < controls_.size(); ++c) {
        QWidget* widget = controls_[c]->Widget();
        // The controls disappear while the current record is scrolled away; otherwise they would
        // stay over another record's row.
        widget->setVisible(row >= 0);
        if (row >= 0) {
            widget->setGeometry(places_[c].translated(area.left(), area.top() + row * rowHeight_));
            widget->raise();
        }
    }
}

bool DBCtrlGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < RowCount(); ++i) {
            const int record = top_ + i;
            // Empty rows and the current row are passed over, so a click there posts nothing.
            if (watched != rows_[size_t(i)].frame || record >= data_.RowCount() || i == CurrentRow())
                continue;
            // Leaving the row being typed posts it, as moving to another record does.
            ui::RunHandler(this, [this, record] {
                data::DataSet& dataSet = *data_.DataSet();
                if (dataSet.State() == data::dsEdit || dataSet.State() == data::dsInsert)
                    dataSet.Post();
                data_.MakeCurrent(record);
            });
        }
    }
    return Panel::eventFilter(watched, event);
}

void DBCtrlGrid::resizeEvent(QResizeEvent* event)
{
    Panel::resizeEvent(event);
    Layout();
}

} // namespace ne::forms
