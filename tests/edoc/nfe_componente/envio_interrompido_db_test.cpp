// A clerk's session killed (SIGKILL) anywhere while it sends a 20-note lot
// through the native engine, against one SEFAZ that outlives it: the
// resolve, and the send of what the resolve gave back to typing, leave
// every note authorised once, with its own protocol and the XML SEFAZ
// authorised, and no key ever sent with other content.
#include "envio_componente_fixture.h"

#include "fakes/sefaz_fake.h"
#include "platform/ui/application.h"
#include "server/stand_in.h"
#include "support/scoped_env.h"
#include "support/sessao_interrompida.h"
#include "support/stand_in_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>

#include <unistd.h>

namespace ne::edoc::nfe {
namespace {

using testing::Linha;
using test::SessaoDoFilho;
using test::TudoSim;
// Each death uses this many consecutive note numbers, so it is both the lot size and the step
// between one death's numbers and the next's.
constexpr int kNotasDoLote = 20;

// Where the session dies. The request's departure is watched from this
// process (SEFAZ got the lot, the session never hears the answer); the
// others are points of the road itself.
enum class Ponto { NotaEmProcessamento, LoteAssinado, PedidoEnviado, RespostaRecebida, ReciboGravado, AntesDoResultado };
// Indexed by int(Ponto), so the texts must stay in the enum's order; kQuantosPontos is taken from
// this array and bounds the draw of points.
constexpr const char* kPontos[] = {"nota em processamento", "lote assinado", "pedido enviado",
                                   "resposta recebida", "recibo gravado", "antes do resultado"};
constexpr int kQuantosPontos = int(std::size(kPontos));

// The clerk's session: this program again, told the database, the notes and
// where to die; it sends the lot and kills itself there.
TEST(EnvioMorto, SendsUntilKilled)
{
    // The session's test is also part of an ordinary run of the program. Without a database named
    // by a parent it skips, so that it neither sends nor kills anything on its own.
    const QString banco = test::BancoDoFilho();
    if (banco.isEmpty())
        GTEST_SKIP() << "run by EnvioInterrompidoTest only";
    ui::App();
    SessaoDoFilho sessao(banco);
    // Must exist before the swap below, which takes the set of services installed here and adds
    // the kill to it.
    testing::ServicosDeTeste servicos;
    servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    const int ponto = qEnvironmentVariableIntValue("NE_PONTO");
    const int nota = qEnvironmentVariableIntValue("NE_NOTA_DO_PONTO");
    std::vector<double> ids;
    for (const QString& id : qEnvironmentVariable("NE_NOTAS").split(u','))
        ids.push_back(id.toDouble());
    // Swapping in an empty set is the way to get the installed one out. Until the second swap puts
    // it back with aoPassar, no services are in place, so nothing may be sent between the two.
    ServicosEnvioNFe s = TrocaServicosEnvioNFe({});
    s.aoPassar = [&](EtapaEnvioNFe etapa, double idNota) {
        // These two stages are matched against one chosen note of the lot; at the others the note
        // id is ignored and the first passage kills.
        const bool porNota = etapa == EtapaEnvioNFe::NotaEmProcessamento || etapa == EtapaEnvioNFe::AntesDoResultado;
        // PedidoEnviado has no stage here. With NE_PONTO=2 no passage compares equal, so the
        // session runs on until the parent kills it while SEFAZ holds back the answer. A stage not
        // named in this chain counts as AntesDoResultado.
        const Ponto aqui = etapa == EtapaEnvioNFe::NotaEmProcessamento ? Ponto::NotaEmProcessamento
                           : etapa == EtapaEnvioNFe::LoteAssinado      ? Ponto::LoteAssinado
                           : etapa == EtapaEnvioNFe::RespostaRecebida  ? Ponto::RespostaRecebida
                           : etapa == EtapaEnvioNFe::ReciboGravado     ? Ponto::ReciboGravado
                                                                       : Ponto::AntesDoResultado;
        // SIGKILL cannot be caught, so no destructor, rollback or flush of this process runs; the
        // database keeps just what was committed by then.
        if (int(aqui) == ponto && (!porNota || idNota == ids.at(size_t(nota))))
            ::kill(::getpid(), SIGKILL);
    };
    TrocaServicosEnvioNFe(s);
    PedidoNFe pedido;
    pedido.codigoEmpresa = 1;
    pedido.idsNotas = ids;
    pedido.forma = {1, QStringLiteral("Normal")};
    pedido.numeroTentativas = 3;
    ui::UnattendedPrompts semNinguem;
    ui::RoadLog log(semNinguem);
    EnviarNFeComponente(pedido, log, nullptr);
    // Reached only when no kill happened. The parent then fails on Morta() and prints the
    // session's output.
    std::cout << "sem parada:\n" << log.Texts().join(u'\n').toStdString() << std::endl;
}

class EnvioInterrompidoTest : public ::testing::Test {
protected:
    EnvioInterrompidoTest()
    {
        fake.UseForThisProcess();
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }

