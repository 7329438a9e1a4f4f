/*
 * Finds the office suite, runs it as a child process to convert documents, and opens files for
 * viewing. ConvertDocument looks the program up on each call, starts it with its own profile
 * folder and blocks the calling thread until it ends or the time limit passes. The one piece of
 * state kept between calls is the opener that SetDocumentOpener installs and OpenDocument
 * consults.
 */
#include "platform/office/office_suite.h"

#include "platform/util/settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <csignal>
#include <unistd.h>

namespace ne::office {

namespace {

// An empty function means the desktop's own handler is used, so setting an empty opener brings
// that back.
DocumentOpener& Opener() {
    static DocumentOpener opener;
    return opener;
}

} // namespace

// The PATH is searched for "soffice" only when the setting is blank. A configured program that
// cannot be found or executed gives an empty string, with no fallback. A relative setting is
// looked up on the PATH, not in the working directory.
QString SofficeProgram() {
    const QString configured = ne::InstallationSetting("NE_SOFFICE", QStringLiteral("office/soffice")).trimmed();
    if (!configured.isEmpty()) {
        const QFileInfo info(configured);
        if (info.isAbsolute())
            return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        return QStandardPaths::findExecutable(configured);
    }
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

QString DetectaSoftware() {
    return SofficeProgram().isEmpty() ? QStringLiteral("NENHUM") : QStringLiteral("OPENOFFICE");
}

int SecondsSettingMs(const char* environmentVariable, const QString& iniKey, int defaultSeconds) {
    bool ok = false;
    // "90" gives 90000; blank text, "abc", "0" and "-5" all give the default.
    const int seconds = ne::InstallationSetting(environmentVariable, iniKey).trimmed().toInt(&ok);
    return (ok && seconds > 0 ? seconds : defaultSeconds) * 1000;
}

int ConversionTimeoutMs() { return SecondsSettingMs("NE_OFFICE_TIMEOUT", QStringLiteral("office/timeout"), 60); }

// The format doubles as the extension of the expected output, so it has to be a plain one such as
// "pdf": a filter spelled after a colon would make the file check at the end fail.
QString ConvertDocument(const QString& input, const QString& format, const QString& outputFolder,
                        const QString& profileFolder, int timeoutMs) {
    const QString program = SofficeProgram();
    if (program.isEmpty())
        throw EOfficeError(QStringLiteral("Não existe nenhum Software necessário para visualizar o documento!"));
    if (timeoutMs < 0)
        timeoutMs = ConversionTimeoutMs();
    QDir().mkpath(profileFolder);
    QDir().mkpath(outputFolder);
    const QStringList arguments{
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QFileInfo(profileFolder).absoluteFilePath()).toString(),
        QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outputFolder, input};
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // soffice is a script that starts the suite as its child: a group of its
    // own lets a stuck conversion be stopped whole.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        throw EOfficeError(QStringLiteral("Não foi possível iniciar o OpenOffice.\nVerifique se este software está instalado!"));
    if (!process.waitForFinished(timeoutMs)) {
        // setsid made the child the leader of its own group, so the negated id reaches the suite
        // it started as well. The id is 0 once the process has ended, and kill with 0 would signal
        // this program's own group.
        if (process.processId() > 0)
            ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw EOfficeError(QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\n"
                                          "A conversão do documento excedeu o tempo limite."));
    }
    // "a.b.docx" to "pdf" is expected as "a.b.pdf". The file must exist too, because soffice can
    // exit with 0 without having written anything.
    const QString output = QDir(outputFolder).filePath(QFileInfo(input).completeBaseName() + QStringLiteral(".") + format);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo::exists(output))
        throw EOfficeError(QStringLiteral("Não foi possível acessar o modelo do OpenOffice.\n%1")
                               .arg(QString::fromLocal8Bit(process.readAll()).trimmed()));
    return output;
}

void SetDocumentOpener(DocumentOpener opener) { Opener() = std::move(opener); }

bool OpenDocument(const QString& path) {
    if (Opener())
        return Opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace ne::office
