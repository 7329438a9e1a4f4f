#pragma once
// A loopback SEFAZ: HTTPS on 127.0.0.1 at a free port with the test
// authority's server certificate, refusing any handshake without a client
// certificate of that authority. It serves the services the module uses
// (NF-e and CT-e distribution, NF-e and CT-e events, the CT-e's situation,
// answered as HoldsCTeSituations says, the NF-e and CT-e service status, and
// the native engine's NF-e authorisation, receipt, situation and voiding, and
// its MDF-e authorisation, consultation, status and events) on paths of
// their names, records every request, and answers from the script a test set per
// service; an event without a script is checked as SEFAZ checks it (its
// signature, that the signer is the client of the connection, and a CT-e
// cancellation or EPEC against the national CT-e event schemas, an EPEC only
// at a virtual authoriser) and answered registered (135; an EPEC 136, its
// document not known yet), duplicate (573/631) or refused (297, 215). A
// CT-e goes to the synchronous reception of its authoriser or of a virtual
// one (CTeRecepcaoSincV4, ...SVCSP, ...SVCRS).
// Besides schema and signature, every lot, note, event, voiding, CT-e and
// manifest is held to the authorisers' form and business rules
// (fakes/sefaz_regras.h) and refused with their code and text, before any
// scripted outcome applies.
#include "fakes/sefaz_regras.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <memory>
#include <vector>

class QSslServer;

namespace ne::test {

struct SefazRequest {
    QString service;   // "NFeDistribuicaoDFe", "NFeRecepcaoEvento" ...
    QByteArray action;
    QByteArray body;
    QSslCertificate client;
};

struct SefazReply {
    int status = 200;
    QByteArray body;     // sent as is
    bool silent = false; // never answer: the client's time-out must end it
    int delayMs = 0;     // answer that much later
};

struct PackedDocument {
    QString nsu;
    QString schema;  // "procNFe_v4.00.xsd" ...
    QByteArray xml;
};

class SefazFake {
public:
    // `port` 0: one the system picks.
    explicit SefazFake(quint16 port = 0);
    ~SefazFake();
    SefazFake(const SefazFake&) = delete;
    SefazFake& operator=(const SefazFake&) = delete;

    quint16 Port() const { return port_; }
    // As a running authoriser answers (the demo's): every moment it gives
    // (reception, registration, answer) is now in the offset of the
    // message's own issue or event time, the environment is the message's
    // tpAmb, and protocols are numbered from `primeiroProtocolo` on. Without
    // it, the scripted fixed moments and production, numbered from 1.
    void RelogioReal(qint64 primeiroProtocolo);
    // The services it answers, by the names the installation settings use.
    static const QStringList& Services();
    QUrl Url(const QString& service) const;
    // Points the installation settings of the services (production) and
    // the CA bundle at this fake, for this process.
    void UseForThisProcess() const;

    // Answers the next request of `service` with `reply` (in the order set).
    void Then(const QString& service, SefazReply reply);
    // An NF-e SEFAZ authorised: a distribution request for its key, with no
    // script, is answered with the processed document (nfeProc).
    void Knows(const QString& key, QByteArray processedXml) { known_[key] = std::move(processedXml); }
    // An NF-e it authorised before this fake started (its processed XML,
    // with its protocol): its situation answers that protocol, its number
    // counts as used, and it may be cancelled. Known for distribution too.
    void Authorised(const QString& key, const QByteArray& processedXml);
    // A manifest it authorised before this fake started (its mdfeProc): its
    // events are taken against that protocol and a second send is a duplicate.
    void AuthorisedMDFe(const QString& key, const QByteArray& processedXml);
    // A CT-e it authorised before this fake started (its cteProc): its
    // situation answers that protocol and it may be cancelled.
    void AuthorisedCTe(const QString& key, const QByteArray& processedXml);
    // As an authoriser's base holds only what it authorised: the issuer's
    // own events (cancellation, correction letter, cancellation by
    // substitution) of an NF-e, NFC-e or CT-e it never authorised are
    // refused (217). An EPEC, which comes before its document, and a
    // recipient's event on another issuer's note are not held to it.
    // Without it, any key is taken, as the tests that script one event do.
    void RefusesEventsOfUnknownDocuments() { refusesUnknown_ = true; }
    // An EPEC the national environment registered for `key` and shared with
    // the state: the note issued under it is then accepted in tpEmis 4.
    void HoldsEpec(const QString& key) { registered_ << key + QStringLiteral("110140"); }

    const QList<SefazRequest>& Requests() const { return requests_; }
    QList<SefazRequest> RequestsOf(const QString& service) const;
    // Handshakes refused (no or unknown client certificate).
    int RefusedHandshakes() const { return refused_; }
    // Events refused because of their signature, and why.
    const QStringList& SignatureRefusals() const { return signatureRefusals_; }
    // NF-e lots (225), voidings and events (215) the national schema refused, and why.
    const QStringList& SchemaRefusals() const { return schemaRefusals_; }
    // Messages refused by the authorisers' form and business rules
    // (fakes/sefaz_regras.h), each as "<code> <text>".
    const QStringList& RuleRefusals() const { return ruleRefusals_; }

