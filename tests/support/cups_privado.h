#pragma once
// A CUPS scheduler of the test's own on a loopback port, with one queue
// ("nefila") whose backend writes each job into a folder: job-N.pdf (the
// document), job-N.copies and job-N.options (the job's options as CUPS
// handed them to the printer, media included). Needs cupsd and root; the
// test skips otherwise. The process talks to this scheduler while the
// object lives.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace ne::testing {

class CupsPrivado {
public:
    CupsPrivado() = default;
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;
    ~CupsPrivado();

    // Empty when the queue is up; else why it could not be made (a skip when
    // the machine lacks cupsd or root, else a failure).
    QString Inicia();
    bool PodeRodar() const;

    static QString Fila() { return QStringLiteral("nefila"); }
    // The files the backend wrote for job `trabalho`.
    QString Arquivo(int trabalho, const QString& extensao) const;
    // The job numbers printed so far, in order.
    QList<int> Trabalhos() const;
    QString Pasta() const { return dir_.path(); }

private:
    void Escreve(const QString& nome, const QString& texto);

    QTemporaryDir dir_;
    QProcess scheduler_;
    QByteArray servidor_;
};

} // namespace ne::testing
