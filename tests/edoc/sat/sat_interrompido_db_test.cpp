// A point of sale's session killed (SIGKILL) at a random moment while it
// sends or cancels a CF-e through the SAT manager, which outlives it; the
// next session's re-send asks the SAT first. The coupon ends as the SAT
// holds it: authorised with its key, number, time and the text it was
// issued from, or cancelled with the clerk's reason and its cash reversed;
// never sent or cancelled at the SAT twice.
#include "sat_fixture.h"

#include "support/sessao_interrompida.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace ne::edoc::sat {
namespace {

using teste::Credenciais;
using teste::kCupom;
const cupom::TFormaEmissao kNormal{1, QStringLiteral("Normal"), {}};

// The clerk's session: the coupon's road as the point of sale runs it.
void SessaoDoCaixa(const std::function<void(RoadsCFe&, ui::RoadLog&)>& road)
{
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by SatInterrompidoTest only";
    ui::App();
    Credenciais();
    test::SessaoDoFilho sessao(banco);
    cupom::CupomEdoc cupom(&sessao.db);
    cupom.setarParametrosEDocNFCe(1, cupom::TTipoConexao::tcDBE, 8401, cupom::TOrigemEnvio_Log::oePDV);
    RoadsCFe roads(cupom, &sessao.db);
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog fita(semNinguem);
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    try {
        road(roads, fita);
    } catch (const std::exception& e) {
        fita.Write(QString::fromUtf8(e.what()));
    }
    test::AnunciaFim(relogio, fita.Texts());
}

TEST(SatMorto, SendsUntilKilled)
{
    SessaoDoCaixa([](RoadsCFe& roads, ui::RoadLog& fita) { roads.EnviarCFeSAT(kCupom, fita, kNormal); });
}

TEST(SatMorto, CancelsUntilKilled)
{
    SessaoDoCaixa([](RoadsCFe& roads, ui::RoadLog& fita) {
        roads.CancelarCFe(kCupom, qEnvironmentVariable("NE_CHAVE_CFE"), QStringLiteral("Venda desfeita"), fita,
                          QStringLiteral("CAIXA1"));
    });
}

class SatInterrompidoTest : public teste::SatFixture {
protected:
    SatInterrompidoTest() { standIn.Conn().Session().userName = QStringLiteral("DEMO"); }

    // A SAT of its own for each session, knowing the coupon as `cupomSat`.
    void NovoSat(const test::ManagerServidorFake::CupomSat& cupomSat)
    {
        SatFixture::NovoSat();
        sat->AdicionaCupomSat(cupomSat);
    }
    // The coupon as typed (or authorised under `chave`), nothing of an earlier run.
    void Cupom(const QString& situacao, const QString& chave = {})
    {
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
        auto& c = params.CreateParam(data::ftString, QStringLiteral("CHAVE"));
        if (chave.isEmpty())
            c.Clear();
        else
            c.SetAsString(chave);
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE, "
                                            "TXT2 = NULL, NUMERO_DOCUMENTO = NULL, DATA_AUTORIZACAO = NULL, "
                                            "CANCELAMENTO_DATA = NULL, CANCELAMENTO_MOTIVO = NULL, "
                                            "CANCELAMENTO_USER = NULL, SITUACAO_WS_OFFLINE = NULL "
                                            "WHERE ID_CUPOM = 8401"),
                             params);
    }
    // Kills the session at a random moment, or as soon as the SAT sees `operacao`.
    void Mata(test::SessaoFilha& filho, test::MortesAoAcaso& mortes, const QString& operacao, int esperaMs)
    {
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        if (esperaMs < 0)
            filho.MataQuando([&] { return Pedidos(operacao) > 0; });
        else
            filho.MataApos(esperaMs);
        mortes.Conta(filho);
    }
    QString Tape(const ui::RoadLog& log) const { return log.Texts().join(u'\n'); }
};

QString ChaveDaVez(int n)
{
    return QStringLiteral("CFe352612112223330001815900084010%1").arg(n, 11, 10, QLatin1Char('0'));
}

