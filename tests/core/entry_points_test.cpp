// What the host meets: the workbench road and its clock check, the print
// exports, the global dialogs' life and the status of the handshake.
#include "support/stand_in_db.h"

#include "core/data_module.h"
#include "core/entry_points.h"
#include "core/global_forms.h"
#include "core/module_roads.h"
#include "core/u_vorna_log.h"

#include "server/stand_in.h"

#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "support/ui_testing.h"

#include <QPointer>

#include <gtest/gtest.h>

extern "C" void ex_imprime_nota_entrada_solbrek(QObject*, void*, double);
extern "C" void ex_ImprimeNotaEntradaOstiva(QObject*, void*, double);
extern "C" void Ex_F_Nota_Entrada_Novo(void*, bool);
extern "C" void NE_ErrosAoChamador(bool);
extern "C" const char* NE_UltimoErro();

namespace {

using namespace ne::core;
using ne::data::Params;

// Stand-ins for the dialogs that later folders provide.
class PlainForm final : public IGlobalForm {
public:
    explicit PlainForm(const char* name) : name_(name) {}
    ne::ui::Form* Cria() override { return new ne::ui::Form(nullptr, name_); }

private:
    const char* name_;
};
const RoadRegistration<IGlobalForm> kLookup(std::make_shared<PlainForm>("F_PesquisaGlobal"),
                                            GlobalFormKey(GlobalForm::F_PesquisaGlobal));
const RoadRegistration<IGlobalForm> kReport(std::make_shared<PlainForm>("F_PesquisaGlobal5Report"),
                                            GlobalFormKey(GlobalForm::F_PesquisaGlobal5Report));

struct PrintCall {
    QObject* owner = nullptr;
    void* engine = nullptr;
    double key = 0;
};
PrintCall lastPrint;
class RecordingLayout final : public ILayoutImpressao {
public:
    void Imprime(QObject* owner, void* engine, double key) override { lastPrint = {owner, engine, key}; }
};
const RoadRegistration<ILayoutImpressao> kTestLayout(std::make_shared<RecordingLayout>(),
                                                     QStringLiteral("ImprimeNotaEntradaOstiva"));

constexpr qint64 kThreeHours = 3LL * 60 * 60 * 1000;

class EntryPoints : public ::testing::Test {
protected:
    void SetUp() override
    {
        ne::ui::App();
        SincronizaBanco(&host.Conn());
    }
    void TearDown() override
    {
        ne::server::StandInRegistry().SetClockOffsetMs(0);
        FinalizaModulo();
    }

