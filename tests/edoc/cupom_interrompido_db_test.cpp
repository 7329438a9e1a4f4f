// A point of sale's session killed (SIGKILL) at a random moment while it
// sends a coupon through the manager server, which outlives it; the next
// session sends it again, which asks the server first. The coupon ends as
// the server holds it, authorised once with its protocol and XML, and is
// never issued twice.
#include "cupom_fixture.h"

#include "edoc/nativo/escritor_nfe.h"
#include "platform/ui/application.h"
#include "support/sessao_interrompida.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <iostream>

namespace ne::edoc::cupom {
namespace {

constexpr double kCupom = 8201;

TEST(CupomMorto, SendsUntilKilled)
{
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by CupomInterrompidoTest only";
    ui::App();
    test::SessaoDoFilho sessao(banco);
    teste::SpoolRegistrado spool;
    CupomEdoc cupom(&sessao.db);
    cupom.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV);
    cupom.arquivos = {.abre = [](const QString&) { return true; }};
    cupom.spool = &spool;
    cupom.ambiente = QStringLiteral("Produção");
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog fita(semNinguem);
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    try {
        TFormaEmissao normal{1, QStringLiteral("Normal"), {}};
        cupom.EnviarNFCe(kCupom, fita, normal, TTipoEnvioNFCe::teNFCE);
    } catch (const std::exception& e) {
        fita.Write(QString::fromUtf8(e.what()));
    }
    test::AnunciaFim(relogio, fita.Texts());
}

class CupomInterrompidoTest : public teste::CupomFixture {
protected:
    CupomInterrompidoTest()
    {
        cupom.ambiente = QStringLiteral("Produção");
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    // The coupon typed again under a key of its own.
    void NovoCupom(int numero)
    {
        const QString chave = Chave(kCupom);
        const QString sem = chave.left(25) + QString::number(numero).rightJustified(9, u'0') + chave.mid(34, 9);
        data::Params params;
        params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kCupom);
        params.CreateParam(data::ftString, QStringLiteral("CHAVE"))
            .SetAsString(sem + QString::number(nativo::DigitoVerificadorChave(sem)));
        standIn.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET CHAVE_ACESSO = :CHAVE, SITUACAO = 'D', "
                                            "NUMERO_PROTOCOLO = NULL, XML_SEFAZ = NULL WHERE ID_CUPOM = :ID"),
                             params);
    }
    int Lotes(const QString& chave) const
    {
        int n = 0;
        for (const auto& lote : servidor->LotesNFe())
            n += lote.chaves.contains(chave) ? 1 : 0;
        return n;
    }
};

TEST_F(CupomInterrompidoTest, ASendKilledAnywhereEndsAuthorisedOnceWithItsXml)
{
    test::MortesAoAcaso mortes(6, 43, 400);
    int reenviados = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        NovoCupom(9000 + n);
        const QString chave = Chave(kCupom);
        const int esperaMs = mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, send %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());
        {
            test::SessaoFilha filho(QStringLiteral("CupomMorto.SendsUntilKilled"), standIn.ServerName());
            ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
            filho.MataApos(esperaMs);
            mortes.Conta(filho);
        }
        if (Situacao(kCupom) != u"A") {
            ++reenviados;
            ui::RoadLog log(semNinguem);
            TFormaEmissao normal{1, QStringLiteral("Normal"), {}};
            cupom.ReenviarNFCe(kCupom, log, normal, QStringLiteral("CAIXA1"), TTipoEnvioNFCe::teNFCE, 0);
            ASSERT_EQ(Situacao(kCupom), "A") << Tape(log).toStdString();
        }
        EXPECT_EQ(Lotes(chave), 1) << "the coupon went to the server once";
        EXPECT_TRUE(Coluna(kCupom, QStringLiteral("XML_SEFAZ")).toString().startsWith(u"<nfeProc"));
        EXPECT_FALSE(Coluna(kCupom, QStringLiteral("NUMERO_PROTOCOLO")).toString().isEmpty());
    }
    std::cout << mortes.Resumo("sends") << "; sent again in the next session: " << reenviados << std::endl;
}

} // namespace
} // namespace ne::edoc::cupom
