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

#include <map>
#include <optional>

namespace ne::test {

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
    // Consultations answered "ENVIADA" (cstat and reason empty) before the
    // outcome shows.
    int pendenteAte = 0;
};

class ManagerServidorFake {
public:
    ManagerServidorFake(QString cnpj, QString grupo, QString usuario, QString senha, QString delimitador = "|");

    QString Host() const { return QStringLiteral("http://") + service_.BaseUrl().host(); }
    QString Porta() const { return QString::number(service_.BaseUrl().port()); }

    void Adiciona(DocumentoManager documento) { documentos_[documento.chave] = std::move(documento); }
    const DocumentoManager* Documento(const QString& chave) const;
    // The next request of the path ("/ManagerAPIWeb/nfe/resolve") is
    // answered with `corpo`, whatever it asks.
    void InjetaResposta(const QString& caminho, QByteArray corpo) { injetadas_[caminho] = std::move(corpo); }

    // The server's emission mode per kind ("nfe": "Normal", "SVCRS" ...),
    // as the status text, getconfig and Modo= answer it; a Modo= request
    // switches it. The certificate's expiry (dd/mm/yyyy, "" none) answers
    // GETVENCIMENTOCERTIFICADO.
    void DefineModo(const QString& tipo, const QString& modo) { modos_[tipo] = modo; }
    QString Modo(const QString& tipo) const { return modos_.value(tipo, QStringLiteral("Normal")); }
    void DefineVencimentoCertificado(const QString& data) { vencimento_ = data; }

    // "METHOD path?query\n" and the body, exactly as received, per request.
    QList<QByteArray> Diario() const;
    const QList<ReceivedRequest>& Requests() const { return service_.Requests(); }

private:
    CannedReply Responde(const QString& operacao, const ReceivedRequest& pedido);
    CannedReply Consulta(const ReceivedRequest& pedido);
    QString Linha(const DocumentoManager& d, const QStringList& campos, bool pendente) const;

    LoopbackService service_;
    QByteArray cookie_;
    QString delimitador_;
    std::map<QString, DocumentoManager> documentos_;
    QHash<QString, int> consultas_;  // per key
    QHash<QString, QByteArray> injetadas_;
    QHash<QString, QString> modos_;
    QString vencimento_ = QStringLiteral("31/12/2030");
};

} // namespace ne::test
