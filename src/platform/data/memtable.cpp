/*
 * Supplies a dataset with columns from definitions made in code and no source rows, so it opens
 * empty.
 */
#include "platform/data/memtable.h"

namespace ne::data {

MemTable::MemTable(QObject* owner) : DataSet(owner) {}

void MemTable::AddFieldDef(const QString& name, FieldType type, int size) { fieldDefs_.push_back({name, type, size}); }

void MemTable::CreateDataSet()
{
    Close();
    Open();
}

void MemTable::EmptyTable()
{
    CheckActive();
    // A pending edit or insert is cancelled first, so that no record is still being edited when
    // the rows go.
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    ClearRows();
}

std::vector<ColumnInfo> MemTable::OpenSource()
{
    std::vector<ColumnInfo> columns;
    for (const FieldDef& def : fieldDefs_) {
        ColumnInfo column;
        column.name = def.name;
        column.type = def.type;
        column.size = def.size;
        columns.push_back(column);
    }
    return columns;
}

}  // namespace ne::data
