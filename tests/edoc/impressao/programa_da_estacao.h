#pragma once
// The desktop's printer (lp) and opener (xdg-open) of the station as
// stand-ins that write down the file they were given.
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {

// The station's program `nome`, which appends the file it is given to a list.
class ProgramaDaEstacao {
public:
    explicit ProgramaDaEstacao(QStringList nomes)
    {
        for (const QString& nome : nomes) {
            QFile programa(pasta_.filePath(nome));
            EXPECT_TRUE(programa.open(QIODevice::WriteOnly));
            programa.write(("#!/bin/sh\necho \"$1\" >> '" + pasta_.filePath(nome + ".txt") + "'\n").toUtf8());
            programa.setPermissions(programa.permissions() | QFileDevice::ExeOwner);
        }
        caminhoAntes_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(pasta_.path()) + ':' + caminhoAntes_);
    }
    ~ProgramaDaEstacao() { qputenv("PATH", caminhoAntes_); }

    // The files the program was given, waiting a moment for a detached start.
    QStringList Recebidos(const QString& nome, int esperados) const
    {
        QStringList linhas;
        QDeadlineTimer prazo(5000);
        do {
            QFile f(pasta_.filePath(nome + ".txt"));
            if (f.open(QIODevice::ReadOnly))
                linhas = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
            if (linhas.size() >= esperados)
                break;
            QTest::qWait(20);
        } while (!prazo.hasExpired());
        return linhas;
    }

private:
    QTemporaryDir pasta_;
    QByteArray caminhoAntes_;
};

} // namespace ne::edoc::janelas
