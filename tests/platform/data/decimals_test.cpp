// Amounts written and read as exact decimals on both backends: through a bound
// decimal parameter, through a field of an edited row and through a sum.
#include "support/test_database.h"
#include "test_tables.h"

#include "platform/data/database.h"
#include "platform/data/query.h"
#include "platform/data/updatesql.h"
#include "support/decimal_text.h"

#include <gtest/gtest.h>

using namespace ne::data;
using ne::Decimal;

namespace {

using ne::testing::D;

// Gives each test a new TestDatabase with one table whose amount columns differ in scale, VALOR
// with two places and TAXA with four, so that an amount rounded to the other column's scale shows
// up as a mismatch.
class DecimalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_ = std::make_unique<ne::test::TestDatabase>();
        ne::test::CreateTestTable(*db_, QStringLiteral("VORNA_MAT"), QStringLiteral("VALOR_TESTE"),
                                  {{QStringLiteral("ID"), QStringLiteral("NUMBER(10)")},
                                   {QStringLiteral("VALOR"), QStringLiteral("NUMBER(15,2)")},
                                   {QStringLiteral("TAXA"), QStringLiteral("NUMBER(12,4)")}},
                                  QStringLiteral("ID"));
    }
    Database& Db() { return db_->Db(); }

    // Both amounts are created as ftUnknown, which leaves SetAsDecimal as the call that says what
    // they hold. A caller that leaves out taxa still binds a default-constructed Decimal, because
    // the statement names all three columns.
    void Insert(int id, const Decimal& valor, const Decimal& taxa = {})
    {
        Params p;
        p.CreateParam(ftInteger, QStringLiteral("ID")).SetAsInteger(id);
        p.CreateParam(ftUnknown, QStringLiteral("VALOR")).SetAsDecimal(valor);
        p.CreateParam(ftUnknown, QStringLiteral("TAXA")).SetAsDecimal(taxa);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.VALOR_TESTE (ID, VALOR, TAXA) VALUES (:ID, :VALOR, :TAXA)"), p);
    }

    // Returns the query unopened, so that a test can still bind parameters or attach an update
    // object before Open. The query is given the address of the fixture's database and must be
    // gone before db_ is; the tests hold it in a local variable, which ensures that.
    std::unique_ptr<Query> Select(const QString& sql)
    {
        auto query = std::make_unique<Query>();
        query->SetDatabase(&Db());
        query->SQL().SetText(sql);
        return query;
    }

    std::unique_ptr<ne::test::TestDatabase> db_;
};

TEST_F(DecimalsTest, BoundAmountsReadBackExactly)
{
    // The values sit where a detour through double or a wrong scale would show. 0.1 + 0.2 in
    // doubles is 0.30000000000000004; 9999999999999.99 fills all 15 digits of NUMBER(15,2), 13
    // before the point and 2 after; 12345678.1234 fills the 12 digits of NUMBER(12,4); -0.01 and
    // -0.0001 are one step below zero at each scale.
    const struct {
        Decimal valor, taxa;
    } cases[] = {{D("0.1") + D("0.2"), D("0.0001")},
                 {D("12345678901.23"), D("12345678.1234")},
                 {D("9999999999999.99"), D("-0.0001")},
                 {D("-0.01"), D("3.5")}};
    // The rows get IDs 1 to 4 in the order of the cases, and ORDER BY ID brings them back in that
    // order, so the second loop can pair row and case without a lookup.
    int id = 0;
    for (const auto& c : cases)
        Insert(++id, c.valor, c.taxa);
    auto query = Select(QStringLiteral("SELECT VALOR, TAXA FROM VORNA_MAT.VALOR_TESTE ORDER BY ID"));
    query->Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(query->Eof());
        EXPECT_EQ(query->FieldByName(u"VALOR").AsDecimal(), c.valor) << c.valor.ToString().toStdString();
        EXPECT_EQ(query->FieldByName(u"TAXA").AsDecimal(), c.taxa) << c.taxa.ToString().toStdString();
        EXPECT_EQ(query->FieldByName(u"VALOR").AsDecimal().ToString(2), c.valor.ToString(2));
        query->Next();
    }
    EXPECT_TRUE(query->Eof());
}

