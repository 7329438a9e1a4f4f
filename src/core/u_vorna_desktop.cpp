#include "core/u_vorna_desktop.h"

#include "platform/report/pdf_merge.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

#include <stdexcept>

namespace ne::core {
namespace {

// Upper case of the letters a to z only, as station names were always kept.
QString MaiusculasAscii(QString texto)
{
    for (QChar& c : texto)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return texto;
}

bool NomeClienteUtilizavel(const QString& nome)
{
    const QString limpo = nome.trimmed();
    return limpo.size() > 3 && limpo != QLatin1String("Console") && limpo != QLatin1String("MS Sans Serif") &&
           !nome.contains(u'?') && !nome.contains(QChar(0xFF));
}

constexpr int kTamanhoNomeComputador = 15;

// How long the desktop's program may take to say how it went: lp answers
// once a queue took the job (or none did), xdg-open once the viewer started.
constexpr int kPrazoDoProgramaMs = 5000;

// Runs the program on the file and takes its exit status as the outcome: lp
// fails without a queue to take the job, xdg-open when nothing opens the
// file. A program still running at the deadline (an opener that stays with
// its viewer) has taken the file and goes on by itself.
bool ExecutaComDesfecho(const QString& programa, const QString& arquivo)
{
    if (!QFileInfo::exists(arquivo))
        return false;
    auto* processo = new QProcess(QCoreApplication::instance());
    processo->setProgram(programa);
    processo->setArguments({arquivo});
    processo->setStandardInputFile(QProcess::nullDevice());
    processo->setProcessChannelMode(QProcess::ForwardedChannels);
    processo->start();
    if (!processo->waitForStarted()) {
        delete processo;
        return false;
    }
    if (!processo->waitForFinished(kPrazoDoProgramaMs)) {
        if (!processo->parent()) {
            processo->waitForFinished(-1);  // no application to outlive
        } else {
            QObject::connect(processo, &QProcess::finished, processo, &QObject::deleteLater);
            return true;
        }
    }
    const bool deuCerto = processo->exitStatus() == QProcess::NormalExit && processo->exitCode() == 0;
    delete processo;
    return deuCerto;
}

bool EhBlankOuControle(QChar c) { return c.unicode() <= 32; }

QString SemBrancosNasPontas(const QString& linha)
{
    qsizetype inicio = 0;
    qsizetype fim = linha.size();
    while (inicio < fim && EhBlankOuControle(linha[inicio]))
        ++inicio;
    while (fim > inicio && EhBlankOuControle(linha[fim - 1]))
        --fim;
    return linha.mid(inicio, fim - inicio);
}

} // namespace

QString NomeEstacao()
{
    QString cliente = qEnvironmentVariable("ClientName");
    if (cliente.isEmpty())
        cliente = qEnvironmentVariable("CLIENTNAME");
    if (NomeClienteUtilizavel(cliente))
        return MaiusculasAscii(cliente);
    return MaiusculasAscii(QSysInfo::machineHostName().left(kTamanhoNomeComputador));
}

QString PastaSistema()
{
    return QStringLiteral("/usr/bin");
}

QString PastaEspecial(QStandardPaths::StandardLocation pasta)
{
    const QStringList caminhos = QStandardPaths::standardLocations(pasta);
    return caminhos.isEmpty() ? QString() : caminhos.front();
}

QString PastaDadosComuns()
{
    return PastaEspecial(QStandardPaths::GenericDataLocation);
}

bool DLLDisponivel(const QString& biblioteca)
{
    QLibrary library(biblioteca);
    if (!library.load())
        return false;
    library.unload();
    return true;
}

QString CaminhoRegsvr32()
{
    return {};
}

bool AbreArquivo(const QString& arquivo)
{
    return ExecutaComDesfecho(QStringLiteral("xdg-open"), arquivo);
}

bool ImprimeArquivo(const QString& arquivo)
{
    return ExecutaComDesfecho(QStringLiteral("lp"), arquivo);
}

bool ExecutaElevado(const QString& programa, const QString& parametros)
{
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(QProcess::splitCommand(parametros));
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop espera;
    QObject::connect(&processo, &QProcess::finished, &espera, &QEventLoop::quit);
    QObject::connect(&processo, &QProcess::errorOccurred, &espera, [&espera](QProcess::ProcessError erro) {
        if (erro == QProcess::FailedToStart || erro == QProcess::Crashed)
            espera.quit();
    });
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &espera, &QEventLoop::quit);
    processo.start();
    if (!processo.waitForStarted())
        return false;
    if (!QCoreApplication::instance())
        processo.waitForFinished(-1);  // no windows to keep alive
    else if (processo.state() != QProcess::NotRunning)
        espera.exec();
    return true;
}

void RegistraDLL(const QString& /*caminho*/, const QString& biblioteca, bool /*registra*/, bool mostraMensagem)
{
    if (!DLLDisponivel(biblioteca))
        return;
    if (mostraMensagem)
        ne::ui::MessageDlg(QStringLiteral("DLL %1 registrada com sucesso!").arg(biblioteca), ne::ui::mtInformation,
                           ne::ui::mbOK);
}

void RegistraDLLsPDF(bool /*mostraMensagem*/) {}

QString JuntaArquivosPDF(const QStringList& arquivos, const QString& nomeArquivoSaida, QString& caminhoCompleto)
{
    caminhoCompleto = QDir(QDir::tempPath()).filePath(nomeArquivoSaida);
    ne::report::MergePdfFiles(arquivos, caminhoCompleto);
    return caminhoCompleto;
}

void RemoveTemporariosAntigos(const QString& padrao, int horas)
{
    const QDir temporaria(QDir::tempPath());
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-3600LL * horas);
    const QFileInfoList antigos =
        temporaria.entryInfoList({padrao}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& antigo : antigos) {
        if (antigo.lastModified() >= limite || antigo.isSymLink())
            continue;
        if (antigo.isDir())
            QDir(antigo.filePath()).removeRecursively();
        else
            QFile::remove(antigo.filePath());
    }
}

QString NomeArquivoValido(const QString& texto)
{
    QString nome = texto;
    for (QChar& c : nome)
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            c = u'-';
    return nome;
}

QString TextoEmUmaLinha(const QString& texto)
{
    // Compiled once: every field of a TX2 goes through here.
    static const QRegularExpression quebras(QStringLiteral("\r\n|\r|\n"));
    QString junto;
    for (const QString& linha : texto.split(quebras))
        junto += SemBrancosNasPontas(linha) + u' ';
    return SemBrancosNasPontas(junto);
}

QStringList QuebraTexto(const QString& texto, const QString& delimitador)
{
    QString limpo = texto;
    limpo.remove(u'\r').remove(u'\n');
    if (limpo.isEmpty())
        return {};
    QStringList partes;
    QString atual;
    for (QChar c : limpo) {
        if (delimitador.contains(c)) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes << atual;
    return partes;
}

} // namespace ne::core
