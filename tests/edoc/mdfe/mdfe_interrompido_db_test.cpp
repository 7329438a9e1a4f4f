// A clerk's session killed (SIGKILL) at a random moment while it sends a
// cargo manifest, or cancels or closes an authorised one, through the native
// engine against one loopback SEFAZ that outlives it; the next session
// resolves what was left in processing, sends again what the resolve gave
// back to typing, and closes again a closing it never heard of. The manifest
// ends as SEFAZ holds it, with its XML, and no event is registered twice.
#include "edoc/mdfe/eventos_mdfe.h"
#include "edoc/mdfe/roads_mdfe_nativo.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_mdfe.h"

#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/sessao_interrompida.h"
#include "support/stand_in_db.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace ne::edoc::mdfe {
namespace {

// Checks that a manifest's record in the database and SEFAZ's own record agree after the process
// working on it dies midway. This program starts itself again as a child that runs one operation,
// and the parent kills it after a random delay, then plays the next session on the same database.
// Both sides share the database and the manifest with this id, which is reset under a new number
// for each round. The order within a round is fixed: renew the manifest, authorise it if an event
// is to follow, kill, resolve, then compare.
constexpr double kManifesto = 9000501;  // demo, typing, two NF-e and a CT-e

// Returns a new parameter list each time, so a caller can add its own parameters to it, as the
// reset of the manifest does.
data::Params IdDoManifesto()
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(kManifesto);
    return p;
}

// The column list becomes part of the SQL text and the values come back in that same order, so
// callers read them by position.
std::vector<QVariant> Manifesto(data::Database& db, const QString& colunas)
{
    return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.MDFE WHERE ID_MDFE = :ID", IdDoManifesto());
}

// The road as the session runs it: the company's engine, normal form.
struct RoadMDFe {
    RoadMDFe(ui::PromptService& prompts) : log(prompts) {}
    // The members are built in this order, and the context needs both the engine and the log to
    // exist already; moving it up would hand it objects not yet constructed.
    nativo::MotorMDFe motor{nativo::ConfiguracaoDeTeste()};
    ui::RoadLog log;
    ContextoMDFeNativo contexto{motor, log, formaEmissaoMDFe(0), {}, {}};
};

const QString kJustificativa = QStringLiteral("Viagem cancelada pelo cliente");

// The clerk's session: this program again, on the parent's database; it
// sends, cancels or closes (NE_ROAD_MDFE) and says how long it took, unless
// killed first.
TEST(MDFeMorto, RunsUntilKilled)
{
    // No database name means the test was started by an ordinary run of the suite and not by the
    // parent, so it skips itself.
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by MDFeInterrompidoTest only";
    ui::App();
    test::SessaoDoFilho sessao(banco);
    ui::UnattendedPrompts semNinguem;
    RoadMDFe road(semNinguem);
    const QString oque = qEnvironmentVariable("NE_ROAD_MDFE");
    // The parent waits for this signal before it starts counting the delay, which leaves the
    // start-up and the connection outside the period in which the kill may fall.
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    // An error ends up in the log instead of escaping, so a session that was not killed still
    // reports its time and its messages to the parent.
    try {
        const auto eventos = EventosPeloMotor(road.contexto);
        if (oque == u"envio")
            enviarMDFe(road.contexto, LeMDFeSelecionados({kManifesto}));
        else if (oque == u"cancelamento")
            cancelarMDFe(*eventos, kManifesto, kJustificativa);
        else
            encerrarMDFe(*eventos, kManifesto);
    } catch (const std::exception& e) {
        road.log.Write(QString::fromUtf8(e.what()));
    }
    test::AnunciaFim(relogio, road.log.Texts());
}

