#pragma once
// Attachments of a payable: files stored whole in the database, opened with
// the workstation's associated program from a temporary copy that is removed
// when the attachments are no longer shown.
#include <QString>
#include <QStringList>

#include <functional>

namespace ne::payables {

// Stores the file as a new attachment of the payable, with its description;
// its key. A file that cannot be read, an empty name or description: refused
// (ERecusaTitulo), nothing written.
double AnexaArquivo(double sequencialTituloPagar, const QString& arquivo, const QString& descricao);

// Temporary copies of opened attachments, removed when this goes away (the
// payable's window closes).
class CopiasTemporarias {
public:
    CopiasTemporarias();
    CopiasTemporarias(const CopiasTemporarias&) = delete;
    CopiasTemporarias& operator=(const CopiasTemporarias&) = delete;
    ~CopiasTemporarias();

    // Writes the stored file into the temporary folder "QUORVANE" under a
    // safe name and opens it with the desktop; the copy's path.
    QString Abre(double idAnexo);
    const QStringList& Arquivos() const { return arquivos_; }

    // What shows the copy: the desktop's associated program.
    std::function<bool(const QString&)> Abridor;

private:
    QStringList arquivos_;
};

} // namespace ne::payables
