// notaentrada-demo-servicos DATABASE FOLDER ENVIRONMENT_FILE: the demo's
// outside services on 127.0.0.1 (servicos_demo.h) until it is stopped. The
// demo's certificates are made in FOLDER on the first start and kept (with
// --certificados FOLDER, only that, before a demo database is made); once
// listening it writes to ENVIRONMENT_FILE the shell lines that point the
// host at the services, then serves until a signal ends it (Ctrl+C, or
// run.sh when the host is done): what the managers issue is kept in the
// demo database as it happens, so nothing is left to save.
#include "servicos_demo.h"

#include "fakes/test_pki.h"

#include "server/stand_in.h"

#include "platform/data/connection.h"
#include "platform/data/connection_string.h"
#include "platform/data/database.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <exception>

namespace {

QTextStream& Err()
{
    static QTextStream err(stderr);
    return err;
}

// A value inside single quotes for the shell that sources the file.
QByteArray ParaShell(QByteArray valor)
{
    return "'" + valor.replace("'", "'\\''") + "'";
}

} // namespace

int main(int argc, char** argv)
{
    // No window of its own: the DACTE the manager serves is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool soCertificados = args.size() == 3 && args[1] == u"--certificados";
    if (args.size() != 4 && !soCertificados) {
        Err() << "Uso: notaentrada-demo-servicos BANCO PASTA ARQUIVO_AMBIENTE | --certificados PASTA" << Qt::endl;
        return 2;
    }
    try {
        ne::test::TestPki::KeepIn(args[2]);
        ne::host::ServicosDemo::PreparaCertificados();
        if (soCertificados)
            return 0;
        // The embedded database's user, as the host connects to it; a
        // server's is the connection string's.
        const QString usuario = ne::data::IsSqliteName(args[1]) ? QStringLiteral("DEMO") : QString();
        auto connection = ne::data::Connection::Connect(args[1], usuario, {});
        connection->SetRegistry(&ne::server::StandInRegistry());
        ne::data::Database db;
        db.SetDatabaseName(QStringLiteral("Demo_Servicos"));
        db.AdoptHandle(connection.get());
        // What the managers issue is written as it happens, each time on a
        // connection of its own: the host holds the database meanwhile.
        const auto acesso = ne::host::ServicosDemo::AcessoPorEscrita(args[1], usuario);
        ne::host::ServicosDemo servicos(db, false, acesso);
        db.ReleaseHandle();
        connection.reset();

        QSaveFile ambiente(args[3]);
        if (!ambiente.open(QIODevice::WriteOnly))
            throw std::runtime_error("não foi possível gravar " + args[3].toStdString());
        for (const auto& [nome, valor] : servicos.AmbienteDoHost())
            ambiente.write("export " + nome + '=' + ParaShell(valor) + '\n');
        if (!ambiente.commit())
            throw std::runtime_error("não foi possível gravar " + args[3].toStdString());
        Err() << "Serviços de demonstração em 127.0.0.1 (manager e-Doc e SEFAZ), " << servicos.Documentos()
              << " documento(s) recebido(s)." << Qt::endl;
        return app.exec();
    } catch (const std::exception& e) {
        Err() << "Os serviços de demonstração não iniciaram: " << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
