// Files read from the user's disk for an import: bounded while they are
// read, whatever their size says, and never waited on.
#include "platform/util/user_file.h"

#include "support/named_pipe.h"
#include "support/scoped_env.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne {
namespace {

constexpr qint64 kMb = 1024 * 1024;

void Grava(const QString& caminho, const QByteArray& bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(UserFile, ReadsAPlainFileWholeUpToTheLimit)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("nota.xml"));
    const QByteArray bytes(int(kMb), 'x');
    Grava(arquivo, bytes);
    const UserFile lido = ReadUserFile(arquivo, kMb);
    EXPECT_EQ(lido.refusal, QString());
    EXPECT_EQ(lido.content, bytes);

    const UserFile grande = ReadUserFile(arquivo, kMb - 1, QStringLiteral("nota.xml"));
    EXPECT_TRUE(grande.content.isEmpty());
    EXPECT_EQ(grande.refusal, QStringLiteral("O arquivo nota.xml tem 1,0 MB, acima do limite de 0 MB da importação: "
                                             "não foi lido."));

    const UserFile ausente = ReadUserFile(pasta.filePath(QStringLiteral("nao-existe.xml")), kMb, QStringLiteral("x.xml"));
    EXPECT_TRUE(ausente.refusal.startsWith(u"Não foi possível ler o arquivo x.xml: ")) << ausente.refusal.toStdString();
}

// What tells no true size, or is no file at all, is bounded or refused at
// once: a pipe with no writer, an endless device, a folder, a file whose
// size says 0 but holds more than the limit.
TEST(UserFile, WhatIsNoPlainFileOrLiesAboutItsSizeIsRefusedAtOnce)
{
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath(QStringLiteral("pipe.xml"));
    const testing::NamedPipe pipe(fifo);
    ASSERT_TRUE(pipe.Criado());
    struct Caso {
        QString caminho;
        qint64 limite;
        QString recusa;
    };
    const Caso casos[] = {
        {fifo, 200 * kMb, QStringLiteral("não foi lido: é um pipe, e a importação lê apenas arquivos comuns.")},
        {QStringLiteral("/dev/zero"), 200 * kMb, QStringLiteral("não foi lido: é um dispositivo")},
        {pasta.path(), 200 * kMb, QStringLiteral("não foi lido: é uma pasta")},
        // /proc tells 0 bytes for a text of several KB.
        {QStringLiteral("/proc/self/maps"), 100, QStringLiteral("cresceu durante a leitura, acima do limite de")},
    };
    for (const Caso& c : casos) {
        QElapsedTimer relogio;
        relogio.start();
        const UserFile lido = ReadUserFile(c.caminho, c.limite);
        EXPECT_LT(relogio.elapsed(), 1000) << c.caminho.toStdString();
        EXPECT_TRUE(lido.refusal.contains(c.recusa)) << lido.refusal.toStdString();
        EXPECT_TRUE(lido.content.isEmpty()) << c.caminho.toStdString();
    }
}

TEST(UserFile, TheImportLimitIsTheInstallationsInMegabytes)
{
    EXPECT_EQ(ImportFileLimit(), 50 * kMb);
    const testing::ScopedEnv limite("NE_IMPORTACAO_LIMITE_MB", "200");
    EXPECT_EQ(ImportFileLimit(), 200 * kMb);
}

} // namespace
} // namespace ne
