#pragma once
// A loopback e-document manager server for the manager client's documents:
// each document is found by key, handle or lot; the consultation answers
// its line in the fields and order the request names, with the company's
// delimiter; resolve, discard, XML and print act on the document of the
// key. The outcome of each document is scripted, and may stay "ENVIADA"
// until the Nth consultation. A request whose cookie is not the company's
// is answered as the server answers a failed authentication; an answer of
// the test's choice (EXCEPTION, REJEICAO ...) can be put on the next request
// of a path. Every request goes into a journal byte for byte.
//
// Plain HTTP: from its construction on the test's installation allows
// credentials without encryption.
#include "loopback_service.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace ne::test {

// A processed document of `tipo` ("nfe", "cte", "mdfe") as SEFAZ hands it
// back: the document of the key with something in it and the protocol
// `protocolo` for that key. Not signed: the tests of signatures sign it.
QString XmlProcessadoDeTeste(const QString& tipo, const QString& chave, const QString& protocolo);
// A one-page PDF that draws `texto` (readable back with pdftotext).
QByteArray PdfDeTeste(const QString& texto);

struct DocumentoManager {
    QString chave;
    QString handle;
    QString lote;
    QString situacao = QStringLiteral("AUTORIZADA");  // the server's word
    QString cstat = QStringLiteral("100");
    QString motivo = QStringLiteral("Autorizado o uso da NF-e");
    QString protocolo;
    QString dtAutorizacao;
    QString numero;
    QString serie = QStringLiteral("1");
    QString xml;
    // NFS-e: the note's integration id, the issuer and the cancellation.
    QString idIntegracao;
    QString cnpj;
    QString dtCancelamento;
    QString protocoloCancelamento;
    // Consultations answered "ENVIADA" (cstat and reason empty) before the
    // outcome shows.
    int pendenteAte = 0;
    // NF-e: the text a consultation answers for the document instead of its
    // line (a line the client cannot take, "EXCEPTION|...").
    QString linhaBruta;
    // A cancel request is answered but leaves the note as it is (the
    // deadline passed; an NFS-e's as an exception); the NF-e's processed
    // event a cancellation leaves.
    bool recusaCancelamento = false;
    QString xmlCancelamento;
    // Print: the file its PDF address serves (empty: a stand-in body), and
    // the answer of a print request instead of the address ("EXCEPTION|...").
    QByteArray pdf;
    QString respostaImpressao;
    // MDF-e: the closing, and the line the send answers for the manifest
    // instead of "LOTE|key|lot" (one holding "999" or "CONTINGÊNCIA").
    QString dtEncerramento;
    QString protocoloEncerramento;
    QString linhaEnvio;
    // A point of sale's coupon: its XML travels in a CDATA wrapper.
    bool cupom = false;
};

class ManagerServidorFake {
public:
    // `porta` 0: one the system picks.
    ManagerServidorFake(QString cnpj, QString grupo, QString usuario, QString senha, QString delimitador = "|",
                        quint16 porta = 0);

    QString Host() const { return QStringLiteral("http://") + service_.BaseUrl().host(); }
    QString Porta() const { return QString::number(service_.BaseUrl().port()); }

    void Adiciona(DocumentoManager documento) { documentos_[documento.chave] = std::move(documento); }
    // What the PDF address of a document without a `pdf` of its own serves:
    // the file `gerador` draws from the document (the demo's DACTE from its
    // XML); an empty one, or none, a stand-in body. A failure of the drawing
    // is answered as the server's exception.
    void GeraPdfCom(std::function<QByteArray(const DocumentoManager&)> gerador) { geradorPdf_ = std::move(gerador); }
    // Where a print request for the printer (ModoImpressao=Impressora) goes:
    // `impressao` gets the document's PDF and the printer named ("" the
    // station's default) and answers why no queue took the job, empty once
    // one did. The request is answered "OK" only then, else with the
    // server's exception. Without one, such a request is answered "OK"
    // (a point of sale's coupon: as a PDF request).
    void ImprimeCom(std::function<QString(const QByteArray& pdf, const QString& impressora)> impressao)
    {
        impressao_ = std::move(impressao);
    }
    const DocumentoManager* Documento(const QString& chave) const;
    // The next request of the path ("/ManagerAPIWeb/nfe/resolve") is
    // answered with `corpo`, whatever it asks.
    void InjetaResposta(const QString& caminho, QByteArray corpo) { injetadas_[caminho] = std::move(corpo); }

