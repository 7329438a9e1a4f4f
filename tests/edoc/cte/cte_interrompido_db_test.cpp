// A clerk's session killed (SIGKILL) at a random moment while it sends a
// CT-e, or cancels an authorised one, through the native engine, against one
// loopback SEFAZ that outlives it; the next session resolves what was left
// in processing and sends again what the resolve gave back to typing. The
// CT-e ends as SEFAZ holds it, with the XML SEFAZ authorised or the
// cancellation event it registered, and nothing goes to SEFAZ twice.
#include "edoc/cte/cancelamento_cte.h"
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/motor_cte.h"
#include "edoc/nativo/escritor_nfe.h"

#include "fakes/sefaz_fake.h"
#include "fakes/test_pki.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/ui/application.h"
#include "platform/ui/prompts.h"
#include "support/scoped_env.h"
#include "support/sessao_interrompida.h"
#include "support/stand_in_db.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace ne::edoc::cte {
namespace {

// The one CT-e that both processes work on. Each round types it again under another number and key
// instead of creating a new row.
constexpr int kCTeInterrompido = 7601;

// The company's engine, signing with the test certificate; its SEFAZ the
// loopback one the process was pointed at.
MotorCTe MotorInterrompido()
{
    // Parent and child each build their own engine from these same values, so what one session
    // left behind is resolved under the same company and certificate.
    net::ConfiguracaoSefaz c;
    c.uf = QStringLiteral("SC");
    c.codigoUf = QStringLiteral("42");
    c.cnpj = QStringLiteral("11222333000181");
    c.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
    c.https.caBundle = test::TestPki::Get().caPem;
    c.https.totalTimeoutMs = 20000;
    return MotorCTe(c);
}

// The default suits the statements on the CT-e of this test; NovoCTe takes the returned set and
// adds its own parameters to it.
data::Params IdDoCTe(double id = kCTeInterrompido)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return params;
}

// Takes the database as a parameter because the child's session and the parent's fixture both use
// it.
std::vector<QVariant> LinhaDoCTe(data::Database& db, const QString& colunas)
{
    return db.SelectRow("SELECT " + colunas + " FROM VORNA_FIS.CTE WHERE ID_CTE = :ID", IdDoCTe());
}

// Reads number and key from the row at each call, since NovoCTe changes both between rounds and a
// selection kept from before would point at the previous document.
EnvioCTe Selecao(data::Database& db)
{
    const auto l = LinhaDoCTe(db, QStringLiteral("NUMERO_CTE, CHAVE_ACESSO"));
    EnvioCTe envio;
    envio.linhas = {{kCTeInterrompido, QString::number(l.at(0).toLongLong()), l.at(1).toString()}};
    envio.selecionados = {kCTeInterrompido};
    // The result is dereferenced without a check, so the text must be a mode that
    // FormaEmissaoDoModoCTe knows.
    envio.forma = *FormaEmissaoDoModoCTe(QStringLiteral("Normal"));
    return envio;
}

PedidoCancelamentoCTe PedidoDeCancelamento()
{
    return {{kCTeInterrompido}, true, QStringLiteral("Frete nao realizado pelo cliente")};
}

// The clerk's sessions: this program again, on the parent's database; each
// says when its road starts and how long it took, unless killed first.
TEST(CTeMorto, SendsUntilKilled)
{
    // The name of the database is there only when the fixture below started this process. In an
    // ordinary run of the whole program it is empty, and the test skips itself.
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by CTeInterrompidoTest only";
    ui::App();
    test::SessaoDoFilho sessao(banco);
    MotorCTe motor = MotorInterrompido();
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log(semNinguem);
    const EnvioCTe envio = Selecao(sessao.db);
    // Announced after the session, the engine and the selection are ready. The parent starts
    // counting its delay from here, so the kill falls within the sending and not within the
    // start-up.
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    // An exception goes to the log instead of ending the test, so a session that was not killed
    // still announces its end along with what happened.
    try {
        EnviarLoteCTe(envio, motor, log);
    } catch (const std::exception& e) {
        log.Write(QString::fromUtf8(e.what()));
    }
    test::AnunciaFim(relogio, log.Texts());
}

TEST(CTeMorto, CancelsUntilKilled)
{
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by CTeInterrompidoTest only";
    ui::App();
    test::SessaoDoFilho sessao(banco);
    MotorCTe motor = MotorInterrompido();
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log(semNinguem);
    // As in the sending test, everything slow is set up before this line, and the delay before the
    // kill covers the cancellation only.
    test::AnunciaInicio();
    QElapsedTimer relogio;
    relogio.start();
    CancelarCTeComponente(PedidoDeCancelamento(), motor, log);
    test::AnunciaFim(relogio, log.Texts());
}

