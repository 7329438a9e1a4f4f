#pragma once
// TDataModule_Library: the module's one data module. It holds the database
// component Database1 (alias "Data_Base") through which every dataset of the
// module reaches the shared database, the language the host chose, and the
// grid localizer. With LeParametrosSessao it makes the session handshake: the
// host leaves its session parameters in vorna.vorna_session and the module
// reads (and consumes) them once it uses the host's connection.
#include "platform/data/database.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace ne::ui {
class LangDispatcher;
}

namespace ne::core {

// The alias of Database1, by which every dataset of the module finds it.
inline QString AliasBanco()
{
    return QStringLiteral("Data_Base");
}

// The grid localizer: texts of the grid components per language, from the
// file "traducaodevexpress.ini" beside the host's executable. Each section of
// the file is a language, in file order; the texts are its keys.
class GridLocalizer {
public:
    bool Active() const { return active_; }
    const QString& FileName() const { return fileName_; }
    // Languages the file defines, in order.
    const QStringList& Languages() const { return languages_; }
    int Language() const { return language_; }
    // The text of `key` in the selected language; `fallback` when inactive or
    // the language has no such text.
    QString Text(const QString& key, const QString& fallback) const;

    // Reads the file and selects language `index` (0-based; beyond the last:
    // the last). Raises when the file cannot be read.
    void Load(const QString& fileName, int index);

private:
    bool active_ = false;
    QString fileName_;
    QStringList languages_;
    int language_ = -1;
    QHash<QString, QString> texts_;
};

// The role password of the module's own connections: a setting of the
// installation (environment variable NE_ROLE_PASSWORD, else the key
// "database/role_password" of notaentrada/notaentrada.ini in the user's
// configuration folder); empty when not set.
QString SenhaRoleModulo();

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    ne::data::Database* Database1;
    ne::ui::LangDispatcher& siLangDispatcher_Main;
    GridLocalizer cxLocalizer;

    // Loads the grid localizer when its file is beside the host's executable.
    void DataModuleCreate();
    // Runs each time Database1 connects by itself (never when it adopts the
    // host's connection): the role, the national-language settings and the
    // session's company ("DEFAULT COMPANY" of the database's own parameters,
    // 1 when absent or not a number). Errors pass on; the connection stays.
    void Database1AfterConnect(ne::data::Database& database);
    // Makes `codigoEmpresa` the current company of the database session.
    void SetEmpresa(double codigoEmpresa);
};

// The module's data module; null before the module is loaded and after LibExit.
extern TDataModule_Library* DataModule_Library;

// Reads the host's session rows ("*BDE*<name>" in n_value order) as lines
// name=value, deletes them on the same connection and returns the lines
// joined by line breaks ('' when there are none). Commits nothing.
QString LeParametrosSessao();

} // namespace ne::core