    // NF-e authorisation (NFeAutorizacao, NFeRetAutorizacao,
    // NFeConsultaProtocolo): a lot is checked against the national schema of
    // the folder in NE_EDOC_PASTA_ESQUEMAS (else 225), each of its notes for
    // its signature by the TLS client (else 297), and each note is answered
    // by its key's scripted outcome, else authorised (100); a key already
    // authorised is a duplicate (204). A note's situation answers 100 with
    // its protocol, or 101 with its cancellation event once cancelled.
    // A synchronous lot answers 104 with the protocols, an asynchronous one
    // 103 and a receipt, whose queries answer the receipt sequence set for
    // it ("105", "105") and then 104 with the protocols.
    struct NFeOutcome {
        QString cStat = QStringLiteral("100");
        QString xMotivo = QStringLiteral("Autorizado o uso da NF-e");
        QString keyInProtocol;  // another key than the note's, as a faulty answer would carry
        // The lot holding the note is answered that much later, or processed
        // and never answered (the answer lost on the way back).
        int delayMs = 0;
        bool silent = false;
    };
    // A voiding (NFeInutilizacao) signed by the TLS client is homologated
    // (102) once; the same range again is refused (256). Voidings and NF-e
    // events outside their national schema are refused (215), and so is a
    // message not signed by the TLS client (297).
    void ScriptNFe(const QString& key, NFeOutcome outcome);
    // CT-e authorisation (CTeRecepcaoSincV4): the CT-e is unpacked from
    // cteDadosMsg (Base64 of gzip) and checked against the national CT-e
    // package (else 215) and for its signature by the TLS client (else 297);
    // then answered by its key's scripted outcome, else authorised (100).
    void ScriptCTe(const QString& key, NFeOutcome outcome) { cteScript_[key] = std::move(outcome); }
    // A CT-e's situation (CTeConsulta) answers 100 with the protocol of a CT-e
    // it authorised, 101 with its cancellation event once cancelled; any
    // other key is authorised (100), or, once HoldsCTeSituations, unknown
    // (217), as SEFAZ answers a CT-e that never reached it.
    void HoldsCTeSituations() { cteSituationsHeld_ = true; }
    // The protCTe SEFAZ authorised the CT-e of `key` with; empty when none.
    QByteArray CTeProtocol(const QString& key) const { return cteProtocols_.value(key); }
    // MDF-e (MDFeRecepcaoSinc, MDFeConsulta, MDFeStatusServico): the
    // manifest is unpacked from mdfeDadosMsg and checked against the national
    // MDF-e package (else 215) and for its signature by the TLS client (else
    // 297); then answered by its key's scripted outcome, else authorised
    // (100); a key already authorised is a duplicate (204). A consultation
    // answers the situation scripted for the key, else 100 with the protocol
    // of an authorised manifest, else 217; the status answers 107. An event
    // (MDFeRecepcaoEvento) is checked against the schema (215), for its
    // signature by the TLS client (297), its type (cancellation, closing,
    // driver's inclusion, else 490), an authorised key (217) and, but for
    // the driver's, its protocol (218); a key, type and sequence registered
    // before is a duplicate (631); else it is registered (135) and a
    // cancellation or closing is the manifest's situation from then on.
    void ScriptMDFe(const QString& key, NFeOutcome outcome) { mdfeScript_[key] = std::move(outcome); }
    // The protMDFe SEFAZ authorised the manifest of `key` with; empty when none.
    QByteArray MDFeProtocol(const QString& key) const { return mdfeProtocols_.value(key); }
    // The manifest's situation code once an event changed it ("101", "132"); empty before.
    QString MDFeSituationCode(const QString& key) const { return mdfeSituations_.value(key).cStat; }
    struct MDFeSituation {
        QString cStat;       // "101" cancelled, "132" closed ...
        QString xMotivo;
        QByteArray events;   // procEventoMDFe ... held with it
    };
    void ScriptMDFeSituation(const QString& key, MDFeSituation situation) { mdfeSituations_[key] = std::move(situation); }
    // A registered MDF-e event as a consultation holds it (procEventoMDFe).
    static QByteArray ProcEventoMDFe(const QString& key, const QString& tpEvento, const QString& nProt,
                                     const QString& dhRegEvento);
    static QByteArray StatusServicoMDFe(const QString& cStat, const QString& xMotivo);
    // The answers of the next lot's receipt before its result.
    void NextReceiptSequence(QStringList cStats);
    // The protocol number SEFAZ authorised the note of `key` under; empty
    // while it is not authorised.
    QString AuthorisedProtocol(const QString& key) const;

