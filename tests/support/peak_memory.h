#pragma once
// The process's own figures of its resident memory (/proc/self/status), and
// a reset of its peak, so that a test measures only what the code under test
// held at its worst.
#include <QByteArray>
#include <QFile>

namespace ne::testing {

// A "Vm...:" line of /proc/self/status in bytes; -1 when unknown.
inline qint64 MemoriaDoProcesso(const QByteArray& campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith(campo + ':'))
            return linha.mid(campo.size() + 1).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

// Restarts the peak at the memory held now (Linux: "5" into clear_refs).
inline void ReiniciaPicoMemoria()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

inline qint64 PicoMemoria() { return MemoriaDoProcesso("VmHWM"); }
inline qint64 MemoriaAtual() { return MemoriaDoProcesso("VmRSS"); }

} // namespace ne::testing
