#pragma once
// What the MDF-e tab gives out of an authorised manifest besides its events:
// the e-mail to the parties (one message per billing address, by the manager
// server or through the company's mail server with the XML and the DAMDFE),
// the XML export into a folder, the DAMDFE preview the manager server renders,
// and the checks of the selection each of them starts with. Also the check
// the NF-e and CT-e cancellations run: a document carried by a manifest in
// force may not be cancelled.
//
// Files are named by the manifest's access key only when it is one: 44
// digits. The e-mail never raises: a failure is a red line and the next
// manifest follows.
#include <QString>
#include <QStringList>

#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::mdfe {

// One ticked manifest with what its documents are made of.
struct ManifestoDocumentos {
    double id = 0;
    QString numero;
    QString situacao;
    QString chave;
    double codigoEmpresa = 0;
    int formaEmissao = 1;
    QString xml;  // ARQUIVO_MDFE, the processed XML
};
// The manifests of the ids, in the order given; ids no longer there are
// skipped.
std::vector<ManifestoDocumentos> LeManifestosDocumentos(const std::vector<double>& ids);

// The checks of the selection: the warning that stops the operation, empty
// when it may go on.
QString verificaSelecaoReenviarEmailMDFe(const std::vector<ManifestoDocumentos>& selecao);
QString verificaSelecaoExportaXMLMDFe(const std::vector<ManifestoDocumentos>& selecao);
QString verificarSelecaoObservacaoMDFe(const std::vector<ManifestoDocumentos>& selecao);

// The distinct billing addresses ('FA') of the recipients of the CT-e and
// NF-e the manifest carries, of its other documents and of its issuer.
QStringList EnderecosEmailMDFe(double idMdfe);

// The file `pasta`/key.`extensao`; raises naming the manifest when its key
// is not 44 digits.
QString ArquivoDaChaveMDFe(const QString& pasta, const ManifestoDocumentos& mdfe, const QString& extensao);

// Mails each manifest to its addresses: `servidor` set, the manager server
// sends (one request per address, its PDF attached); otherwise the company's
// mail server gets one message per address with the XML and the DAMDFE.
// `aposAutorizacao`: right after a send, only authorised manifests, no
// progress lines, failures still in red.
void gerenciaReenvioEmailsMDFe(const ClienteManager* servidor, const std::vector<ManifestoDocumentos>& selecao,
                               bool aposAutorizacao, ui::RoadLog& log);

// The manifest's XML (the manager server's with `servidor`, else the stored
// one) written as `pasta`/key.xml. Raises "Problemas ao exportar XML!" and
// the cause.
void exportarXmlMDFe(const ClienteManager* servidor, const ManifestoDocumentos& mdfe, const QString& pasta,
                     ui::RoadLog& log);

// The DAMDFE of each manifest that has one (authorised, cancelled, closed or
// issued in contingency) downloaded from the manager server and merged into
// one PDF; the others are named in a warning. Answers the merged file, empty
// when nothing was downloaded. A download failure raises.
QString previewMDFe(const ClienteManager& servidor, const std::vector<ManifestoDocumentos>& selecao, ui::RoadLog& log);

// What Imprime did with the ticked manifests: the numbers of those without a
// DAMDFE and of those the server refused (each a red line), for the summary.
struct ImpressaoMDFe {
    int impressos = 0;
    QStringList semDamdfe;
    QStringList falhas;
};
// The DAMDFE of each manifest that has one printed by the manager server on
// `impressora` (empty: the server's default printer); a refusal does not stop
// the others.
ImpressaoMDFe imprimirMDFe(const ClienteManager& servidor, const std::vector<ManifestoDocumentos>& selecao,
                           const QString& impressora, ui::RoadLog& log);

// True while a manifest in force (neither in typing nor cancelled) carries
// the CT-e `idCte` or the note `idNota` (the other given as 0).
bool documentoEmMDFeAtivo(double idCte, double idNota);

} // namespace ne::edoc::mdfe
