#pragma once
// The client of the delivery-tracking service (SiviraFullWebService): the
// shipper hands it the trip of a load list with its deliveries, invoices
// and items, and cancels a trip it sent before. SOAP 1.1 document/literal,
// wrapped: the body is an element named after the operation in the
// service's namespace, with the login, the password and the parameters in
// order; the SOAP action is the namespace, "/" and the operation.
//
// Numbers, booleans, decimals and date-times are required elements: a new
// object of a contract type holds 0, false or, for a nillable decimal or
// date-time, nil in them; texts, lists and objects are written only when set.
// Decimals and date-times hold their text, written unchanged.
//
// The module sends and cancels trips; the service's other operations are
// there with their data contracts for the roads that will call them, and
// the eleven operations the service also answers over plain HTTP GET and
// POST are described (OperacoesHttpSivira) but no client is offered for
// them: their login and password would travel in the address or the form.
#include "platform/net/soap.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace ne::logistics::sivira {

struct ConfiguracaoSivira {
    // The service's namespace, as its WSDL gives it (installation setting
    // NE_SIVIRA_NAMESPACE / sivira/namespace).
    QByteArray namespaceServico;
    // The address used when the caller gives none (NE_SIVIRA_URL /
    // sivira/url); the company's parameters always give one.
    QUrl enderecoPadrao;
    int tempoConexaoMs = 10000;
    int tempoTotalMs = 60000;
    QString autoridades;  // PEM file; empty: the system's authorities
};

// The installation's settings (namespace, default address, time limits,
// authorities), read on each call.
ConfiguracaoSivira ConfiguracaoInstalacao();

// The types the trip send and cancel exchange, in the service's member order.
class ContratoSivira {
public:
    explicit ContratoSivira(const QByteArray& namespaceServico);
    ~ContratoSivira();
    ContratoSivira(const ContratoSivira&) = delete;
    ContratoSivira& operator=(const ContratoSivira&) = delete;

    const QByteArray& Namespace() const;
    const net::soap::Type& Viagem() const;
    const net::soap::Type& Entrega() const;
    const net::soap::Type& NotaFiscal() const;
    const net::soap::Type& Item() const;
    const net::soap::Type& Retorno() const;  // Retorno2: Id, Mensagem, Identificador
    // Any data contract by its XML name ("Pessoa", "ViagemPlanejada" ...);
    // an unknown name is a programming error (std::logic_error).
    const net::soap::Type& Tipo(const QByteArray& nomeXml) const;
    // An operation's request element (Login, Senha, then its parameters in
    // order) and answer element ("<operation>Response" holding
    // "<operation>Result", a list for the four that return lists, nothing
    // for GravarLog); an unknown operation is a programming error.
    const net::soap::Type& Pedido(const QByteArray& operacao) const;
    const net::soap::Type& Resposta(const QByteArray& operacao) const;

    // A new object of a contract type with its required members at their
    // empty values (0, false, nil).
    net::soap::Object Novo(const net::soap::Type& tipo) const;

    struct Tipos;
    const Tipos& tipos() const { return *tipos_; }

private:
    std::unique_ptr<Tipos> tipos_;
};

// The 27 operations of the service, in the order of its interface.
const QList<QByteArray>& OperacoesSivira();

// The service's plain-HTTP interfaces (SiviraFullWebServiceHttpGet and
// SiviraFullWebServiceHttpPost, alike): eleven operations whose parameters
// are all text, named as the SOAP interface's, each answering its element
// (`resposta`, an XML name of the contract: "Retorno", "StatusVeiculo" ...;
// "ArrayOf..." for a list of `resposta`; empty for GravarLog).
struct OperacaoHttpSivira {
    QByteArray nome;
    QList<QByteArray> parametros;
    QByteArray resposta;
    bool lista = false;
};
const QList<OperacaoHttpSivira>& OperacoesHttpSivira();

class ISiviraFullWebServiceSoap {
public:
    virtual ~ISiviraFullWebServiceSoap() = default;
    // Answers Retorno2 as the service sent it (Id above 0: done). A fault,
    // an HTTP or connection failure raises net::ENetError with its message.
    virtual net::soap::Object ImportarViagem(const QString& login, const QString& senha,
                                             const net::soap::Object& viagem) = 0;
    virtual net::soap::Object CancelarViagem(const QString& login, const QString& senha, int idViagem,
                                             const QString& identificador, const QString& cnpj,
                                             const QString& anomalia) = 0;
    // Any operation of the service: `pedido` is an object of its request
    // element (Contrato().Pedido(name)); answers its answer element.
    virtual net::soap::Object Executar(const net::soap::Object& pedido) = 0;

    const ContratoSivira& Contrato() const { return *contrato_; }

protected:
    explicit ISiviraFullWebServiceSoap(std::shared_ptr<const ContratoSivira> contrato)
        : contrato_(std::move(contrato))
    {
    }
    std::shared_ptr<const ContratoSivira> contrato_;
};

// Sees each request before it leaves, with the password blanked, and each
// answer as it came.
struct CapturaSivira {
    std::function<void(const QByteArray& requisicao)> requisicao;
    std::function<void(int status, const QByteArray& resposta)> resposta;
};

// The interface over `endereco` (empty: the configuration's default address).
std::unique_ptr<ISiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(const ConfiguracaoSivira& configuracao,
                                                                       const QUrl& endereco = {},
                                                                       CapturaSivira captura = {});

} // namespace ne::logistics::sivira
