#include "xml_import/grava_xml.h"

#include "amostras.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::xml_import {
namespace {

TEST(GravaXMLNotaEntrada, StoresTheReceivedBytesOfEverySampleWithinTheCallersWork)
{
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    data::Params nenhum;
    const std::vector<QVariant> nota =
        db.SelectRow(QStringLiteral("SELECT MIN(SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA"), nenhum);
    ASSERT_FALSE(nota.empty());
    ASSERT_FALSE(nota.front().isNull()) << "the demo has no incoming invoice";
    const double chave = nota.front().toDouble();

    for (const char* nome : {"nfe-4.00-3-items.xml", "nfe-4.00-ibs-cbs.xml", "nfe-3.10.xml", "nfe-2.00.xml",
                             "cte-4.00.xml", "cte-3.00.xml", "cte-1.04.xml"}) {
        const std::string recebido = testing::Amostra(nome);
        xml::Document documento(recebido);
        documento.Activate();
        db.StartTransaction();
        GravaXMLNotaEntrada(db, chave, documento);
        EXPECT_TRUE(db.InTransaction()) << nome << ": the store commits nothing of its own";
        db.Commit();
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(chave);
        const std::vector<QVariant> guardado = db.SelectRow(
            QStringLiteral("SELECT ARQUIVO_XML FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :N"), params);
        ASSERT_FALSE(guardado.empty());
        EXPECT_EQ(guardado.front().toString().toUtf8().toStdString(), recebido) << nome;
    }

    // A rollback of the caller's work takes the document with it.
    xml::Document outro(testing::Amostra("cte-4.00.xml"));
    db.StartTransaction();
    GravaXMLNotaEntrada(db, chave, outro);
    db.Rollback();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(chave);
    EXPECT_EQ(db.SelectRow(QStringLiteral("SELECT ARQUIVO_XML FROM VORNA_MAT.NOTA_ENTRADA WHERE "
                                          "SEQUENCIAL_NOTA_ENTRADA = :N"),
                           params)
                  .front()
                  .toString()
                  .toUtf8()
                  .toStdString(),
              testing::Amostra("cte-1.04.xml"));
}

} // namespace
} // namespace ne::xml_import
