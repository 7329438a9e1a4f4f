// The note situation writers: each committed at once, with its own message
// when the database refuses.
#include "edoc/situacao_nota.h"

#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

class SituacaoNotaTest : public ::testing::Test {
protected:
    // Read on a second session: only what was committed.
    std::vector<QVariant> Nota()
    {
        auto outra = standIn.Reconnect();
        data::Database db;
        db.AdoptHandle(outra.get());
        data::Params nenhum;
        return db.SelectRow(QStringLiteral("SELECT SITUACAO, USUARIO_TRANSMISSAO, "
                                           "TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS'), NUMERO_PROTOCOLO "
                                           "FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"),
                            nenhum);
    }
    test::StandInDb standIn;
};

TEST_F(SituacaoNotaTest, EachWriterCommitsTheNotesNewSituation)
{
    SetarNFeProcessamento(1);
    std::vector<QVariant> nota = Nota();
    EXPECT_EQ(nota[0].toString(), QStringLiteral("P"));
    data::Params nenhum;
    EXPECT_EQ(nota[1], standIn.Db().SelectRow(QStringLiteral("SELECT TRIM(USER) FROM DUAL"), nenhum).front())
        << "who transmits it";

    core::TRetornoManager retorno;
    retorno.situacao = QStringLiteral("P");
    retorno.dataAutorizacao = QStringLiteral("07/05/2019 10:20:30");
    retorno.protocolo = QStringLiteral("342190000000001");
    SetarNFeAutorizada(1, retorno);
    EXPECT_EQ(Nota()[0].toString(), QStringLiteral("P")) << "only an authorised answer authorises";
    retorno.situacao = QStringLiteral("A");
    standIn.Db().StartTransaction();  // the writer commits whatever the session has open
    SetarNFeAutorizada(1, retorno);
    EXPECT_FALSE(standIn.Db().InTransaction());
    nota = Nota();
    EXPECT_EQ(nota[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(nota[2].toString(), QStringLiteral("07/05/2019 10:20:30"));
    EXPECT_EQ(nota[3].toString(), QStringLiteral("342190000000001"));

    SetarNFeDenegada(1);
    EXPECT_EQ(Nota()[0].toString(), QStringLiteral("G"));
    SetarNFeDigitacao(1);
    EXPECT_EQ(Nota()[0].toString(), QStringLiteral("D"));
    SetarNotaImpressa(1);
    EXPECT_EQ(Nota()[0].toString(), QStringLiteral("A"));
}

TEST_F(SituacaoNotaTest, AFailedWriterSaysWhichSituationItCouldNotSet)
{
    if (!standIn.BreakConnection())
        GTEST_SKIP() << "the embedded database has no connection to lose";
    try {
        SetarNFeProcessamento(1);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Problemas ao setar a NFe em processamento\n")))
            << e.what();
    }
}

} // namespace
} // namespace ne::edoc
