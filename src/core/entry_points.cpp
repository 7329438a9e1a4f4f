#include "core/entry_points.h"

#include "core/data_module.h"
#include "core/error_dialog.h"
#include "core/global_forms.h"
#include "core/module_roads.h"
#include "core/road_registry.h"
#include "core/u_vorna_db.h"
#include "core/u_vorna_log.h"

#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/prompts.h"
#include "platform/ui/translation.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include "platform/util/strings.h"

#include <algorithm>
#include <QDateTime>
#include <QPointer>

#include <cstdio>

#include <optional>
#include <string>

#define NE_EXPORT extern "C" __attribute__((visibility("default")))

namespace ne::core {
namespace {

bool& Initialised()
{
    static bool initialised = false;
    return initialised;
}

// The workbench the host opened without waiting for it; freed at shut-down.
QPointer<ne::ui::Form>& NotaEntradaSemEspera()
{
    static QPointer<ne::ui::Form> form;
    return form;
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

// A session parameter line as the status shows it: a password (any name that
// says so) as ***, the connection string of SERVER NAME without its own.
QString ParametroSemSegredo(const QString& linha)
{
    const qsizetype igual = linha.indexOf(u'=');
    const QString nome = linha.left(igual);
    if (nome.contains(u"PASSWORD", Qt::CaseInsensitive) || nome.contains(u"SENHA", Qt::CaseInsensitive))
        return nome + QStringLiteral("=***");
    if (nome.compare(u"SERVER NAME", Qt::CaseInsensitive) == 0)
        return nome + u'=' + ne::data::MaskConnectionString(linha.mid(igual + 1));
    return linha;
}

} // namespace

void InicializaModulo()
{
    if (Initialised())
        return;
    ne::ui::App().Attach();
    CreateGlobalForms();
    DataModule_Library = new TDataModule_Library();
    ne::FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    Initialised() = true;
}

void SincronizaBanco(ne::data::Connection* handle)
{
    InicializaModulo();
    ne::ui::App().MainWindow();
    ne::ui::App().OnException = TraduzErro;

    ne::data::Database& database = *DataModule_Library->Database1;
    database.CloseDataSets();
    database.Close();
    database.AdoptHandle(handle);
    const QString parametros = LeParametrosSessao();
    database.ReleaseHandle();
    database.SetParams(parametros.isEmpty() ? QStringList() : parametros.split(u'\n'));
    database.AdoptHandle(handle);

    const long long idioma = ne::StrToIntDef(database.ParamValue(u"LANGUAGE"), 1);
    const ne::ui::Language language = ne::ui::LanguageFromCode(int(idioma));
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(language);
    ne::ui::AdoptQtLanguage(language);
}

void AbreNotaEntrada(bool modal)
{
    InicializaModulo();
    MostraNotaEntrada(Road<IWorkbenchNotaEntrada>::Get().Cria(), modal);
}

void MostraNotaEntrada(ne::ui::Form* form, bool modal)
{
    const QDateTime servidor = DataHoraServidor();
    const QDateTime local = QDateTime::currentDateTime();
    if (!modal) {
        NotaEntradaSemEspera() = form;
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
    // A workbench opened without waiting tells the server it is leaving as
    // it goes, so it goes while the database is still there.
    if (ne::ui::Form* aberta = NotaEntradaSemEspera().data()) {
        NotaEntradaSemEspera().clear();
        aberta->Free();
    }
    // Audit rows held back while a transaction of the host was open go out
    // before the module lets the database go.
    GravaLogAuditoriaPendente();
    FreeGlobalFormsAtExit();
    TDataModule_Library* dataModule = DataModule_Library;
    DataModule_Library = nullptr;
    delete dataModule;
    Initialised() = false;
}

void EncerraModulo()
{
    // Whatever the shut-down reports, nothing of the module may stay in the
    // host's application: the host unloads the module next.
    try {
        FinalizaModulo();
    } catch (...) {
        ne::ui::App().Detach();
        throw;
    }
    ne::ui::App().Detach();
}

QString EstadoSessao()
{
    InicializaModulo();
    const ne::data::Database& database = *DataModule_Library->Database1;
    QStringList linhas;
    linhas << QStringLiteral("Parâmetros da sessão:");
    for (const QString& linha : database.Params())
        linhas << QStringLiteral("  ") + ParametroSemSegredo(linha);
    const ne::ui::Language idioma = DataModule_Library->siLangDispatcher_Main.ActiveLanguage();
    linhas << QStringLiteral("Idioma: %1 (%2)").arg(int(idioma)).arg(LanguageName(idioma));
    const int empresa = EmpresaAtual();
    linhas << QStringLiteral("Empresa atual: %1 - %2").arg(empresa).arg(NomeEmpresa(empresa));
    linhas << QStringLiteral("Data/hora do servidor: ") +
                  DataHoraServidor().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return linhas.join(u'\n');
}

namespace {

// What the last export call reported, for a caller without windows.
QString& UltimoErro()
{
    static QString texto;
    return texto;
}

bool& ErrosAoChamador()
{
    static bool devolve = false;
    return devolve;
}

// Nothing leaves an export as an exception: the host may be built by another
// compiler, or by none that knows C++. An error is reported where the user
// sees it (the application's exception handler: the error dialog once DBSync
// installed it), or kept for the caller that asked to read it instead.
template <typename Body>
void NaFronteira(Body&& body) noexcept
{
    UltimoErro().clear();
    try {
        body();
    } catch (const ne::EAbort&) {
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            UltimoErro() = QString::fromUtf8(e.what());
        } catch (...) {
            UltimoErro() = QStringLiteral("Erro desconhecido.");
        }
        if (ErrosAoChamador())
            return;
        try {
            ne::ui::App().HandleException(nullptr, error);
        } catch (...) {
            // Reporting failed too; the text stays readable by the caller.
        }
    }
}

} // namespace

void NaFronteiraDoHost(const std::function<void()>& corpo) noexcept
{
    NaFronteira(corpo);
}

} // namespace ne::core

// --- the module's exports ----------------------------------------------------
// The host passes its connection as DBSync's second argument and the modal
// flag as Ex_F_Nota_Entrada_Novo's second; the other arguments are the host's
// business and are not used.

NE_EXPORT void DBSync(void* /*session*/, ne::data::Connection* handle, void* /*reserved*/)
{
    ne::core::NaFronteira([&] { ne::core::SincronizaBanco(handle); });
}

NE_EXPORT void Ex_F_Nota_Entrada_Novo(void* /*owner*/, bool modal)
{
    ne::core::NaFronteira([&] { ne::core::AbreNotaEntrada(modal); });
}

NE_EXPORT void LibExit()
{
    ne::core::NaFronteira([] { ne::core::EncerraModulo(); });
}

// Not the application's exports: the stand-in host's. NE_EstadoSessao is the
// status command's text; NE_ErrosAoChamador(true) keeps the errors of later
// calls from the windows, for a host without a display, and NE_UltimoErro
// gives the last call's error ("" when it worked). Texts stay valid until the
// next call.
NE_EXPORT const char* NE_EstadoSessao()
{
    static std::string texto;
    texto.clear();
    ne::core::NaFronteira([] { texto = ne::core::EstadoSessao().toStdString(); });
    return texto.c_str();
}

NE_EXPORT void NE_ErrosAoChamador(bool devolve)
{
    // Nobody could answer the module's dialogs either: their texts go to the
    // caller's standard error and they are answered without waiting.
    static ne::ui::UnattendedPrompts semTela(
        [](const QString& linha) { std::fprintf(stderr, "%s\n", linha.toUtf8().constData()); },
        ne::ui::UnattendedPrompts::Undeclared::LeastChange);
    static std::optional<ne::ui::ScopedPrompts> respondeSemTela;
    ne::core::ErrosAoChamador() = devolve;
    respondeSemTela.reset();
    if (devolve)
        respondeSemTela.emplace(semTela);
}

NE_EXPORT const char* NE_UltimoErro()
{
    static std::string texto;
    texto = ne::core::UltimoErro().toStdString();
    return texto.c_str();
}

// The stand-in host's "report documento": the filled copies of a document
// model, its parameters given one "NAME=VALUE" a line, written into a
// folder. Returns how many; the error, if any, through NE_UltimoErro.
NE_EXPORT int NE_GravaDocumentoModelo(double modelo, const char* parametros, const char* pasta)
{
    int gravados = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        QList<QPair<QString, QString>> valores;
        for (const QString& linha : QString::fromUtf8(parametros ? parametros : "").split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype igual = linha.indexOf(u'=');
            if (igual <= 0)
                continue;
            // A name given again adds a line to its value (a list parameter).
            const QString nome = linha.left(igual);
            auto mesmo = std::find_if(valores.begin(), valores.end(), [&](const auto& v) { return v.first == nome; });
            if (mesmo != valores.end())
                mesmo->second += u'\n' + linha.mid(igual + 1);
            else
                valores.append({nome, linha.mid(igual + 1)});
        }
        gravados = ne::core::Road<ne::core::IDocumentoModelo>::Get().GravaDocumentos(
            modelo, valores, QString::fromUtf8(pasta ? pasta : ""));
    });
    return gravados;
}

