// The note situation writers: each committed at once, with its own message
// when the database refuses.
#include "edoc/situacao_nota.h"

#include "core/string_utils.h"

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

namespace ne::edoc {
namespace {

// The key in the form the note is sent in: its 35th digit and check digit
// made again, a numeric code that repeated the number replaced; in a
// contingency the moment it began (kept while it lasts) and the reason,
// cleared back in the normal form.
TEST(FormaEmissaoNotaTest, TheFormRemakesTheKeyAndStampsTheContingency)
{
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    // 8501 of series 1 with the number as its numeric code, as old keys had.
    const QString velha = [] {
        const QString c = QStringLiteral("4226121122233300018155001000008501100008501");
        int soma = 0, peso = 2;
        for (qsizetype i = c.size() - 1; i >= 0; --i) {
            soma += c[i].digitValue() * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        return c + QString::number(soma % 11 < 2 ? 0 : 11 - soma % 11);
    }();
    data::Params p;
    p.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(velha);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, SITUACAO, "
                              "FORMA_EMISSAO, CHAVE_ACESSO, NUMERO_DOCUMENTO, SERIE) VALUES (77, 1, 'D', 1, :C, 8501, '1')"),
               p);
    const auto le = [&] {
        data::Params nenhum;
        return db.SelectRow(QStringLiteral("SELECT FORMA_EMISSAO, CHAVE_ACESSO, CONTINGENCIA_DATA, "
                                           "CONTINGENCIA_JUSTIFICATIVA FROM VORNA_NFE.NOTA_FISCAL "
                                           "WHERE ID_NOTA_FISCAL = 77"),
                            nenhum);
    };
    QVariant inicio;
    for (const int forma : {6, 6, 7, 4, 5, 1}) {
        SCOPED_TRACE(forma);
        SetarFormaEmissaoNota(77, forma, forma == 1 ? QString() : QStringLiteral("  Queda do serviço da SEFAZ "));
        const auto nota = le();
        const QString chave = nota[1].toString();
        EXPECT_EQ(nota[0].toInt(), forma);
        ASSERT_EQ(chave.size(), 44);
        EXPECT_EQ(chave.left(34), velha.left(34));
        EXPECT_EQ(chave[34], QChar(u'0' + forma));
        EXPECT_NE(chave.mid(35, 8).toLongLong(), 8501);
        EXPECT_EQ(core::DigitoChaveAcesso(QStringView(chave).left(43)), chave.right(1));
        if (forma == 1) {
            EXPECT_TRUE(nota[2].isNull());
            EXPECT_TRUE(nota[3].isNull());
            continue;
        }
        EXPECT_EQ(nota[3].toString(), QStringLiteral("Queda do serviço da SEFAZ"));
        ASSERT_TRUE(nota[2].toDateTime().isValid());
        if (inicio.isValid() && forma == 6)
            EXPECT_EQ(nota[2].toDateTime(), inicio.toDateTime()) << "the same contingency keeps its start";
        inicio = nota[2];
    }
}

} // namespace
} // namespace ne::edoc