    ne::test::StandInDb host{QStringLiteral("Host_Base")};
    ne::ui::testing::ScriptedDialogs dialogs;
};

TEST_F(EntryPoints, ModalWorkbenchOpensWhenTheClocksAreAtMostThreeHoursApart)
{
    for (qint64 offset : {kThreeHours, -kThreeHours + 2000, qint64(0)}) {
        ne::server::StandInRegistry().SetClockOffsetMs(offset);
        QPointer<ne::ui::Form> form = new ne::ui::Form(nullptr, "F_Nota_Entrada_Novo");
        bool shown = false;
        ne::ui::testing::WhileModal([&] {
            shown = true;
            form->Close();
        });
        MostraNotaEntrada(form, true);
        EXPECT_TRUE(shown) << offset;
        EXPECT_TRUE(form.isNull()) << "freed after the modal show";
    }
}

TEST_F(EntryPoints, ModalWorkbenchIsRefusedBeyondThreeHoursEitherWay)
{
    for (qint64 offset : {kThreeHours + 2000, -kThreeHours - 2000}) {
        ne::server::StandInRegistry().SetClockOffsetMs(offset);
        QPointer<ne::ui::Form> form = new ne::ui::Form(nullptr, "F_Nota_Entrada_Novo");
        dialogs.Expect("Data/hora do servidor é muito diferente do computador local.");
        MostraNotaEntrada(form, true);
        EXPECT_TRUE(form.isNull()) << offset;
    }
    dialogs.VerifyDone();
}

TEST_F(EntryPoints, ModelessWorkbenchNeverRefusesAndStaysOpen)
{
    ne::server::StandInRegistry().SetClockOffsetMs(24 * kThreeHours);
    QPointer<ne::ui::Form> form = new ne::ui::Form(nullptr, "F_Nota_Entrada_Novo");
    MostraNotaEntrada(form, false);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    form->Free();
}

TEST_F(EntryPoints, WorkbenchExportSaysTheWindowIsNotAvailable)
{
    ASSERT_FALSE(Road<IWorkbenchNotaEntrada>::Available());
    NE_ErrosAoChamador(true);
    Ex_F_Nota_Entrada_Novo(nullptr, true);
    NE_ErrosAoChamador(false);
    EXPECT_STREQ(NE_UltimoErro(),
                 "Função não disponível: a tela \"Notas Entrada\" não faz parte desta versão do módulo.");
}

TEST_F(EntryPoints, ForAHostWithoutADisplayDialogsAnswerWithoutWaitingUntilTurnedOff)
{
    ne::ui::testing::ScriptedDialogs dialogs;
    NE_ErrosAoChamador(true);
    EXPECT_EQ(ne::ui::MessageDlg(QStringLiteral("Deseja excluir?"), ne::ui::mtConfirmation, ne::ui::mbYesNo),
              ne::ui::mrNo);
    NE_ErrosAoChamador(true); // twice: still one answer, and off puts back what was there
    EXPECT_EQ(ne::ui::MessageDlg(QStringLiteral("Nota gravada."), ne::ui::mtInformation, ne::ui::mbOK), ne::ui::mrOk);
    NE_ErrosAoChamador(false);
    EXPECT_EQ(&ne::ui::Dialogs(), &dialogs);
    EXPECT_TRUE(dialogs.Seen().empty());
}

TEST_F(EntryPoints, PrintExportsHandTheirArgumentsToTheirLayout)
{
    QObject owner;
    int engine = 0;
    ex_ImprimeNotaEntradaOstiva(&owner, &engine, 1234.0);
    EXPECT_EQ(lastPrint.owner, &owner);
    EXPECT_EQ(lastPrint.engine, &engine);
    EXPECT_EQ(lastPrint.key, 1234.0);
    EXPECT_STREQ(NE_UltimoErro(), "");
}

// No exception leaves an export: the host may not share the module's
// compiler. The error reaches the application's handler, where the user sees
// it, and the caller can still read it.
TEST_F(EntryPoints, ExportErrorsStopAtTheBoundaryAndReachTheExceptionHandler)
{
    QStringList handled;
    const auto previous = ne::ui::App().OnException;
    ne::ui::App().OnException = [&](QObject*, const std::exception& error) {
        handled << QString::fromUtf8(error.what());
    };
    ex_imprime_nota_entrada_solbrek(nullptr, nullptr, 1);
    ne::ui::App().OnException = previous;

    const QString expected = QStringLiteral("Função não disponível: layout de impressão ImprimeNotaEntradaSolbrek");
    EXPECT_EQ(handled, QStringList{expected});
    EXPECT_EQ(QString::fromUtf8(NE_UltimoErro()), expected);
}

TEST_F(EntryPoints, LibExitFreesTheGlobalsButTheMultiSelectDialog)
{
    QPointer<ne::ui::Form> lookup = GlobalFormInstance(GlobalForm::F_PesquisaGlobal);
    QPointer<ne::ui::Form> report = GlobalFormInstance(GlobalForm::F_PesquisaGlobal5Report);
    ASSERT_FALSE(lookup.isNull());
    ASSERT_FALSE(report.isNull());
    // Made only when a file linked into the program registers it.
    EXPECT_EQ(GlobalFormInstance(GlobalForm::F_Erro) != nullptr,
              Road<IGlobalForm>::Available(GlobalFormKey(GlobalForm::F_Erro)));

    FinalizaModulo();
    EXPECT_TRUE(lookup.isNull());
    EXPECT_FALSE(GlobalFormInstance(GlobalForm::F_PesquisaGlobal));
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_FALSE(report.isNull());  // goes with the application
    FinalizaModulo();               // a second LibExit finds nothing to free
    InicializaModulo();             // for TearDown
}

TEST_F(EntryPoints, LibExitWritesTheAuditRowsHeldForTheHostsTransaction)
{
    host.Db().ExecSQL("UPDATE VORNA.CONFIG_VORNA SET ATIVA_LOG_AUDITORIA = 0");
    vLogAuditoriaAtivo = true;
    host.Db().StartTransaction();
    GravaLogAuditoria(QStringLiteral("nota alterada"), QStringLiteral("update"), QStringLiteral("F"));
    host.Db().Commit();
    vLogAuditoriaAtivo = false;

    FinalizaModulo();  // no event loop ran since the commit
    Params none;
    EXPECT_EQ(host.Db().SelectRow("SELECT COUNT(*) FROM VORNA.LOG_VORNA", none).front().toInt(), 1);
    InicializaModulo();  // for TearDown
}

TEST_F(EntryPoints, StatusShowsTheHandshakeWithEveryPasswordMasked)
{
    ne::server::OpenSessionTable(host.Conn());
    const std::pair<const char*, const char*> rows[] = {
        {"*BDE*SERVER NAME", "host=db password='segredo do servidor' dbname=notaentrada"},
        {"*BDE*PASSWORD", "segredo-do-host"},
        {"*BDE*SENHA SUPERVISOR", "segredo-do-supervisor"},
        {"*BDE*LANGUAGE", "2"},
    };
    int order = 0;
    for (const auto& [name, value] : rows) {
        Params params;
        params.CreateParam(ne::data::ftString, "NAME").SetAsString(name);
        params.CreateParam(ne::data::ftString, "V").SetAsString(value);
        params.CreateParam(ne::data::ftFloat, "N").SetAsFloat(++order);
        host.Db().ExecSQL("INSERT INTO VORNA.VORNA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:NAME, :V, :N)", params);
    }
    host.Db().ExecSQL("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(1); END;");
    SincronizaBanco(&host.Conn());

    const QString status = EstadoSessao();
    EXPECT_TRUE(status.contains("SERVER NAME=password=*** dbname=notaentrada host=db")) << status.toStdString();
    EXPECT_TRUE(status.contains("PASSWORD=***")) << status.toStdString();
    EXPECT_TRUE(status.contains("SENHA SUPERVISOR=***")) << status.toStdString();
    EXPECT_FALSE(status.contains("segredo")) << status.toStdString();
    EXPECT_TRUE(status.contains("Idioma: 2 (espanhol)"));
    EXPECT_TRUE(status.contains("Empresa atual: 1 - FRIGORÍFICO SERRA AZUL LTDA"));
    EXPECT_TRUE(status.contains("Data/hora do servidor: "));
}

} // namespace
