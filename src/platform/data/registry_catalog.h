#pragma once
// What the translator asks about names, answered from the fixed schema list
// of the shared database and the connection's server registry (internal).
#include "platform/data/server_registry.h"
#include "platform/data/sql/translator.h"

namespace ne::data {

class RegistryCatalog final : public sql::Catalog {
public:
    explicit RegistryCatalog(const ServerRegistry* registry) : registry_(registry) {}

    bool IsSchema(QStringView name) const override;
    sql::FunctionInfo Function(const QString& qualifiedName) const override;
    bool IsDatabaseLink(QStringView name) const override;
    const ServerRegistry* Registry() const { return registry_; }

private:
    const ServerRegistry* registry_;
};

// The translator's view of a field type.
sql::ValueType ValueTypeOf(FieldType type);

}  // namespace ne::data