    // The server's emission mode per kind ("nfe": "Normal", "SVCRS" ...),
    // as the status text and getconfig answer it; a Modo= request switches
    // the kind's mode.
    void DefineModo(const QString& tipo, const QString& modo) { modos_[tipo] = modo; }
    QString Modo(const QString& tipo) const { return modos_.value(tipo, modo_); }
    // ---- NFS-e ----
    // The outcome of the RPS of that number once a lot brings it (the
    // handle, issuer and integration id come from the lot); without one an
    // RPS is authorised.
    void RoteiroNFSe(const QString& numeroRps, DocumentoManager resultado) { roteiros_[numeroRps] = std::move(resultado); }
    // A note the server already knows (a lot bringing its RPS again is
    // answered "EspdManNFSeJaExiste"); its `chave` is made from the handle.
    void AdicionaNFSe(DocumentoManager documento);
    const DocumentoManager* NFSePorHandle(const QString& handle) const;
    const DocumentoManager* NFSePorRps(const QString& numeroRps) const;
    // The key the city hall did not return, registered by hand: a rejected
    // RPS becomes authorised at its next consultation.
    void RegistraChaveNFSe(const QString& numeroRps);
    // Each RPS of the lots received, its fields by name (the control lines
    // under "#", in order).
    struct RpsRecebido {
        QHash<QString, QString> campos;
        QStringList controles;
        QStringList linhas;
    };
    const QList<RpsRecebido>& RpsRecebidos() const { return rps_; }
    // The lots' headers ("formato=tx2" ... before the first RPS).
    const QList<QStringList>& CabecalhosLote() const { return cabecalhos_; }
    // Each NFS-e cancel request's fields, decoded (names in lower case); the
    // note is found by its integration id and, unless it refuses
    // (`recusaCancelamento`, the city hall's deadline), left "CANCELADA".
    const QList<QHash<QString, QString>>& CancelamentosNFSe() const { return cancelamentosNFSe_; }
    // The e-mail requests, decoded: one name=value per line.
    const QList<QStringList>& EmailsNFSe() const { return emails_; }

    // ---- NF-e lots ----
    // Each NF-e lot received: its number (NumLote), the notes' keys (ID_A03
    // without "NFe"), whether its last line is "ignorarmodo=true", its lines.
    // A coupon's lot comes on the nfce path, or on the nfe path with keys
    // after "NFCE"/"NFE": `familia` says which path.
    struct LoteNFeRecebido {
        QString numero;
        QStringList chaves;
        QString familia = QStringLiteral("nfe");
        bool ignorarModo = false;
        QStringList linhas;
    };
    const QList<LoteNFeRecebido>& LotesNFe() const { return lotesNFe_; }
    // The authoriser behind the server, as a real manager has one: what it
    // made of an NF-e lot, each note by key with its situation, cStat,
    // reason and, once authorised, its protocol, authorisation time and
    // processed XML. A note of the lot it says nothing of is rejected; what
    // it throws is the server's exception to the send, and the lot leaves
    // nothing behind. Without one (and for a key with outcomes of its own)
    // the lot's notes are authorised with a stand-in XML.
    using EmissorNFe = std::function<std::map<QString, DocumentoManager>(const QString& lote)>;
    void EmiteNFeCom(EmissorNFe emissor) { emissorNFe_ = std::move(emissor); }
    // The same for the point of sale's coupons on the nfce path; without it
    // a coupon is authorised with a stand-in XML. A coupon issued as an NF-e
    // (the nfe path, its key after "NFE") goes to the NF-e's authoriser.
    void EmiteNFCeCom(EmissorNFe emissor) { emissorNFCe_ = std::move(emissor); }
    // The outcomes of the note of that key, one per lot that brings it, in
    // order (the key and lot come from the lot); a lot beyond them authorises
    // the note with a protocol and an XML of its own. A resolve of a key the
    // server has no note of answers EspdManNFeHandleNotFoundException.
    void RoteiroNFe(const QString& chave, QList<DocumentoManager> resultados) { roteirosNFe_[chave] = std::move(resultados); }
    // Each NF-e (and coupon) cancel request's fields, decoded (names in lower
    // case). A coupon's cancel answers "protocol|135|text" and leaves it
    // "CANCELADA", or, when it refuses, "|501|Rejeicao..." and leaves it as it was.
    const QList<QHash<QString, QString>>& CancelamentosNFe() const { return cancelamentosNFe_; }
    // The authoriser behind the server for an NF-e's cancellation: the note
    // as it stands after the event SEFAZ registered (situation, protocol,
    // date and processed event), from the note and the justification; what
    // it throws is the refusal the cancel request is answered with, the note
    // left as it was. Without one, the note is cancelled with a stand-in event.
    using CanceladorNFe = std::function<DocumentoManager(const DocumentoManager& nota, const QString& justificativa)>;
    void CancelaNFeCom(CanceladorNFe cancelador) { canceladorNFe_ = std::move(cancelador); }
    // The NF-e and coupon e-mail requests, decoded: one name=value per line;
    // refused when the key is unknown.
    const QList<QStringList>& EmailsDocumento() const { return emailsDocumento_; }
    // ---- voidings ----
    // Each voiding request ("/ManagerAPIWeb/nfe/inutiliza", nfse or cte), its
    // fields decoded (names in lower case); each is homologated with a
    // protocol of its own ("<protocol>|102|,<message>") unless an answer was
    // injected for its path.
    struct InutilizacaoRecebida {
        QString caminho;
        QHash<QString, QString> campos;
    };
    const QList<InutilizacaoRecebida>& Inutilizacoes() const { return inutilizacoes_; }
    // The authoriser behind the server for an NF-e voiding: the answer line
    // for the request's fields ("<protocol>|102|,<message>", or
    // "|<cStat>|,<refusal>"); what it throws is the server's exception.
    // Without one, every voiding is homologated.
    using InutilizadorNFe = std::function<QString(const QHash<QString, QString>& campos)>;
    void InutilizaNFeCom(InutilizadorNFe inutilizador) { inutilizadorNFe_ = std::move(inutilizador); }
    // What the NF-e configuration answers as NumeroAutomatico.
    void DefineNumeroAutomatico(bool automatico) { numeroAutomatico_ = automatico; }
    // The same for one kind's configuration only ("nfce").
    void DefineNumeroAutomatico(const QString& tipo, bool automatico) { numeroAutomaticoPorTipo_[tipo] = automatico; }
    // The next request of the path gets no answer at all: the client's time
    // limit ends it.
    void SilenciaProxima(const QString& caminho) { silenciadas_ << caminho; }

