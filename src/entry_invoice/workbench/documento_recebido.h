#pragma once
// What the inbox reads of a processed NF-e or CT-e file before storing it:
// the key, number, issuer and total, and the CNPJ of the party the document
// is addressed to. The file's bytes are kept as received; only a UTF-8
// byte-order mark is skipped for reading, and a file in another encoding
// is refused.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

namespace ne::entry_invoice {

// A file the inbox cannot take, with the message the user reads.
class EDocumentoRecebido : public std::runtime_error {
public:
    explicit EDocumentoRecebido(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

struct DocumentoRecebido {
    QString tipo;  // "NFe" or "CTe"
    QString chave;
    QString serie;
    QString numero;
    QDateTime emissao;  // date and time as issued, without the zone
    double valorTotal = 0;
    QString cnpjEmitente;
    QString cpfEmitente;  // an issuer that is a person
    QString nomeEmitente;
    QString cnpjTomador;  // the party it is addressed to; empty when none
    QString texto;        // the whole file as text, unchanged
    // What the file says of its own authorisation: the Id of infNFe/infCte
    // ("NFe" + key) and the protocol's status and its description.
    QString idDocumento;
    QString situacaoProtocolo;
    QString motivoProtocolo;
    QString digestProtocolo;  // infProt/digVal: the digest SEFAZ authorised
    QDateTime recebimento;    // infProt/dhRecbto, without the zone
};

// Throws EDocumentoRecebido for a file that is not a processed NF-e or CT-e
// (no protocol, no document node), not in UTF-8, or with a DOCTYPE. The file
// is decoded once and parsed once.
DocumentoRecebido LeDocumentoRecebido(const QByteArray& conteudo);

// The summary of an NF-e the distribution service gives before the
// recipient has manifested (resNFe): key, issuer, issue, total and state
// ("AUTORIZADA", "DENEGADA", "CANCELADA"); its series and number are those
// of the key, `texto` stays empty. Throws EDocumentoRecebido when a part is
// missing.
struct ResumoRecebido {
    DocumentoRecebido documento;
    QString situacao;
};
ResumoRecebido LeResumoNFe(const QByteArray& conteudo);

// The CNPJ the document must be addressed to: NF-e dest/CNPJ; CT-e the
// party toma3 (or toma4) names (0 sender, 1 dispatcher, 2 receiver,
// 3 recipient, 4 the one in toma4); empty when missing.
QString CnpjTomador(const QByteArray& conteudo);

// How far a received document can be trusted, and why not further.
enum class Confianca {
    Autorizada,     // signed by its issuer, as SEFAZ authorised it
    NaoVerificada,  // nothing wrong found, but neither the chain nor SEFAZ confirms it
    SemAssinatura,  // no signature of the issuer at all
    NaoAutorizada,  // a check failed: altered, another signer, a protocol not its own
    Cancelada,      // its protocol or SEFAZ says cancelled
    Denegada,       // its protocol or SEFAZ says denied
};

struct VerificacaoDocumento {
    Confianca confianca = Confianca::NaoVerificada;
    // Which check failed, in Portuguese; for Cancelada and Denegada the
    // whole refusal ("Documento cancelado na SEFAZ: ..."). Empty when
    // Autorizada.
    QString motivo;
};

// SEFAZ's own word on one document, asked by its key.
struct ConfirmacaoSefaz {
    enum class Resultado {
        Confirmada,      // authorised, with the digest of this very document
        Cancelada,
        Denegada,
        Divergente,      // authorised, but another content than this one
        SemConfirmacao,  // not asked, no answer, or an answer that confirms nothing
    };
    Resultado resultado = Resultado::SemConfirmacao;
    QString motivo;  // what SEFAZ said, or why it could not be asked
};
// Asks SEFAZ about `documento`, whose signed content has `digest`.
using ConsultaSefaz = std::function<ConfirmacaoSefaz(const DocumentoRecebido& documento, const QByteArray& digest)>;

// True when the document's protocol names another key than its signed
// element's Id: nothing of it may be kept under either key.
bool ProtocoloDeOutraChave(const DocumentoRecebido& documento);

// The refusal of a file that carries SEFAZ's record of a cancellation (an
// event 110111 registered, alone or beside the document); empty otherwise.
QString CancelamentoRegistrado(const QByteArray& conteudo);

// The one check of every road that receives a processed NF-e or CT-e
// (inbox, manual import, "Importa XML", multi CT-e), in this order:
// - a protocol that cancels (101, 135, 151, 155) or denies (110, 205, 301,
//   302, 303) the document, or its registered cancellation event beside
//   it: Cancelada or Denegada;
// - the protocol names the key of the signed element, with an authorising
//   status (100, 150);
// - the issuer's signature of infNFe/infCte holds, over content without
//   comments, processing instructions or CDATA, by a certificate whose CNPJ
//   root (first 8 digits) is the issuer's, or whose CPF is the issuing
//   person's;
// - the protocol's digVal is that signature's digest, and a signed
//   protocol's signature holds;
// - with the ICP-Brasil authorities configured (NE_CADEIA_ICP_BRASIL or
//   assinatura/cadeia_icp_brasil) both signers chain to them: Autorizada;
// - without them SEFAZ is asked through `consulta` (when given): only its
//   confirmation makes the document Autorizada, otherwise NaoVerificada.
VerificacaoDocumento VerificaDocumentoRecebido(const QByteArray& conteudo, const DocumentoRecebido& documento,
                                               const ConsultaSefaz& consulta);

// For the roads that open the import form with a document: throws
// EDocumentoRecebido with the refusal for a document cancelled or denied or
// failing a check; answers the warning the form shows for one that is not
// shown authorised (unsigned, not confirmed, no readable protocol), empty
// for one that is.
QString ConfereParaImportacao(const QByteArray& conteudo, double codigoEmpresa);
// The same with SEFAZ asked through `consulta`.
QString ConfereParaImportacao(const QByteArray& conteudo, const ConsultaSefaz& consulta);
// A "consulta" that reads an answer SEFAZ already gave on the key.
ConsultaSefaz RespostaJaObtida(const QByteArray& resposta);

// SEFAZ asked through the company's certificate: an NF-e through the
// distribution by key, a CT-e through its situation query. A company
// without the certificate, or a SEFAZ that does not answer, confirms nothing.
ConsultaSefaz ConsultaSefazDaEmpresa(double codigoEmpresa);

// What an answer of those queries confirms of the document of `chave` whose
// signed content has `digest`.
ConfirmacaoSefaz LeConfirmacaoSefaz(const QByteArray& resposta, const QString& chave, const QByteArray& digest);

} // namespace ne::entry_invoice