TEST_F(SatInterrompidoTest, ASendKilledAnywhereEndsAuthorisedOnceWithItsText)
{
    test::MortesAoAcaso mortes(6, 47, 300);
    int reenviados = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        const QString chave = ChaveDaVez(n);
        NovoSat({QStringLiteral("8401"), chave, QString::number(5000 + n)});
        Cupom(QStringLiteral("D"));
        // One session in four is killed as its CF-e reaches the SAT.
        const int esperaMs = mortes.Sorteia(4) == 0 ? -1 : mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, send %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());
        {
            test::SessaoFilha filho(QStringLiteral("SatMorto.SendsUntilKilled"), standIn.ServerName());
            Mata(filho, mortes, QStringLiteral("envia"), esperaMs);
        }
        if (Situacao() != u"A") {
            ++reenviados;
            ui::RoadLog log(semNinguem);
            EXPECT_TRUE(roads.ReenviarCFe(kCupom, log, kNormal)) << Tape(log).toStdString();
        }
        EXPECT_EQ(Situacao(), QStringLiteral("A"));
        EXPECT_EQ(Pedidos(QStringLiteral("envia")), 1) << "the CF-e went to the SAT once";
        EXPECT_EQ(Coluna(QStringLiteral("CHAVE_ACESSO")).toString(), chave);
        EXPECT_EQ(Coluna(QStringLiteral("NUMERO_DOCUMENTO")).toInt(), 5000 + n);
        EXPECT_FALSE(Coluna(QStringLiteral("DATA_AUTORIZACAO")).isNull());
        EXPECT_TRUE(Coluna(QStringLiteral("TXT2")).toString().startsWith(QStringLiteral("Formato=tx2\r\nIdIntegracao=8401")))
            << "the text the CF-e was issued from is kept";
    }
    std::cout << mortes.Resumo("sends") << "; sent again in the next session: " << reenviados << std::endl;
}

TEST_F(SatInterrompidoTest, ACancellationKilledAnywhereEndsAsTheSatHoldsItWithTheClerksReason)
{
    test::MortesAoAcaso mortes(6, 53, 300);
    int resolvidos = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        const QString chave = ChaveDaVez(100 + n);
        NovoSat({QStringLiteral("8401"), chave, QStringLiteral("4411"), QStringLiteral("06000"), true});
        Cupom(QStringLiteral("A"), chave);
        const int esperaMs = mortes.Sorteia(4) == 0 ? -1 : mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, cancellation %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());
        {
            test::SessaoFilha filho(QStringLiteral("SatMorto.CancelsUntilKilled"), standIn.ServerName(),
                                    {QStringLiteral("NE_CHAVE_CFE=") + chave});
            Mata(filho, mortes, QStringLiteral("cancela"), esperaMs);
        }
        const bool cancelada = sat->CuponsSat().front().status == u"07000";
        if (Situacao() != (cancelada ? u"C" : u"A")) {
            ++resolvidos;
            ui::RoadLog log(semNinguem);
            EXPECT_TRUE(roads.ReenviarCFe(kCupom, log, kNormal)) << Tape(log).toStdString();
        }
        EXPECT_EQ(Situacao(), cancelada ? QStringLiteral("C") : QStringLiteral("A"));
        EXPECT_LE(Pedidos(QStringLiteral("cancela")), 1);
        EXPECT_EQ(Pedidos(QStringLiteral("envia")), 0) << "an issued CF-e is never sent again";
        EXPECT_EQ(Coluna(QStringLiteral("CHAVE_ACESSO")).toString(), chave);
        if (cancelada) {
            EXPECT_EQ(Coluna(QStringLiteral("CANCELAMENTO_MOTIVO")).toString(), QStringLiteral("Venda desfeita"));
            EXPECT_EQ(Coluna(QStringLiteral("CANCELAMENTO_USER")).toString(), QStringLiteral("CAIXA1"));
            EXPECT_FALSE(Coluna(QStringLiteral("CANCELAMENTO_DATA")).isNull());
            EXPECT_EQ(Coluna(QStringLiteral("SITUACAO_WS_OFFLINE")).toString(), QStringLiteral("P"))
                << "the cash register learns of the cancellation";
        }
    }
    std::cout << mortes.Resumo("cancellations") << "; resolved in the next session: " << resolvidos << std::endl;
}

} // namespace
} // namespace ne::edoc::sat
