#pragma once
// A loopback bank-slip service over TLS with the test authority: slips kept
// by integration id with their situation (SALVO, FALHA, REJEITADO,
// PROCESSANDO), the inclusion batch, the consultation, the print protocol
// that hands out a small real PDF (after a few "still processing" answers
// when asked to), the discard; a slip's "nosso número" can be made to get a
// 400, a 403, a failure with or without an id, a non-JSON answer, an answer
// with \u00XX escapes, or silence. A request without the software house's
// headers is answered 401.
#include "loopback_service.h"

#include <QHash>
#include <QJsonObject>

#include <functional>

namespace ne::test {

class PlugBoletoFake {
public:
    PlugBoletoFake();
    QString Url() const { return service_.BaseUrl().toString(); }

    enum class Reacao { Sucesso, Erro400, Erro403, FalhaComId, FalhaSemId, NaoJson, Escapes, Silencio };
    // How the inclusion answers a slip of this "nosso número".
    void ReacaoPara(const QString& nossoNumero, Reacao reacao) { reacoes_.insert(nossoNumero, reacao); }
    // A slip the service knows.
    void Boleto(const QString& id, const QString& situacao, const QString& motivo = {});
    bool Conhece(const QString& id) const { return situacoes_.contains(id); }
    // The next protocol answers that many times before its PDF is ready.
    int ProtocolosPendentes = 0;
    // The protocol answers this body instead of the PDF (never ready).
    QByteArray CorpoProtocolo;

    static QByteArray Pdf();  // a one-page PDF that qpdf accepts
    // What the print of a slip serves once ready: the PDF `desenho` draws
    // from the slip as its inclusion brought it, its beneficiary's CNPJ the
    // request's "cnpj-cedente" where the slip names none (the demo's: the module's own
    // slip); without one, Pdf(). What it throws is the print's refusal.
    void DesenhaPdfCom(std::function<QByteArray(const QJsonObject& boleto)> desenho) { desenho_ = std::move(desenho); }
    static QByteArray CnpjSh() { return "12345678000195"; }
    static QByteArray TokenSh() { return "0123456789abcdef0123456789abcdef"; }

    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }
    int Contagem(const QByteArray& metodo, const QString& caminho) const;

private:
    bool Autorizado(const ReceivedRequest& request) const;
    CannedReply Inclusao(const ReceivedRequest& request);
    CannedReply Consulta(const ReceivedRequest& request) const;
    CannedReply Impressao(const ReceivedRequest& request);

    LoopbackService service_;
    QHash<QString, Reacao> reacoes_;
    QHash<QString, QString> situacoes_;
    QHash<QString, QString> motivos_;
    QHash<QString, QJsonObject> boletos_;  // by integration id, as included
    std::function<QByteArray(const QJsonObject&)> desenho_;
    int ids_ = 0;
    int protocolos_ = 0;
};

} // namespace ne::test
