#pragma once
// A named pipe (mkfifo) that nobody writes to, for the refusals of readers
// that must not wait on one. Should a reader block on it after all, a writer
// opens it once `prazoMs` has passed, so that the test fails on its deadline
// instead of hanging.
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ne::testing {

class NamedPipe {
public:
    explicit NamedPipe(const QString& caminho, int prazoMs = 3000)
        : caminho_(QFile::encodeName(caminho)), criado_(::mkfifo(caminho_.constData(), 0600) == 0)
    {
        if (!criado_)
            return;
        vigia_ = std::thread([this, prazoMs] {
            const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(prazoMs);
            while (!parar_ && std::chrono::steady_clock::now() < fim)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Succeeds only while a reader holds it open: that reader is let go.
            while (!parar_) {
                const int fd = ::open(caminho_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~NamedPipe()
    {
        parar_ = true;
        if (vigia_.joinable())
            vigia_.join();
        if (criado_)
            ::unlink(caminho_.constData());
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool Criado() const { return criado_; }

private:
    QByteArray caminho_;
    bool criado_;
    std::atomic<bool> parar_{false};
    std::thread vigia_;
};

} // namespace ne::testing
