#pragma once
// The NF-e component as the e-document roads call it: a TX2 lot made into
// the lot's XML, signed, sent to SEFAZ at once or by receipt, its receipt and
// its notes queried. Each call makes at most one SEFAZ call (the roads do the
// waiting) and answers SEFAZ's own answer text, for the landed answer readers
// (LerRetornoEnvioLote, LerRetornoConsultaRecibo, LerRetornoConsultaSituacao,
// LerRetornoEvento).
// The processed note ("<key>-nfe.xml", nfeProc) is left in
// DiretorioXmlDestinatario() whenever an answer brings its protocol; the
// signed note is kept there as "<key>-env.xml" before it is sent, so that a
// later query, in another session too, still makes the processed note.
// Every call throws std::exception with a message for the user.
#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace ne::edoc {

// A send refused what it was given before anything left for SEFAZ.
class ERecusadoAntesDoEnvio : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IComponenteNFe {
public:
    virtual ~IComponenteNFe() = default;

    // The lot's enviNFe, unsigned; refuses a lot it cannot read or a note whose
    // key does not agree with it, before anything is sent.
    virtual QByteArray ConverterLoteParaXml(const QString& loteTX2) = 0;
    // The same lot with each note signed by the company's certificate.
    virtual QByteArray AssinarNota(const QByteArray& xml) = 0;
    // Sends the signed lot under the number `lote`, asking for the answer in
    // the same call (retEnviNFe with protNFe) or a receipt (retEnviNFe with nRec);
    // ERecusadoAntesDoEnvio for a lot the national schema refuses.
    virtual QByteArray EnviarNFSincrono(const QString& lote, const QByteArray& xmlAssinado) = 0;
    virtual QByteArray EnviarNF(const QString& lote, const QByteArray& xmlAssinado) = 0;
    // retConsReciNFe of a receipt; retConsSitNFe of a note.
    virtual QByteArray ConsultarRecibo(const QString& recibo) = 0;
    virtual QByteArray ConsultarNF(const QString& chave) = 0;
    // Cancels an authorised note (event 110111) with its protocol and the
    // user's justification; `dataHoraEvento` "yyyy-MM-ddThh:mm:ss" without
    // offset, `fuso` "-03:00". A registered cancellation (135, 155) of that
    // note leaves "<key>-caneve.xml" (procEventoNFe) in the folder.
    virtual QByteArray CancelarNFeEvento(const QString& chave, const QString& protocolo,
                                         const QString& justificativa, const QString& dataHoraEvento,
                                         int sequencia, const QString& fuso, const QString& idLote) = 0;
    // Prior emission in contingency (EPEC): one event 110140 per note of the
    // unsigned lot, made, signed and sent to the national environment.
    // `dataHoraEvento` without offset, `fuso` "-03:00".
    virtual QByteArray MontarEPEC(const QString& lote, const QByteArray& xmlLote, const QString& dataHoraEvento,
                                  const QString& fuso) = 0;
    virtual QByteArray AssinarEPEC(const QByteArray& xml) = 0;
    // ERecusadoAntesDoEnvio for events the national schema refuses.
    virtual QByteArray EnviarEPEC(const QByteArray& xmlAssinado) = 0;
    // Voids the unused numbers `numeroInicial` to `numeroFinal` of a series
    // (for LerRetornoInutilizacao: ProcInutNFe, the signed request with
    // SEFAZ's retInutNFe, when homologated; else retInutNFe); `ano` two digits, `cnpj` the
    // issuer's. `notaId` is not used by the engine: the range names itself.
    virtual QByteArray InutilizarNF(const QString& notaId, const QString& ano, const QString& cnpj,
                                    const QString& modelo, const QString& serie, const QString& numeroInicial,
                                    const QString& numeroFinal, const QString& justificativa) = 0;
    // The DANFE of the processed note "<key>-nfe.xml" of the folder, as PDF.
    virtual void ExportarDanfe(const QString& chave, const QString& arquivoPdf) = 0;
    virtual QString DiretorioXmlDestinatario() const = 0;
};

} // namespace ne::edoc
