#pragma once
// Imprime and Preview of the company's NF-e, on both roads of the manager:
// each ticked note either has an auxiliary document (DANFE) that the road's
// renderer draws or asks for, or never reached SEFAZ and prints locally as a
// conference copy from the database. Print either sends each DANFE to the
// printer or, when the sales parameters say so, merges them into one PDF for
// the desktop's print; preview merges them and opens the file.
//
// Every note is judged on its own: a refused or failed note is named in red
// and not counted printed, the others go on; a cancelled note is stamped
// "Cancelado" only on its own page.
#include "edoc/impressao/conferencia.h"
#include "edoc/manager_cliente.h"
#include "platform/ui/prompts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ne::edoc::impressao {

// A ticked note as the print roads see it.
struct NotaImpressao {
    double id = 0;
    double codigoEmpresa = 0;
    QString numero;
    QString serie;
    QString situacao;
    int formaEmissao = 1;
    QString chave;
    QByteArray xml;           // ARQUIVO_NFE, empty when not stored
    bool modoPdf = false;     // the company prints through a merged PDF
    bool tarjaCancelada = false;  // a cancelled note prints with the stamp
};

// The notes of the ids, in the given order, with their company's sales
// parameters; ids not found are left out.
std::vector<NotaImpressao> LeNotasImpressao(const std::vector<double>& ids);

// A note that never reached SEFAZ: not authorised and issued in normal mode.
bool NotaDeConferencia(const NotaImpressao& nota);

// Draws the local copy of one note.
using MontadorConferencia = std::function<std::unique_ptr<Conferencia>(const NotaImpressao&, LogoDasConferencias&)>;

// The auxiliary document of one kind on one road: the PDF of the processed
// note, or the note sent to a printer. Both raise with a text for the clerk.
class IDocumentoAuxiliar {
public:
    virtual ~IDocumentoAuxiliar() = default;
    virtual void Exportar(const NotaImpressao& nota, const QString& arquivoPdf) = 0;
    virtual void Imprimir(const NotaImpressao& nota) = 0;
    // How the log names the kind, and the name of a note's PDF in the run's
    // folder.
    virtual QString Sigla() const { return QStringLiteral("NF-e"); }
    virtual QString NomeArquivo(const NotaImpressao& nota) const { return nota.chave + QStringLiteral(".pdf"); }
    // The local copy of a note of this kind that never reached SEFAZ.
    virtual MontadorConferencia Conferencia() const { return ConferenciaNFe; }
    // Whether Imprimir prints on this station's printers (else the server
    // prints): a station without a printer saves the document as PDF.
    virtual bool ImprimeNaEstacao() const { return false; }
};

// The fiscal components' road: the DANFE drawn here from the stored XML,
// printed on `impressora` ("" the station's default). A note without its
// XML takes the processed file the NF-e component left in its folder
// (`pastaXmlComponente`, asked only then) and keeps it.
std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarComponentes(const QString& impressora,
                                                                 std::function<QString()> pastaXmlComponente = {});

// The manager server's road: the DANFE the server renders, downloaded as
// PDF, or printed by the server on `impressora` ("" its default). Every
// answer is checked: an EXCEPTION or a file that is not a PDF raises.
std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarServidor(ClienteManager cliente, const QString& impressora);
// The service notes, which the manager server renders on both roads:
// requested by the city and the RPS's number and series.
std::unique_ptr<IDocumentoAuxiliar> DocumentoAuxiliarNFSe(ClienteManager cliente, const QString& cidade,
                                                         const QString& impressora);
// A file the manager server gave for a document moved to `destino` when it
// is a PDF; raises otherwise (the server's error page is no document).
void GuardaPdfBaixado(const QString& baixado, const QString& destino);
// Tells the server, before it prints the notes, whether the DANFE shows the
// taxable unit: yes when an item is taxed in a unit other than the one sold
// in, and always at installations that asked so.
void AjustaImpressaoUnidadeTributada(const ClienteManager& cliente, const std::vector<double>& idsNotas);

// The conference copies of notes that never reached SEFAZ, and of cancelled
// notes that print with the stamp: one page per note, headed "Documento para
// Conferência" or "Documento Cancelado" by the note's own situation.
void ExportarConferencia(const std::vector<NotaImpressao>& notas, const QString& arquivoPdf,
                         const MontadorConferencia& monta = ConferenciaNFe);
// The same on the printer (the printer factory's, "" the default). False
// when the print was not done.
bool ImprimirConferencia(const std::vector<NotaImpressao>& notas, const QString& impressora,
                         const MontadorConferencia& monta = ConferenciaNFe);

// What one Imprime or Preview did.
struct ResultadoImpressao {
    int impressos = 0;
    QStringList naoImpressos;  // numbers, for the summary
    QStringList falhas;        // numbers whose document failed (logged in red)
    QString arquivo;           // the merged PDF, empty when none
    bool salvosEmPdf = false;  // no printer here: saved through the PDF dialog
};

// A folder of this run's own for the files it makes: no two runs (or
// windows) overwrite each other's DANFE.
QString PastaDaExecucao();

// Imprime: the summary message is asked through `log`. `impressoraConferencia`
// is where the local copies go.
ResultadoImpressao ImprimeNFe(const std::vector<NotaImpressao>& notas, IDocumentoAuxiliar& documento,
                              const QString& impressoraConferencia, ui::RoadLog& log);
// Preview: the printable notes' DANFE and the conference copies, merged in
// the order of the selection, opened with the desktop's viewer. A cancelled
// note without the stamp is left out and named.
ResultadoImpressao VisualizaNFe(const std::vector<NotaImpressao>& notas, IDocumentoAuxiliar& documento,
                                ui::RoadLog& log);

// "Os Documentos " ... the summary of a print road, asked through `log`.
void ResumoImpressao(const ResultadoImpressao& resultado, ui::RoadLog& log);

} // namespace ne::edoc::impressao
