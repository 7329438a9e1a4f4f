// The CT-e's modes by state and the emission form each writes.
#include "edoc/cte/modos_cte.h"

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

TEST(ModosCTe, EachStateFallsBackOnTheVirtualAuthoriserThatDoesNotRunItsOwn)
{
    EXPECT_EQ(ModosEmissaoCTe("SC"), (QStringList{"Normal", "FS-DA", "SVC-SP", "EPEC", "NFF"}));
    EXPECT_EQ(ModosEmissaoCTe("sp"), (QStringList{"Normal", "FS-DA", "SVC-RS", "EPEC", "NFF"}));
    EXPECT_EQ(ModosEmissaoCTe(""), (QStringList{"Normal", "FS-DA", "EPEC", "NFF"}));
    for (const char* uf : {"MT", "MS", "AP", "PE", "RR"})
        EXPECT_EQ(ServicoContingenciaCTeUF(QString::fromLatin1(uf)), QStringLiteral("SVC-RS")) << uf;
    for (const char* uf : {"MG", "PR", "RS", "BA", "DF"})
        EXPECT_EQ(ServicoContingenciaCTeUF(QString::fromLatin1(uf)), QStringLiteral("SVC-SP")) << uf;
    EXPECT_TRUE(ServicoContingenciaCTeUF("XX").isEmpty());
}

TEST(ModosCTe, EveryModeWritesTheLayoutsEmissionForm)
{
    const std::pair<const char*, int> formas[] = {{"Normal", 1}, {"FS-DA", 5}, {"SVC-RS", 7},
                                                  {"SVC-SP", 8}, {"EPEC", 4},  {"NFF", 3}};
    for (const auto& [modo, codigo] : formas) {
        const auto forma = FormaEmissaoDoModoCTe(QString::fromLatin1(modo));
        ASSERT_TRUE(forma) << modo;
        EXPECT_EQ(forma->codigo, codigo) << modo;
        EXPECT_EQ(forma->descricao, QString::fromLatin1(modo));
    }
    EXPECT_FALSE(FormaEmissaoDoModoCTe("FS-DA (Desabilitado)"));
}

} // namespace
} // namespace ne::edoc::cte
