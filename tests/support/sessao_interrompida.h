#pragma once
// A clerk's session killed (SIGKILL) while a road talks to an outside
// party, for the crash tests. The session is the test program again, run
// with one test of its own (the child, which skips itself unless this
// parent started it), on the parent's database and against the parent's
// loopback fakes, which outlive it. The child says when its road starts and
// how long it took; the parent kills it at a moment drawn within what a
// whole road takes (learnt from the sessions that finish), or when it sees
// the request arrive, and then checks that the next session's resolve or
// second run leaves every document as the other side holds it.
//
// NE_CRASH_RUNS sets how many sessions a test kills (a few unless set),
// NE_CRASH_SEED the draw.
#include "fakes/test_pki.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"
#include "server/stand_in.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

namespace ne::test {

// The variable that tells a child which database it runs on.
inline constexpr char kBancoDoFilho[] = "NE_SESSAO_DO_FILHO";

// Every question answered Yes (the resolve takes the whole lot from its
// receipt when it can).
class TudoSim : public ui::PromptService {
public:
    int Ask(const ui::Prompt& p) override { return (p.buttons & ui::mbYes) ? ui::mrYes : ui::mrOk; }
    int ShowModal(const QString&, const std::function<int()>&, std::optional<int> saida) override
    {
        return saida.value_or(ui::mrCancel);
    }
    bool Watched() const override { return true; }
};

// The child's own connection to the parent's database, as the clerk's
// session of company 1.
struct SessaoDoFilho {
    explicit SessaoDoFilho(const QString& banco) : conexao(data::Connection::Connect(banco, {}, {}))
    {
        conexao->SetRegistry(&server::StandInRegistry());
        conexao->Session().company = 1;
        conexao->Session().userName = QStringLiteral("DEMO");
        db.SetDatabaseName(QStringLiteral("Data_Base"));
        db.SetRegistry(&server::StandInRegistry());
        db.AdoptHandle(conexao.get());
    }
    std::unique_ptr<data::Connection> conexao;
    data::Database db;
};

// In the child: the parent's database, empty when this is no child (the
// test then skips itself). The child signs with the parent's certificates,
// which the parent's fakes trust.
inline QString BancoDoFilho()
{
    const QString banco = qEnvironmentVariable(kBancoDoFilho);
    if (!banco.isEmpty())
        TestPki::KeepIn(qEnvironmentVariable("NE_PKI_DO_PAI"));
    return banco;
}

// In the child: the road starts now; and it ended, `relogio` started at its
// start, with what it wrote.
inline void AnunciaInicio()
{
    std::cout << "\ninicio da sessao" << std::endl;
}
inline void AnunciaFim(const QElapsedTimer& relogio, const QStringList& log)
{
    std::cout << "\nduracao " << relogio.elapsed() << "\n" << log.join(u'\n').toStdString() << std::endl;
}

// Runs the event loop (the fakes answer on it) until `pronto` or `ms` pass.
inline bool EsperaQue(const std::function<bool()>& pronto, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    return pronto();
}

// One child session.
class SessaoFilha {
public:
    // Starts the test `teste` of this program on `banco`, with `variaveis`
    // ("NOME=valor") on top of this process's environment.
    SessaoFilha(const QString& teste, const QString& banco, const QStringList& variaveis = {})
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QString::fromLatin1(kBancoDoFilho), banco);
        ambiente.insert(QStringLiteral("NE_PKI_DO_PAI"), QFileInfo(TestPki::Get().caPem).absolutePath());
        for (const QString& v : variaveis)
            ambiente.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
        processo_.setProcessEnvironment(ambiente);
        processo_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&processo_, &QProcess::readyReadStandardOutput,
                         [this] { saida_ += processo_.readAllStandardOutput(); });
        processo_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + teste});
    }
    ~SessaoFilha()
    {
        if (processo_.state() != QProcess::NotRunning) {
            Mata();
            processo_.waitForFinished(10000);
        }
    }
    SessaoFilha(const SessaoFilha&) = delete;
    SessaoFilha& operator=(const SessaoFilha&) = delete;

    bool Rodando() const { return processo_.state() != QProcess::NotRunning; }
    // Waits until the child says its road starts (false: it ended first).
    bool EsperaInicio()
    {
        EsperaQue([&] { return saida_.contains("\ninicio da sessao") || !Rodando(); }, 60000);
        return saida_.contains("\ninicio da sessao");
    }
    // Kills it `ms` after now, unless it ends first; then waits for its end.
    void MataApos(int ms)
    {
        QElapsedTimer espera;
        espera.start();
        EsperaQue([&] { return espera.elapsed() >= ms || !Rodando(); }, 60000);
        Mata();
        Termina();
    }
    // Kills it as soon as `momento` holds (or it ends); then waits for its end.
    void MataQuando(const std::function<bool()>& momento)
    {
        EsperaQue([&] { return momento() || !Rodando(); }, 60000);
        Mata();
        Termina();
    }
    void Mata()
    {
        if (Rodando() && processo_.processId() > 0)
            ::kill(pid_t(processo_.processId()), SIGKILL);
    }
    // Waits for its end; false when it never came.
    bool Termina()
    {
        const bool fim = EsperaQue([&] { return !Rodando(); }, 60000);
        saida_ += processo_.readAllStandardOutput();
        return fim;
    }
    bool Morta() const { return !Rodando() && processo_.exitStatus() == QProcess::CrashExit; }
    // What a road that finished took, in ms; -1 while none did.
    int Duracao() const
    {
        const qsizetype d = saida_.indexOf("\nduracao ");
        return d < 0 ? -1 : saida_.mid(d + 9, saida_.indexOf('\n', d + 9) - d - 9).toInt();
    }
    const QByteArray& Saida() const { return saida_; }

