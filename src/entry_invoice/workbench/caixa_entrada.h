#pragma once
// The actions of the XML inbox on the documents addressed to a company: the
// manual import of processed files, the forced download of one document from
// the national distribution service, and the recipient manifestation. Each
// writes its progress and refusals into the tab's result log, one coloured
// line per step (red refusal or failure, black progress, blue notice or
// request sent, green success), and keeps the database as it was whenever a
// document's step fails.
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ne::data {
class Database;
}
namespace ne::net {
struct DocumentoDistribuido;
struct RetornoDistribuicao;
class SefazClient;
}

namespace ne::entry_invoice {

struct DocumentoRecebido;
struct VerificacaoDocumento;

enum class CorResultado { Preto, Vermelho, Azul, Verde };
QColor CorDoResultado(CorResultado cor);

using EscritaResultado = std::function<void(const QString& texto, CorResultado cor)>;

// The events the manifestation dialog offers, in its order.
enum class EventoManifestacao {
    Ciencia = 0,
    Confirmacao = 1,
    Desconhecimento = 2,
    OperacaoNaoRealizada = 3,
    Desacordo = 4,
    CancelamentoDesacordo = 5,
};
QString DescricaoEvento(EventoManifestacao evento);

// What a row of the inbox shows of its document, for its colour.
struct EstadoDocumentoRecebido {
    QString situacao;      // "AUTORIZADA", "CANCELADA" ...
    QString manifestacao;  // "Não", "Sim", "Sim/Confirmado"
    QString xml;           // "Sim" when the complete XML is stored
    QString ultimoEvento;  // code of the last manifestation ('1', '2', ... 'X')
    QString ciencia;       // 'S' once the recipient manifested
    QString origem;        // 'A' downloaded, 'M' imported by hand
};

// The legend of the inbox, in its order, and the colour of each entry.
struct LegendaCaixaEntrada {
    const char* nome;
    QColor cor;
};
const std::vector<LegendaCaixaEntrada>& Legenda();
// The colour of a row; a document that is not authorised is black.
QColor CorDoDocumento(const EstadoDocumentoRecebido& estado);
// A document that is not authorised (cancelled, denied) is struck out.
bool DocumentoRiscado(const EstadoDocumentoRecebido& estado);

// The limit of documents one manifestation sends.
inline constexpr int kMaximoChavesManifestacao = 50;

class CaixaEntrada {
public:
    // `cnpjEmpresa`: the CNPJ of the company chosen in the workbench.
    CaixaEntrada(double codigoEmpresa, QString cnpjEmpresa, EscritaResultado escreve);

    // Stores each processed file with origin 'M', one transaction per file;
    // refuses a file larger than the installation's limit (before reading
    // it), already used by an invoice, addressed to another company, already
    // downloaded, not readable, or cancelled or denied at SEFAZ. A file is
    // stored as "AUTORIZADA" only when VerificaDocumentoRecebido finds it
    // so; otherwise as "NÃO AUTORIZADA" (a check failed) or "NÃO VERIFICADA"
    // (nothing confirms it), the reason in the log. Answers how many were
    // stored.
    int ImportaArquivos(const QStringList& arquivos);

    enum class Download { Armazenado, SoResumo, NadaArmazenado };
    // The complete XML of the inbox row: by key for an NF-e, by the row's NSU
    // for a CT-e. Throws for an NF-e that SEFAZ could not be asked about.
    Download ForcaDownload(double idRetorno, const QString& chave, const QString& especie, const QString& nsu);

    struct Lotes {
        int lotes = 0;       // lots stored
        int documentos = 0;  // documents stored from them
        QString ultimoNsu;   // the NSU the next run starts after
        bool emDia = false;  // SEFAZ has nothing more for now
    };
    // The documents addressed to the company after the last NSU it read, lot
    // by lot, at most `maximoLotes`: each lot, its documents and the NSU it
    // reaches are stored in one transaction, so that a run that stops
    // continues after the last stored lot. Stops when SEFAZ has nothing more
    // (137, or the NSU reached its maximum) and at any answer or failure of
    // the service that is not a lot, which is written into the log; a
    // database failure ends it with its error, the lots before it stored.
    Lotes BaixaLotesPorNsu(const QString& especie, int maximoLotes = kMaximoLotesNsu);
    static constexpr int kMaximoLotesNsu = 20;

