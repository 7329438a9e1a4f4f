// The road registry: what a later folder registers is what the asking folder
// gets, and a road nobody built refuses by name.
#include "core/road_registry.h"

#include <gtest/gtest.h>

namespace {

using ne::core::EFuncaoIndisponivel;
using ne::core::Road;

class IConversor {
public:
    // Implementations are handed over and held through the base type, so the destructor has to be
    // virtual.
    virtual ~IConversor() = default;
    virtual QString Converte(const QString& texto) = 0;
    // Gives the refusal its wording: key "A" becomes "conversor A", which ends the message checked
    // below.
    static QString RoadDescription(const QString& key) { return QStringLiteral("conversor ") + key; }
};

class Maiusculas final : public IConversor {
public:
    QString Converte(const QString& texto) override { return texto.toUpper(); }
};
class Dobrado final : public IConversor {
public:
    QString Converte(const QString& texto) override { return texto + texto; }
};

TEST(RoadRegistry, KeyedImplementationsAreFoundAndAMissingOneRefusesByName)
{
    EXPECT_FALSE(Road<IConversor>::Available(QStringLiteral("A")));
    // The concrete class is known only here. Get later answers with an IConversor, and the two
    // keys keep two implementations of the same interface apart.
    Road<IConversor>::Register(std::make_shared<Maiusculas>(), QStringLiteral("A"));
    Road<IConversor>::Register(std::make_shared<Dobrado>(), QStringLiteral("B"));

    EXPECT_TRUE(Road<IConversor>::Available(QStringLiteral("A")));
    EXPECT_EQ(Road<IConversor>::Get(QStringLiteral("A")).Converte(QStringLiteral("nota")), QStringLiteral("NOTA"));
    EXPECT_EQ(Road<IConversor>::Get(QStringLiteral("B")).Converte(QStringLiteral("nota")), QStringLiteral("notanota"));
    EXPECT_FALSE(Road<IConversor>::Available());  // the unkeyed road is another one

    // Register and Unregister are static, so what they change is not tied to this test's scope.
    // Both keys are taken out again before the test ends.
    Road<IConversor>::Unregister(QStringLiteral("A"));
    try {
        Road<IConversor>::Get(QStringLiteral("A"));
        // Get must throw before this line. FAIL records the failure and leaves the test function.
        FAIL() << "an unregistered road answered";
    } catch (const EFuncaoIndisponivel& error) {
        EXPECT_STREQ(error.what(), "Função não disponível: conversor A");
    }
    Road<IConversor>::Unregister(QStringLiteral("B"));
}

} // namespace
