#pragma once
// The copies of the attachments opened from the invoice (its own and its
// payables'): each is written in a folder of its own under one temporary
// folder of the window, so two files of the same name never overwrite each
// other, and every copy is removed when the window closes or goes.
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace ne::entry_invoice {

class CopiasAnexos : public QObject {
public:
    explicit CopiasAnexos(QObject* dono);
    ~CopiasAnexos() override;

    // Writes the attachment `idAnexo` (`tipo` 'N' the invoice's own, else a
    // payable's) under its file name and answers the copy's path; empty when
    // the attachment is gone.
    QString CopiaAnexo(const QVariant& idAnexo, const QString& tipo);
    // The copy, opened with the desktop's program for its kind.
    void AbreAnexo(const QVariant& idAnexo, const QString& tipo);
    // Removes every copy made so far.
    void Limpa();
    // The name a copy is written under, from the stored name; unset: the
    // stored name without what would read as a path or a device.
    std::function<QString(const QString&)> NomeDaCopia;

private:
    std::unique_ptr<QTemporaryDir> pasta_;
    int copias_ = 0;
};

} // namespace ne::entry_invoice