    // Answer texts in their SOAP envelope.
    static QByteArray Envelope(const QByteArray& inner);
    // ultNSU and maxNSU as given, padded to 15 digits.
    static QByteArray Distribution(const QString& cStat, const QString& xMotivo,
                                   const std::vector<PackedDocument>& documents = {}, bool cte = false,
                                   int ultNsu = 50, int maxNsu = 50);
    static QByteArray GzipBase64(const QByteArray& xml);
    // The NF-e service status answer (retConsStatServ); 107 by default.
    static QByteArray StatusServico(const QString& cStat, const QString& xMotivo);
    // The CT-e service status answer (retConsStatServCTe). Unscripted, a
    // request checked against the national CT-e schema is answered 107,
    // else 215.
    static QByteArray StatusServicoCTe(const QString& cStat, const QString& xMotivo);
    // A CT-e situation answer (retConsSitCTe) with `eventos` (procEventoCTe ...) inside.
    static QByteArray SituacaoCTe(const QString& cStat, const QString& xMotivo, const QByteArray& eventos = {});

private:
    struct Connection;
    void Accept();
    void Serve(Connection& connection);
    static QString Dump(const SefazRequest& request);
    static void DumpAnswer(const QString& dumped, const QByteArray& body, bool scripted);
    SefazReply AnswerEvent(const SefazRequest& request);
    // One event of an NF-e lot, answered as if the lot held it alone.
    SefazReply AnswerOneEvent(const SefazRequest& request);
    SefazReply AnswerAuthorisation(const SefazRequest& request);
    SefazReply AnswerReceipt(const SefazRequest& request);
    SefazReply AnswerNFeSituation(const SefazRequest& request);
    SefazReply AnswerVoiding(const SefazRequest& request);
    SefazReply AnswerCTeAuthorisation(const SefazRequest& request);
    SefazReply AnswerMDFeAuthorisation(const SefazRequest& request);
    SefazReply AnswerMDFeSituation(const SefazRequest& request);
    SefazReply AnswerMDFeEvent(const SefazRequest& request);
    SefazReply AnswerCTeStatus(const SefazRequest& request);
    SefazReply AnswerCTeSituation(const SefazRequest& request);
    // `texto` with the real moments and environment, under RelogioReal.
    QByteArray Real(QByteArray texto) const;
    // What the rules know around a request.
    regras::Contexto ContextOf(const SefazRequest& request) const;
    // `refusal` recorded; true when it holds one.
    bool Refuses(const regras::Recusa& refusal);
    regras::Recusa RuleRefusalOfEvent(const QByteArray& document, const SefazRequest& request, bool cte,
                                      const QString& key, const QString& type) const;
    // 217 for an issuer's event of a document it does not hold, under
    // RefusesEventsOfUnknownDocuments.
    regras::Recusa UnknownDocumentRefusal(bool cte, const QString& key, const QString& type) const;
    regras::Recusa VoidingRefusal(const QByteArray& document, const SefazRequest& request) const;
    regras::Recusa ManifestRefusal(const QByteArray& mdfe, const SefazRequest& request) const;
    regras::Recusa MDFeEventRefusal(const QByteArray& event, const SefazRequest& request) const;
    regras::Recusa CTeRefusal(const QByteArray& cte, const SefazRequest& request) const;

    struct Receipt {
        QStringList pending;
        QByteArray protocols;
    };
    QHash<QString, NFeOutcome> nfeScript_;
    QHash<QString, NFeOutcome> cteScript_;
    QHash<QString, NFeOutcome> mdfeScript_;
    QHash<QString, QByteArray> cteProtocols_;  // key -> protCTe of an authorised CT-e
    QHash<QString, QByteArray> cteCancellations_;  // key -> procEventoCTe of its cancellation
    bool cteSituationsHeld_ = false;
    QHash<QString, MDFeSituation> mdfeSituations_;
    QHash<QString, QByteArray> mdfeProtocols_;  // key -> protMDFe of an authorised manifest
    QStringList mdfeEvents_;  // key + type + sequence of each registered event
    QHash<QString, QByteArray> nfeProtocols_;  // key -> protNFe of an authorised note
    QHash<QString, QByteArray> nfeCancellations_;  // key -> procEventoNFe of its cancellation
    QHash<QString, Receipt> receipts_;
    QStringList nextReceiptSequence_;
    QStringList voidedRanges_;  // Id of each range voided

    std::unique_ptr<QSslServer> server_;
    quint16 port_ = 0;
    QHash<QString, std::deque<SefazReply>> script_;
    QHash<QString, QByteArray> known_;
    QList<SefazRequest> requests_;
    QStringList signatureRefusals_;
    QStringList schemaRefusals_;
    QStringList ruleRefusals_;
    QHash<QString, qint64> nfeAuthorisedAt_;  // key -> when it was authorised (ms since the epoch)
    QStringList registered_;  // key + event already registered
    std::vector<std::unique_ptr<Connection>> connections_;
    int refused_ = 0;
    qint64 protocol_ = 1;
    bool real_ = false;
    bool refusesUnknown_ = false;
    QString offset_ = QStringLiteral("-03:00");
    QString ambiente_ = QStringLiteral("2");
};

} // namespace ne::test