private:
    QProcess processo_;
    QByteArray saida_;
};

// The deaths of one crash test: how many, the draw, and what a whole road
// takes, learnt from the sessions that finish.
class MortesAoAcaso {
public:
    MortesAoAcaso(int mortesPadrao, unsigned sementePadrao, int duracaoInicialMs = 300)
        : mortes(qEnvironmentVariableIsSet("NE_CRASH_RUNS") ? qEnvironmentVariableIntValue("NE_CRASH_RUNS")
                                                            : mortesPadrao),
          semente(qEnvironmentVariableIsSet("NE_CRASH_SEED") ? unsigned(qEnvironmentVariableIntValue("NE_CRASH_SEED"))
                                                             : sementePadrao),
          sorteio(semente),
          duracaoMs(duracaoInicialMs)
    {
        relogio.start();
    }

    // A moment within a little more than a whole road.
    int Espera() { return int(std::uniform_real_distribution<double>(0.0, 1.2)(sorteio) * duracaoMs); }
    // A number in [0, n).
    int Sorteia(int n) { return std::uniform_int_distribution<int>(0, n - 1)(sorteio); }
    // The session ended: killed, or finished (its duration learnt).
    void Conta(const SessaoFilha& sessao)
    {
        if (sessao.Morta()) {
            ++mortas;
        } else {
            ++inteiras;
            if (sessao.Duracao() >= 0)
                duracaoMs = std::max(20, sessao.Duracao());
        }
    }
    // The figures of the run, after `oque` ("sends", ...).
    std::string Resumo(const std::string& oque) const
    {
        return std::to_string(mortes) + " " + oque + " in " + std::to_string(relogio.elapsed()) + " ms (seed " +
               std::to_string(semente) + "): " + std::to_string(mortas) + " killed, " + std::to_string(inteiras) +
               " not killed; a whole road takes about " + std::to_string(duracaoMs) + " ms";
    }

    const int mortes;
    const unsigned semente;
    std::mt19937 sorteio;
    int duracaoMs;
    int mortas = 0;
    int inteiras = 0;
    QElapsedTimer relogio;
};

} // namespace ne::test