    // ---- MDF-e lots ----
    // Each MDF-e lot received: its idLote, the manifests' keys (id_3 without
    // "MDFe") and its lines.
    struct LoteMDFeRecebido {
        QString idLote;
        QStringList chaves;
        QStringList linhas;
    };
    const QList<LoteMDFeRecebido>& LotesMDFe() const { return lotesMDFe_; }
    // The outcome of the manifest of that key once a lot brings it (the key,
    // lot and number come from the lot); without one it is authorised with a
    // protocol and an XML of its own.
    void RoteiroMDFe(const QString& chave, DocumentoManager resultado) { roteirosMDFe_[chave] = std::move(resultado); }
    // Each MDF-e event request (cancela, encerra, inccond), its operation
    // under "operacao" and its fields decoded (names in lower case); see
    // manager_servidor_fake_mdfe.cpp for the answers.
    const QList<QHash<QString, QString>>& EventosMDFe() const { return eventosMDFe_; }

    // ---- the authoriser behind CT-e and MDF-e ----
    // What SEFAZ made of each document of a CT-e or MDF-e lot, by key (as
    // EmiteNFeCom does for NF-e): a document of the lot it says nothing of
    // is rejected; what it throws is the server's exception to the send and
    // the lot leaves nothing behind. A key with an outcome of its own keeps it.
    using EmissorDocumentos = std::function<std::map<QString, DocumentoManager>(const QString& lote)>;
    void EmiteCTeCom(EmissorDocumentos emissor) { emissorCTe_ = std::move(emissor); }
    void EmiteMDFeCom(EmissorDocumentos emissor) { emissorMDFe_ = std::move(emissor); }
    // An event SEFAZ answered: the document as it stands after it, the
    // event's protocol, cStat and reason. Only a registered event (135,
    // 136) changes the document.
    struct EventoRegistrado {
        DocumentoManager documento;
        QString protocolo;
        QString cstat;
        QString motivo;
    };
    // The authoriser behind the server for the events of an authorised
    // document (`operacao` "cancela", "encerra", "inccond"), from its fields;
    // what it throws is the server's exception, the document left as it was.
    using RegistradorEventos = std::function<EventoRegistrado(const DocumentoManager& documento, const QString& operacao,
                                                              const QHash<QString, QString>& campos)>;
    void RegistraEventosCTeCom(RegistradorEventos registrador) { eventosCTe_ = std::move(registrador); }
    void RegistraEventosMDFeCom(RegistradorEventos registrador) { eventosMDFeSefaz_ = std::move(registrador); }
    // The same for a point of sale's coupon cancelled on the nfce path: a
    // registered event answers "<protocol>|135|<reason>", a refusal
    // "|<cStat>|<reason>" and leaves the coupon as it was. Without one the
    // coupon is cancelled with a stand-in protocol.
    void RegistraEventosNFCeCom(RegistradorEventos registrador) { eventosNFCe_ = std::move(registrador); }
    // Told of each NF-e, CT-e or MDF-e the authoriser behind the server made
    // or changed (`tipo` "nfe", "cte", "mdfe"), as the server now holds it:
    // where a server that outlives its restarts keeps them.
    using Guardiao = std::function<void(const DocumentoManager& documento, const QString& tipo)>;
    void GuardaCom(Guardiao guardiao) { guardiao_ = std::move(guardiao); }

