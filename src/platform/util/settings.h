#pragma once
#include <QString>

#include <memory>

class QSettings;

namespace ne {

// An installation setting: the environment variable when it is set, else the
// key ("section/name") of the user's notaentrada.ini, else the fallback.
// Secrets (role passwords, session passwords) come only from here, never
// from code.
QString InstallationSetting(const char* environmentVariable, const QString& iniKey,
                            const QString& fallback = QString());

// A whole number above zero from the same places (spaces around it allowed),
// such as a time limit; `fallback` when it is missing or anything else.
int PositiveInstallationSetting(const char* environmentVariable, const QString& iniKey, int fallback);

// A permission the installation grants (1, S, sim or true in any case,
// spaces around it allowed); anything else, or nothing, withholds it.
bool InstallationFlag(const char* environmentVariable, const QString& iniKey);

// Several installation settings read together, as the functions above read
// them: the user's file is looked for (and read) once for all of them, not
// once per setting. Short-lived: a change to the file is seen by the next one.
class InstallationSettings {
public:
    InstallationSettings();
    ~InstallationSettings();
    InstallationSettings(const InstallationSettings&) = delete;
    InstallationSettings& operator=(const InstallationSettings&) = delete;

    QString Value(const char* environmentVariable, const QString& iniKey, const QString& fallback = QString());
    int PositiveValue(const char* environmentVariable, const QString& iniKey, int fallback);

private:
    bool looked_ = false;
    std::unique_ptr<QSettings> file_;
};

} // namespace ne