// The IN-list work table as the enterprise application's modules fill it
// before they open a list of documents in the module (the e-document
// manager's entries): a key emptied, then one number at a time.
NE_EXPORT void NE_LimpaClausulaIn(int chave)
{
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        ne::core::LimpaClausulaIn(chave);
    });
}

NE_EXPORT void NE_InsereClausulaIn(int chave, double numero)
{
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        ne::core::InsereClausulaIn(chave, numero);
    });
}

// The host's "report certificado": the certificate (tipo 1) or guide (0)
// of an outgoing note through the configured routine, its journal written to
// `diario`. Returns the pages; the error, if any, through NE_UltimoErro.
NE_EXPORT int NE_ImprimeCertificado(double sequencialNotaSaida, int tipo, const char* diario)
{
    int paginas = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        paginas = ne::core::Road<ne::core::ICertificadoSanitario>::Get().Imprime(
            sequencialNotaSaida, tipo, QString::fromUtf8(diario ? diario : ""));
    });
    return paginas;
}

// The host's "viagem": the trip-monitoring form of a load list (empresa 0:
// its own company), or its picture in `imagem` when the host has no display.
// Returns 1 when it ran; the error, if any, through NE_UltimoErro.
NE_EXPORT int NE_MonitoramentoViagem(int empresa, double romaneio, const char* imagem)
{
    int executou = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        ne::core::Road<ne::core::IMonitoramentoViagem>::Get().Mostra(empresa, romaneio,
                                                                   QString::fromUtf8(imagem ? imagem : ""));
        executou = 1;
    });
    return executou;
}