class MDFeInterrompidoTest : public ::testing::Test {
protected:
    MDFeInterrompidoTest()
    {
        // The fake has to be in place before a session in this process contacts SEFAZ.
        fake.UseForThisProcess();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
        // The load list's notes are authorised: nothing blocks the manifest.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN "
                                  "(9000501, 9000502, 9000503)"));
    }

    // The manifest typed again under number `numero`, its key made for it.
    void NovoManifesto(int numero)
    {
        const QString chave = Manifesto(db, QStringLiteral("CHAVE_ACESSO")).at(0).toString();
        // The number fills digits 26 to 34 of the key, padded to nine: 7000 becomes 000007000.
        // With the 25 digits before it and the 9 after it that makes 43, and the check digit is
        // worked out again from those to complete the 44.
        const QString sem = chave.left(25) + QString::number(numero).rightJustified(9, u'0') + chave.mid(34, 9);
        data::Params params = IdDoManifesto();
        params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(numero);
        params.CreateParam(data::ftString, QStringLiteral("CHAVE"))
            .SetAsString(sem + QString::number(nativo::DigitoVerificadorChave(sem)));
        // Going back to D and clearing the protocols and XMLs matters because the same row serves
        // each round: a value left by the previous one could otherwise satisfy the checks.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET NUMERO_MDFE = :N, CHAVE_ACESSO = :CHAVE, SITUACAO_MDFE = "
                                  "'D', NUMERO_PROTOCOLO = NULL, ARQUIVO_MDFE = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = "
                                  "NULL, XML_CANCELAMENTO = NULL, NUMERO_PROTOCOLO_ENCERRAMENTO = NULL WHERE ID_MDFE = :ID"),
                   params);
    }
    QString Chave() { return Manifesto(db, QStringLiteral("CHAVE_ACESSO")).at(0).toString(); }
    QString Situacao() { return Manifesto(db, QStringLiteral("SITUACAO_MDFE")).at(0).toString(); }
    // Key and event type filter only the event service. For another service the count takes in all
    // its requests since the fake started, whatever the manifest, so it grows from round to round.
    int Pedidos(const QString& servico, const QString& chave, const char* tipo = nullptr) const
    {
        int n = 0;
        for (const test::SefazRequest& r : fake.RequestsOf(servico))
            n += (servico != u"MDFeRecepcaoEvento" || (r.body.contains(chave.toLatin1()) &&
                                                       r.body.contains(QByteArray("<tpEvento>") + tipo)))
                     ? 1
                     : 0;
        return n;
    }

    // One session killed while it runs `oque`.
    void Mata(const char* oque, int n)
    {
        const int esperaMs = mortes.Espera();
        // The trace puts the seed, the round and the delay into a failure message, since without
        // them a random kill could not be matched to its result.
        SCOPED_TRACE(QStringLiteral("seed %1, %2 %3 killed after %4 ms")
                         .arg(mortes.semente)
                         .arg(QLatin1String(oque))
                         .arg(n)
                         .arg(esperaMs)
                         .toStdString());
        // The child is chosen by its full test name, so renaming that test means changing this
        // string as well.
        test::SessaoFilha filho(QStringLiteral("MDFeMorto.RunsUntilKilled"), standIn.ServerName(),
                                {QStringLiteral("NE_ROAD_MDFE=") + QLatin1String(oque)});
        // A failed assertion leaves only this helper, not the test that called it. That is why the
        // loops below also look at HasFailure before another round.
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        filho.MataApos(esperaMs);
        mortes.Conta(filho);
    }

    // The next session: the manifest left in processing resolved.
    void Resolve()
    {
        test::TudoSim sim;
        RoadMDFe road(sim);
        // The kill may have come before the manifest was marked as in processing, or after the
        // outcome was stored; then there is nothing to resolve.
        if (Situacao() == u"P")
            resolverMDFe(road.contexto, LeMDFeSelecionados({kManifesto}));
        ASSERT_NE(Situacao(), "P") << road.log.Texts().join(u'\n').toStdString();
    }

    // Sent and authorised in this session.
    void Autoriza()
    {
        ui::UnattendedPrompts semNinguem;
        RoadMDFe road(semNinguem);
        enviarMDFe(road.contexto, LeMDFeSelecionados({kManifesto}));
        // Events need an authorised manifest, so a sending that ends in another situation is
        // reported here, with the log.
        ASSERT_EQ(Situacao(), "A") << road.log.Texts().join(u'\n').toStdString();
    }

    // The comma expression creates the application and yields true. It is the first member so that
    // the application exists before the database and the fake are built.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    // The folder object is declared above because its path is read here; both live until the test
    // ends.
    ne::testing::ScopedEnv pastaXml{"NE_MDFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    test::MortesAoAcaso mortes{6, 41, 500};
};

