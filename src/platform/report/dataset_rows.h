#pragma once
// A dataset of the data layer as the rows of a report or an export: the
// report walks the dataset itself (First/Next), reads fields by name, and
// gets values typed by the field's type (a text field holding digits stays
// text; a date field gives a date), display texts with the field's display
// format.
#include "platform/data/dataset.h"
#include "platform/report/row_source.h"

namespace ne::report {

class DataSetRows : public RowSource {
public:
    explicit DataSetRows(data::DataSet& dataSet) : dataSet_(dataSet) {}

    void First() override { dataSet_.First(); }
    void Next() override { dataSet_.Next(); }
    bool Eof() const override { return dataSet_.Eof(); }
    QStringList FieldNames() const override { return dataSet_.FieldNames(); }
    QString DisplayLabel(const QString& field) const override;
    QVariant Value(const QString& field) const override;
    QString DisplayText(const QString& field) const override;

private:
    data::Field& FieldOf(const QString& name) const;

    data::DataSet& dataSet_;
};

} // namespace ne::report
