/*
 * Answers the translator's questions about names: schemas come from a fixed list, database links
 * and functions from the server registry. Without a registry no name is a link or a known
 * function, and only the plain schema names are still recognized.
 */
#include "platform/data/registry_catalog.h"

#include "platform/util/strings.h"

namespace ne::data {

bool RegistryCatalog::IsDatabaseLink(QStringView name) const
{
    return registry_ && registry_->IsDatabaseLink(name);
}

bool RegistryCatalog::IsSchema(QStringView name) const
{
    // A schema at the far end of a declared link ("VORNA_VEN@MASTER").
    const qsizetype at = name.indexOf(u'@');
    // For "VORNA_VEN@MASTER" the @ is at 9, so MASTER must be a link and VORNA_VEN a listed
    // schema. The search finds the first @, so the left part has none and the recursion goes one
    // level deep.
    if (at > 0)
        return IsDatabaseLink(name.mid(at + 1)) && IsSchema(name.left(at));
    static const char* const schemas[] = {"VORNA",     "VORNA_MAT", "VORNA_FIN", "VORNA_FIS", "VORNA_VEN",
                                          "VORNA_NFE", "VORNA_RH",  "VORNA_PDV", "VORNA_PCP", "VORNA_GER",
                                          "VORNA_MAN", "VORNA_FRO", "VORNA_PEC", "VORNA_COOP", "VORNA_ACAD"};
    for (const char* schema : schemas)
        if (SameText(name, QString::fromLatin1(schema)))
            return true;
    return false;
}

sql::ValueType ValueTypeOf(FieldType type)
{
    if (IsDateType(type))
        return sql::ValueType::Date;
    if (IsNumericType(type))
        return sql::ValueType::Number;
    if (IsTextType(type))
        return sql::ValueType::Text;
    return sql::ValueType::Unknown;
}

sql::FunctionInfo RegistryCatalog::Function(const QString& qualifiedName) const
{
    sql::FunctionInfo info;
    const ServerRegistry::Entry* entry = registry_ ? registry_->Find(qualifiedName) : nullptr;
    // An unknown name gets the default FunctionInfo, not an error.
    if (!entry)
        return info;
    info.result = ValueTypeOf(entry->resultType);
    switch (entry->kind) {
    case ServerRegistry::Kind::Function:
        info.kind = sql::FunctionInfo::Kind::ClientEvaluated;
        break;
    case ServerRegistry::Kind::Macro:
        info.kind = sql::FunctionInfo::Kind::SqlMacro;
        info.macro = entry->macro;
        break;
    case ServerRegistry::Kind::TableFunction:
        info.kind = sql::FunctionInfo::Kind::TableFunction;
        break;
    // Other kinds keep the default kind but still carry the result type set above.
    default:
        break;
    }
    return info;
}

}  // namespace ne::data
