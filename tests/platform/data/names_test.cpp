// Fields and parameters found by name: any case, accents exact, blanks around
// a field name ignored, the first of a name found; the lists keep finding
// their items after names change, items go and lists are copied or moved.
#include "platform/data/memtable.h"
#include "platform/data/params.h"

#include <gtest/gtest.h>

using namespace ne::data;

namespace {

struct NameCase {
    const char16_t* wanted;
    const char16_t* found;  // null: none
};

// Lookups over each list, which holds both the accented and the plain name.
const NameCase kCases[] = {
    {u"SITUAÇÃO", u"SITUAÇÃO"},   {u"situação", u"SITUAÇÃO"}, {u"Situação", u"SITUAÇÃO"},
    {u"SITUACAO", u"Situacao"},   {u"situacao", u"Situacao"}, {u"Situaçao", nullptr},
    {u"DESCRIÇÃO", nullptr},      {u"descricao", u"DESCRICAO"}, {u"valor_total", u"VALOR_TOTAL"},
    {u"VALOR_TOTA", nullptr},     {u"VALOR_TOTAL_", nullptr}, {u"", nullptr},
    {u"código", u"CÓDIGO"},       {u"CODIGO", nullptr},
};

// A few fields (found one by one before) and many (by hash before).
class FieldNames : public ::testing::TestWithParam<int> {};

TEST_P(FieldNames, FoundInAnyCaseWithAccentsExact)
{
    MemTable table;
    for (const char16_t* name : {u"SITUAÇÃO", u"Situacao", u"DESCRICAO", u"VALOR_TOTAL", u"CÓDIGO"})
        table.AddFieldDef(QString::fromUtf16(name), ftString, 20);
    for (int i = 0; i < GetParam(); ++i)
        table.AddFieldDef(QStringLiteral("EXTRA_%1").arg(i), ftFloat);
    table.CreateDataSet();
    for (const NameCase& c : kCases) {
        const Field* field = table.FindField(QString::fromUtf16(c.wanted));
        EXPECT_EQ(field ? field->FieldName() : QString(), c.found ? QString::fromUtf16(c.found) : QString())
            << QString::fromUtf16(c.wanted).toStdString();
    }
    EXPECT_EQ(&table.FieldByName(u"  valor_total "), table.FindField(u"VALOR_TOTAL"));
    if (GetParam() > 0)
        EXPECT_EQ(table.FieldByName(u"extra_3").FieldName(), QStringLiteral("EXTRA_3"));
    EXPECT_THROW(table.FieldByName(u"Situaçao"), DataError);

    // Fields made again are found again.
    table.Close();
    table.FieldDefs().clear();
    table.AddFieldDef(QStringLiteral("AÇÃO"), ftString, 5);
    table.CreateDataSet();
    EXPECT_EQ(table.FindField(u"situação"), nullptr);
    ASSERT_NE(table.FindField(u"ação"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FewAndMany, FieldNames, ::testing::Values(0, 40));

TEST(ParamNames, FoundInAnyCaseWithAccentsExactThroughChanges)
{
    Params params;
    for (const char16_t* name : {u"SITUAÇÃO", u"Situacao", u"DESCRICAO", u"VALOR_TOTAL", u"CÓDIGO"})
        params.CreateParam(ftString, QString::fromUtf16(name)).SetAsString(QString::fromUtf16(name));
    const auto found = [](const Params& list, const char16_t* wanted) {
        const Param* param = list.FindParam(QString::fromUtf16(wanted));
        return param ? param->Name() : QString();
    };
    for (const NameCase& c : kCases) {
        EXPECT_EQ(found(params, c.wanted), c.found ? QString::fromUtf16(c.found) : QString())
            << QString::fromUtf16(c.wanted).toStdString();
        EXPECT_EQ(params.IndexOf(QString::fromUtf16(c.wanted)) >= 0, c.found != nullptr);
    }

    // The first of a name is the one found; a parameter added later is found.
    params.CreateParam(ftString, QStringLiteral("situação")).SetAsString(QStringLiteral("segundo"));
    params.CreateParam(ftFloat, QStringLiteral("NOVO")).SetAsFloat(1);
    EXPECT_EQ(params.ParamByName(u"SITUAÇÃO").AsString(), QStringLiteral("SITUAÇÃO"));
    EXPECT_EQ(params.IndexOf(u"novo"), params.Count() - 1);

    // Renamed, removed, copied and moved.
    params.ParamByName(u"DESCRICAO").SetName(QStringLiteral("OBSERVAÇÃO"));
    EXPECT_EQ(found(params, u"descricao"), QString());
    EXPECT_EQ(found(params, u"observação"), QStringLiteral("OBSERVAÇÃO"));
    params.ParamByName(u"VALOR_TOTAL").Assign(Param(QStringLiteral("TOTAL"), ftFloat));
    EXPECT_EQ(found(params, u"valor_total"), QString());
    EXPECT_EQ(found(params, u"total"), QStringLiteral("TOTAL"));
    params.Remove(u"situação");
    EXPECT_EQ(found(params, u"SITUAÇÃO"), QString());
    EXPECT_EQ(found(params, u"situacao"), QStringLiteral("Situacao"));
    Params copy = params;
    copy.ParamByName(u"código").SetAsString(QStringLiteral("cópia"));
    EXPECT_EQ(params.ParamByName(u"Código").AsString(), QStringLiteral("CÓDIGO"));
    Params moved = std::move(copy);
    EXPECT_EQ(moved.ParamByName(u"CÓDIGO").AsString(), QStringLiteral("cópia"));
    moved.ParamByName(u"total").SetName(QStringLiteral("SOMA"));
    EXPECT_EQ(found(moved, u"soma"), QStringLiteral("SOMA"));
    EXPECT_THROW(moved.ParamByName(u"TOTAL"), DataError);
}

} // namespace
