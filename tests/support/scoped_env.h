#pragma once
// Sets an environment variable for one test and puts the old value back.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace ne::testing {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The process's clock zone (TZ, "UTC", "America/Cuiaba") for one test: the
// stand-in server's clock is read in it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : env_("TZ", zone) { tzset(); }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    struct Restorer {
        ~Restorer() { tzset(); }
    };
    Restorer restorer_;  // destroyed after env_ put TZ back
    ScopedEnv env_;
};

} // namespace ne::testing
