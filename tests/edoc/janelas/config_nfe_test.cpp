// The component window's nfeConfig.ini: read only, defaults in memory,
// values bounded; the station's printer in eDOC.ini, read and written back.
#include "edoc/janelas/config_nfe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

QString Ini(const QTemporaryDir& pasta, const QByteArray& conteudo)
{
    const QString caminho = pasta.filePath(QStringLiteral("nfeConfig.ini"));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
    return caminho;
}

TEST(ConfiguracaoNFeTest, MissingFileOrKeysTakeTheDefaultsAndNothingIsWritten)
{
    QTemporaryDir pasta;
    const QString ausente = pasta.filePath(QStringLiteral("nfeConfig.ini"));
    const ConfiguracaoNFe c = LeConfiguracaoNFe(ausente);
    EXPECT_EQ(c.intervaloConsultaMs, 5000);
    EXPECT_EQ(c.numeroTentativas, 2);
    EXPECT_TRUE(QDir(pasta.path()).isEmpty()) << "nothing written beside the program";

    const QString vazio = Ini(pasta, "[NFe]\nIntervaloConsulta=\n");
    EXPECT_EQ(LeConfiguracaoNFe(vazio).intervaloConsultaMs, 5000);
    QFile lido(vazio);
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), "[NFe]\nIntervaloConsulta=\n") << "the file is left as it was";
}

TEST(ConfiguracaoNFeTest, ValuesAreBoundedAndABadOneNamesFileAndKey)
{
    QTemporaryDir pasta;
    EXPECT_EQ(LeConfiguracaoNFe(Ini(pasta, "[NFe]\nIntervaloConsulta=8000\nNumeroTentativas=5\n")).numeroTentativas, 5);
    for (const QByteArray& ruim : {QByteArray("[NFe]\nIntervaloConsulta=abc\n"), QByteArray("[NFe]\nIntervaloConsulta=0\n"),
                                   QByteArray("[NFe]\nNumeroTentativas=1000000\n")}) {
        const QString arquivo = Ini(pasta, ruim);
        try {
            LeConfiguracaoNFe(arquivo);
            ADD_FAILURE() << "accepted " << ruim.constData();
        } catch (const std::runtime_error& e) {
            const QString texto = QString::fromUtf8(e.what());
            EXPECT_TRUE(texto.contains(arquivo)) << e.what();
            EXPECT_TRUE(texto.contains(ruim.contains("Tentativas") ? "NumeroTentativas" : "IntervaloConsulta"))
                << e.what();
        }
    }
}

TEST(ConfiguracaoNFeTest, TheStationsPrinterGoesBackToEdocIniAndTheListEndsEmpty)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("eDOC.ini"));
    EXPECT_TRUE(LeImpressoraEDoc(arquivo).isEmpty()) << "no file, no printer";
    ASSERT_TRUE(GravaImpressoraEDoc(QStringLiteral("Expedicao Zebra"), arquivo));
    EXPECT_EQ(LeImpressoraEDoc(arquivo), u"Expedicao Zebra");
    ASSERT_TRUE(GravaImpressoraEDoc(QString(), arquivo));
    EXPECT_TRUE(LeImpressoraEDoc(arquivo).isEmpty()) << "the empty entry is a choice too";
    // A file kept by another installation on the station, as it writes it.
    QFile outro(arquivo);
    ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
    outro.write("[NFe]\r\nPrinter=HP LaserJet Faturamento\r\n");
    outro.close();
    EXPECT_EQ(LeImpressoraEDoc(arquivo), u"HP LaserJet Faturamento");

    EXPECT_TRUE(ListaImpressorasEDoc({}).isEmpty()) << "no printer installed: no empty entry either";
    EXPECT_EQ(ListaImpressorasEDoc({QStringLiteral("A"), QStringLiteral("B")}),
              (QStringList{QStringLiteral("A"), QStringLiteral("B"), QString()}));
}

} // namespace
} // namespace ne::edoc::janelas
