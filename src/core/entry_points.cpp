#include "core/entry_points.h"

#include "core/data_module.h"
#include "core/global_forms.h"
#include "core/module_roads.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_log.h"

#include "platform/data/connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/translation.h"
#include "platform/util/format.h"
#include "platform/util/strings.h"

#include <QDateTime>

#include <string>

#define NE_EXPORT extern "C" __attribute__((visibility("default")))

namespace ne::core {
namespace {

bool& Initialised()
{
    static bool initialised = false;
    return initialised;
}

// Three hours: the most the server's clock may differ from the station's.
constexpr qint64 kMaxClockDifferenceMs = 3LL * 60 * 60 * 1000;

QString LanguageName(ne::ui::Language language)
{
    switch (language) {
    case ne::ui::Language::Spanish: return QStringLiteral("espanhol");
    case ne::ui::Language::English: return QStringLiteral("inglês");
    default: return QStringLiteral("português");
    }
}

} // namespace

void InicializaModulo()
{
    if (Initialised())
        return;
    CreateGlobalForms();
    DataModule_Library = new TDataModule_Library();
    ne::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    Initialised() = true;
}

void SincronizaBanco(ne::data::Connection* handle)
{
    InicializaModulo();
    ne::ui::App().MainWindow();
    if (const ErrorTranslator& translator = RegisteredErrorTranslator())
        ne::ui::App().OnException = translator;

    ne::data::Database& database = *DataModule_Library->Database1;
    database.CloseDataSets();
    database.Close();
    database.AdoptHandle(handle);
    const QString parametros = LeParametrosSessao();
    database.ReleaseHandle();
    database.SetParams(parametros.isEmpty() ? QStringList() : parametros.split(u'\n'));
    database.AdoptHandle(handle);

    const long long idioma = ne::StrToIntDef(database.ParamValue(u"LANGUAGE"), 1);
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(ne::ui::LanguageFromCode(int(idioma)));
}

void AbreNotaEntrada(bool modal)
{
    InicializaModulo();
    MostraNotaEntrada(CriaWorkbench(), modal);
}

void MostraNotaEntrada(ne::ui::Form* form, bool modal)
{
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();
    if (!modal) {
        form->Show();
        return;
    }
    const qint64 diferenca = local.msecsTo(servidor);
    if (diferenca > kMaxClockDifferenceMs || -diferenca > kMaxClockDifferenceMs) {
        ne::ui::MessageDlg(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                           ne::ui::mtWarning, ne::ui::mbOK);
    } else {
        form->ShowModal();
    }
    form->Free();
}

void FinalizaModulo()
{
    // Audit rows held back while a transaction of the host was open go out
    // before the module lets the database go.
    GravaLogAuditoriaPendente();
    FreeGlobalFormsAtExit();
    TDataModule_Library* dataModule = DataModule_Library;
    DataModule_Library = nullptr;
    delete dataModule;
    Initialised() = false;
}

QString EstadoSessao()
{
    InicializaModulo();
    const ne::data::Database& database = *DataModule_Library->Database1;
    QStringList linhas;
    linhas << QStringLiteral("Parâmetros da sessão:");
    for (const QString& linha : database.Params()) {
        const bool senha = ne::StartsText(u"PASSWORD=", linha);
        linhas << QStringLiteral("  ") + (senha ? QStringLiteral("PASSWORD=***") : linha);
    }
    const ne::ui::Language idioma = DataModule_Library->siLangDispatcher_Main.ActiveLanguage();
    linhas << QStringLiteral("Idioma: %1 (%2)").arg(int(idioma)).arg(LanguageName(idioma));
    const int empresa = EmpresaAtual();
    linhas << QStringLiteral("Empresa atual: %1 - %2").arg(empresa).arg(NomeEmpresa(empresa));
    linhas << QStringLiteral("Data/hora do servidor: ") +
                  DataHoraServidor().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return linhas.join(u'\n');
}

} // namespace ne::core

// --- the module's exports ----------------------------------------------------
// The host passes its connection as DBSync's second argument and the modal
// flag as Ex_F_Nota_Entrada_Novo's second; the other arguments are the host's
// business and are not used. Errors pass to the host.

NE_EXPORT void DBSync(void* /*session*/, ne::data::Connection* handle, void* /*reserved*/)
{
    ne::core::SincronizaBanco(handle);
}

NE_EXPORT void Ex_F_Nota_Entrada_Novo(void* /*owner*/, bool modal)
{
    ne::core::AbreNotaEntrada(modal);
}

NE_EXPORT void LibExit()
{
    ne::core::FinalizaModulo();
}

// Not one of the application's exports: the stand-in host's status command
// prints it. The text stays valid until the next call.
NE_EXPORT const char* NE_EstadoSessao()
{
    static std::string texto;
    texto = ne::core::EstadoSessao().toStdString();
    return texto.c_str();
}

// Each print export hands its arguments unchanged to its customer layout.
#define NE_PRINT_EXPORT(exportName, routine)                                                        \
    NE_EXPORT void exportName(QObject* owner, void* printEngine, double sequencialNotaEntrada)    \
    {                                                                                               \
        ne::core::InicializaModulo();                                                               \
        ne::core::ImprimeLayout(QStringLiteral(routine), owner, printEngine, sequencialNotaEntrada); \
    }

NE_PRINT_EXPORT(ex_ImpressaoNotaEntradaTolvarine, "ImprimeNotaEntradaTolvarine")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_solbrek, "ImprimeNotaEntradaSolbrek")
NE_PRINT_EXPORT(ex_ImpressaoNotaEntradaGrelvinport, "ImprimeNotaEntradaGrelvinport")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_fenwarth, "ImprimeNotaEntradaFenwarth")
NE_PRINT_EXPORT(ex_ImprimeNotaEntradaFenwarthNovo, "ImprimeNotaEntradaFenwarthNovo")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb, "ImprimeNotaEntradaMarqueb")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb_continuo, "ImprimeNotaEntradaMarquebContinuo")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb_eastmere, "ImprimeNotaEntradaMarquebEastmere")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb_southvale, "ImprimeNotaEntradaMarquebSouthvale")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb_northbay, "ImprimeNotaEntradaMarquebNorthbay")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_marqueb_westfold, "ImprimeNotaEntradaMarquebWestfold")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_hastmerCP, "ImprimeNotaEntradaHastmerCP")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_dulvano, "ImprimeNotaEntradaDulvano")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_krennal, "ImprimeNotaEntradaKrennal")
NE_PRINT_EXPORT(ex_ImprimeNotaEntradaOstiva, "ImprimeNotaEntradaOstiva")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_pandrel, "ImprimeNotaEntradaPandrel")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_tevrin, "ImprimeNotaEntradaTevrin")
NE_PRINT_EXPORT(ex_imprime_nota_entrada_lumbrask, "ImprimeNotaEntradaLumbrask")
