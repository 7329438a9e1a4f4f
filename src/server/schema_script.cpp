#include "server/schema_script.h"

#include <algorithm>

namespace ne::server {
namespace {

// Function-local so that registrars in other translation units may run in any
// order during static initialisation.
std::vector<SchemaScript>& Scripts()
{
    static std::vector<SchemaScript> scripts;
    return scripts;
}

} // namespace

SchemaRegistrar::SchemaRegistrar(SchemaScript script)
{
    Scripts().push_back(std::move(script));
}

std::vector<SchemaScript> SchemaScripts()
{
    std::vector<SchemaScript> sorted = Scripts();
    std::stable_sort(sorted.begin(), sorted.end(), [](const SchemaScript& a, const SchemaScript& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.schema < b.schema;
    });
    return sorted;
}

} // namespace ne::server