TEST_F(DecimalsTest, SumsAndComparisonsOfBoundAmountsAreExact)
{
    Insert(1, D("0.1"));
    Insert(2, D("0.2"));
    auto sum = Select(QStringLiteral("SELECT SUM(VALOR) TOTAL FROM VORNA_MAT.VALOR_TESTE"));
    sum->Open();
    // Equality with 0.3 is strict: the residue of a sum in doubles, 0.30000000000000004, would
    // fail here if it reached AsDecimal.
    EXPECT_EQ(sum->FieldByName(u"TOTAL").AsDecimal(), D("0.3"));
    // The amount travels as a parameter and finds the row it names.
    auto found = Select(QStringLiteral("SELECT ID FROM VORNA_MAT.VALOR_TESTE WHERE VALOR = :VALOR"));
    found->ParamByName(u"VALOR").SetAsDecimal(D("0.2"));
    found->Open();
    ASSERT_FALSE(found->Eof());
    EXPECT_EQ(found->Fields(0).AsInteger(), 2);
}

TEST_F(DecimalsTest, AFieldSetAsDecimalIsWrittenAtTheColumnScale)
{
    Insert(1, D("1"));
    // Declared before the query that is handed its address, so it is destroyed after it.
    UpdateSql update;
    // The test sets no :OLD_ID. Post has to supply it from the row being edited, or the WHERE
    // clause finds no row and the check below still reads 1.
    update.SetModifySQL({QStringLiteral("UPDATE VORNA_MAT.VALOR_TESTE SET VALOR = :VALOR, TAXA = :TAXA"),
                         QStringLiteral("WHERE ID = :OLD_ID")});
    auto query = Select(QStringLiteral("SELECT * FROM VORNA_MAT.VALOR_TESTE"));
    query->SetUpdateObject(&update);
    query->Open();
    query->Edit();
    // The third decimal is an exact tie, which tells the rounding rules apart: half-up gives .23,
    // while half-to-even would give .22.
    query->FieldByName(u"VALOR").SetAsDecimal(D("12345678901.225"));  // half-up to the cent
    query->FieldByName(u"TAXA").SetAsDecimal(D("0.1") + D("0.2"));
    query->Post();
    // A second query reads the table itself, so the check does not depend on what the edited query
    // still holds in memory.
    auto check = Select(QStringLiteral("SELECT VALOR, TAXA FROM VORNA_MAT.VALOR_TESTE"));
    check->Open();
    EXPECT_EQ(check->FieldByName(u"VALOR").AsDecimal(), D("12345678901.23"));
    EXPECT_EQ(check->FieldByName(u"TAXA").AsDecimal(), D("0.3"));
    query->Edit();
    // Ten trillion has 14 digits before the point and NUMBER(15,2) leaves room for 13. The refusal
    // comes at the assignment, before any Post, and the row is still being edited afterwards,
    // hence the Cancel.
    EXPECT_THROW(query->FieldByName(u"VALOR").SetAsDecimal(D("10000000000000")), DataError);
    query->Cancel();
}

