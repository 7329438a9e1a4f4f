// The listing of duplicatas the company's own routines read: chosen by the
// business line and how the load list was sold, and every listing a query
// the database runs.
#include "edoc/boletos/consulta_duplicata.h"

#include "core/u_vorna_db.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc::boletos {
namespace {

TEST(ConsultaDuplicata, TheBusinessLineAndTheLoadListsSaleChooseTheListing)
{
    struct Caso {
        const char* ramo;
        int marchant;
        const char* distribuir;
        int tipo3;
        ConsultaDuplicata esperada;
    };
    const std::vector<Caso> casos = {
        {"COMERCIO", 3, "C", 2, ConsultaDuplicata::Padrao},
        {"", 0, "", 0, ConsultaDuplicata::Padrao},
        {"FRIG", 0, "D", 0, ConsultaDuplicata::MetodoC},
        {"SOAP", 0, "", 2, ConsultaDuplicata::SemTitulo},
        {"frig", 1, "D", 0, ConsultaDuplicata::Marchant},
        {"FRIG", 0, "C", 0, ConsultaDuplicata::Marchant},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ramo) + " " + std::to_string(c.marchant) + " " + c.distribuir);
        EXPECT_EQ(EscolheConsultaDuplicata(QString::fromLatin1(c.ramo), c.marchant, QString::fromLatin1(c.distribuir),
                                           c.tipo3),
                  c.esperada);
    }
}

class ConsultaDuplicataDb : public ::testing::Test {
protected:
    void Exec(const QString& sql) { standIn.Db().ExecSQL(sql); }
    test::StandInDb standIn;
};

TEST_F(ConsultaDuplicataDb, TheChoiceReadsTheNewestExitNoteAndEveryListingRuns)
{
    Exec(QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET RAMO_ATIVIDADE = 'FRIG' WHERE CODIGO_EMPRESA = 1"));
    Exec(QStringLiteral("INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DISTRIBUIR) "
                        "VALUES (88001, 1, 'D')"));
    Exec(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO) "
                        "VALUES (88001, 1, 'A')"));
    Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                        "CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_ROMANEIO) "
                        "VALUES (88001, 1, 88001, 501, 'I', 88001, 88001)"));
    core::LimpaClausulaIn(7);
    core::InsereClausulaIn(7, 88001.0);
    EXPECT_EQ(SqlImpressaoDuplicata(), TextoConsultaDuplicata(ConsultaDuplicata::MetodoC));
    Exec(QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET DISTRIBUIR = 'C' WHERE SEQUENCIAL_ROMANEIO = 88001"));
    EXPECT_EQ(SqlImpressaoDuplicata(), TextoConsultaDuplicata(ConsultaDuplicata::Marchant));

    core::LimpaClausulaIn(8);
    core::InsereClausulaIn(8, 88001.0);
    for (ConsultaDuplicata c : {ConsultaDuplicata::Padrao, ConsultaDuplicata::MetodoC, ConsultaDuplicata::SemTitulo,
                                ConsultaDuplicata::Marchant}) {
        SCOPED_TRACE(int(c));
        EXPECT_NO_THROW(standIn.Db().SelectRows(TextoConsultaDuplicata(c), data::Params()));
    }
    EXPECT_EQ(standIn.Db().SelectRows(TextoConsultaDuplicata(ConsultaDuplicata::SemTitulo), data::Params()).size(), 1u)
        << "one duplicata of the note's value";

    core::LimpaClausulaIn(7);
    EXPECT_TRUE(SqlImpressaoDuplicata().isEmpty());
}

} // namespace
} // namespace ne::edoc::boletos