    // The notes SEFAZ authorised and what the company stored of them.
    void VerificaLote(const std::vector<double>& ids, const QString& onde)
    {
        SCOPED_TRACE(onde.toStdString());
        for (const double id : ids) {
            const auto l = Linha(db,
                                 QStringLiteral("SELECT SITUACAO, NUMERO_PROTOCOLO, CHAVE_ACESSO, ARQUIVO_NFE FROM "
                                                "VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"),
                                 id);
            const QString chave = l.at(2).toString();
            // The fake's record is the reference: the stored key is looked up there, and the row
            // and its XML are then compared with the protocol found.
            const QString protocolo = fake.AuthorisedProtocol(chave);
            // ASSERT leaves this function only, not the test; the HasFailure() check in the loop
            // of deaths is what stops further rounds.
            ASSERT_FALSE(protocolo.isEmpty()) << "SEFAZ never authorised note " << id;
            EXPECT_EQ(l.at(0).toString(), "A") << "note " << id;
            EXPECT_EQ(l.at(1).toString(), protocolo) << "note " << id << " under its own protocol";
            const QString xml = l.at(3).toString();
            EXPECT_TRUE(xml.contains("<nProt>" + protocolo + "</nProt>")) << "note " << id;
            EXPECT_TRUE(xml.contains("Id=\"NFe" + chave + "\"")) << "note " << id;
        }
    }

    // Each key went to SEFAZ with one content only, however often.
    void VerificaConteudosEnviados()
    {
        // Captures the 44-digit key from the opening of each note, so a request with 20 notes
        // gives 20 matches.
        static const QRegularExpression nota(QStringLiteral("<NFe [^>]*><infNFe [^>]*Id=\"NFe(\\d{44})\""));
        static const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]*)<"));
        // Digests seen for each key. A repeat of the same content leaves the set at one entry; a
        // changed note adds a second and fails the check below.
        QHash<QString, QSet<QString>> conteudos;
        for (const test::SefazRequest& r : fake.RequestsOf(QStringLiteral("NFeAutorizacao"))) {
            const QString corpo = QString::fromUtf8(r.body);
            for (auto m = nota.globalMatch(corpo); m.hasNext();) {
                const auto achada = m.next();
                // The digest search starts where this note's opening tag ended, so the first one
                // found belongs to this note and not to an earlier one in the lot.
                conteudos[achada.captured(1)] << digest.match(corpo, achada.capturedEnd()).captured(1);
            }
        }
        // With no match the loop below would have nothing to check and would pass.
        EXPECT_FALSE(conteudos.isEmpty()) << "the lots' notes are read from the requests";
        for (auto it = conteudos.cbegin(); it != conteudos.cend(); ++it)
            EXPECT_EQ(it->size(), 1) << it.key().toStdString() << " sent with other content";
    }