    // ---- CT-e ----
    // Each CT-e lot received: its idLote (none from layout 4.00 on, one CT-e
    // a request), the CT-e's keys (id_3 without "CTe") and its lines.
    struct LoteCTeRecebido {
        QString idLote;
        QStringList chaves;
        QStringList linhas;
    };
    const QList<LoteCTeRecebido>& LotesCTe() const { return lotesCTe_; }
    // The outcome of the CT-e of that key once a lot brings it (the key, lot
    // and number come from the lot); without one it is authorised with a
    // protocol and an XML of its own.
    void RoteiroCTe(const QString& chave, DocumentoManager resultado) { roteirosCTe_[chave] = std::move(resultado); }
    // Each CT-e cancel request's fields, decoded (names in lower case). A
    // CT-e the server holds is left "CANCELADA" with its event and answered
    // "<protocol>|135|<reason>", unless it refuses (`recusaCancelamento`).
    const QList<QHash<QString, QString>>& CancelamentosCTe() const { return cancelamentosCTe_; }
    // Runs when a request of the path arrives, before it is answered: what
    // the database looks like while the client waits.
    void AoReceber(const QString& caminho, std::function<void()> acao) { aoReceber_[caminho] = std::move(acao); }

    // ---- modes and settings ----
    // The emission mode "/modo?Modo=" switched to ("Normal" at first), which
    // "GetConfig" answers as ModoOperacao.
    const QString& ModoOperacao() const { return modo_; }
    // What GETVENCIMENTOCERTIFICADO answers: the certificate's expiry as
    // "DD/MM/YYYY HH24:MI:SS", or empty.
    void DefineVencimentoCertificado(QString vencimento) { vencimento_ = std::move(vencimento); }
    // A consultation that finds nothing answers "Nenhum registro foi
    // encontrado" for every kind (NFS-e always does).
    void RespondeNenhum(bool nenhum) { nenhum_ = nenhum; }

    // ---- SAT ----
    // The point of sale's SAT manager on the nfce paths: a sent CF-e is the
    // next coupon added that was not sent yet ("06000" accepted, or the
    // coupon's `statusEnvio`, when it stays unsent), the offline query finds
    // a coupon by its id, a cancel answers "07000" (or the coupon's
    // `statusCancelamento`, leaving it as it was). EXCEPTION answers, answers
    // without the delimiter and silence come from InjetaResposta and
    // SilenciaProxima.
    struct CupomSat {
        QString idCupom;
        QString chave;
        QString numero;
        QString status = QStringLiteral("06000");
        bool enviado = false;
        QString statusEnvio = QStringLiteral("06000");
        QString statusCancelamento = QStringLiteral("07000");
    };
    void ModoSat(bool sat) { sat_ = sat; }
    void AdicionaCupomSat(CupomSat cupom) { cupons_.append(std::move(cupom)); }
    const QList<CupomSat>& CuponsSat() const { return cupons_; }
    // Each print request's arguments, decoded ("ChaveNota=...&Url=0...").
    const QStringList& ImpressoesSat() const { return impressoesSat_; }

    // "METHOD path?query\n" and the body, exactly as received, per request.
    QList<QByteArray> Diario() const;
    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }

