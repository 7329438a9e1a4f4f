#include "platform/util/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace ne {

InstallationSettings::InstallationSettings() = default;
InstallationSettings::~InstallationSettings() = default;

QString InstallationSettings::Value(const char* environmentVariable, const QString& iniKey, const QString& fallback)
{
    const QByteArray fromEnvironment = qgetenv(environmentVariable);
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    if (!looked_) {
        looked_ = true;
        const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                    QStringLiteral("notaentrada/notaentrada.ini"));
        if (!file.isEmpty())
            file_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    if (!file_)
        return fallback;
    return file_->value(iniKey, fallback).toString();
}

int InstallationSettings::PositiveValue(const char* environmentVariable, const QString& iniKey, int fallback)
{
    bool ok = false;
    const int value = Value(environmentVariable, iniKey).trimmed().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

QString InstallationSetting(const char* environmentVariable, const QString& iniKey, const QString& fallback)
{
    return InstallationSettings().Value(environmentVariable, iniKey, fallback);
}

int PositiveInstallationSetting(const char* environmentVariable, const QString& iniKey, int fallback)
{
    return InstallationSettings().PositiveValue(environmentVariable, iniKey, fallback);
}

bool InstallationFlag(const char* environmentVariable, const QString& iniKey)
{
    const QString value = InstallationSetting(environmentVariable, iniKey).trimmed().toLower();
    return value == u"1" || value == u"s" || value == u"sim" || value == u"true";
}

} // namespace ne
