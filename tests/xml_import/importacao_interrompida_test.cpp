// "&Importar" that did not finish: a step after the commit that failed, or a
// clerk's process killed anywhere in the import. Importing the document
// again completes what the stored invoice still owes, from what was stored,
// exactly once; opening it from the workbench offers the same.
#include "../entry_invoice/record/nota_fixture.h"
#include "gravacao_fixture.h"

#include "xml_import/importacao_pendente.h"
#include "xml_import/nota_entrada_de_para_v3.h"

#include "entry_invoice/workbench/importacao_xml_roads.h"
#include "fakes/sefaz_fake.h"

#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <iostream>
#include <random>

#include <unistd.h>

namespace ne::xml_import {
namespace {

using testing::AbreReformaMapeada;
using testing::ContaLinhas;
using testing::Executa;
using testing::kChaveReforma;
using testing::Linha;
using testing::PreparaAmostraReforma;
using testing::PressionaImportar;
using testing::PromptsAnotados;

// Every dialog answered OK (Yes to a question): which ones come depends on
// where the earlier import stopped.
class DialogosRespondidos : public ui::DialogProvider {
public:
    DialogosRespondidos() : anterior_(ui::SetDialogProvider(this)) {}
    ~DialogosRespondidos() override { ui::SetDialogProvider(anterior_); }
    ui::DialogAnswer Ask(const ui::DialogRequest& request) override
    {
        return (request.buttons & ui::mbYes) ? ui::mrYes : ui::mrOk;
    }

private:
    ui::DialogProvider* anterior_;
};

const QString kEvento = QStringLiteral("NFeRecepcaoEvento");
const QString kRetomada = QStringLiteral("já estava gravada por uma importação que não terminou");

class ImportacaoInterrompidaTest : public entry_invoice::testing::NotaTest {
protected:
    ImportacaoInterrompidaTest()
    {
        PreparaAmostraReforma(db);
        standIn.Conn().Session().userName = QStringLiteral("DEMO");
    }
    long long Conta(const char* sql, std::initializer_list<QVariant> valores = {})
    {
        return ContaLinhas(db, sql, valores);
    }
    double Nota() { return Linha(db, kNotaDaChave, {kChaveReforma}).front().toDouble(); }
    // The invoice of the key stored once, whole and closed, its receipt
    // confirmed once, nothing owed.
    void VerificaConcluida(const std::string& onde)
    {
        SCOPED_TRACE(onde);
        ASSERT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0", {kChaveReforma}), 1);
        const double seq = Nota();
        // Closed: the sample's divergence of key and header leaves it 'D'.
        EXPECT_EQ(Linha(db, "SELECT SITUACAO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq})
                      .front()
                      .toString(),
                  QStringLiteral("D"));
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 1);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = :P0", {seq}), 3);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :P0 AND EVENTO = '1'",
                        {kChaveReforma}),
                  1);
        EXPECT_EQ(Conta("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_ETAPA_IMPORTACAO WHERE SEQUENCIAL_NOTA_ENTRADA = "
                        ":P0",
                        {seq}),
                  0);
    }
    static constexpr const char* kNotaDaChave =
        "SELECT SEQUENCIAL_NOTA_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA WHERE CHAVE_ACESSO_NFE = :P0";
};

// The confirmation refused once: the invoice is stored and closed and owes
// it. Opening it from the workbench names what it owes; importing the
// document again is no duplicate: it sends the confirmation alone, says so,
// and a third import is the duplicate.
TEST_F(ImportacaoInterrompidaTest, AFailedStepIsOwedAndTheNextImportCompletesIt)
{
    test::SefazFake fake;
    fake.UseForThisProcess();
    fake.Then(kEvento, {503, "<erro/>"});
    DialogosRespondidos dialogos;
    {
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        const QString falha = PressionaImportar(*form);
        EXPECT_TRUE(falha.startsWith(QStringLiteral("Documento 664350 importado, mas a etapa \"confirmação da "
                                                    "operação\" falhou: ")))
            << falha.toStdString();
    }
    const double seq = Nota();
    EXPECT_EQ(EtapasPendentes(seq), QStringList{kEtapaConfirmacao});
    EXPECT_EQ(core::Road<entry_invoice::IConclusaoImportacaoPendente>::Get().Pendencias(seq),
              QStringLiteral("confirmação da operação"));
    {
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        // What this form holds is not what is completed: the stored invoice is.
        form->edt_CategoriaEntrada->SetText(QStringLiteral("0"));
        EXPECT_EQ(PressionaImportar(*form), QString()) << prompts.textos.join(u'\n').toStdString();
        EXPECT_EQ(form->SequencialGravado(), seq);
        EXPECT_TRUE(prompts.textos.contains(
            QStringLiteral("Documento 664350 - A nota de entrada desta chave ") + kRetomada +
            QStringLiteral(".\rEtapas concluídas agora: confirmação da operação.")))
            << prompts.textos.join(u'\n').toStdString();
    }
    VerificaConcluida("resumed");
    EXPECT_EQ(fake.RequestsOf(kEvento).size(), 2);
    {
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        EXPECT_TRUE(PressionaImportar(*form).contains(
            QStringLiteral("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema")));
    }
    EXPECT_EQ(fake.RequestsOf(kEvento).size(), 2);
}

