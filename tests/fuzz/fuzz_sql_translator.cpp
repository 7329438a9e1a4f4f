// libFuzzer target: untrusted text through the house SQL translator, for both
// backends, and through the scanners of parameters and secrets that error
// texts use. Only the translator's own refusal may come out; anything else (a
// crash, another exception, a sanitizer report, a hang) is a finding.
#include "platform/data/sql/translator.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace ne::data;
using namespace ne::data::sql;

// The kinds of names statements meet: schemas, a client-evaluated package
// function, a per-row macro and a table function.
class FuzzCatalog final : public Catalog {
public:
    bool IsSchema(QStringView name) const override { return name.startsWith(u"VORNA"); }
    FunctionInfo Function(const QString& name) const override
    {
        FunctionInfo info;
        if (name == u"VORNA.PKG_VORNA.GET_EMPRESA") {
            info.kind = FunctionInfo::Kind::ClientEvaluated;
            info.result = ValueType::Number;
        } else if (name == u"VORNA_MAT.CUSTO_MEDIO") {
            info.kind = FunctionInfo::Kind::SqlMacro;
            info.macro = QStringLiteral("(SELECT NVL(MAX(C.CUSTO), 0) FROM VORNA_MAT.CUSTO C WHERE C.MATERIAL = $1)");
            info.result = ValueType::Number;
        } else if (name == u"VORNA_MAT.PKG_NOTA.ITENS") {
            info.kind = FunctionInfo::Kind::TableFunction;
        }
        return info;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzCatalog catalog;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ParamNames(text);
    MaskSecrets(text);
    for (Dialect dialect : {Dialect::SQLite, Dialect::PostgreSQL}) {
        try {
            TranslateUncached(dialect, catalog, text);
        } catch (const SqlTranslationError&) {
        }
    }
    return 0;
}
