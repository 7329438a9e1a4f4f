// The NF-e text of the demo's incoming invoices on the stand-in: the file in
// the emitter's folder and the stored text of each note, and the notes the
// emitter would not get listed with why.
#include "edoc/nfe_texto/tf_nfe.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ne::edoc::nfe_texto {
namespace {

class NFeTextoTest : public ::testing::Test {
protected:
    NFeTextoTest()
    {
        ui::App();
        Exec(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:EMPRESA); END;"), {{"EMPRESA", 1.0}});
        Exec(QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET PASTA_DESTINO_NFE = :PASTA WHERE CODIGO_EMPRESA = 1"),
             {{"PASTA", pasta.path()}});
    }

    void Exec(const QString& sql, std::initializer_list<std::pair<const char*, QVariant>> valores = {})
    {
        data::Params params;
        for (const auto& [nome, valor] : valores)
            params.CreateParam(valor.typeId() == QMetaType::QString ? data::ftString : data::ftFloat,
                               QLatin1String(nome))
                .SetValue(valor);
        standIn.Db().ExecSQL(sql, params);
    }

    QString TextoGravado(double chave)
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave);
        const std::vector<QVariant> linha = standIn.Db().SelectRow(
            QStringLiteral("SELECT NFE FROM VORNA_MAT.ARQUIVO_TEXTO_NFE_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
            params);
        return linha.empty() ? QString() : linha.front().toString();
    }

    test::StandInDb standIn;
    QTemporaryDir pasta;
};

TEST_F(NFeTextoTest, Esboco)
{
    ui::UnattendedPrompts prompts([](const QString& linha) { fprintf(stderr, "%s\n", qPrintable(linha)); });
    TF_NFe nfe(nullptr, prompts);
    nfe.gerarNFe({9751, 9752}, 2, QStringLiteral("ES"), -1, 0);
    QFile arquivo(nfe.ArquivoGerado());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << nfe.ArquivoGerado().toStdString();
    QByteArray bytes = arquivo.readAll();
    fprintf(stderr, "%s\n", bytes.replace('\r', '\n').constData());
    for (const auto& n : nfe.NotasSemTexto())
        fprintf(stderr, "%s %s %s %s\n", qPrintable(n.chave), qPrintable(n.nota), qPrintable(n.serie), qPrintable(n.destinatario));
}

} // namespace
} // namespace ne::edoc::nfe_texto
