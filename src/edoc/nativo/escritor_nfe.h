#pragma once
// The NF-e 4.00 writer of the native engine: each document of a TX2 lot
// becomes an NFe element in the layout's order, its key checked against the
// note's own fields before anything else; then the lot's enviNFe envelope,
// signed note by note and checked against the national schema before it may
// be sent.
#include "edoc/nativo/leiaute_escrita.h"
#include "edoc/nativo/lote_tx2.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace ne::net {
class ClientCertificate;
}

namespace ne::edoc::nativo {

// A note that may not be sent: the message is the user's.
class ErroNFe : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NotaNFe {
    QString chave;   // the 44 digits
    QString numero;  // nNF
    QByteArray xml;  // the NFe element, without an XML declaration
    // The TX2 it was written from, when known: a refusal names its line.
    std::shared_ptr<const DocumentoTX2> tx2;
};

// The check digit (modulo 11) of the first 43 digits of an access key.
int DigitoVerificadorChave(const QString& chave43);
// Refuses a key (ID_A03) that is not "NFe" and 44 digits, whose check digit
// is wrong or that does not agree with the note's state, month of issue,
// issuer, model, series, number, emission form and numeric code, whose
// numeric code repeats the number, or whose contingency fields (dhCont,
// xJust) do not fit its form. Throws ErroNFe.
QString ConfereChaveDeAcesso(const DocumentoTX2& nota);
// "6 (SVC-AN)": an emission form (tpEmis) as the messages name it.
QString DescricaoFormaEmissaoChave(const QString& tpEmis);

// Every document of the lot; throws ErroNFe for a note that cannot be
// written (its key, an ICMS/IPI/PIS/COFINS code that names no group, a field
// outside the group the layout gives it, payment parts that disagree on the
// change or the sales intermediary).
std::vector<NotaNFe> EscreveNotasNFe(const LoteTX2& lote,
                                     const LeiauteEscrita& leiaute = LeiauteEscrita::NFe400());
// Signs each note's infNFe with the company's certificate.
void AssinaNotas(std::vector<NotaNFe>& notas, const net::ClientCertificate& certificado);
// The lot as SEFAZ's authorisation service takes it; `sincrono` asks for the
// answer in the same call (one note only).
QByteArray EnvelopeEnviNFe(const QString& idLote, bool sincrono, const std::vector<NotaNFe>& notas);
// Refuses an enviNFe that the package's schema does not accept:
// "Rejeição de esquema na NF-e <número>: <elemento>: <motivo>". Throws
// ErroNFe, or ErroEsquema when the package cannot be read.
void ValidaEnviNFe(const QByteArray& enviNFe, const std::vector<NotaNFe>& notas);

} // namespace ne::edoc::nativo