// The host's "report canhotos": the stub list of a load list into a PDF
// (saida 1), a journal (2) or a printer (3). Returns the pages; the error,
// if any, through NE_UltimoErro.
NE_EXPORT int NE_RelacaoCanhotos(int empresa, int romaneio, const char* data, int saida, const char* destino)
{
    int paginas = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        paginas = ne::core::Road<ne::core::IRelatoriosExpedicao>::Get().RelacaoCanhotos(
            empresa, romaneio, QString::fromUtf8(data ? data : ""), saida, QString::fromUtf8(destino ? destino : ""));
    });
    return paginas;
}

// The host's "report romaneio" and "report romaneio-matricial": the loading
// report of the load lists ("7101,7102") of the company and the date
// (dd/mm/yyyy) into a PDF (saida 1), a journal (2) or a printer (3); opcoes
// as IRelatoriosExpedicao says. Returns the pages; the error, if any,
// through NE_UltimoErro.
namespace {

int RomaneioDoHost(int empresa, const char* data, const char* romaneios, int opcoes, bool matricial, int saida,
                   const char* destino)
{
    int paginas = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        QList<int> numeros;
        for (const QString& numero : QString::fromUtf8(romaneios ? romaneios : "").split(u',', Qt::SkipEmptyParts))
            numeros.append(numero.trimmed().toInt());
        paginas = ne::core::Road<ne::core::IRelatoriosExpedicao>::Get().RomaneioCarregamento(
            empresa, QString::fromUtf8(data ? data : ""), numeros, opcoes, matricial, saida,
            QString::fromUtf8(destino ? destino : ""));
    });
    return paginas;
}

} // namespace

NE_EXPORT int NE_RomaneioCarregamento(int empresa, const char* data, const char* romaneios, int opcoes, int saida,
                                      const char* destino)
{
    return RomaneioDoHost(empresa, data, romaneios, opcoes, false, saida, destino);
}

NE_EXPORT int NE_RomaneioMatricial(int empresa, const char* data, const char* romaneios, int opcoes, int saida,
                                   const char* destino)
{
    return RomaneioDoHost(empresa, data, romaneios, opcoes, true, saida, destino);
}