// A numeric(30,10) column holds more digits than a double: PostgreSQL gives
// them back exactly, through a bound parameter and through an edited field;
// SQLite keeps the REAL its numeric columns store, the nearest double.
TEST_F(DecimalsTest, AWideColumnKeepsEveryDigitOnTheServer)
{
    ne::test::CreateTestTable(*db_, QStringLiteral("VORNA_MAT"), QStringLiteral("VALOR_LARGO"),
                              {{QStringLiteral("ID"), QStringLiteral("NUMBER(10)")},
                               {QStringLiteral("VALOR"), QStringLiteral("NUMBER(30,10)")}},
                              QStringLiteral("ID"));
    const bool server = db_->backend() == ne::test::Backend::PostgreSQL;
    // What the backend is expected to give back for a value: the value itself on PostgreSQL, and
    // on SQLite the value after a trip through double. Expectations about stored rows go through
    // this, so one list of cases serves both backends.
    const auto stored = [server](const Decimal& value) { return server ? value : Decimal::FromDouble(value.ToDouble()); };
    // The first three have 25, 24 and 28 significant digits, where a double keeps about 17 at
    // best: 100000000000000000.0000000001 becomes a plain 1e17. 1234.5 is exact in binary and so
    // comes back the same on both backends. It is also the row with ID 4, which is edited further
    // down.
    const Decimal cases[] = {D("123456789012345.1234567891"), D("-98765432109876.5432109876"),
                             D("100000000000000000.0000000001"), D("1234.5")};
    int id = 0;
    for (const Decimal& valor : cases) {
        Params p;
        p.CreateParam(ftInteger, QStringLiteral("ID")).SetAsInteger(++id);
        p.CreateParam(ftUnknown, QStringLiteral("VALOR")).SetAsDecimal(valor);
        Db().ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.VALOR_LARGO (ID, VALOR) VALUES (:ID, :VALOR)"), p);
    }
    auto query = Select(QStringLiteral("SELECT ID, VALOR FROM VORNA_MAT.VALOR_LARGO ORDER BY ID"));
    query->Open();
    for (const Decimal& valor : cases) {
        ASSERT_FALSE(query->Eof());
        const Field& field = query->FieldByName(u"VALOR");
        EXPECT_EQ(field.AsDecimal(), stored(valor)) << valor.ToString().toStdString();
        // Holds on both backends, since each ends at the double nearest to the amount.
        EXPECT_EQ(field.AsFloat(), valor.ToDouble()) << valor.ToString().toStdString();
        // The field's text uses a decimal comma where Decimal::ToString writes a point, hence the
        // replace. SQLite is left out because its text would come from the rounded double.
        if (server)
            EXPECT_EQ(field.AsString(), valor.ToString().replace(u'.', u','));
        query->Next();
    }
    EXPECT_TRUE(query->Eof());

    // Written back through the field of an edited row, and compared on the
    // server as the exact amount.
    UpdateSql update;
    update.SetModifySQL({QStringLiteral("UPDATE VORNA_MAT.VALOR_LARGO SET VALOR = :VALOR"), QStringLiteral("WHERE ID = :OLD_ID")});
    auto edited = Select(QStringLiteral("SELECT ID, VALOR FROM VORNA_MAT.VALOR_LARGO WHERE ID = 4"));
    edited->SetUpdateObject(&update);
    edited->Open();
    edited->Edit();
    const Decimal novo = D("555555555555555.5555555555");
    edited->FieldByName(u"VALOR").SetAsDecimal(novo);
    // Compared with novo and not with stored(novo): until Post the edited row holds the full 25
    // digits on SQLite too, and the loss comes with storing.
    EXPECT_EQ(edited->FieldByName(u"VALOR").AsDecimal(), novo);
    edited->Post();
    auto check = Select(QStringLiteral("SELECT ID FROM VORNA_MAT.VALOR_LARGO WHERE VALOR = :VALOR"));
    // The bound amount must have lost the same digits as the stored one, or the equality would
    // find no row on SQLite.
    check->ParamByName(u"VALOR").SetAsDecimal(stored(novo));
    check->Open();
    ASSERT_FALSE(check->Eof());
    EXPECT_EQ(check->Fields(0).AsInteger(), 4);
    if (server) {
        auto exact = Select(QStringLiteral("SELECT VALOR FROM VORNA_MAT.VALOR_LARGO WHERE ID = 4"));
        exact->Open();
        EXPECT_EQ(exact->Fields(0).AsDecimal(), novo);
    }
}

}  // namespace
