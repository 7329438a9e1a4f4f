#pragma once
#include <QString>
#include <stdexcept>

namespace ne::office {

// A model that cannot be read, filled, converted or printed. The text says
// what went wrong in terms the user can act on.
class EOfficeError : public std::runtime_error {
public:
    explicit EOfficeError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// A duration setting in whole seconds (environment variable, else the ini
// key), in milliseconds; the default when unset, not a number or not
// positive.
int SecondsSettingMs(const char* environmentVariable, const QString& iniKey, int defaultSeconds);

} // namespace ne::office