// Stopped before its close (as a crash there leaves it): opening it from the
// workbench offers the close and the confirmation, and the road runs both.
TEST_F(ImportacaoInterrompidaTest, OpeningTheInvoiceCompletesWhatItOwes)
{
    test::SefazFake fake;
    fake.UseForThisProcess();
    DialogosRespondidos dialogos;
    {
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        form->AntesDaEtapa = [](const QString& etapa) {
            if (etapa == u"fechamento")
                throw data::DataError(QStringLiteral("queda"));
        };
        EXPECT_EQ(PressionaImportar(*form), QStringLiteral("queda"));
    }
    const double seq = Nota();
    auto& road = core::Road<entry_invoice::IConclusaoImportacaoPendente>::Get();
    EXPECT_EQ(road.Pendencias(seq), QStringLiteral("fechamento da nota e confirmação da operação"));
    EXPECT_EQ(road.Conclui(seq), QStringLiteral("Documento 664350 - Etapas concluídas agora: fechamento da nota e "
                                                "confirmação da operação."));
    VerificaConcluida("opened");
    EXPECT_EQ(fake.RequestsOf(kEvento).size(), 1);
    EXPECT_EQ(road.Pendencias(seq), QString());
}

// ------------------------------------------------ killed anywhere

// The clerk's process: this test program started again with
// NE_IMPORTACAO_INTERROMPIDA naming the database and NE_PARADA the point of
// the import where it is killed (SIGKILL: nothing of it runs after). It maps
// the document, says "pronto", and presses "&Importar" when told "vai".
constexpr char kBancoDoFilho[] = "NE_IMPORTACAO_INTERROMPIDA";
constexpr char kParada[] = "NE_PARADA";

TEST(ImportacaoMorta, ImportsUntilKilled)
{
    const QString banco = qEnvironmentVariable(kBancoDoFilho);
    if (banco.isEmpty())
        GTEST_SKIP() << "run by ImportacaoInterrompidaTest only";
    ui::App();
    testing::SessaoPropria sessao(banco);
    DialogosRespondidos dialogos;
    PromptsAnotados prompts;
    auto form = AbreReformaMapeada(&prompts);
    const QString parada = qEnvironmentVariable(kParada);
    form->AntesDaEtapa = [&parada](const QString& etapa) {
        if (etapa == parada)
            ::kill(::getpid(), SIGKILL);
    };
    std::cout << "pronto" << std::endl;
    std::string ordem;
    std::getline(std::cin, ordem);
    ASSERT_EQ(ordem, "vai");
    std::cout << "sem parada: " << PressionaImportar(*form).toStdString() << std::endl;
}

// Where the clerk's process dies: every write step inside the unit of work,
// and each step after the commit before it runs, once it is written and once
// SEFAZ answered.
const char* const kParadas[] = {"cabecalho", "ordens de animais", "produtos do fornecedor", "mapeamentos", "itens",
                                "custos", "titulos", "referencias", "xml", "fechamento", "fechamento gravado",
                                "confirmacao", "confirmacao respondida"};
constexpr int kPrimeiraDepoisDoCommit = 9;

// One death: its own SEFAZ, and the clerk's process started against it.
struct Morte {
    int indice = 0;
    QString parada;
    std::unique_ptr<test::SefazFake> fake;
    std::unique_ptr<QProcess> filho;
};

// Spins this event loop (the fake answers from it) until `pronto` holds or
// `ms` passed.
bool EsperaQue(const std::function<bool()>& pronto, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pronto();
}