// The stand-in host's "etiquetas ORIGEM DESTINO": the box transfer dialog of
// a cancellation for the two orders. Returns 1 when the origin kept no box,
// 0 otherwise; the error, if any, through NE_UltimoErro.
NE_EXPORT int NE_TransferenciaEtiquetas(double pedidoOrigem, double pedidoDestino)
{
    bool finalizada = false;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        finalizada = ne::core::Road<ne::core::ITransferenciaEtiquetas>::Get().Transfere(pedidoOrigem, pedidoDestino);
    });
    return finalizada ? 1 : 0;
}

// The host's "nfe-texto": the NF-e text file of one note of kind `tipo` for
// the emitter program, each line the user would read handed to `relato`.
// Returns the notes written; the error, if any, through NE_UltimoErro.
NE_EXPORT int NE_TextoNFe(double chave, const char* tipo, void (*relato)(const char* linha))
{
    int escritas = 0;
    ne::core::NaFronteira([&] {
        ne::core::InicializaModulo();
        escritas = ne::core::Road<ne::core::ITextoNFe>::Get().Gera(
            {chave}, QString::fromUtf8(tipo ? tipo : ""), [relato](const QString& linha) {
                if (relato)
                    relato(linha.toUtf8().constData());
            });
    });
    return escritas;
}

// The print exports and the customer layout routine each one calls.
#define NE_PRINT_EXPORTS(X)                                                                                \
    X(ex_ImpressaoNotaEntradaTolvarine, "ImprimeNotaEntradaTolvarine")                                     \
    X(ex_imprime_nota_entrada_solbrek, "ImprimeNotaEntradaSolbrek")                                        \
    X(ex_ImpressaoNotaEntradaGrelvinport, "ImprimeNotaEntradaGrelvinport")                                 \
    X(ex_imprime_nota_entrada_fenwarth, "ImprimeNotaEntradaFenwarth")                                      \
    X(ex_ImprimeNotaEntradaFenwarthNovo, "ImprimeNotaEntradaFenwarthNovo")                                 \
    X(ex_imprime_nota_entrada_marqueb, "ImprimeNotaEntradaMarqueb")                                        \
    X(ex_imprime_nota_entrada_marqueb_continuo, "ImprimeNotaEntradaMarquebContinuo")                       \
    X(ex_imprime_nota_entrada_marqueb_eastmere, "ImprimeNotaEntradaMarquebEastmere")                       \
    X(ex_imprime_nota_entrada_marqueb_southvale, "ImprimeNotaEntradaMarquebSouthvale")                     \
    X(ex_imprime_nota_entrada_marqueb_northbay, "ImprimeNotaEntradaMarquebNorthbay")                       \
    X(ex_imprime_nota_entrada_marqueb_westfold, "ImprimeNotaEntradaMarquebWestfold")                       \
    X(ex_imprime_nota_entrada_hastmerCP, "ImprimeNotaEntradaHastmerCP")                                    \
    X(ex_imprime_nota_entrada_dulvano, "ImprimeNotaEntradaDulvano")                                        \
    X(ex_imprime_nota_entrada_krennal, "ImprimeNotaEntradaKrennal")                                        \
    X(ex_ImprimeNotaEntradaOstiva, "ImprimeNotaEntradaOstiva")                                             \
    X(ex_imprime_nota_entrada_pandrel, "ImprimeNotaEntradaPandrel")                                        \
    X(ex_imprime_nota_entrada_tevrin, "ImprimeNotaEntradaTevrin")                                          \
    X(ex_imprime_nota_entrada_lumbrask, "ImprimeNotaEntradaLumbrask")

// Each print export hands its arguments unchanged to its customer layout.
#define NE_PRINT_EXPORT(exportName, routine)                                                               \
    NE_EXPORT void exportName(QObject* owner, void* printEngine, double sequencialNotaEntrada)           \
    {                                                                                                      \
        ne::core::NaFronteira([&] {                                                                        \
            ne::core::InicializaModulo();                                                                  \
            ne::core::Road<ne::core::ILayoutImpressao>::Get(QStringLiteral(routine))                       \
                .Imprime(owner, printEngine, sequencialNotaEntrada);                                       \
        });                                                                                                \
    }

NE_PRINT_EXPORTS(NE_PRINT_EXPORT)

#define NE_PRINT_EXPORT_ROUTINE(exportName, routine) {QStringLiteral(#exportName), QStringLiteral(routine)},

QString ne::core::RotinaDaExportacaoImpressao(const QString& exportacao)
{
    static const QHash<QString, QString> rotinas{NE_PRINT_EXPORTS(NE_PRINT_EXPORT_ROUTINE)};
    return rotinas.value(exportacao.trimmed());
}
