#pragma once
// The link between a dataset and what shows it (data-aware controls, detail
// queries). It passes on the dataset's notifications: as Qt signals, as the
// OnDataChange/OnStateChange events and to DataLink objects.
#include "platform/data/dataset.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace ne::data {

// Something that follows a data source (a detail query, a grid).
class DataLink {
public:
    virtual ~DataLink() = default;
    virtual void ActiveChanged() {}
    // The records changed (opened, scrolled to another record, refreshed).
    virtual void DataSetChanged() {}
    // A field of the current record changed (null: the whole record).
    virtual void RecordChanged(Field* field) {}
    virtual void StateChanged() {}
    // Before Post: controls write what the user typed into their fields.
    virtual void UpdateData() {}
};

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* owner = nullptr);
    ~DataSource() override;

    DataSet* GetDataSet() const { return dataSet_; }
    void SetDataSet(DataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Typing into a control of a browsing dataset puts it in edit state.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool autoEdit) { autoEdit_ = autoEdit; }
    DataSetState State() const;

    // Field null: the record changed as a whole (scroll, open, refresh).
    std::function<void(DataSource&, Field*)> OnDataChange;
    std::function<void(DataSource&)> OnStateChange;
    std::function<void(DataSource&)> OnUpdateData;

    void AddLink(DataLink* link);
    void RemoveLink(DataLink* link);

    // Called by the dataset.
    void NotifyActiveChanged();
    void NotifyDataChanged(Field* field);
    void NotifyStateChanged();
    void NotifyUpdateData();

signals:
    void dataChanged(ne::data::Field* field);
    void stateChanged();
    void activeChanged();

private:
    QPointer<DataSet> dataSet_;
    bool enabled_ = true;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

}  // namespace ne::data
