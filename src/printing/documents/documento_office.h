#pragma once
// Preview and print of an office document model: the filled copies of one
// run live in a folder of that run, removed when the run ends; preview opens
// each copy in the desktop's program, print converts it to PDF and hands it
// to the print spool, waiting, bounded and cancellable, for our own job.
#include "platform/office/print_spool.h"
#include "printing/documents/modelo_documento.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace ne::printing {

// What the print dialog gives: the printer and the number of copies.
struct EscolhaImpressao {
    QString impressora;
    int copias = 1;
};
// Asks the user for printer and copies among the spool's printers; nullopt
// when cancelled.
using PerguntaImpressao =
    std::function<std::optional<EscolhaImpressao>(const QStringList& impressoras, const QString& padrao)>;
// The print dialog of the application.
std::optional<EscolhaImpressao> DialogoImpressao(const QStringList& impressoras, const QString& padrao);
// Without a dialog: the default printer (else the first), one copy.
std::optional<EscolhaImpressao> ImpressoraPadrao(const QStringList& impressoras, const QString& padrao);

class ExecucaoOffice {
public:
    ExecucaoOffice();
    ~ExecucaoOffice();
    ExecucaoOffice(const ExecucaoOffice&) = delete;
    ExecucaoOffice& operator=(const ExecucaoOffice&) = delete;

    QString Pasta() const { return pasta_.path(); }
    // The copies filled so far in this run.
    const QStringList& Copias() const { return copias_; }

    // Fills the model and opens every copy; "Processo Concluído!" at the end.
    // Returns false when a message stopped it.
    bool Visualiza(const ModeloDocumento& modelo, const ValoresParametros& valores, const QString& sufixo = {});
    // Fills the model, asks for the printer and prints every copy. Where no
    // printer is installed, each copy is offered as a PDF to save instead.
    bool Imprime(const ModeloDocumento& modelo, const ValoresParametros& valores, const PerguntaImpressao& pergunta,
                 ne::office::PrintSpool& spool, const QString& sufixo = {});

    // "Processo Concluído!" at the end of Visualiza and Imprime; a caller
    // that runs several models in one go says it once itself.
    bool AvisaConclusao = true;

    // Fills only (the caller prints or previews the copies itself).
    QStringList Preenche(const ModeloDocumento& modelo, const ValoresParametros& valores, const QString& sufixo = {});

private:
    // The file dialog for each copy's PDF; false when the clerk cancels one.
    bool SalvaEmPdf(const QStringList& copias, const QString& pastaPdf, const QString& perfil);

    QTemporaryDir pasta_;
    QStringList copias_;
};

// The message when no office suite is there to convert or print.
void AvisaSemSoftware();

} // namespace ne::printing
