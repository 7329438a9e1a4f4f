// A clerk's session killed (SIGKILL) at a random moment while it voids a
// range of NF-e numbers through the native engine, against one SEFAZ that
// outlives it; the next session voids the range again when it finds it
// unrecorded. The range ends voided at SEFAZ and recorded once, with the
// protocol and the proof SEFAZ gave the first time.
#include "envio_componente_fixture.h"

#include "edoc/nfe/inutilizacao_nfe.h"
#include "fakes/sefaz_fake.h"
#include "platform/ui/application.h"
#include "support/scoped_env.h"
#include "support/sessao_interrompida.h"
#include "support/stand_in_db.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace ne::edoc::nfe {
namespace {

FaixaInutilizacaoNFe FaixaDaMorte(int inicio)
{
    return {1, QStringLiteral("1"), QString::number(inicio), QString::number(inicio + 4),
            QStringLiteral("Numeracao pulada por falha do sistema"), 1};
}

TEST(InutilizacaoMorta, VoidsUntilKilled)
{
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by InutilizacaoInterrompidaTest only";
    ui::App();
    test::SessaoDoFilho sessao(banco);
    const auto motor = testing::MotorDeTeste();
    QStringList log;
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    try {
        const core::TRetornoManager r = InutilizarNFeComponente(FaixaDaMorte(qEnvironmentVariableIntValue("NE_FAIXA")), *motor);
        log << r.codigoRetorno + QStringLiteral(" ") + r.descricaoRetorno;
    } catch (const std::exception& e) {
        log << QString::fromUtf8(e.what());
    }
    test::AnunciaFim(relogio, log);
}

class InutilizacaoInterrompidaTest : public ::testing::Test {
protected:
    InutilizacaoInterrompidaTest()
    {
        fake.UseForThisProcess();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        // The company voids under the certificate the engine signs with.
        testing::Executa(db, QStringLiteral("UPDATE VORNA_FIS.EMPRESA SET CGC = :C WHERE CODIGO_EMPRESA = 1"),
                         {{"C", test::TestPki::Get().cnpj}});
    }

    // COUNT, NUMERO_PROTOCOLO, XML of the range's records.
    std::vector<QVariant> Gravadas(int inicio)
    {
        return testing::Linha(db,
                              QStringLiteral("SELECT COUNT(*), MAX(NUMERO_PROTOCOLO), MAX(XML) FROM "
                                             "VORNA_MAT.INUTILIZACAO_NFE WHERE CODIGO_EMPRESA = 1 AND NUMERO_INICIAL = :ID"),
                              inicio);
    }
    int Pedidos(int inicio) const
    {
        const QByteArray faixa = "<nNFIni>" + QByteArray::number(inicio) + "</nNFIni>";
        int n = 0;
        for (const test::SefazRequest& r : fake.RequestsOf(QStringLiteral("NFeInutilizacao")))
            n += r.body.contains(faixa) ? 1 : 0;
        return n;
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
};

TEST_F(InutilizacaoInterrompidaTest, KilledAnywhereTheRangeIsRecordedOnceWithItsProof)
{
    test::MortesAoAcaso mortes(6, 31, 300);
    int repetidas = 0, perdidas = 0;
    const auto motor = testing::MotorDeTeste();
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        const int inicio = 80000 + 10 * n;
        const int esperaMs = mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, voiding %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());
        test::SessaoFilha filho(QStringLiteral("InutilizacaoMorta.VoidsUntilKilled"), standIn.ServerName(),
                                {QStringLiteral("NE_FAIXA=%1").arg(inicio)});
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        filho.MataApos(esperaMs);
        mortes.Conta(filho);

        if (Gravadas(inicio).at(0).toInt() == 0) {
            ++repetidas;
            const int antes = Pedidos(inicio);
            const core::TRetornoManager r = InutilizarNFeComponente(FaixaDaMorte(inicio), *motor);
            if (r.codigoRetorno.trimmed() == u"256" && antes == 1) {
                // Killed while SEFAZ's homologation was on its way back:
                // SEFAZ gives it no more, and the range is kept with the
                // request that left and SEFAZ's answer, without protocol.
                ++perdidas;
                const std::vector<QVariant> l = Gravadas(inicio);
                ASSERT_EQ(l.at(0).toInt(), 1) << r.descricaoRetorno.toStdString();
                EXPECT_TRUE(l.at(1).isNull() || l.at(1).toString().isEmpty());
                EXPECT_TRUE(l.at(2).toString().contains(QStringLiteral("<nNFIni>%1</nNFIni>").arg(inicio)) &&
                            l.at(2).toString().contains(u"<Signature") && l.at(2).toString().contains(u"<cStat>256</cStat>"));
                continue;
            }
            EXPECT_EQ(r.codigoRetorno.trimmed(), "102") << r.descricaoRetorno.toStdString();
        }
        const std::vector<QVariant> l = Gravadas(inicio);
        ASSERT_EQ(l.at(0).toInt(), 1) << "recorded once";
        const QString protocolo = l.at(1).toString();
        const QString xml = l.at(2).toString();
        EXPECT_FALSE(protocolo.isEmpty());
        EXPECT_TRUE(xml.contains(u"<ProcInutNFe") && xml.contains(u"<Signature") &&
                    xml.contains(u"<cStat>102</cStat>") && xml.contains("<nProt>" + protocolo + "</nProt>") &&
                    xml.contains(QStringLiteral("<nNFIni>%1</nNFIni>").arg(inicio)))
            << xml.toStdString();
        EXPECT_LE(Pedidos(inicio), 2) << "voided again only when the first was not recorded";
        // Once recorded, the range is not recorded again.
        if (n == 0) {
            InutilizarNFeComponente(FaixaDaMorte(inicio), *motor);
            EXPECT_EQ(Gravadas(inicio).at(0).toInt(), 1);
        }
    }
    std::cout << mortes.Resumo("voidings") << "; voided again in the next session: " << repetidas
              << "; homologations lost on their way back (kept without protocol): " << perdidas << std::endl;
}

} // namespace
} // namespace ne::edoc::nfe