TEST_F(MDFeInterrompidoTest, ASendKilledAnywhereEndsAuthorisedOnceWithItsXml)
{
    int reenviados = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        // A new number gives a new key, so SEFAZ holds nothing about this manifest from earlier
        // rounds.
        NovoManifesto(7000 + n);
        const QString chave = Chave();
        Mata("envio", n);
        Resolve();
        // D after the resolve means the manifest went back to typing, so the clerk sends it again.
        // Otherwise the killed session's own sending must have been the one that counted.
        if (Situacao() == u"D") {
            ++reenviados;
            Autoriza();
        }
        const QByteArray protMDFe = fake.MDFeProtocol(chave);
        ASSERT_FALSE(protMDFe.isEmpty()) << "SEFAZ never authorised it";
        // Takes what follows the first opening tag and then what precedes the closing one, leaving
        // SEFAZ's protocol number to compare with the stored column and the XML.
        const QString protocolo = QString::fromUtf8(protMDFe).section(QStringLiteral("<nProt>"), 1).section(QStringLiteral("</nProt>"), 0, 0);
        const auto l = Manifesto(db, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO, ARQUIVO_MDFE"));
        EXPECT_EQ(l.at(0).toString(), "A");
        EXPECT_EQ(l.at(1).toString(), protocolo);
        const QString xml = l.at(2).toString();
        EXPECT_TRUE(xml.startsWith(u"<mdfeProc") && xml.contains("Id=\"MDFe" + chave + "\"") &&
                    xml.contains(u"<Signature") && xml.contains("<nProt>" + protocolo + "</nProt>"))
            << xml.left(300).toStdString();
        // The count covers all rounds so far, so after round n = 3 it must be 4. A higher number
        // would mean a manifest was sent both before the kill and after the resolve.
        EXPECT_EQ(Pedidos(QStringLiteral("MDFeRecepcaoSinc"), chave), n + 1) << "each manifest went once";
    }
    std::cout << mortes.Resumo("sends") << "; sent again after the resolve: " << reenviados << std::endl;
}

TEST_F(MDFeInterrompidoTest, ACancellationOrClosingKilledAnywhereEndsAsSefazHoldsIt)
{
    int canceladas = 0, encerradas = 0, autorizadas = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        NovoManifesto(7500 + n);
        const QString chave = Chave();
        Autoriza();
        // Even rounds cancel and odd rounds close, so both kinds of event meet random kills in one
        // run.
        const bool cancela = n % 2 == 0;
        Mata(cancela ? "cancelamento" : "encerramento", n);
        Resolve();
        // Only a closing is tried again. A cancellation that never reached SEFAZ is left alone,
        // and the manifest rightly stays authorised.
        if (!cancela && Situacao() == u"A") {
            // The closing never heard of: the clerk closes it again.
            test::TudoSim sim;
            RoadMDFe road(sim);
            encerrarMDFe(*EventosPeloMotor(road.contexto), kManifesto);
        }
        const auto l = Manifesto(db, QStringLiteral("SITUACAO_MDFE, NUMERO_PROTOCOLO_CANCELAMENTO, XML_CANCELAMENTO, "
                                                    "NUMERO_PROTOCOLO_ENCERRAMENTO"));
        const QString sefaz = fake.MDFeSituationCode(chave);
        // SEFAZ's answer decides what is expected: 101 means the cancellation was registered, so
        // its protocol and XML must be stored. A closing must end as 132, since it was repeated if
        // needed. In the remaining case the cancellation was never registered, and no XML of it
        // may be stored.
        if (cancela && sefaz == u"101") {
            ++canceladas;
            EXPECT_EQ(l.at(0).toString(), "C");
            const QString xml = l.at(2).toString();
            EXPECT_TRUE(xml.contains(u"<procEventoMDFe") && xml.contains("<nProt>" + l.at(1).toString() + "</nProt>") &&
                        xml.contains(u"<tpEvento>110111</tpEvento>"))
                << xml.toStdString();
            EXPECT_FALSE(l.at(1).toString().isEmpty());
        } else if (!cancela) {
            ++encerradas;
            EXPECT_EQ(sefaz, "132") << "closed at SEFAZ";
            EXPECT_EQ(l.at(0).toString(), "E");
            EXPECT_FALSE(l.at(3).toString().isEmpty());
        } else {
            ++autorizadas;
            EXPECT_EQ(l.at(0).toString(), "A");
            EXPECT_TRUE(l.at(2).toString().isEmpty());
        }
        // Looks at cancellations of this key alone; it is zero in the closing rounds and in those
        // where the kill came before the request.
        EXPECT_LE(Pedidos(QStringLiteral("MDFeRecepcaoEvento"), chave, "110111"), 1) << "a cancellation sent again";
    }
    std::cout << mortes.Resumo("cancellations and closings") << "; " << canceladas << " cancelled, " << encerradas
              << " closed, " << autorizadas << " still authorised" << std::endl;
}

} // namespace
} // namespace ne::edoc::mdfe
