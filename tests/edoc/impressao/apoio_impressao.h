#pragma once
// What the print tests share: statements with their values bound, and the
// desktop's printer (lp) and opener (xdg-open) of the station as stand-ins
// that write down the file they were given.
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {

// Runs `sql` with its named values (numbers as floats, the rest as text).
inline void Executa(data::Database& db, const QString& sql,
                    std::initializer_list<std::pair<QString, QVariant>> valores = {})
{
    data::Params p;
    for (const auto& [nome, valor] : valores)
        p.CreateParam(valor.typeId() == QMetaType::Double ? data::ftFloat : data::ftString, nome).SetValue(valor);
    db.ExecSQL(sql, p);
}

// The station's program `nome`, which appends the file it is given to a list
// and ends with `saida` (lp without a queue, xdg-open without a viewer: 1).
class ProgramaDaEstacao {
public:
    explicit ProgramaDaEstacao(QStringList nomes, int saida = 0)
    {
        for (const QString& nome : nomes) {
            QFile programa(pasta_.filePath(nome));
            EXPECT_TRUE(programa.open(QIODevice::WriteOnly));
            programa.write(("#!/bin/sh\necho \"$1\" >> '" + pasta_.filePath(nome + ".txt") + "'\nexit " +
                            QString::number(saida) + "\n")
                               .toUtf8());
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
