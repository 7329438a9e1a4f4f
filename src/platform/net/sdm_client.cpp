/*
 * Asks an XML-database service over SOAP which fiscal documents it holds and turns the answer into
 * NFeStruct records. A caller builds the address with EnderecoSoapSdm and the key condition with
 * CondicaoChaveAcesso, gets the client from GetISDM and runs ConsultaNotasDestinadas. That query
 * checks the condition, writes its parameters as typed XML and hands them to Chama, which wraps,
 * posts and parses them. The records are then read out of the parsed tree, and a refusal found on
 * the way leaves as an ENetError.
 */
#include "platform/net/sdm_client.h"

#include "platform/net/http_post.h"
#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"
#include "platform/util/fiscal_patterns.h"

#include <QRegularExpression>

#include <pugixml.hpp>

namespace ne::net {
namespace {

const char* const kNamespaceOperacoes = "urn:U_SDM-ISDM";

// The characters that could open an element or an entity are replaced. The single quote stays as
// it is, so the quoted key in customwhere passes unaltered.
QByteArray Escapado(const QString& texto)
{
    return texto.toHtmlEscaped().toUtf8();
}

// Returns the error instead of throwing it, so that the throw stands in the caller and a method
// with a result needs no return after it.
ENetError Recusa(const QString& operacao)
{
    return ENetError(ENetError::Kind::Answer,
                     QStringLiteral("A operação %1 do serviço de banco de XML não é usada por este módulo.")
                         .arg(operacao));
}

// The element the href="#id" of a multi-reference answer points at.
pugi::xml_node Referenciado(const pugi::xml_node& item)
{
    // Without an href, or with one that does not begin with '#', the item itself is the record.
    const pugi::xml_attribute href = item.attribute("href");
    if (!href || href.value()[0] != '#')
        return item;
    const char* id = href.value() + 1;
    // The search starts at the document's root because the referenced element may stand outside
    // the return element. An id that nobody carries gives a null node.
    return item.root().find_node([id](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strcmp(n.attribute("id").value(), id) == 0;
    });
}

NFeStruct Documento(const pugi::xml_node& elemento)
{
    NFeStruct d;
    const auto texto = [&elemento](const char* nome) { return xml::Text(xml::Child(elemento, nome)); };
    // toInt answers 0 for a text that is no number, so a missing number and a stored 0 look the
    // same in the record.
    const auto numero = [&texto](const char* nome) { return texto(nome).toInt(); };
    d.chave = texto("chave");
    d.situacao = texto("situacao");
    d.serie = texto("serie");
    d.dtautorizacao = texto("dtautorizacao");
    d.dtemissao = texto("dtemissao");
    d.dtcancelamento = texto("dtcancelamento");
    d.docdestinatario = texto("docdestinatario");
    d.nomedestinatario = texto("nomedestinatario");
    d.cnpj = texto("cnpj");
    d.nnf = numero("nnf");
    d.codnf = numero("codnf");
    d.xmldestinatario = texto("xmldestinatario");
    d.eventos = numero("eventos");
    d.email = texto("email");
    return d;
}

class SoapSdm : public ISDM {
public:
    explicit SoapSdm(ConexaoSdm conexao) : conexao_(std::move(conexao)) {}

    QVariant AS_ApplyUpdates(const QString&, const QVariant&, qint32, QVariant&, qint32&) override
    {
        throw Recusa(QStringLiteral("AS_ApplyUpdates"));
    }
    QVariant AS_GetRecords(const QString&, qint32, qint32, const QString&, QVariant&, QVariant&, qint32&) override
    {
        throw Recusa(QStringLiteral("AS_GetRecords"));
    }
    QVariant AS_DataRequest(const QString&, const QVariant&) override { throw Recusa(QStringLiteral("AS_DataRequest")); }
    QVariant AS_GetProviderNames() override { throw Recusa(QStringLiteral("AS_GetProviderNames")); }
    QVariant AS_GetParams(const QString&, QVariant&) override { throw Recusa(QStringLiteral("AS_GetParams")); }
    QVariant AS_RowRequest(const QString&, const QVariant&, qint32, QVariant&) override
    {
        throw Recusa(QStringLiteral("AS_RowRequest"));
    }
    void AS_Execute(const QString&, const QString&, QVariant&, QVariant&) override
    {
        throw Recusa(QStringLiteral("AS_Execute"));
    }
    quint8 XmlArmazenado(const QString&, const QString&) override { throw Recusa(QStringLiteral("XmlArmazenado")); }