    // Sends `evento` for every key (up to 50) and records each accepted one.
    // Answers how many were recorded.
    int Manifesta(const QStringList& chaves, const QString& especie, EventoManifestacao evento,
                  const QString& justificativa);

    // The DANFE or DACTE of each key's stored XML, as PDF. With one authorised
    // document among the ticks (`autorizadas` 1) each PDF goes to `pasta` and
    // the PDFs so far are joined into one in the temporary folder, whose path
    // is answered; with more, the PDFs go to the temporary folder and into the
    // archive "ArquivosCompactados - .zip" of `pasta`, whose path is answered.
    // Each file written is named in the log; so is each key skipped for want
    // of its stored XML, and a folder that cannot take the files. Answers ""
    // when nothing was written. A document that cannot be printed stops the
    // export with " Falha ao obter a DANFE/DACTE da NFe/CTe!".
    QString ExportaDanfeDacte(const QStringList& chaves, int autorizadas, const QString& pasta);

private:
    void Escreve(const QString& texto, CorResultado cor) const { escreve_(texto, cor); }
    bool ImportaArquivo(const QString& arquivo);
    // The import's steps: the file read and parsed, the key and company
    // allowed, and the checked document stored.
    bool LeArquivoImportado(const QString& arquivo, const QString& nome, QByteArray& conteudo,
                            DocumentoRecebido& doc) const;
    bool ImportacaoPermitida(const DocumentoRecebido& doc, const QString& recusa) const;
    bool ArmazenaImportado(const DocumentoRecebido& doc, const VerificacaoDocumento& verificacao);
    // One document of a lot into the inbox; false for what is no document of
    // the inbox (events) and for what cannot be read (written into the log).
    bool ArmazenaDistribuido(data::Database& db, const net::DocumentoDistribuido& documento, bool nfe);
    double EmpresaMatriz() const;
    // Between 1 and 50 keys, and an event that exists for their kind.
    bool ManifestacaoAplicavel(const QStringList& chaves, const QString& especie, EventoManifestacao evento) const;
    // The forced download's steps: the component asked (none for a CT-e
    // that cannot ask), its answer, the complete document of the key in it,
    // and what is stored for that document or for a summary alone.
    std::unique_ptr<net::SefazClient> ComponenteDoDownload(bool nfe) const;
    std::optional<net::RetornoDistribuicao> ConsultaDownload(net::SefazClient& componente, bool nfe,
                                                             const QString& chave, const QString& nsu) const;
    const net::DocumentoDistribuido* DocumentoCompletoDaChave(const net::RetornoDistribuicao& resposta, bool nfe,
                                                              const QString& chave, bool& soResumo) const;
    void ArmazenaDownload(double idRetorno, const QString& chave, const QString& especie, bool nfe,
                          const net::DocumentoDistribuido& documento);
    void MarcaSoResumo(double idRetorno, const QString& chave);

    double codigoEmpresa_;
    QString cnpjEmpresa_;
    EscritaResultado escreve_;
};

// One stored document of an incoming invoice for the XML export.
struct XmlParaExportar {
    QString cnpjEmpresa;
    QDate dataEntrada;
    QString chave;
    QString xml;
};

struct ResultadoExportacaoXml {
    int gravados = 0;
    int existentes = 0;  // files already there, left as they were
    int recusados = 0;   // keys that are no access key
};

// Writes each document as <base>/<CNPJ digits>/<yyyy-MM of entry>/NF<key>.xml,
// byte for byte as stored, creating the folders; an existing file is not
// touched. Throws with the file system's message when a folder or file
// cannot be written (files written before stay).
ResultadoExportacaoXml ExportaXmls(const std::vector<XmlParaExportar>& documentos, const QString& base);

} // namespace ne::entry_invoice
