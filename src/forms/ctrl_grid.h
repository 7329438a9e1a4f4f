#pragma once
// A repeating row panel over a data source: its records one under the other,
// a fixed number of rows visible and a scroll bar for the others. The
// current record's row holds the data-aware controls the form put on the
// panel, so the user edits the record in its place; every other row shows the
// same fields as text where the controls stand. A click on a row makes its
// record current.
//
//   DBCtrlGrid1 = new DBCtrlGrid(Panel1, "DBCtrlGrid1", DS_Criterio, 8, 28);
//   DBEdit1 = new ui::DBEdit(DBCtrlGrid1, "DBEdit1", DS_Criterio, "VALOR1");
//   DBEdit1->SetBounds(368, 2, 120, 24);   // within the row
//   DBCtrlGrid1->AddControl(*DBEdit1, "VALOR1");
#include "platform/ui/controls.h"
#include "platform/ui/db_grid.h"

#include <vector>

class QLabel;
class QScrollBar;

namespace ne::forms {

class DBCtrlGrid : public ui::Panel {
public:
    DBCtrlGrid(QWidget* parent, const QString& name, data::DataSource* source, int rowCount, int rowHeight);
    ~DBCtrlGrid() override;

    // A control of the row, made with this panel as parent and placed within
    // the first row; it shows `field` of the current record.
    void AddControl(ui::Control& control, const QString& field);
    int RowCount() const { return int(rows_.size()); }
    // The text visible row `row` shows for `field`; empty for the current
    // record's row, whose controls show it.
    QString RowText(int row, const QString& field) const;
    // Visible row of the current record; -1 when none or scrolled away.
    int CurrentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        QFrame* frame;
        std::vector<QLabel*> texts;  // one per control
    };
    // Position of the current record among all (a record being inserted
    // included); -1 when none.
    int CurrentPosition() const;
    bool Inserting() const;
    // Every record, one being inserted included.
    int Records() const;
    void Refresh();
    void Layout();

    // The grid's rows, told also when the dataset starts or ends an insert
    // (the row being typed appears or goes).
    class Records_ : public ui::GridData {
    public:
        std::function<void()> OnStateChange;
        void StateChanged() override
        {
            if (OnStateChange)
                OnStateChange();
        }
    };
    Records_ data_;
    std::vector<Row> rows_;
    std::vector<ui::Control*> controls_;
    std::vector<QRect> places_;  // of the controls, within a row
    QScrollBar* scroll_;
    int rowHeight_;
    int top_ = 0;
};

} // namespace ne::forms
