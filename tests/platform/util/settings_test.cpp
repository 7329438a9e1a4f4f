// The installation's settings: the environment first, then the user's
// notaentrada.ini, then the fallback; several read together see one file,
// and a file changed between two readings is seen by the second.
#include "platform/util/settings.h"

#include "support/scoped_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne {
namespace {

void WriteIni(const QString& folder, const QByteArray& text)
{
    QDir(folder).mkpath(QStringLiteral("notaentrada"));
    QFile ini(folder + QStringLiteral("/notaentrada/notaentrada.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text);
}

TEST(InstallationSettings, EnvironmentThenFileThenFallbackAndAChangedFileIsReadAgain)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const testing::ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8());
    const testing::ScopedEnv conexao("NE_TESTE_CONEXAO_MS", "");
    const testing::ScopedEnv limite("NE_TESTE_LIMITE_MS", "2500");
    const testing::ScopedEnv bundle("NE_TESTE_BUNDLE", "");

    {
        // No file yet: fallbacks, and the environment where it is set.
        InstallationSettings settings;
        EXPECT_EQ(settings.PositiveValue("NE_TESTE_CONEXAO_MS", QStringLiteral("t/conexao_ms"), 10000), 10000);
        EXPECT_EQ(settings.PositiveValue("NE_TESTE_LIMITE_MS", QStringLiteral("t/limite_ms"), 30000), 2500);
        EXPECT_EQ(settings.Value("NE_TESTE_BUNDLE", QStringLiteral("t/bundle"), QStringLiteral("-")), u"-");
    }
    WriteIni(config.path(), "[t]\nconexao_ms=1200\nlimite_ms=9000\nbundle=/x/ca.pem\n");
    {
        InstallationSettings settings;
        EXPECT_EQ(settings.PositiveValue("NE_TESTE_CONEXAO_MS", QStringLiteral("t/conexao_ms"), 10000), 1200);
        EXPECT_EQ(settings.PositiveValue("NE_TESTE_LIMITE_MS", QStringLiteral("t/limite_ms"), 30000), 2500);
        EXPECT_EQ(settings.Value("NE_TESTE_BUNDLE", QStringLiteral("t/bundle")), u"/x/ca.pem");
    }
    WriteIni(config.path(), "[t]\nconexao_ms=zero\nbundle=/y/ca.pem\n");
    InstallationSettings settings;
    EXPECT_EQ(settings.PositiveValue("NE_TESTE_CONEXAO_MS", QStringLiteral("t/conexao_ms"), 10000), 10000);
    EXPECT_EQ(settings.Value("NE_TESTE_BUNDLE", QStringLiteral("t/bundle")), u"/y/ca.pem");
    // The one-setting readers agree with the reader of several.
    EXPECT_EQ(InstallationSetting("NE_TESTE_BUNDLE", QStringLiteral("t/bundle")), u"/y/ca.pem");
    EXPECT_EQ(PositiveInstallationSetting("NE_TESTE_LIMITE_MS", QStringLiteral("t/limite_ms"), 1), 2500);
}

} // namespace
} // namespace ne
