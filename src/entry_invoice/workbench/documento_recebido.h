#pragma once
// What the inbox reads of a processed NF-e or CT-e file before storing it:
// the key, number, issuer and total, and the CNPJ of the party the document
// is addressed to. The file's bytes are kept as received; only a UTF-8
// byte-order mark is skipped for reading, and a file in another encoding
// is refused.
#include <QByteArray>
#include <QDateTime>
#include <QString>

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
    QString nomeEmitente;
    QString cnpjTomador;  // the party it is addressed to; empty when none
    QString texto;        // the whole file as text, unchanged
    // What the file says of its own authorisation: the Id of infNFe/infCte
    // ("NFe" + key) and the protocol's status and its description.
    QString idDocumento;
    QString situacaoProtocolo;
    QString motivoProtocolo;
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

// Why a document read by LeDocumentoRecebido cannot count as authorised;
// empty when it can: its protocol names its own key with an authorising
// status (100, 150), and the XML signature of infNFe/infCte holds against the
// certificate it carries, which, when the installation names a bundle of
// the ICP-Brasil authorities (NE_CADEIA_ICP_BRASIL or
// assinatura/cadeia_icp_brasil), must chain to one of them.
QString MotivoNaoAutorizado(const QByteArray& conteudo, const DocumentoRecebido& documento);

} // namespace ne::entry_invoice