// The parent keeps the database and the SEFAZ fake alive while child processes come and go. A
// round types the CT-e again, starts a child, kills it after a delay, plays the next session with
// ProximaSessao and then compares the row with what the fake recorded.
class CTeInterrompidoTest : public ::testing::Test {
protected:
    CTeInterrompidoTest()
    {
        fake.UseForThisProcess();
        fake.HoldsCTeSituations();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    // The CT-e typed again under number `numero`, its key made for it.
    void NovoCTe(int numero)
    {
        const QString chave = LinhaDoCTe(db, QStringLiteral("CHAVE_ACESSO")).at(0).toString();
        // The key has 44 digits, and its number takes the nine from position 25. For 5000 these
        // become 000005000, between the first 25 digits and the nine from position 34; that makes
        // 43, and the check digit is calculated again because the number changed.
        const QString sem = chave.left(25) + QString::number(numero).rightJustified(9, u'0') + chave.mid(34, 9);
        data::Params params = IdDoCTe();
        params.CreateParam(data::ftFloat, QStringLiteral("N")).SetAsFloat(numero);
        params.CreateParam(data::ftString, QStringLiteral("CHAVE"))
            .SetAsString(sem + QString::number(nativo::DigitoVerificadorChave(sem)));
        // The protocols and XML of the previous round are cleared along with the situation,
        // otherwise the checks could pass on what an earlier round left in the row.
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET NUMERO_CTE = :N, CHAVE_ACESSO = :CHAVE, SITUACAO = 'D', "
                                  "NUMERO_PROTOCOLO = NULL, ARQUIVO_CTE = NULL, JUSTIFICATIVA_CANCELAMENTO = NULL, "
                                  "NUMERO_PROTOCOLO_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL WHERE ID_CTE = :ID"),
                   params);
    }

    QString Chave() { return LinhaDoCTe(db, QStringLiteral("CHAVE_ACESSO")).at(0).toString(); }
    QString Situacao() { return LinhaDoCTe(db, QStringLiteral("SITUACAO")).at(0).toString(); }
    // Counts the sends of all rounds and both processes, so a caller takes the value before its
    // round and compares the difference.
    qsizetype Envios() const { return fake.RequestsOf(QStringLiteral("CTeRecepcaoSincV4")).size(); }
    // Unlike Envios, this counts for one key only, by looking for its chCTe element in the body of
    // each event request.
    int Cancelamentos(const QString& chave) const
    {
        int n = 0;
        for (const test::SefazRequest& r : fake.RequestsOf(QStringLiteral("CTeRecepcaoEvento")))
            n += r.body.contains("<chCTe>" + chave.toLatin1() + "</chCTe>") ? 1 : 0;
        return n;
    }

    // What the next session does: resolves a CT-e left in processing, and
    // sends again one the resolve (or the death) left in typing.
    void ProximaSessao(bool envia)
    {
        test::TudoSim sim;
        ui::RoadLog log(sim);
        // A new engine and a new log, so nothing but the database and SEFAZ can tell this session
        // what the dead one did.
        MotorCTe motor = MotorInterrompido();
        if (Situacao() == u"P") {
            ResolverCTe(Selecao(db), motor, log);
            ASSERT_NE(Situacao(), "P") << log.Texts().join(u'\n').toStdString();
        }
        // 'D' has two origins: the child died before it marked the CT-e as in processing, or the
        // resolve found that SEFAZ does not have it. In both cases sending is right, as SEFAZ
        // holds nothing under this key.
        if (envia && Situacao() == u"D") {
            EnviarLoteCTe(Selecao(db), motor, log);
            ++reenviados;
        }
        ASSERT_NE(Situacao(), "P") << log.Texts().join(u'\n').toStdString();
    }

    // The CT-e authorised by SEFAZ once, under its protocol, with the XML
    // SEFAZ authorised.
    void VerificaAutorizado(const QString& chave)
    {
        // The expected protocol comes from the fake's record, not from the database, so the row is
        // measured against what SEFAZ really authorised.
        const QByteArray protCTe = fake.CTeProtocol(chave);
        ASSERT_FALSE(protCTe.isEmpty()) << "SEFAZ never authorised " << chave.toStdString();
        static const QRegularExpression nProt(QStringLiteral("<nProt>(\\d+)</nProt>"));
        const QString protocolo = nProt.match(QString::fromUtf8(protCTe)).captured(1);
        const auto l = LinhaDoCTe(db, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, ARQUIVO_CTE"));
        EXPECT_EQ(l.at(0).toString(), "A");
        EXPECT_EQ(l.at(1).toString(), protocolo);
        const QString xml = l.at(2).toString();
        EXPECT_TRUE(xml.startsWith(u"<cteProc ")) << xml.left(200).toStdString();
        // The XML must carry this round's key and a signature, so neither an earlier round's
        // document nor an unsigned one would pass.
        EXPECT_TRUE(xml.contains("Id=\"CTe" + chave + "\"") && xml.contains(u"<Signature"));
        EXPECT_TRUE(xml.contains("<nProt>" + protocolo + "</nProt>"));
    }

    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    // Declared before `pastaXml`, which reads its path while being built.
    QTemporaryDir pasta;
    ne::testing::ScopedEnv pastaXml{"NE_CTE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    // A member only so that the update runs during construction, after `db` is bound and before
    // any test body.
    const bool versao_ = (db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET VERSAO_MODAL = '4.00' WHERE ID_CTE = 7601")),
                          true);
    int reenviados = 0;
};

TEST_F(CTeInterrompidoTest, ASendKilledAnywhereEndsAuthorisedOnceWithItsXml)
{
    test::MortesAoAcaso mortes(6, 17, 600);
    // Stops at the first failing round, so the database and the log stay as that round left them.
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        // A new number gives a new key, under which the fake has no authorisation yet, so every
        // round starts from nothing.
        NovoCTe(5000 + n);
        const QString chave = Chave();
        const qsizetype enviosAntes = Envios();
        const int esperaMs = mortes.Espera();
        // The seed and the delay go into the trace because the moment of death is random, and a
        // failure says little without them.
        SCOPED_TRACE(QStringLiteral("seed %1, send %2 killed after %3 ms").arg(mortes.semente).arg(n).arg(esperaMs).toStdString());
        // The child is chosen by the name of its test, so renaming CTeMorto.SendsUntilKilled means
        // changing this text too.
        test::SessaoFilha filho(QStringLiteral("CTeMorto.SendsUntilKilled"), standIn.ServerName());
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        filho.MataApos(esperaMs);
        mortes.Conta(filho);
        ProximaSessao(true);
        VerificaAutorizado(chave);
        // One send in total, whoever made it. If the child's request arrived before the kill, the
        // resolve must find the authorisation and not send; if not, the single send is the next
        // session's.
        EXPECT_EQ(Envios() - enviosAntes, 1) << "the CT-e went to SEFAZ once";
    }
    EXPECT_TRUE(fake.SchemaRefusals().isEmpty()) << fake.SchemaRefusals().join(u'\n').toStdString();
    std::cout << mortes.Resumo("sends") << "; sent again after the resolve: " << reenviados << std::endl;
}

