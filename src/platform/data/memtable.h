#pragma once
// An in-memory table: fields defined in code, rows kept in memory only (Close
// drops them), with every dataset feature (navigation, editing, filters,
// Locate, events).
#include "platform/data/dataset.h"

namespace ne::data {

struct FieldDef {
    QString name;
    FieldType type = ftString;
    int size = 0;
};

class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(QObject* owner = nullptr);

    std::vector<FieldDef>& FieldDefs() { return fieldDefs_; }
    void AddFieldDef(const QString& name, FieldType type, int size = 0);
    // Creates the fields from the definitions and opens the empty table.
    void CreateDataSet();
    // Removes every row.
    void EmptyTable();
    // Orders the rows by the fields of `names` ("ProdutoPara;AgruparMaterial"),
    // ascending, empty values first, equal rows in their order; the first row
    // becomes current.
    void SortOnFields(const QString& names) { SortRows(names); }

protected:
    std::vector<ColumnInfo> OpenSource() override;
    bool FetchSourceRow(std::vector<QVariant>&) override { return false; }
    void CloseSource() override {}
    void ApplyRecord(UpdateKind, const Record&) override {}
    bool WritesOnPost() const override { return false; }
    bool Modifiable() const override { return true; }

private:
    std::vector<FieldDef> fieldDefs_;
};

}  // namespace ne::data
