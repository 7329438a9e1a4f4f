/*
 * Runs a CUPS scheduler of its own on a loopback port, with one queue whose backend saves jobs as
 * files instead of printing them. Inicia builds the directory tree, the backend script and the
 * configuration under dir_, starts cupsd, points the CUPS client library at it and creates the
 * queue. It returns an empty string on success and otherwise the reason. After printing, Trabalhos
 * gives the numbers of the jobs that arrived and Arquivo the path of each saved part. The
 * destructor resets the client and stops the scheduler.
 */
#include "support/cups_privado.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>

#include <unistd.h>

namespace ne::testing {

bool CupsPrivado::PodeRodar() const
{
    // The sbin directories are named because an ordinary PATH often leaves them out. cups-exec is
    // required because Inicia links its directory into the private tree.
    return !QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"}).isEmpty() &&
           ::geteuid() == 0 && QFileInfo::exists(QStringLiteral("/usr/lib/cups/daemon/cups-exec"));
}

QString CupsPrivado::Inicia()
{
    if (!PodeRodar())
        return QStringLiteral("a private CUPS scheduler needs cupsd and root");
    // Listening on port 0 makes the system choose a free port. The number is read before closing,
    // and the probe must be closed so that cupsd can bind the same port.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return QStringLiteral("no loopback port for the scheduler");
    const quint16 porta = probe.serverPort();
    probe.close();
    const QString root = dir_.path();
    for (const char* sub : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
        QDir().mkpath(QDir(root).filePath(QString::fromLatin1(sub)));
    // ServerBin below points at the private bin directory, so CUPS looks for its helper programs
    // there; the link leads it to the installed ones.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), QDir(root).filePath(QStringLiteral("bin/daemon")));
    QFile script(QDir(root).filePath(QStringLiteral("bin/backend/nefile")));
    if (!script.open(QIODevice::WriteOnly))
        return QStringLiteral("the backend could not be written");
    // CUPS calls a backend without arguments to list devices. For a job it passes the number as
    // $1, copies as $4, options as $5 and, when there is one, a file as $6; otherwise the data
    // come on standard input. The target directory is the part of the device URI after "nefile:".
    script.write("#!/bin/sh\n"
                 "if [ $# -eq 0 ]; then echo 'direct nefile \"Unknown\" \"Arquivo\"'; exit 0; fi\n"
                 "dir=${DEVICE_URI#nefile:}\n"
                 "echo \"$4\" > \"$dir/job-$1.copies\"\n"
                 "echo \"$5\" > \"$dir/job-$1.options\"\n"
                 "if [ -n \"$6\" ]; then cat \"$6\" > \"$dir/job-$1.pdf\"; else cat > \"$dir/job-$1.pdf\"; fi\n");
    script.close();
    // CUPS runs a backend as root when group and others have no rights on it, so the script can
    // write to the output directory.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Escreve(QStringLiteral("cups-files.conf"),
            QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                           "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                           "PageLog %1/log/page_log\nServerBin %1/bin\nSandboxing Relaxed\n")
                .arg(root));
    Escreve(QStringLiteral("cupsd.conf"),
            QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                           "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(porta));
    scheduler_.setProgram(QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"}));
    // -f keeps cupsd in the foreground as a direct child, so the destructor can stop it through
    // QProcess.
    scheduler_.setArguments({"-f", "-c", QDir(root).filePath(QStringLiteral("cupsd.conf")), "-s",
                             QDir(root).filePath(QStringLiteral("cups-files.conf"))});
    scheduler_.start();
    if (!scheduler_.waitForStarted())
        return QStringLiteral("cupsd did not start");
    // Set only once cupsd runs; the destructor takes an empty value to mean there is nothing to
    // stop.
    servidor_ = QStringLiteral("127.0.0.1:%1").arg(porta).toLatin1();
    cupsSetServer(servidor_.constData());
    // The scheduler takes a moment to listen: the queue is made once it does.
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 10000) {
        // lpadmin is a separate process and needs the address through -h. Placed after -p, -E
        // enables the queue and lets it accept jobs; before it, it would ask for encryption.
        // Failed attempts repeat every 200 ms for about ten seconds.
        if (QProcess::execute(QStringLiteral("lpadmin"),
                              {"-h", QString::fromLatin1(servidor_), "-p", Fila(), "-E", "-v",
                               "nefile:" + QDir(root).filePath(QStringLiteral("out"))}) == 0)
            return {};
        QThread::msleep(200);
    }
    return QStringLiteral("lpadmin could not create the queue");
}

CupsPrivado::~CupsPrivado()
{
    if (servidor_.isEmpty())
        return;
    // A null server puts the client library back on its default.
    cupsSetServer(nullptr);
    if (scheduler_.state() != QProcess::NotRunning) {
        // Asks cupsd to end and waits up to five seconds before killing it.
        scheduler_.terminate();
        if (!scheduler_.waitForFinished(5000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
    }
}

QString CupsPrivado::Arquivo(int trabalho, const QString& extensao) const
{
    // Only builds the path: job 7 with "copies" gives out/job-7.copies, whether or not that file
    // exists.
    return QDir(dir_.path()).filePath(QStringLiteral("out/job-%1.%2").arg(trabalho).arg(extensao));
}

QList<int> CupsPrivado::Trabalhos() const
{
    static const QRegularExpression nome(QStringLiteral("^job-(\\d+)\\.pdf$"));
    QList<int> trabalhos;
    // Only the .pdf is matched, so a job counts once despite its three files. The script starts it
    // last, when .copies and .options are already written.
    for (const QString& arquivo : QDir(QDir(dir_.path()).filePath(QStringLiteral("out"))).entryList(QDir::Files))
        if (const QRegularExpressionMatch m = nome.match(arquivo); m.hasMatch())
            trabalhos << m.captured(1).toInt();
    // Directory entries come sorted by name, which puts job-10 before job-9; this restores the
    // numeric order.
    std::sort(trabalhos.begin(), trabalhos.end());
    return trabalhos;
}

void CupsPrivado::Escreve(const QString& nome, const QString& texto)
{
    QFile arquivo(dir_.filePath(nome));
    if (arquivo.open(QIODevice::WriteOnly))
        arquivo.write(texto.toUtf8());
}

} // namespace ne::testing
