#include "platform/util/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace ne {

QString InstallationSetting(const char* environmentVariable, const QString& iniKey, const QString& fallback)
{
    const QByteArray fromEnvironment = qgetenv(environmentVariable);
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QStringLiteral("notaentrada/notaentrada.ini"));
    if (file.isEmpty())
        return fallback;
    return QSettings(file, QSettings::IniFormat).value(iniKey, fallback).toString();
}

int PositiveInstallationSetting(const char* environmentVariable, const QString& iniKey, int fallback)
{
    bool ok = false;
    const int value = InstallationSetting(environmentVariable, iniKey).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

bool InstallationFlag(const char* environmentVariable, const QString& iniKey)
{
    const QString value = InstallationSetting(environmentVariable, iniKey).trimmed().toLower();
    return value == u"1" || value == u"s" || value == u"sim" || value == u"true";
}

} // namespace ne
