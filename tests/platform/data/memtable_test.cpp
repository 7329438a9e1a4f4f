// The in-memory table: editing, navigation, display formats and masks.
#include "platform/data/datasource.h"
#include "platform/data/memtable.h"

#include <gtest/gtest.h>

using namespace ne::data;

namespace {

// Three rows in memory that can be told apart by any column: in row i the key is the digit i
// repeated 44 times, VALOR is 1234567.891 * i and the date is day i of March 2024 at 09:05. The
// rows are appended in turn, so the tests call First before they count on a position.
class MemTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 44 is also the number of digits the edit mask in the first test takes. The definitions
        // come before CreateDataSet, which builds the fields from them.
        table_.AddFieldDef(QStringLiteral("CHAVE"), ftString, 44);
        table_.AddFieldDef(QStringLiteral("VALOR"), ftFloat);
        table_.AddFieldDef(QStringLiteral("DATA"), ftDateTime);
        table_.CreateDataSet();
        for (int i = 1; i <= 3; ++i) {
            table_.Append();
            table_.FieldByName(u"CHAVE").SetAsString(QString::number(i).repeated(44));
            table_.FieldByName(u"VALOR").SetAsFloat(1234567.891 * i);
            table_.FieldByName(u"DATA").SetAsDateTime(QDateTime(QDate(2024, 3, i), QTime(9, 5)));
            table_.Post();
        }
    }
    MemTable table_;
};

TEST_F(MemTableTest, DisplayFormatsAndMasks)
{
    table_.First();
    Field& valor = table_.FieldByName(u"VALOR");
    // The format is written with a comma for thousands and a point for decimals, while the text
    // comes out with the two swapped. Rounding to two places turns .891 into ,89; with the format
    // cleared, all decimals return and the thousands separators go.
    valor.SetDisplayFormat(QStringLiteral("###,###,##0.00"));
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1.234.567,89"));
    valor.SetDisplayFormat({});
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1234567,891"));
    Field& data = table_.FieldByName(u"DATA");
    // Here mm is the month and nn the minutes, so 09:05 on 1 March can't pass with the two
    // confused.
    data.SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    EXPECT_EQ(data.DisplayText(), QStringLiteral("01/03/2024 09:05"));
    Field& chave = table_.FieldByName(u"CHAVE");
    // The 0 after the first semicolon says that the mask's separators are not part of the value.
    // Text() therefore adds them to the 44 stored digits, and SetText takes them out again before
    // storing.
    chave.SetEditMask(QStringLiteral("99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_"));
    EXPECT_EQ(chave.Text(), QStringLiteral("11-1111-11.111.111/1111-11-11-111-111111111-111111111-1"));
    table_.Edit();
    chave.SetText(QStringLiteral("35-2403-12.345.678/0001-90-55-001-000001234-100001234-5"));
    EXPECT_EQ(chave.AsString(), QStringLiteral("35240312345678000190550010000012341000012345"));
    table_.Post();
}

TEST_F(MemTableTest, NavigationDeleteAndRecNo)
{
    EXPECT_EQ(table_.RecordCount(), 3);
    table_.First();
    table_.Next();
    EXPECT_EQ(table_.RecNo(), 2);
    table_.Delete();
    EXPECT_EQ(table_.RecordCount(), 2);
    // Deleting row 2 leaves the cursor on the row that followed it, which now has number 2.
    EXPECT_EQ(table_.FieldByName(u"VALOR").AsFloat(), 1234567.891 * 3);
    table_.SetRecNo(1);
    EXPECT_EQ(table_.FieldByName(u"VALOR").AsFloat(), 1234567.891);
    // Two rows are left: the first Next reaches the second of them and the next one runs past the
    // end, which is what sets Eof.
    table_.Next();
    table_.Next();
    EXPECT_TRUE(table_.Eof());
    table_.EmptyTable();
    EXPECT_TRUE(table_.IsEmpty());
}

TEST_F(MemTableTest, ACancelledAppendIsBackOnTheRowItLeft)
{
    table_.First();
    table_.Next();
    table_.Append();
    EXPECT_FALSE(table_.IsEmpty());
    table_.Cancel();
    EXPECT_FALSE(table_.IsEmpty());
    EXPECT_EQ(table_.RecNo(), 2);
    EXPECT_EQ(table_.FieldByName(u"VALOR").AsFloat(), 1234567.891 * 2);
    EXPECT_EQ(table_.RecordCount(), 3);
    // An append to an empty table cancelled leaves it empty.
    table_.EmptyTable();
    table_.Append();
    table_.Cancel();
    EXPECT_TRUE(table_.IsEmpty());
}

TEST_F(MemTableTest, InsertOldValueAndStateEvents)
{
    DataSource source;
    std::vector<DataSetState> states;
    source.OnStateChange = [&](DataSource& s) { states.push_back(s.State()); };
    source.SetDataSet(&table_);
    // Attaching the dataset may itself report a state, so the record starts here. Of the calls
    // below, First adds nothing and each Edit, Insert and Cancel adds one entry.
    states.clear();
    table_.First();
    table_.Edit();
    table_.FieldByName(u"VALOR").SetAsFloat(1);
    EXPECT_EQ(table_.FieldByName(u"VALOR").OldValue().toDouble(), 1234567.891);
    table_.Cancel();
    EXPECT_EQ(table_.FieldByName(u"VALOR").AsFloat(), 1234567.891);
    table_.Insert();
    // A row being inserted has no earlier value, so OldValue is null and not that of the row the
    // cursor was on.
    EXPECT_TRUE(table_.FieldByName(u"VALOR").OldValue().isNull());
    table_.Cancel();
    EXPECT_EQ(states, (std::vector<DataSetState>{dsEdit, dsBrowse, dsInsert, dsBrowse}));
}

