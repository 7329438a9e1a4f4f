#include "core/data_module.h"

#include "platform/data/query.h"
#include "platform/ui/application.h"
#include "platform/ui/translation.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"

#include <QFile>

namespace ne::core {

TDataModule_Library* DataModule_Library = nullptr;

QString GridLocalizer::Text(const QString& key, const QString& fallback) const
{
    if (!active_)
        return fallback;
    return texts_.value(key, fallback);
}

void GridLocalizer::Load(const QString& fileName, int index)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o arquivo de tradução %1: %2").arg(fileName, file.errorString()).toStdString());

    // Sections in file order are the languages; keys of the chosen one are
    // its texts.
    QList<QHash<QString, QString>> sections;
    QStringList names;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            names << line.mid(1, line.size() - 2);
            sections.append(QHash<QString, QString>());
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && !sections.isEmpty())
            sections.last().insert(line.left(equals).trimmed(), line.mid(equals + 1));
    }
    fileName_ = fileName;
    languages_ = names;
    language_ = names.isEmpty() ? -1 : std::min(index, int(names.size()) - 1);
    texts_ = language_ >= 0 ? sections[language_] : QHash<QString, QString>();
    active_ = true;
}

QString SenhaRoleModulo()
{
    return ne::InstallationSetting("NE_ROLE_PASSWORD", QStringLiteral("database/role_password"));
}

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner)
    , Database1(new ne::data::Database(this))
    , siLangDispatcher_Main(ne::ui::LangDispatcher::Main())
{
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->SetDatabaseName(AliasBanco());
    Database1->AfterConnect = [this](ne::data::Database& database) { Database1AfterConnect(database); };
    siLangDispatcher_Main.SetActiveLanguage(ne::ui::Language::Portuguese);
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() = default;

void TDataModule_Library::DataModuleCreate()
{
    const QString fileName = ne::ui::App().ExeDir() + QStringLiteral("/traducaodevexpress.ini");
    if (QFile::exists(fileName))
        cxLocalizer.Load(fileName, 1);
}

void TDataModule_Library::Database1AfterConnect(ne::data::Database& database)
{
    ne::data::Query query;
    query.SetDatabase(&database);
    query.SQL().SetText(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY :senha"));
    query.ParamByName(u"senha").SetAsString(SenhaRoleModulo());
    query.ExecSQL();

    query.SQL().SetText(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
    query.ExecSQL();

    query.SQL().SetText(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"));
    query.ParamByName(u"empresa").SetAsFloat(ne::StrToFloatDef(database.ParamValue(u"DEFAULT COMPANY"), 1));
    query.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigoEmpresa)
{
    ne::data::Query query;
    query.SetDatabaseName(AliasBanco());
    query.SQL().SetText(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_EMPRESA(:empresa); END;"));
    query.ParamByName(u"empresa").SetAsFloat(codigoEmpresa);
    query.ExecSQL();
}

QString LeParametrosSessao()
{
    ne::data::Query query;
    query.SetDatabaseName(QStringLiteral("data_base"));
    query.SQL().SetText(
        QStringLiteral("select * from vorna.vorna_session where name like '*BDE*%' order by n_value"));
    query.Open();
    QStringList lines;
    for (; !query.Eof(); query.Next()) {
        const QString name = query.FieldByName(u"name").AsString().remove(QStringLiteral("*BDE*"));
        lines << name + u'=' + query.FieldByName(u"c_value").AsString();
    }
    query.Close();

    query.SQL().SetText(QStringLiteral("delete vorna.vorna_session where name like '*BDE*%'"));
    query.ExecSQL();
    return lines.join(u'\n');
}

} // namespace ne::core