    NFeStructArray ConsultaNotasDestinadas(const QString& grupo, const QString& cnpj, const QString& datainicial,
                                           const QString& datafinal, qint32 limit,
                                           const QString& customwhere) override
    {
        // The service splices this text into its own query: only a key condition goes.
        static const QRegularExpression condicao(QStringLiteral("^ chave like '[0-9]{6}[0-9A-Z]{14}[0-9]{24}'$"));
        // The leading space and both quotes belong to the pattern, so a bare key or a second
        // condition after the closing quote is refused. 6 + 14 + 24 gives the 44 characters of a
        // key; the 14 in the middle may hold capital letters.
        if (!condicao.match(customwhere).hasMatch())
            throw ENetError(ENetError::Kind::Answer, QStringLiteral("Chave inválida"));
        QByteArray parametros;
        // Only the value is escaped; the name goes in as it stands and must be a valid element
        // name.
        const auto texto = [&parametros](const char* nome, const QString& valor) {
            parametros += QByteArray("<") + nome + " xsi:type=\"xsd:string\">" + Escapado(valor) + "</" + nome + ">";
        };
        texto("grupo", grupo);
        texto("cnpj", cnpj);
        texto("datainicial", datainicial);
        texto("datafinal", datafinal);
        parametros += "<limit xsi:type=\"xsd:int\">" + QByteArray::number(limit) + "</limit>";
        texto("customwhere", customwhere);
        // pugixml nodes are handles into their document, so this one has to outlive retorno and
        // the items read from it.
        pugi::xml_document resposta;
        Chama("ConsultaNotasDestinadas", parametros, resposta);
        const pugi::xml_node retorno =
            xml::Child(xml::Child(xml::Path(resposta, {"Envelope", "Body"}), "ConsultaNotasDestinadasResponse"), "return");
        NFeStructArray documentos;
        // Children that are not elements, such as text, are skipped. A missing return element has
        // no children and gives the same empty array as a service that holds nothing.
        for (pugi::xml_node item : retorno.children())
            if (item.type() == pugi::node_element)
                documentos.push_back(Documento(Referenciado(item)));
        return documentos;
    }

private:
    // Posts one operation; `documento` gets the answer, a SOAP fault or an
    // HTTP error is thrown.
    void Chama(const char* operacao, const QByteArray& parametros, pugi::xml_document& documento)
    {
        // The parameters go in verbatim and use the xsd and xsi prefixes declared here, so
        // renaming a prefix here breaks them.
        const QByteArray envelope =
            QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                       "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                       "<NS1:") +
            operacao + " xmlns:NS1=\"" + kNamespaceOperacoes + "\">" + parametros + "</NS1:" + operacao +
            "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
        // SOAP 1.1 names the operation in this header, between double quotes.
        QList<QPair<QByteArray, QByteArray>> cabecalhos{
            {"Content-Type", "text/xml; charset=utf-8"},
            {"SOAPAction", QByteArray("\"") + kNamespaceOperacoes + "#" + operacao + "\""}};
        // Without a user no credentials are sent, even when a password is set.
        if (!conexao_.usuario.isEmpty())
            cabecalhos.append({"Authorization",
                               "Basic " + (conexao_.usuario + u':' + conexao_.senha).toUtf8().toBase64()});
        const HttpAnswer resposta = HttpPost(conexao_.endereco, cabecalhos, envelope, conexao_.tempoLimiteMs);
        // The result is only kept here: a fault and then the HTTP status are looked at first, so
        // an HTML error page under HTTP 500 is reported by its status and not as a bad answer.
        const bool lido = documento.load_buffer(resposta.body.constData(), size_t(resposta.body.size()),
                                                pugi::parse_default & ~pugi::parse_doctype);
        // SOAP 1.1 sends its faults with HTTP 500. Testing the status first would lose the reason
        // the service gives.
        const pugi::xml_node falha = xml::Child(xml::Path(documento, {"Envelope", "Body"}), "Fault");
        if (lido && falha)
            throw ENetError(ENetError::Kind::Answer, QStringLiteral("O serviço de banco de XML recusou a consulta: ") +
                                                         xml::Text(xml::Child(falha, "faultstring")));
        if (resposta.status < 200 || resposta.status > 299)
            throw ENetError(ENetError::Kind::Http,
                            QStringLiteral("O serviço de banco de XML respondeu HTTP %1.").arg(resposta.status));
        if (!lido || !xml::Path(documento, {"Envelope", "Body"}))
            throw ENetError(ENetError::Kind::Answer,
                            QStringLiteral("O serviço de banco de XML deu uma resposta que não é SOAP."));
    }

    ConexaoSdm conexao_;
};

} // namespace

// The key is put between the quotes as it is, so the pattern has to be tested first. The leading
// space is part of what ConsultaNotasDestinadas expects.
QString CondicaoChaveAcesso(const QString& chave)
{
    if (!PadraoChaveAcesso().match(chave).hasMatch())
        throw ENetError(ENetError::Kind::Answer, QStringLiteral("Chave inválida"));
    return QStringLiteral(" chave like '") + chave + u'\'';
}

// Nothing is contacted here; a wrong address or password shows only at the first query.
std::shared_ptr<ISDM> GetISDM(const ConexaoSdm& conexao)
{
    return std::make_shared<SoapSdm>(conexao);
}

QUrl EnderecoSoapSdm(const QString& enderecoBase)
{
    QString base = enderecoBase.trimmed();
    // Every trailing slash goes, so that "servidor//" and "servidor" both become
    // "servidor/XmlDbWS.dll/soap/ISDM" before EnderecoDeServico makes the URL.
    while (base.endsWith(u'/'))
        base.chop(1);
    return EnderecoDeServico(base + QStringLiteral("/XmlDbWS.dll/soap/ISDM"));
}

} // namespace ne::net