TEST_F(CTeInterrompidoTest, ACancellationKilledAnywhereEndsAsSefazHoldsItWithItsEvent)
{
    test::MortesAoAcaso mortes(6, 29, 400);
    int canceladas = 0, autorizadas = 0;
    for (int n = 0; n < mortes.mortes && !HasFailure(); ++n) {
        NovoCTe(6000 + n);
        const QString chave = Chave();
        {
            ui::UnattendedPrompts semNinguem;
            ui::RoadLog log(semNinguem);
            MotorCTe motor = MotorInterrompido();
            EnviarLoteCTe(Selecao(db), motor, log);
            ASSERT_EQ(Situacao(), "A") << log.Texts().join(u'\n').toStdString();
        }
        // Kept from before the kill, to show later that neither the cancellation nor the resolve
        // overwrote the authorisation's protocol.
        const QString autorizacao = LinhaDoCTe(db, QStringLiteral("NUMERO_PROTOCOLO")).at(0).toString();
        const int esperaMs = mortes.Espera();
        SCOPED_TRACE(QStringLiteral("seed %1, cancellation %2 killed after %3 ms")
                         .arg(mortes.semente)
                         .arg(n)
                         .arg(esperaMs)
                         .toStdString());
        test::SessaoFilha filho(QStringLiteral("CTeMorto.CancelsUntilKilled"), standIn.ServerName());
        ASSERT_TRUE(filho.EsperaInicio()) << filho.Saida().toStdString();
        filho.MataApos(esperaMs);
        mortes.Conta(filho);
        // With false, nothing is sent again: the session only resolves what is in 'P', and a
        // cancellation that never left stays undone.
        ProximaSessao(false);

        const int pedidos = Cancelamentos(chave);
        EXPECT_LE(pedidos, 1) << "a cancellation sent again";
        const auto l = LinhaDoCTe(db, QStringLiteral("SITUACAO, NUMERO_PROTOCOLO, NUMERO_PROTOCOLO_CANCELAMENTO, "
                                                     "XML_CANCELAMENTO"));
        EXPECT_EQ(l.at(1).toString(), autorizacao) << "the authorisation kept";
        // Whether the request reached SEFAZ decides what is right, not when the child died. If it
        // did, the CT-e must be 'C' with the signed event and its protocol; if it did not, it must
        // be 'A' again with no event stored.
        if (pedidos == 1) {
            ++canceladas;
            EXPECT_EQ(l.at(0).toString(), "C");
            const QString protocolo = l.at(2).toString();
            EXPECT_TRUE(protocolo.startsWith(u"142")) << protocolo.toStdString();
            const QString xml = l.at(3).toString();
            EXPECT_TRUE(xml.contains(u"<procEventoCTe") && xml.contains("<chCTe>" + chave + "</chCTe>") &&
                        xml.contains("<nProt>" + protocolo + "</nProt>") && xml.contains(u"<Signature"))
                << xml.toStdString();
        } else {
            ++autorizadas;
            EXPECT_EQ(l.at(0).toString(), "A");
            EXPECT_TRUE(l.at(3).toString().isEmpty());
        }
    }
    // Both outcomes are correct and depend on the delays, so the counts are printed rather than
    // checked.
    std::cout << mortes.Resumo("cancellations") << "; " << canceladas << " cancelled, " << autorizadas
              << " still authorised" << std::endl;
}

} // namespace
} // namespace ne::edoc::cte
