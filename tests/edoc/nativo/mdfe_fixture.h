#pragma once
// The manifests' TX2 fixtures of tests/edoc/nativo/mdfe, in the builder's
// shapes, with the key of the number and emission form asked for.
#include "edoc/nativo/escritor_nfe.h"
#include "support/test_paths.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace ne::edoc::nativo {

struct ManifestoTX2 {
    QStringList tx2;
    QString chave;
};

// The numeric code is not the number unless asked (SEFAZ refuses that key).
inline ManifestoTX2 FixtureMDFe(const QString& nome, int numero, int forma = 1, int codigoNumerico = -1)
{
    QFile arquivo(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/edoc/nativo/mdfe/") + nome + QStringLiteral(".tx2"));
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << nome.toStdString();
    const QString numero8 = QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0'));
    const QString codigo =
        QStringLiteral("%1").arg(codigoNumerico >= 0 ? codigoNumerico : numero + 10000000, 8, 10, QLatin1Char('0'));
    const QString chave43 = QStringLiteral("42261211222333000181580010") + numero8 + QString::number(forma) + codigo;
    const QString dv = QString::number(DigitoVerificadorChave(chave43));
    const QString texto = QString::fromUtf8(arquivo.readAll())
                              .replace(QStringLiteral("@CHAVE@"), chave43 + dv)
                              .replace(QStringLiteral("@NUMERO@"), QString::number(numero))
                              .replace(QStringLiteral("@CODIGO@"), codigo)
                              .replace(QStringLiteral("@DV@"), dv)
                              .replace(QStringLiteral("@FORMA@"), QString::number(forma));
    return {texto.split(u'\n'), chave43 + dv};
}

} // namespace ne::edoc::nativo
