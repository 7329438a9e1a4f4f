// The XML export of a CT-e writes only the processed CT-e, named by its key:
// a stub, or a key that is not 44 digits, is refused before anything is
// written.
#include "edoc/email/exportacao_xml.h"

#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::email {
namespace {

TEST(ExportacaoCTe, TheFileIsTheCTesXmlNamedByItsKeyAndAKeyOfAnyOtherShapeIsRefused)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    ui::testing::ScriptedPrompts prompts;
    ui::RoadLog log{prompts};
    QTemporaryDir raiz;
    const QString pasta = QDir(raiz.path()).filePath(QStringLiteral("xml"));
    ASSERT_TRUE(QDir().mkpath(pasta));

    const QString chave =
        db.SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.CTE WHERE ID_CTE = 7760"), data::Params())[0].toString();
    // A stub without the CT-e's content or SEFAZ's protocol is no CT-e to export.
    try {
        GerenciaExportacaoCTe({7760}, pasta, nullptr, log);
        ADD_FAILURE() << "the stored stub was exported";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("não é o documento processado"))) << e.what();
    }
    EXPECT_TRUE(QDir(pasta).entryList(QDir::Files).isEmpty());

    const QString processado =
        QStringLiteral("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><CTe><infCte Id=\"CTe%1\" "
                       "versao=\"4.00\"><ide><nCT>7760</nCT></ide></infCte></CTe><protCTe versao=\"4.00\"><infProt>"
                       "<chCTe>%1</chCTe><nProt>342260000007760</nProt></infProt></protCTe></cteProc>")
            .arg(chave);
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("X")).SetAsString(processado);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET ARQUIVO_CTE = :X WHERE ID_CTE = 7760"), p);
    GerenciaExportacaoCTe({7760}, pasta, nullptr, log);
    QFile gravado(QDir(pasta).filePath(chave + QStringLiteral(".xml")));
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    EXPECT_EQ(gravado.readAll(), processado.toUtf8());

    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET CHAVE_ACESSO = '../fora' WHERE ID_CTE = 7760"));
    try {
        GerenciaExportacaoCTe({7760}, pasta, nullptr, log);
        ADD_FAILURE() << "a key that is no key names no file";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Problemas ao exportar XML!\n"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(QDir(raiz.path()).filePath(QStringLiteral("fora.xml"))));
}

} // namespace
} // namespace ne::edoc::email
