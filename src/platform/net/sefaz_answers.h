#pragma once
// Reader of SEFAZ's distribution answers: status and the documents (each
// docZip unpacked: base64, then gzip). An answer that cannot be read gives an
// empty status, which no caller takes as authorised, cancelled or
// registered. The other answers are read by the e-document readers.
#include <QByteArray>
#include <QString>

#include <vector>

namespace ne::net {

// The first docZip of loteDistDFeInt (its base64 text); empty when none.
QByteArray LerDocZipDistribuicao(const QByteArray& answer);

struct DocumentoDistribuido {
    QString nsu;
    QString schema;  // "procNFe_v4.00.xsd", "resNFe_v1.01.xsd" ...
    QByteArray xml;  // unpacked, byte for byte
    // Why the document was set aside (it unpacks to more than the limit);
    // empty for a document that was read, whose `xml` is then set.
    QString recusa;
};

struct RetornoDistribuicao {
    QString situacao;
    QString descricaoSituacao;
    QString ultimoNsu;
    QString maximoNsu;
    std::vector<DocumentoDistribuido> documentos;
};

// Every docZip of a distribution answer, unpacked. Throws ENetError when a
// docZip is not valid base64 gzip; one that unpacks to more than the limit
// comes back with its `recusa` instead. The documents read are bounded
// together too (NE_SEFAZ_LIMITE_RESPOSTA_MB or sefaz/limite_resposta_mb,
// 256 MB when unset): an answer that unpacks past it throws ENetError, once
// the running total passes it, and gives no document.
RetornoDistribuicao LerRetornoDistribuicao(const QByteArray& answer);
// One docZip's text (base64 of gzip) unpacked, never to more than the
// installation's limit per document (NE_SEFAZ_LIMITE_DOCUMENTO_MB or
// sefaz/limite_documento_mb, 64 MB when unset). Throws ENetError, whose
// message names `identificacao` ("NSU 000000000000050", "chave ...").
QByteArray DescompactarXMLZip(const QByteArray& base64Gzip, const QString& identificacao = QString());
// A document as SEFAZ's synchronous receptions take it (CT-e, MDF-e): gzip.
// Throws ENetError naming `documento` ("o CT-e") when it cannot be packed.
QByteArray CompactarXMLZip(const QByteArray& xml, const QString& documento);

} // namespace ne::net
