#include "platform/data/datasource.h"

#include <algorithm>

namespace ne::data {

DataSource::DataSource(QObject* owner) : QObject(owner) {}

DataSource::~DataSource()
{
    // Nobody is told: whoever listens may be going away with this source.
    if (dataSet_)
        dataSet_->DetachSource(this);
}

void DataSource::SetDataSet(DataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachSource(this);
    NotifyActiveChanged();
}

void DataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    NotifyActiveChanged();
}

DataSetState DataSource::State() const { return dataSet_ && enabled_ ? dataSet_->State() : dsInactive; }

void DataSource::AddLink(DataLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void DataSource::RemoveLink(DataLink* link) { std::erase(links_, link); }

// Links may add or remove links while being told: work on a copy and skip
// the ones gone meanwhile.
template <typename Call>
static void ForEachLink(const std::vector<DataLink*>& links, Call&& call)
{
    const auto copy = links;
    for (DataLink* link : copy)
        if (std::find(links.begin(), links.end(), link) != links.end())
            call(link);
}

void DataSource::NotifyActiveChanged()
{
    if (!enabled_)
        return;
    ForEachLink(links_, [](DataLink* link) { link->ActiveChanged(); });
    emit activeChanged();
    if (OnStateChange)
        OnStateChange(*this);
    emit stateChanged();
}

void DataSource::NotifyDataChanged(Field* field)
{
    if (!enabled_)
        return;
    ForEachLink(links_, [&](DataLink* link) {
        if (field)
            link->RecordChanged(field);
        else
            link->DataSetChanged();
    });
    if (OnDataChange)
        OnDataChange(*this, field);
    emit dataChanged(field);
}

void DataSource::NotifyStateChanged()
{
    if (!enabled_)
        return;
    ForEachLink(links_, [](DataLink* link) { link->StateChanged(); });
    if (OnStateChange)
        OnStateChange(*this);
    emit stateChanged();
}

void DataSource::NotifyUpdateData()
{
    if (!enabled_)
        return;
    ForEachLink(links_, [](DataLink* link) { link->UpdateData(); });
    if (OnUpdateData)
        OnUpdateData(*this);
}

}  // namespace ne::data