// At least 100 deaths at points drawn from a fixed seed (NE_SEMENTE gives
// another, NE_MORTES another count); after each, importing the document
// again leaves it stored once, closed and confirmed once, whatever the dead
// import had done. The run's invoice is then put aside (another key and
// number) for the next death. The next clerk maps its form while this
// process imports again, so each death costs little more than one import.
TEST_F(ImportacaoInterrompidaTest, KilledAnywhereTheNextImportFinishesItOnce)
{
    const unsigned semente = qEnvironmentVariableIsSet("NE_SEMENTE") ? qEnvironmentVariableIntValue("NE_SEMENTE") : 66;
    const int mortes = qEnvironmentVariableIsSet("NE_MORTES") ? qEnvironmentVariableIntValue("NE_MORTES") : 100;
    std::mt19937 sorteio(semente);
    std::uniform_int_distribution<int> ponto(0, int(std::size(kParadas)) - 1);
    DialogosRespondidos dialogos;
    QElapsedTimer relogio;
    relogio.start();
    // This process keeps talking to the current death's fake while the next
    // clerk starts with its own.
    const auto inicia = [&](const test::SefazFake* atual) {
        Morte m;
        m.indice = ponto(sorteio);
        m.parada = QString::fromLatin1(kParadas[m.indice]);
        m.fake = std::make_unique<test::SefazFake>();
        m.fake->UseForThisProcess();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        if (atual)
            atual->UseForThisProcess();
        ambiente.insert(QString::fromLatin1(kBancoDoFilho), standIn.ServerName());
        ambiente.insert(QString::fromLatin1(kParada), m.parada);
        m.filho = std::make_unique<QProcess>();
        m.filho->setProcessEnvironment(ambiente);
        m.filho->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m.filho->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=ImportacaoMorta.ImportsUntilKilled")});
        return m;
    };
    Morte morte = inicia(nullptr);
    for (int n = 0; n < mortes; ++n) {
        SCOPED_TRACE(QStringLiteral("seed %1, death %2 at \"%3\"").arg(semente).arg(n).arg(morte.parada).toStdString());
        QProcess& filho = *morte.filho;
        QByteArray saida;
        ASSERT_TRUE(EsperaQue(
            [&] {
                saida += filho.readAllStandardOutput();
                return saida.contains("pronto\n") || filho.state() == QProcess::NotRunning;
            },
            60000))
            << "the clerk never mapped its form";
        ASSERT_TRUE(saida.contains("pronto\n")) << saida.toStdString();
        filho.write("vai\n");
        // This clerk has the document open too, and presses once the other one died.
        PromptsAnotados prompts;
        auto form = AbreReformaMapeada(&prompts);
        ASSERT_TRUE(EsperaQue([&] { return filho.state() == QProcess::NotRunning; }, 60000))
            << "the clerk never reached its point";
        ASSERT_EQ(filho.exitStatus(), QProcess::CrashExit) << filho.readAllStandardOutput().toStdString();
        Morte proxima = n + 1 < mortes ? inicia(morte.fake.get()) : Morte{};
        ASSERT_EQ(PressionaImportar(*form), QString()) << prompts.textos.join(u'\n').toStdString();
        const QString disse = prompts.textos.join(u'\n');
        EXPECT_TRUE(disse.contains(morte.indice < kPrimeiraDepoisDoCommit
                                       ? QStringLiteral("Documento 664350 - Dados Importados com sucesso.")
                                       : kRetomada))
            << disse.toStdString();
        VerificaConcluida("after the death");
        // Sent again only when the dead one had sent it and never learned
        // the answer: SEFAZ then answers it as a duplicate.
        EXPECT_EQ(morte.fake->RequestsOf(kEvento).size(), morte.parada == u"confirmacao respondida" ? 2 : 1);

        const QString aParte = QStringLiteral("posta de lado %1").arg(n);
        Executa(db, "UPDATE VORNA_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = :P0, NOTA_ENTRADA = :P1 WHERE "
                    "SEQUENCIAL_NOTA_ENTRADA = :P2",
                {aParte, 900000 + n, Nota()});
        Executa(db, "UPDATE VORNA_NFE.HISTORICO_MANIFESTO SET CHAVE_ACESSO = :P0 WHERE CHAVE_ACESSO = :P1",
                {aParte, kChaveReforma});
        if (HasFailure()) {
            if (proxima.filho)
                proxima.filho->kill();
            break;
        }
        morte = std::move(proxima);
        if (morte.fake)
            morte.fake->UseForThisProcess();
    }
    if (morte.filho && morte.filho->state() != QProcess::NotRunning) {
        morte.filho->kill();
        morte.filho->waitForFinished(5000);
    }
    std::cout << mortes << " deaths in " << relogio.elapsed() << " ms" << std::endl;
}

}  // namespace
}  // namespace ne::xml_import
