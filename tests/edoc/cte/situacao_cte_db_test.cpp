// The CT-e's situation writers on the stand-in: each commits on its own, a
// denial and the server's cancellation go together or not at all, and the
// contingency's date and reason are kept only for FS-DA.
#include "edoc/cte/situacao_cte.h"

#include "core/u_vorna_fiscal.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "support/stand_in_db.h"

#include <gtest/gtest.h>

namespace ne::edoc::cte {
namespace {

constexpr int kCTe = 7601;

class SituacaoCTeTest : public ::testing::Test {
protected:
    std::vector<QVariant> Linha(const QString& colunas, const QString& tabela = QStringLiteral("VORNA_FIS.CTE"))
    {
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kCTe);
        const auto linhas =
            standIn.Db().SelectRows("SELECT " + colunas + " FROM " + tabela + " WHERE ID_CTE = :ID", params);
        return linhas.empty() ? std::vector<QVariant>{} : linhas.front();
    }

    test::StandInDb standIn;
};

TEST_F(SituacaoCTeTest, ProcessingAuthorisedAndTypingAreWrittenAndCommitted)
{
    SetarSituacaoCTeProcessamento(kCTe);
    EXPECT_FALSE(standIn.Db().InTransaction());
    auto linha = Linha(QStringLiteral("SITUACAO"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("P"));

    core::TRetornoManager retorno;
    retorno.id_documento = kCTe;
    retorno.situacao = QStringLiteral("D");
    retorno.protocolo = QStringLiteral("342260000076011");
    retorno.dataAutorizacao = QStringLiteral("18/12/2026 14:05:09");
    SetarSituacaoCTeAutorizado(retorno);
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("P")) << "only an authorisation";
    retorno.situacao = QStringLiteral("A");
    SetarSituacaoCTeAutorizado(retorno);
    linha = Linha(QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, DATA_AUTORIZACAO"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("A"));
    EXPECT_EQ(linha[1].toString(), retorno.protocolo);
    EXPECT_EQ(linha[2].toDateTime(), QDateTime(QDate(2026, 12, 18), QTime(14, 5, 9)));

    SetarXmlCTe(QString(), kCTe);
    EXPECT_TRUE(Linha(QStringLiteral("ARQUIVO_CTE"))[0].isNull());
    SetarXmlCTe(QStringLiteral("<cteProc/>"), kCTe);
    EXPECT_EQ(Linha(QStringLiteral("ARQUIVO_CTE"))[0].toString(), QStringLiteral("<cteProc/>"));

    SetarFormaEmissaoCTe(kCTe, 5, QStringLiteral("Sistema da SEFAZ fora do ar"));
    linha = Linha(QStringLiteral("FORMA_EMISSAO, CONTINGENCIA_DATA, CONTINGENCIA_JUSTIFICATIVA"));
    EXPECT_EQ(linha[0].toInt(), 5);
    EXPECT_FALSE(linha[1].isNull());
    EXPECT_EQ(linha[2].toString(), QStringLiteral("Sistema da SEFAZ fora do ar"));
    SetarSituacaoCTeDigitacao(kCTe);
    linha = Linha(QStringLiteral("SITUACAO, FORMA_EMISSAO"));
    EXPECT_EQ(linha[0].toString(), QStringLiteral("D"));
    EXPECT_EQ(linha[1].toInt(), 1);
    // Every contingency carries its time and reason; the normal form none.
    SetarFormaEmissaoCTe(kCTe, 8, QStringLiteral("SEFAZ de origem fora do ar"));
    linha = Linha(QStringLiteral("FORMA_EMISSAO, CONTINGENCIA_DATA, CONTINGENCIA_JUSTIFICATIVA"));
    EXPECT_EQ(linha[0].toInt(), 8);
    EXPECT_FALSE(linha[1].isNull());
    EXPECT_EQ(linha[2].toString(), QStringLiteral("SEFAZ de origem fora do ar"));
    SetarFormaEmissaoCTe(kCTe, 1, QStringLiteral("ignorado no modo Normal"));
    linha = Linha(QStringLiteral("FORMA_EMISSAO, CONTINGENCIA_DATA, CONTINGENCIA_JUSTIFICATIVA"));
    EXPECT_EQ(linha[0].toInt(), 1);
    EXPECT_TRUE(linha[1].isNull());
    EXPECT_TRUE(linha[2].isNull());
}

TEST_F(SituacaoCTeTest, ADeniedCTeIsCancelledOnTheServerInTheSameTransaction)
{
    SetarSituacaoCTeDenegado(kCTe);
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("G"));
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"), QStringLiteral("VORNA_FIS.CTE_CANCELAMENTO"))[0].toString(),
              QStringLiteral("G"));

    // The server's cancellation fails: the CT-e is not left denied.
    standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = 7601"));
    standIn.Db().ExecSQL(QStringLiteral("DROP TABLE VORNA_FIS.CTE_CANCELAMENTO"));
    EXPECT_THROW(SetarSituacaoCTeDenegado(kCTe), std::exception);
    EXPECT_FALSE(standIn.Db().InTransaction());
    EXPECT_EQ(Linha(QStringLiteral("SITUACAO"))[0].toString(), QStringLiteral("P"));
}

} // namespace
} // namespace ne::edoc::cte
