// The pallet voucher: only an invoice whose exit note carried pallets has
// one, and a failure of it is swallowed.
#include "edoc/boletos/vale_pallet.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc::boletos {
namespace {

TEST(ValePallet, OnlyAnExitNoteWithPalletsHasAVoucher)
{
    ui::App();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                              "CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL, QUANTIDADE_PALLET) "
                              "VALUES (88101, 1, 88101, 501, 'I', 88101, 6)"));
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                              "CODIGO_CLIENTE, SITUACAO, ID_NOTA_FISCAL) VALUES (88102, 1, 88102, 501, 'I', 88102)"));
    EXPECT_FALSE(RelatorioValePallet(db, 88101).Vazio());
    EXPECT_TRUE(RelatorioValePallet(db, 88102).Vazio()) << "no pallets, no voucher";
    EXPECT_TRUE(RelatorioValePallet(db, 999999).Vazio());

    data::Database foraDoAr;
    EXPECT_ANY_THROW(RelatorioValePallet(foraDoAr, 88101));
    EXPECT_NO_THROW(ImprimeValePallet(88102)) << "nothing to show";
}

} // namespace
} // namespace ne::edoc::boletos