    std::vector<double> NotasEm(const std::vector<double>& ids, const char* situacao)
    {
        std::vector<double> em;
        for (const double id : ids)
            if (Linha(db, QStringLiteral("SELECT SITUACAO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID"), id)
                    .at(0)
                    .toString() == QLatin1String(situacao))
                em.push_back(id);
        return em;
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

    // Members are built in declaration order: the comma expression creates the application before
    // the database, the fake and the services that follow.
    const bool aplicacao_ = (ui::App(), true);
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    test::SefazFake fake;
    QTemporaryDir pasta;
    // Declared after pasta because it reads its path, and so undone before the folder is removed.
    ne::testing::ScopedEnv pastaXml{"NE_NFE_PASTA_XML", pasta.path().toLocal8Bit()};
    ne::testing::ScopedEnv esquemas{"NE_EDOC_PASTA_ESQUEMAS", NE_SCHEMAS_DIR};
    testing::ServicosDeTeste servicos;
};

// NE_CRASH_RUNS deaths (a few by default, every point once first; the issue's
// 200 on demand), at points drawn from NE_CRASH_SEED.
TEST_F(EnvioInterrompidoTest, KilledAnywhereTheResolveFinishesEveryNoteOnce)
{
    const test::MortesAoAcaso contagem(kQuantosPontos, 71);
    const int mortes = contagem.mortes;
    const unsigned semente = contagem.semente;
    // One generator feeds both draws, so the seed shown in the trace replays the same points and
    // notes with the same number of deaths or more.
    std::mt19937 sorteio(semente);
    std::uniform_int_distribution<int> pontoSorteado(0, kQuantosPontos - 1);
    std::uniform_int_distribution<int> notaSorteada(0, kNotasDoLote - 1);
    // What goes back to typing may be a single note, and lots of one go synchronously once the
    // date is in force; 2099 keeps the resend asynchronous too.
    servicos.inicioSincrono = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
    std::vector<int> porPonto(kQuantosPontos, 0);
    int reenviadas = 0;
    QElapsedTimer relogio;
    relogio.start();
    for (int n = 0; n < mortes && !HasFailure(); ++n) {
        // Deaths 0 to 5 take the points in order, so six runs cover them all; from death 6 on the
        // point is drawn.
        const int ponto = n < kQuantosPontos ? n : pontoSorteado(sorteio);
        const int notaDoPonto = notaSorteada(sorteio);
        ++porPonto[size_t(ponto)];
        SCOPED_TRACE(QStringLiteral("seed %1, death %2 at \"%3\", note %4")
                         .arg(semente)
                         .arg(n)
                         .arg(QLatin1String(kPontos[ponto]))
                         .arg(notaDoPonto)
                         .toStdString());
        std::vector<double> ids;
        QStringList idsTexto;
        for (int i = 0; i < kNotasDoLote; ++i) {
            // Death 2, note 5 gets number 1000 + 40 + 5 = 1045 and id 9201045. No two deaths share
            // a number, which the check of contents by key over the whole run relies on.
            const int numero = 1000 + n * kNotasDoLote + i;
            ids.push_back(9200000 + numero);
            idsTexto << QString::number(9200000 + numero);
            testing::NotaEmDigitacao(db, ids.back(), numero);
            // Set before the session starts, so that its answer is held for 60 seconds, leaving
            // time to see the request arrive and kill the session.
            if (Ponto(ponto) == Ponto::PedidoEnviado)
                fake.ScriptNFe(testing::ChaveDeTeste(numero), {.delayMs = 60000});
        }
        // The fake keeps requests from earlier deaths, so arrival is judged by growth over this
        // count, not by there being any.
        const qsizetype pedidosAntes = fake.RequestsOf(QStringLiteral("NFeAutorizacao")).size();

        test::SessaoFilha filho(QStringLiteral("EnvioMorto.SendsUntilKilled"), standIn.ServerName(),
                                {QStringLiteral("NE_NOTAS=") + idsTexto.join(u','),
                                 QStringLiteral("NE_PONTO=%1").arg(ponto),
                                 QStringLiteral("NE_NOTA_DO_PONTO=%1").arg(notaDoPonto)});
        if (Ponto(ponto) == Ponto::PedidoEnviado) {
            // SEFAZ got the lot; the session never hears the answer.
            filho.MataQuando([&] { return fake.RequestsOf(QStringLiteral("NFeAutorizacao")).size() > pedidosAntes; });
            // Clears the delay, or the resolve and the resend of these same keys would wait on it
            // as well.
            for (int i = 0; i < kNotasDoLote; ++i)
                fake.ScriptNFe(testing::ChaveDeTeste(1000 + n * kNotasDoLote + i), {});
        }
        ASSERT_TRUE(filho.Termina()) << "the session never reached its point";
        // Ending is not enough: a session that ran through to its normal end never died at the
        // point, and the round would prove nothing.
        ASSERT_TRUE(filho.Morta()) << filho.Saida().toStdString();

        // The next session: what was left in processing is resolved, and
        // what that gave back to typing is sent again.
        TudoSim sim;
        const std::vector<double> emProcessamento = NotasEm(ids, "P");
        if (!emProcessamento.empty()) {
            ui::RoadLog log(sim);
            ResolverNFeComponente(Pedido(emProcessamento), log, nullptr);
        }
        // Read again after the resolve, so it holds both the notes given back and those the dead
        // session had not yet taken out of typing.
        const std::vector<double> emDigitacao = NotasEm(ids, "D");
        reenviadas += int(emDigitacao.size());
        if (!emDigitacao.empty()) {
            ui::RoadLog log(sim);
            EnviarNFeComponente(Pedido(emDigitacao), log, nullptr);
            ASSERT_TRUE(NotasEm(ids, "P").empty()) << log.Texts().join(u'\n').toStdString();
        }
        // Checks the whole lot, including notes that were already authorised before the resolve
        // and must not have been disturbed.
        VerificaLote(ids, QStringLiteral("after death %1").arg(n));
    }
    // Runs once after the loop, over the requests of all deaths, so a note's first sending and its
    // resend are compared with each other.
    VerificaConteudosEnviados();
    std::cout << mortes << " deaths in " << relogio.elapsed() << " ms; per point:";
    for (int p = 0; p < kQuantosPontos; ++p)
        std::cout << " " << kPontos[p] << "=" << porPonto[size_t(p)];
    std::cout << "; notes sent again after the resolve: " << reenviadas << std::endl;
}

} // namespace
} // namespace ne::edoc::nfe