private:
    CannedReply Responde(const QString& operacao, const ReceivedRequest& pedido);
    CannedReply Consulta(const ReceivedRequest& pedido);
    QString Linha(const DocumentoManager& d, const QStringList& campos, bool pendente) const;
    CannedReply RespondeNFSe(const QString& operacao, const ReceivedRequest& pedido);
    // A print request of the document: its PDF's address, or its scripted answer.
    CannedReply Impressao(const DocumentoManager& documento, const QHash<QString, QString>& campos = {});
    CannedReply EnviaNFSe(const QString& lote);
    CannedReply EnviaNFe(const QString& lote, const QString& familia = QStringLiteral("nfe"));
    CannedReply EnviaMDFe(const QString& lote);
    CannedReply EnviaCTe(const QString& lote);
    CannedReply CancelaCTe(const QHash<QString, QString>& campos);
    // The documents of a CT-e or MDF-e lot as the authoriser made them;
    // empty without one, or where every key has an outcome of its own.
    std::map<QString, DocumentoManager> Emite(const EmissorDocumentos& emissor, const QString& texto,
                                              const QStringList& chaves, const QHash<QString, DocumentoManager>& roteiros);
    // An event at the authoriser: the answer line, the document changed
    // only once it registered it.
    QByteArray RegistraEvento(const RegistradorEventos& registrador, DocumentoManager& documento,
                              const QString& operacao, const QHash<QString, QString>& campos, const QString& tipo);
    void Guarda(const DocumentoManager& documento, const QString& tipo) const
    {
        if (guardiao_)
            guardiao_(documento, tipo);
    }
    // The answer of an MDF-e event; empty: `operacao` is none.
    QByteArray EventoMDFe(const QString& operacao, const QHash<QString, QString>& campos);
    CannedReply CancelaNFe(DocumentoManager& documento, const QHash<QString, QString>& campos);
    CannedReply CancelaNFCe(DocumentoManager& documento, const QHash<QString, QString>& campos);
    CannedReply EmailDocumento(const ReceivedRequest& pedido);
    CannedReply RespondeSat(const QString& operacao, const ReceivedRequest& pedido);
    DocumentoManager* NFSe(const std::function<bool(const DocumentoManager&)>& criterio);

    LoopbackService service_;
    QByteArray cookie_;
    QString delimitador_;
    std::map<QString, DocumentoManager> documentos_;
    QHash<QString, int> consultas_;  // per key
    QHash<QString, QByteArray> injetadas_;
    QHash<QString, QString> modos_;
    QString cnpj_;
    std::map<QString, DocumentoManager> roteiros_;
    QList<RpsRecebido> rps_;
    QList<QStringList> cabecalhos_;
    QList<QStringList> emails_;
    QList<QStringList> emailsDocumento_;
    int proximoHandle_ = 9001;
    QString modo_ = QStringLiteral("Normal");
    QString vencimento_;
    bool nenhum_ = false;
    bool sat_ = false;
    QList<LoteNFeRecebido> lotesNFe_;
    QHash<QString, QList<DocumentoManager>> roteirosNFe_;
    QStringList silenciadas_;
    bool numeroAutomatico_ = false;
    QHash<QString, bool> numeroAutomaticoPorTipo_;
    QList<CupomSat> cupons_;
    QStringList impressoesSat_;
    QList<QHash<QString, QString>> cancelamentosNFe_;
    QList<LoteMDFeRecebido> lotesMDFe_;
    QHash<QString, DocumentoManager> roteirosMDFe_;
    int protocolosCancelamento_ = 0;
    QList<InutilizacaoRecebida> inutilizacoes_;
    QList<LoteCTeRecebido> lotesCTe_;
    QHash<QString, DocumentoManager> roteirosCTe_;
    QList<QHash<QString, QString>> cancelamentosCTe_;
    QHash<QString, std::function<void()>> aoReceber_;
    QList<QHash<QString, QString>> cancelamentosNFSe_;
    QList<QHash<QString, QString>> eventosMDFe_;
    std::function<QByteArray(const DocumentoManager&)> geradorPdf_;
    EmissorNFe emissorNFe_;
    EmissorNFe emissorNFCe_;
    CanceladorNFe canceladorNFe_;
    InutilizadorNFe inutilizadorNFe_;
    EmissorDocumentos emissorCTe_;
    EmissorDocumentos emissorMDFe_;
    RegistradorEventos eventosCTe_;
    RegistradorEventos eventosMDFeSefaz_;
    RegistradorEventos eventosNFCe_;
    Guardiao guardiao_;
    std::function<QString(const QByteArray&, const QString&)> impressao_;
};

} // namespace ne::test