// A control bound to a field the new row's defaults leave alone must show
// the new row all the same, on Insert and on Append.
TEST_F(MemTableTest, ControlsShowTheNewRowAndNotThePreviousOne)
{
    DataSource source;
    source.SetDataSet(&table_);
    Field& valor = table_.FieldByName(u"VALOR");
    QString shownValor;
    source.OnDataChange = [&](DataSource&, Field* field) {
        // A null field means that the whole row may have changed. An event naming another field,
        // such as the CHAVE default set below, must not refresh this text, as a bound control
        // would not react to it either.
        if (!field || field == &valor)
            shownValor = valor.DisplayText();
    };
    table_.OnNewRecord = [](DataSet& d) { d.FieldByName(u"CHAVE").SetAsString(QStringLiteral("nova")); };
    for (auto start : {&DataSet::Insert, &DataSet::Append}) {
        table_.First();
        // Unless a previous amount is on show, the empty text expected after the insert would
        // prove nothing.
        ASSERT_FALSE(shownValor.isEmpty());
        (table_.*start)();
        EXPECT_EQ(shownValor, QString());
        table_.Cancel();
    }
}

// Grids read rows by position: no move, no scroll event, the edit buffer for
// the row being edited, the filter asked per row.
TEST_F(MemTableTest, RecordsReadByPositionWithoutMoving)
{
    table_.First();
    int scrolls = 0;
    table_.AfterScroll = [&](DataSet&) { ++scrolls; };
    Field& valor = table_.FieldByName(u"VALOR");
    valor.SetDisplayFormat(QStringLiteral("#,##0.00"));
    // RecordAt counts from 0, so 2 is the third row and 3 is past the end. RecNo counts from 1, as
    // the checks below show for the same row.
    ASSERT_NE(table_.RecordAt(2), nullptr);
    EXPECT_EQ(table_.RecordAt(3), nullptr);
    QString third;
    // The fields read the given record while the callback runs and return to the current row
    // afterwards: 3.703.703,67 inside, 1.234.567,89 after it.
    table_.WithRecord(*table_.RecordAt(2), [&] { third = valor.DisplayText(); });
    EXPECT_EQ(third, QStringLiteral("3.703.703,67"));
    EXPECT_EQ(valor.DisplayText(), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(table_.RecNo(), 1);
    EXPECT_EQ(table_.CurrentIndex(), 0);
    EXPECT_EQ(scrolls, 0);

    table_.Edit();
    valor.SetAsFloat(5);
    QString edited;
    // Record 0 is the row being edited, so it gives the unposted 5.
    table_.WithRecord(*table_.RecordAt(0), [&] { edited = valor.DisplayText(); });
    EXPECT_EQ(edited, QStringLiteral("5,00"));
    table_.Cancel();

    table_.SetFilter(QStringLiteral("VALOR > 2000000"));
    table_.SetFiltered(true);
    // The limit lies between row 1 (1234567.891) and row 2 (2469135.782). Position 0 can still be
    // asked about although the filter refuses it, so positions count the filtered-out rows too.
    EXPECT_FALSE(table_.RecordAccepted(0));
    EXPECT_TRUE(table_.RecordAccepted(1));
}

// The import grid groups rows of one material: sorted by material, then by
// the grouping flag, empty first, rows of equal keys in their order.
TEST(MemTableSortTest, SortsByAFieldListKeepingTiesInOrder)
{
    MemTable t;
    t.AddFieldDef(QStringLiteral("ProdutoPara"), ftString, 20);
    t.AddFieldDef(QStringLiteral("AgruparMaterial"), ftString, 20);
    t.AddFieldDef(QStringLiteral("Qtde"), ftFloat);
    t.CreateDataSet();
    const struct {
        const char* produto;
        const char* agrupar;
        double qtde;
    } linhas[] = {{"2001", "S", 1}, {"", "", 2}, {"1001", "S", 3}, {"2001", "", 4}, {"1001", "S", 5}, {"2001", "S", 6}};
    for (const auto& l : linhas) {
        t.Append();
        t.FieldByName(u"ProdutoPara").SetAsString(QString::fromLatin1(l.produto));
        t.FieldByName(u"AgruparMaterial").SetAsString(QString::fromLatin1(l.agrupar));
        t.FieldByName(u"Qtde").SetAsFloat(l.qtde);
        t.Post();
    }
    // Qtde numbers the rows in the order they were added, so the result shows how ties fell: 2 has
    // no material; 3 and 5 tie on 1001 and S and keep their order; within 2001 the empty flag puts
    // 4 ahead of 1 and 6.
    t.SortOnFields(QStringLiteral("ProdutoPara;AgruparMaterial"));
    EXPECT_EQ(t.RecNo(), 1);
    QStringList ordem;
    for (t.First(); !t.Eof(); t.Next())
        ordem << t.FieldByName(u"Qtde").AsString();
    EXPECT_EQ(ordem.join(u','), QStringLiteral("2,3,5,4,1,6"));

    t.SortOnFields(QStringLiteral("Qtde"));
    t.Last();
    EXPECT_EQ(t.FieldByName(u"Qtde").AsFloat(), 6);
    t.Edit();
    // Sorting is refused during an edit. The Cancel that follows matters for the last check, which
    // must fail because of the unknown field name and not because of the open edit.
    EXPECT_ANY_THROW(t.SortOnFields(QStringLiteral("Qtde")));
    t.Cancel();
    EXPECT_ANY_THROW(t.SortOnFields(QStringLiteral("Inexistente")));
}

}  // namespace
