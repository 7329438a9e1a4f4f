// Where the "Dados XML" dialog sends a document by its layout version, what
// it makes of the manager server's exception answers, and which file of a
// folder holds a key.
#include "xml_import/dados_xml_rotas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::xml_import {
namespace {

using F = FormularioDaVersao;

// Each row runs in two steps: VersaoNFeDoTexto pulls the version out of the raw text, then RotaNFe
// maps that result to a form. Several rows are a lone unclosed tag, so extraction must not depend
// on well-formed XML. The 1.10 row yields an empty version, which RotaNFe must refuse.
TEST(DadosXmlRotas, NFeVersionOfTheTextChoosesTheForm)
{
    struct Caso {
        const char* texto;
        const char* versao;
        F rota;
    };
    const Caso casos[] = {
        {R"(<nfeProc versao="2.00"><NFe><infNFe versao="2.00"/></NFe></nfeProc>)", "2.00", F::Primeira},
        {R"(<nfeProc versao="3.10">)", "3.10", F::Segunda},
        {R"(<nfeProc versao="4.00">)", "4.00", F::Atual},
        // A processed 4.00 whose protocol still says 3.10 is a 4.00.
        {R"(<nfeProc versao="3.10"><NFe><infNFe versao="4.00"/></NFe></nfeProc>)", "4.00", F::Atual},
        {R"(<nfeProc versao="1.10">)", "", F::Recusada},
    };
    for (const Caso& c : casos) {
        const QString versao = VersaoNFeDoTexto(QString::fromLatin1(c.texto));
        EXPECT_EQ(versao, QString::fromLatin1(c.versao)) << c.texto;
        EXPECT_EQ(RotaNFe(versao), c.rota) << c.texto;
    }
    // Versions are matched as text, not as numbers: "2.0" is accepted beside "2.00", yet "3.1" is
    // refused although "3.10" has a form.
    EXPECT_EQ(RotaNFe(QStringLiteral("2.0")), F::Primeira);
    EXPECT_EQ(RotaNFe(QStringLiteral("3.1")), F::Recusada);
}

TEST(DadosXmlRotas, CTeVersionChoosesTheForm)
{
    // Unlike RotaNFe, none of these inputs is refused: the empty version and "1.03" land on
    // Segunda. "2.0" and "2.00" go to different forms, so normalising the number before the call
    // would break the routing.
    const std::pair<const char*, F> casos[] = {
        {"1.04", F::Primeira}, {"2.0", F::Primeira}, {"2.00", F::Segunda}, {"1.03", F::Segunda},
        {"", F::Segunda},      {"3.00", F::Atual},   {"4.00", F::Atual},
    };
    for (const auto& [versao, rota] : casos)
        EXPECT_EQ(RotaCTe(QString::fromLatin1(versao)), rota) << versao;
}

TEST(DadosXmlRotas, ManagerExceptionAnswers)
{
    // An answer without the exception marker passes through silently, and the notice callback may
    // be omitted.
    EXPECT_NO_THROW(VerificaExcecaoRetorno(QStringLiteral("<nfeProc versao=\"3.10\"/>"), QStringLiteral("|")));

    QString aviso;
    try {
        // The callback must get the same text that the exception carries as UTF-8; the copy kept
        // in aviso is then checked line by line.
        VerificaExcecaoRetorno(QStringLiteral("EXCEPTION;ESPDMANNFEHANDLENOTFOUNDEXCEPTION;nada"), QStringLiteral(";"),
                               [&](const QString& texto) { aviso = texto; });
        FAIL() << "sem falha";
    } catch (const std::runtime_error& erro) {
        EXPECT_EQ(QString::fromUtf8(erro.what()), aviso);
    }
    const QStringList linhas = aviso.split(QStringLiteral("\r\n"));
    // Fatal on purpose, since the checks below index up to linhas[10].
    ASSERT_EQ(linhas.size(), 11);
    EXPECT_EQ(linhas[0], QStringLiteral("Nota Fiscal não encontrada! "));
    EXPECT_EQ(linhas[2], QString());
    EXPECT_EQ(linhas[10], QStringLiteral("5) Tente novamente."));

    try {
        // The marker also matches in mixed case. For this class the third field becomes the
        // message itself, whereas "nada" above gave way to the fixed help text.
        VerificaExcecaoRetorno(QStringLiteral("Exception;EspdManagerException;Nota não encontrada"), QStringLiteral(";"));
        FAIL() << "sem falha";
    } catch (const std::runtime_error& erro) {
        EXPECT_EQ(QString::fromUtf8(erro.what()), QStringLiteral("Nota não encontrada"));
    }
}

TEST(DadosXmlRotas, AccessKeyIsFortyFourDigits)
{
    // Lengths 43 and 45 fail on either side of 44. The last case keeps 40 digits and adds 4 other
    // characters, so its length is right and only the digit check can reject it.
    const QString chave = QStringLiteral("35170358716523000119550010000000301000000300");
    EXPECT_TRUE(ChaveAcessoValida(chave));
    EXPECT_FALSE(ChaveAcessoValida(chave.left(43)));
    EXPECT_FALSE(ChaveAcessoValida(chave + u'1'));
    // What would change the manager's request is no key.
    EXPECT_FALSE(ChaveAcessoValida(chave.left(40) + QStringLiteral("&a=b")));
}

TEST(DadosXmlRotas, FolderFileOfTheKeyIsTheLastInNameOrder)
{
    QTemporaryDir pasta;
    const QString chave = QStringLiteral("35121268252816000146570010000016161002008470");
    // Created out of name order, so creation order cannot explain the result. Both a- and b- match
    // and b- sorts last; c- lacks the key, and d- would win if the extension were ignored.
    for (const QString& nome : {QStringLiteral("b-%1.xml").arg(chave), QStringLiteral("a-%1.xml").arg(chave),
                                QStringLiteral("c-outra.xml"), QStringLiteral("d-%1.txt").arg(chave)}) {
        // Opening for writing is enough to create the file; it stays empty, so the match rests on
        // the name alone.
        QFile f(QDir(pasta.path()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ArquivoDaChave(pasta.path(), chave), QDir(pasta.path()).filePath(QStringLiteral("b-%1.xml").arg(chave)));
    // Changing every 5 to 9 gives a key that no file name holds, which must return nullopt rather
    // than some other file.
    EXPECT_EQ(ArquivoDaChave(pasta.path(), chave.toLower().replace(u'5', u'9')), std::nullopt);
    EXPECT_EQ(ComExtensaoXml(QStringLiteral("/tmp/cte")), QStringLiteral("/tmp/cte.xml"));
    // An existing extension is recognised whatever its case and keeps its spelling.
    EXPECT_EQ(ComExtensaoXml(QStringLiteral("/tmp/cte.XML")), QStringLiteral("/tmp/cte.XML"));
}

} // namespace
} // namespace ne::xml_import
