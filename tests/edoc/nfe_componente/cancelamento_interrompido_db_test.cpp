// A clerk's session killed (SIGKILL) at a random moment while it cancels one
// note of a two-note lot through the native engine, against one SEFAZ that
// outlives it; the next session resolves the note with the lot's receipt
// question answered Yes. The note ends as SEFAZ holds it: cancelled with its
// protocol, its event XML and one reversal, or still authorised; the other
// note of the lot stays authorised, and no cancellation is sent twice.
#include "envio_componente_fixture.h"

#include "edoc/nfe/cancelamento_nfe.h"
#include "fakes/sefaz_fake.h"
#include "platform/ui/application.h"
#include "server/stand_in.h"
#include "support/scoped_env.h"
#include "support/sessao_interrompida.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace ne::edoc::nfe {
namespace {

using testing::Linha;
using test::SessaoDoFilho;
using test::TudoSim;

// The clerk's session: this program again, told the database and the note;
// it says when it starts the cancellation and how long it took, unless it
// is killed first.
TEST(CancelamentoMorto, CancelsUntilKilled)
{
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by CancelamentoInterrompidoTest only";
    ui::App();
    SessaoDoFilho sessao(banco);
    const auto motor = testing::MotorDeTeste();
    PedidoCancelamentoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.idsNotas = {qEnvironmentVariable("NE_NOTA").toDouble()};
    pedido.resposta.confirmado = true;
    pedido.resposta.justificativa = QStringLiteral("Cliente desistiu da compra");
    pedido.resposta.motivo = QStringLiteral("D");
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log(semNinguem);
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    CancelarNFeComponente(pedido, log, *motor);
    test::AnunciaFim(relogio, log.Texts());
}

class CancelamentoInterrompidoTest : public ::testing::Test {
protected:
    CancelamentoInterrompidoTest()
    {
        fake.UseForThisProcess();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    PedidoNFe Pedido(std::vector<double> ids) const
    {
        PedidoNFe p;
        p.codigoEmpresa = 1;
        p.idsNotas = std::move(ids);
        p.forma = {1, QStringLiteral("Normal")};
        p.numeroTentativas = 3;
        return p;
    }

    // SITUACAO, NUMERO_PROTOCOLO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO, reversals
    std::vector<QVariant> Nota(double id)
    {
        return Linha(db,
                     QStringLiteral("SELECT SITUACAO, NUMERO_PROTOCOLO, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO, "
                                    "(SELECT COUNT(*) FROM VORNA_NFE.ESTORNO_NOTA_FISCAL E WHERE E.ID_NOTA_FISCAL = "
                                    "N.ID_NOTA_FISCAL) FROM VORNA_NFE.NOTA_FISCAL N WHERE ID_NOTA_FISCAL = :ID"),
                     id);
    }

    // The cancellation requests SEFAZ received for the key: the first one
    // registers it.
    int PedidosDeCancelamento(const QString& chave)
    {
        int n = 0;
        for (const test::SefazRequest& r : fake.RequestsOf(QStringLiteral("NFeRecepcaoEventoUF")))
            n += r.body.contains("<chNFe>" + chave.toLatin1() + "</chNFe>") ? 1 : 0;
        return n;
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    testing::ServicosDeTeste servicos;
};

// NE_CRASH_RUNS sessions (a few by default), each killed at a moment drawn
// from NE_CRASH_SEED within the time a whole cancellation took.
TEST_F(CancelamentoInterrompidoTest, KilledAnywhereTheResolveEndsTheNoteAsSefazHoldsIt)
{
    test::MortesAoAcaso mortes(8, 53);
    int canceladas = 0, autorizadas = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        const int numero = 3000 + 2 * n;
        const double cancelada = 9300000 + numero, outra = cancelada + 1;
        testing::NotaEmDigitacao(db, cancelada, numero);
        testing::NotaEmDigitacao(db, outra, numero + 1);
        {
            ui::UnattendedPrompts semNinguem;
            ui::RoadLog log(semNinguem);
            EnviarNFeComponente(Pedido({cancelada, outra}), log, nullptr);
            ASSERT_EQ(Nota(cancelada).at(0).toString(), "A") << log.Texts().join(u'\n').toStdString();
            ASSERT_EQ(Nota(outra).at(0).toString(), "A");
        }
        const QString chave = testing::ChaveDeTeste(numero);
        const QString autorizacao = Nota(cancelada).at(1).toString();
        const int esperaMs = mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, session %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());

        test::SessaoFilha filho(QStringLiteral("CancelamentoMorto.CancelsUntilKilled"), standIn.ServerName(),
                                {QStringLiteral("NE_NOTA=%1").arg(qlonglong(cancelada))});
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        filho.MataApos(esperaMs);
        mortes.Conta(filho);

        if (Nota(cancelada).at(0).toString() == u"P") {
            TudoSim sim;
            ui::RoadLog log(sim);
            ResolverNFeComponente(Pedido({cancelada}), log, nullptr);
            ASSERT_NE(Nota(cancelada).at(0).toString(), "P") << log.Texts().join(u'\n').toStdString();
        }
        const int pedidos = PedidosDeCancelamento(chave);
        EXPECT_LE(pedidos, 1) << "a cancellation sent again";
        const std::vector<QVariant> l = Nota(cancelada);
        if (pedidos == 1) {
            ++canceladas;
            EXPECT_EQ(l.at(0).toString(), "C");
            const QString protocolo = l.at(2).toString();
            EXPECT_TRUE(protocolo.startsWith("142")) << protocolo.toStdString();
            const QString xml = l.at(3).toString();
            EXPECT_TRUE(xml.contains("<procEventoNFe")) << xml.toStdString();
            EXPECT_TRUE(xml.contains("<chNFe>" + chave + "</chNFe>"));
            EXPECT_TRUE(xml.contains("<nProt>" + protocolo + "</nProt>"));
            EXPECT_EQ(l.at(4).toInt(), 1) << "reversed once";
        } else {
            ++autorizadas;
            EXPECT_EQ(l.at(0).toString(), "A");
            EXPECT_EQ(l.at(1).toString(), autorizacao);
            EXPECT_EQ(l.at(4).toInt(), 0);
        }
        const std::vector<QVariant> o = Nota(outra);
        EXPECT_EQ(o.at(0).toString(), "A") << "the lot's other note";
        EXPECT_TRUE(o.at(3).toString().isEmpty());
    }
    std::cout << mortes.Resumo("cancellations") << "; " << canceladas << " cancelled, " << autorizadas
              << " still authorised" << std::endl;
}

} // namespace
} // namespace ne::edoc::nfe
