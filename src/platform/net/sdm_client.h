#pragma once
// The client of the XML-database service ("ISDM"): the outside SOAP service
// where the company's e-document manager keeps the fiscal documents it
// received or synchronised from SEFAZ. SOAP 1.1 over HTTP(S), RPC style
// with SOAP encoding, namespaces "urn:U_SDM-ISDM" (operations) and
// "urn:U_SDM" (types), SOAP action "urn:U_SDM-ISDM#" + the operation.
//
// The module asks one question of it, ConsultaNotasDestinadas, to learn
// whether the document of an access key is known and authorised. The
// service's provider operations and XmlArmazenado stand in the interface so
// that it matches the service's description; nobody calls them here, and
// they refuse instead of pretending to answer.
#include <QString>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <vector>

namespace ne::net {

// One stored document as the service returns it ("NFeStruct"); the module
// reads only chave and situacao ("AUTORIZADA", "CANCELADA", ...).
struct NFeStruct {
    QString chave;
    QString situacao;
    QString serie;
    QString dtautorizacao;
    QString dtemissao;
    QString dtcancelamento;
    QString docdestinatario;
    QString nomedestinatario;
    QString cnpj;
    qint32 nnf = 0;
    qint32 codnf = 0;
    QString xmldestinatario;
    qint32 eventos = 0;
    QString email;
};
using NFeStructArray = std::vector<NFeStruct>;

class ISDM {
public:
    virtual ~ISDM() = default;
    // The service's provider operations (apply a delta, fetch records, data
    // and row requests, provider names and parameters, execute a command).
    virtual QVariant AS_ApplyUpdates(const QString& providerName, const QVariant& delta, qint32 maxErrors,
                                     QVariant& ownerData, qint32& errorCount) = 0;
    virtual QVariant AS_GetRecords(const QString& providerName, qint32 count, qint32 options,
                                   const QString& commandText, QVariant& params, QVariant& ownerData,
                                   qint32& recsOut) = 0;
    virtual QVariant AS_DataRequest(const QString& providerName, const QVariant& data) = 0;
    virtual QVariant AS_GetProviderNames() = 0;
    virtual QVariant AS_GetParams(const QString& providerName, QVariant& ownerData) = 0;
    virtual QVariant AS_RowRequest(const QString& providerName, const QVariant& row, qint32 requestType,
                                   QVariant& ownerData) = 0;
    virtual void AS_Execute(const QString& providerName, const QString& commandText, QVariant& params,
                            QVariant& ownerData) = 0;
    virtual quint8 XmlArmazenado(const QString& grupo, const QString& chave) = 0;
    // The documents addressed to the company (`cnpj`, digits) of the XML
    // group `grupo` issued in the window ("dd/mm/yyyy"), at most `limit`.
    // `customwhere` is text the service adds to its own query: only the
    // condition CondicaoChaveAcesso builds is sent; anything else is refused
    // before a request leaves. An empty answer: the service holds nothing.
    virtual NFeStructArray ConsultaNotasDestinadas(const QString& grupo, const QString& cnpj,
                                                   const QString& datainicial, const QString& datafinal,
                                                   qint32 limit, const QString& customwhere) = 0;
};

// The condition " chave like '<key>'" for an access key of exactly 44
// digits; any other text is refused with "Chave inválida" (ENetError).
QString CondicaoChaveAcesso(const QString& chave);

struct ConexaoSdm {
    // The SOAP address of the service (".../XmlDbWS.dll/soap/ISDM").
    QUrl endereco;
    // Sent as HTTP basic authentication when set: over HTTPS, or over an
    // http:// address only when the installation allows it.
    QString usuario;
    QString senha;
    int tempoLimiteMs = 20000;
};

// A ready interface; every query holds its own, nothing is shared.
std::shared_ptr<ISDM> GetISDM(const ConexaoSdm& conexao);

// The SOAP address below the XML-database server's base address (https://
// when the base names no scheme).
QUrl EnderecoSoapSdm(const QString& enderecoBase);

} // namespace ne::net
