/*
 * Builds the requests of SEFAZ's NF-e and CT-e web services, posts them over HTTPS and gives back
 * the XML of the service's return element. The request methods check their arguments where they
 * have rules for them, wrap the message in the service's data element and end in Chama, which
 * finds the address, posts, and turns faults, HTTP errors and unreadable bodies into ENetError.
 * Addresses come from a built-in table that installation settings can replace, while those of the
 * NFC-e come from settings alone. Events composed here are signed with the configured certificate;
 * messages received ready made are passed on as they are. The status inside the returned XML is
 * not judged, so a rejection by SEFAZ comes back like a success.
 */
#include "platform/net/sefaz_client.h"

#include "platform/net/client_certificate.h"
#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"
#include "platform/net/xml_signature.h"
#include "platform/util/fiscal_patterns.h"
#include "platform/util/settings.h"

#include <QDateTime>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <cstring>

// Chama writes its requests and answers to this category at debug level, so a logging rule for
// ne.sefaz turns them on or off.
Q_LOGGING_CATEGORY(lcSefaz, "ne.sefaz")

namespace ne::net {
namespace {

// One web service with its address in each environment. The texts are literals, so the table can
// hold plain pointers.
struct Servico {
    // Part of the setting keys that EnderecoServico builds, and of log lines and error messages.
    // Renaming one makes the settings already written for it go unread.
    const char* nome;
    const char* producao;
    const char* homologacao;
    // The namespace of the service; Chama puts a slash and the operation after it to form the SOAP
    // action.
    const char* wsdl;
};

// The national services, and the CT-e events at the virtual authoriser of
// Rio Grande do Sul, which serves the states without one of their own.
const Servico& Descricao(ServicoSefaz servico)
{
    // The enum's number is the index, so the rows must stand in the order in which ServicoSefaz
    // declares its values. A row out of place would send a message to another service. Several
    // rows share an address, such as NFeStatusServico and NFeStatusServicoSVCRS, but keep names of
    // their own so that each can be set apart.
    static const Servico kServicos[] = {
        {"NFeDistribuicaoDFe", "https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx",
         "https://hom1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe"},
        {"NFeRecepcaoEvento", "https://www.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx",
         "https://hom1.nfe.fazenda.gov.br/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4"},
        {"CTeDistribuicaoDFe", "https://www1.cte.fazenda.gov.br/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx",
         "https://hom1.cte.fazenda.gov.br/CTeDistribuicaoDFe/CTeDistribuicaoDFe.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe"},
        {"CTeRecepcaoEvento", "https://cte.svrs.rs.gov.br/ws/CTeRecepcaoEventoV4/CTeRecepcaoEventoV4.asmx",
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoEventoV4/CTeRecepcaoEventoV4.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4"},
        {"CTeConsulta", "https://cte.svrs.rs.gov.br/ws/CTeConsultaV4/CTeConsultaV4.asmx",
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeConsultaV4/CTeConsultaV4.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4"},
        {"NFeStatusServico", "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"},
        {"NFeStatusServicoSVCAN", "https://www.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx",
         "https://hom.svc.fazenda.gov.br/NFeStatusServico4/NFeStatusServico4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"},
        {"NFeStatusServicoSVCRS", "https://nfe.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeStatusServico/NfeStatusServico4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4"},
        {"NFeAutorizacao", "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"},
        {"NFeRetAutorizacao", "https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4"},
        {"NFeConsultaProtocolo", "https://nfe.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeConsulta/NfeConsulta4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4"},
        {"NFeRecepcaoEventoUF", "https://nfe.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/recepcaoevento/recepcaoevento4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4"},
        {"NFeInutilizacao", "https://nfe.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/nfeinutilizacao/nfeinutilizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4"},
        {"NFeAutorizacaoSVCAN", "https://www.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx",
         "https://hom.svc.fazenda.gov.br/NFeAutorizacao4/NFeAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"},
        {"NFeRetAutorizacaoSVCAN", "https://www.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx",
         "https://hom.svc.fazenda.gov.br/NFeRetAutorizacao4/NFeRetAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4"},
        {"NFeAutorizacaoSVCRS", "https://nfe.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4"},
        {"NFeRetAutorizacaoSVCRS", "https://nfe.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx",
         "https://nfe-homologacao.svrs.rs.gov.br/ws/NfeRetAutorizacao/NFeRetAutorizacao4.asmx",
         "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4"},
        {"CTeStatusServico", "https://cte.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx",
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4"},
        {"CTeStatusServicoSVCSP", "https://nfe.fazenda.sp.gov.br/CTeWS/WS/CTeStatusServicoV4.asmx",
         "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/CTeStatusServicoV4.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4"},
        {"CTeStatusServicoSVCRS", "https://cte.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx",
         "https://cte-homologacao.svrs.rs.gov.br/ws/CTeStatusServicoV4/CTeStatusServicoV4.asmx",
         "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4"},
    };
    return kServicos[int(servico)];
}

// A group of states that share one authoriser and therefore one pair of addresses.
struct AutorizadorCTe {
    std::initializer_list<const char*> codigosUf;  // IBGE codes of the states it serves
    // The addresses with %1 for the service ("CTeRecepcaoEventoV4").
    const char* producao;
    const char* homologacao;
};

// The CT-e services of the states with their own authoriser, and of São
// Paulo's virtual authoriser, which serves Amapá, Pernambuco and Roraima.
const AutorizadorCTe* AutorizadorCTeDaUF(const QString& codigoUf)
{
    // EnderecoServico fills the %1. São Paulo's row carries a suffix after it, which is why the
    // whole address is a pattern and not a base to append to.
    static const AutorizadorCTe kAutorizadores[] = {
        {{"51"}, "https://cte.sefaz.mt.gov.br/ctews2/services/%1",
         "https://homologacao.sefaz.mt.gov.br/ctews2/services/%1"},
        {{"50"}, "https://producao.cte.ms.gov.br/ws/%1", "https://homologacao.cte.ms.gov.br/ws/%1"},
        {{"31"}, "https://cte.fazenda.mg.gov.br/cte/services/%1", "https://hcte.fazenda.mg.gov.br/cte/services/%1"},
        {{"41"}, "https://cte.fazenda.pr.gov.br/cte4/%1", "https://homologacao.cte.fazenda.pr.gov.br/cte4/%1"},
        {{"35", "16", "26", "14"}, "https://nfe.fazenda.sp.gov.br/CTeWS/WS/%1.asmx",
         "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/%1.asmx"},
    };
    // The codes are compared as text: "35" finds São Paulo's row, while "SP" or an empty code
    // finds none.
    for (const AutorizadorCTe& a : kAutorizadores)
        for (const char* codigo : a.codigosUf)
            if (codigoUf == QLatin1String(codigo))
                return &a;
    // Null is the ordinary case, not an error: the caller then keeps the address of the general
    // table.
    return nullptr;
}

// An NSU has at most 15 digits. The length is bounded here because Nsu15 pads a short number but
// does not cut a long one.
const QRegularExpression& Nsu()
{
    static const QRegularExpression nsu(QStringLiteral("^\\d{1,15}$"));
    return nsu;
}

// The request methods use it before Chama, so a refused argument costs no connection. The message
// is an ordinary argument and is built even when the condition holds.
void Exige(bool condicao, const QString& mensagem)
{
    if (!condicao)
        throw ENetError(ENetError::Kind::Answer, mensagem);
}

// For values that enter the XML without a pattern check, such as a justification or the code of an
// agency. A bare ampersand or "less than" sign in them would make the message malformed.
QByteArray Texto(const QString& valor)
{
    return valor.toHtmlEscaped().toUtf8();
}

// Pads with zeros on the left to the fixed width of the field: "50" becomes "000000000000050".
QByteArray Nsu15(const QString& nsu)
{
    return nsu.trimmed().rightJustified(15, u'0').toLatin1();
}

// A lot number of up to 15 digits, different for every send.
QByteArray NumeroLote()
{
    // The milliseconds since 1970 have 13 digits at present, so the remainder by 10 to the 15th
    // leaves them unchanged and only keeps the bound of 15 digits.
    return QByteArray::number(QDateTime::currentMSecsSinceEpoch() % 1000000000000000LL);
}

constexpr auto NomeLocal = xml::LocalName;
constexpr auto Filho = xml::Child;

} // namespace

// Looks in three places, the most specific first: the setting for this state, the setting for the
// service as a whole, and the built-in address. The first step is left out when no state is given,
// as for the national services and the contingency ones.
QUrl EnderecoServico(ServicoSefaz servico, AmbienteSefaz ambiente, const QString& ufAutorizador)
{
    const Servico& s = Descricao(servico);
    const QString amb = ambiente == AmbienteSefaz::Producao ? QStringLiteral("producao") : QStringLiteral("homologacao");
    const QString nome = QString::fromLatin1(s.nome);
    if (!ufAutorizador.isEmpty()) {
        // For NFeStatusServico, state 43 and the test environment the key is
        // NFeStatusServico_43_homologacao, read as sefaz/ plus that key or, in capitals, as
        // NE_SEFAZ_NFESTATUSSERVICO_43_HOMOLOGACAO.
        const QString chave = nome + u'_' + ufAutorizador.toUpper() + u'_' + amb;
        // constData points into a temporary that lives only until the end of this statement.
        // Keeping the pointer in a variable and using it later would read freed memory.
        const QString porUf = InstallationSetting(("NE_SEFAZ_" + chave.toUpper()).toLatin1().constData(),
                                                  QStringLiteral("sefaz/") + chave);
        // An empty setting counts as not set, and the search goes on.
        if (!porUf.isEmpty())
            return QUrl(porUf);
    }
    const bool producao = ambiente == AmbienteSefaz::Producao;
    QString publico = QString::fromLatin1(producao ? s.producao : s.homologacao);
    // Only events and service status follow the table of CT-e authorisers. CTeConsulta keeps the
    // address of the general table for every state unless a setting says otherwise.
    const bool servicoCTeDaUF = servico == ServicoSefaz::CTeRecepcaoEvento || servico == ServicoSefaz::CTeStatusServico;
    // The lookup runs only for those two services; for the others the pointer is null and publico
    // stays as it is.
    if (const AutorizadorCTe* autorizador = servicoCTeDaUF ? AutorizadorCTeDaUF(ufAutorizador) : nullptr)
        publico = QString::fromLatin1(producao ? autorizador->producao : autorizador->homologacao)
                      .arg(servico == ServicoSefaz::CTeStatusServico ? QStringLiteral("CTeStatusServicoV4")
                                                                    : QStringLiteral("CTeRecepcaoEventoV4"));
    // publico is passed as the fallback, so a setting without a state also replaces the state's
    // own authoriser chosen just above. To redirect a single state, its own key has to be set.
    const QString chave = nome + u'_' + amb;
    return QUrl(InstallationSetting(("NE_SEFAZ_" + chave.toUpper()).toLatin1().constData(),
                                    QStringLiteral("sefaz/") + chave, publico));
}

// There is no built-in address to fall back on. The state's code follows NFCE without a separator:
// NFeAutorizacao for state 35 in production is read from sefaz/NFeAutorizacao_NFCE35_producao.
QUrl EnderecoServicoNFCe(ServicoSefaz servico, AmbienteSefaz ambiente, const QString& codigoUf)
{
    const QString amb = ambiente == AmbienteSefaz::Producao ? QStringLiteral("producao") : QStringLiteral("homologacao");
    const QString chave = QString::fromLatin1(Descricao(servico).nome) + QStringLiteral("_NFCE") + codigoUf + u'_' + amb;
    const QString endereco =
        InstallationSetting(("NE_SEFAZ_" + chave.toUpper()).toLatin1().constData(), QStringLiteral("sefaz/") + chave);
    // Stopping here, with the missing key in the message, tells the installer what to fill in; an
    // empty URL would fail later without that name.
    if (endereco.isEmpty())
        throw ENetError(ENetError::Kind::Connection,
                        QStringLiteral("Endereço do serviço da NFC-e não configurado: sefaz/%1.").arg(chave));
    return QUrl(endereco);
}

// Prepares a message for the log. It works on its own copy, so the bytes that are sent or read
// stay untouched.
QByteArray SemDadosDoCertificado(QByteArray xml)
{
    // Group 1 is the whole opening tag, with or without a namespace prefix, and group 3 the start
    // of the closing one. Both are put back around the asterisks, so the log still shows that the
    // element was there.
    static const QRegularExpression dados(
        QStringLiteral("(<(?:\\w+:)?(X509Certificate|SignatureValue)>)[^<]*(</)"));
    QString texto = QString::fromUtf8(xml);
    texto.replace(dados, QStringLiteral("\\1***\\3"));
    return texto.toUtf8();
}

SefazClient::SefazClient(ConfiguracaoSefaz configuracao) : config_(std::move(configuracao))
{
    // Taken from config_ after the move, because the parameter no longer holds the certificate by
    // then. The raw pointer owns nothing: it stays valid while config_.certificado keeps the same
    // certificate, and is null when the company has none.
    config_.https.certificate = config_.certificado.get();
}

// The one way out to SEFAZ for every request method. corpo is the finished content of the SOAP
// Body, and ufAutorizador the two-digit code used to find the address, or empty when no state
// decides it. What comes back is the return element alone, as UTF-8 text without an XML
// declaration.
QByteArray SefazClient::Chama(ServicoSefaz servico, const QString& ufAutorizador, const QByteArray& action,
                              const QByteArray& corpo)
{
    using Kind = ENetError::Kind;
    const Servico& s = Descricao(servico);
    const QByteArray wsdl(s.wsdl);
    // corpo goes in byte for byte. It must not bring an XML declaration, which is allowed only at
    // the start of a document, and nothing may be reformatted here, since a change inside a signed
    // element breaks its signature.
    const QByteArray envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Body>" + corpo + "</soap12:Body></soap12:Envelope>";
    // The same service has different addresses for the NF-e and the NFC-e, and only the
    // configuration tells which is meant; the message itself is not looked at.
    const QUrl url = config_.nfce ? EnderecoServicoNFCe(servico, config_.ambiente, ufAutorizador)
                                  : EnderecoServico(servico, config_.ambiente, ufAutorizador);
    // Both log lines pass through SemDadosDoCertificado, so certificate and signature texts are
    // masked on the way out and on the way back.
    qCDebug(lcSefaz).noquote() << s.nome << url.toString() << "enviando:" << SemDadosDoCertificado(envelope);
    // SOAP 1.2 has no SOAPAction header: the action travels as a parameter of the content type.
    const HttpAnswer answer = HttpsPost(
        url, {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + wsdl + "/" + action + "\""}},
        envelope, config_.https);
    qCDebug(lcSefaz).noquote() << s.nome << "HTTP" << answer.status << "resposta:" << SemDadosDoCertificado(answer.body);

    pugi::xml_document doc;
    // The document element is asked for as well, so that a text that parses without giving any
    // element also counts as unreadable.
    const bool xml = doc.load_buffer(answer.body.constData(), size_t(answer.body.size()),
                                     pugi::parse_default & ~pugi::parse_doctype) &&
                     doc.document_element();
    // Tested before the HTTP status, because a fault can only be looked for in XML. An HTML page
    // sent with HTTP 403 therefore ends here as Kind::Answer, with the 403 kept in the message.
    if (!xml)
        throw ENetError(Kind::Answer, QStringLiteral("A SEFAZ (%1) respondeu HTTP %2 com um conteúdo que não pôde "
                                                     "ser lido.")
                                          .arg(QString::fromLatin1(s.nome))
                                          .arg(answer.status));
    pugi::xml_node body = Filho(doc.document_element(), "Body");
    // Looked for before the status, since a fault normally comes with an HTTP error and its reason
    // says more than the number. SOAP 1.2 keeps the reason in Text and SOAP 1.1 in faultstring,
    // and either is taken. A fault with neither leaves the message ending after its colon.
    if (pugi::xml_node fault = Filho(body, "Fault")) {
        pugi::xml_node reason = fault.find_node([](const pugi::xml_node& n) {
            return std::strcmp(NomeLocal(n), "Text") == 0 || std::strcmp(NomeLocal(n), "faultstring") == 0;
        });
        throw ENetError(Kind::Http, QStringLiteral("A SEFAZ (%1) recusou a requisição: %2")
                                        .arg(QString::fromLatin1(s.nome),
                                             QString::fromUtf8(reason.child_value()).trimmed()));
    }
    if (answer.status < 200 || answer.status > 299)
        throw ENetError(Kind::Http, QStringLiteral("A SEFAZ (%1) respondeu HTTP %2.")
                                        .arg(QString::fromLatin1(s.nome))
                                        .arg(answer.status));
    // Takes the first element in document order whose local name starts with "ret", at any depth,
    // so the name of the service's wrapper does not matter. With retConsStatServ inside
    // nfeResultMsg, the wrapper is passed over and retConsStatServ is returned.
    pugi::xml_node ret = body.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strncmp(NomeLocal(n), "ret", 3) == 0;
    });
    if (!ret)
        throw ENetError(Kind::Answer, QStringLiteral("A resposta da SEFAZ (%1) não traz o retorno do serviço.")
                                          .arg(QString::fromLatin1(s.nome)));
    // pugixml hands over its output in pieces; they are joined in one byte array.
    struct Escritor : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
    } escritor;
    // format_raw adds no indentation or line breaks of its own to the answer.
    ret.print(escritor, "", pugi::format_raw);
    return escritor.out;
}

// Asks whether the state's authoriser, or the contingency service chosen by `servico`, is in
// operation. The state always goes into the message as cUF, but it takes part in finding the
// address only for ServicoStatus::Normal.
QByteArray SefazClient::ConsultarStatusServico(const QString& codigoUf, ServicoStatus servico)
{
    // Checks the form only: any two digits pass, and whether such a state exists is left to SEFAZ.
    Exige(QRegularExpression(QStringLiteral("^\\d{2}$")).match(codigoUf).hasMatch(),
          QStringLiteral("Código da UF inválido: %1").arg(codigoUf));
    // The request is not signed: the client certificate of the connection
    // is the one SEFAZ checks.
    const QByteArray pedido = "<tpAmb>" + QByteArray::number(int(config_.ambiente)) + "</tpAmb><cUF>" +
                              codigoUf.toLatin1() + "</cUF><xServ>STATUS</xServ>";
    // Left empty in contingency, so that neither a setting for the state nor its own CT-e
    // authoriser can pull the request away from the contingency service.
    const QString porUf = servico == ServicoStatus::Normal ? codigoUf : QString();
    if (config_.modelo == ModeloDocumento::CTe) {
        // Without this test the choice below would fall to its last branch and ask the normal
        // service instead of the contingency one.
        Exige(servico != ServicoStatus::SVCAN, QStringLiteral("O CT-e não tem contingência em SVC-AN."));
        const ServicoSefaz s = servico == ServicoStatus::SVCSP   ? ServicoSefaz::CTeStatusServicoSVCSP
                               : servico == ServicoStatus::SVCRS ? ServicoSefaz::CTeStatusServicoSVCRS
                                                                 : ServicoSefaz::CTeStatusServico;
        return Chama(s, porUf, "cteStatusServicoCT",
                     "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4\">"
                     "<consStatServCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" +
                         pedido + "</consStatServCTe></cteDadosMsg>");
    }
    // The same protection as in the CT-e branch: SVCSP has no row for the NF-e and would otherwise
    // be taken for the normal service.
    Exige(servico != ServicoStatus::SVCSP, QStringLiteral("A NF-e não tem contingência em SVC-SP."));
    const ServicoSefaz s = servico == ServicoStatus::SVCAN   ? ServicoSefaz::NFeStatusServicoSVCAN
                           : servico == ServicoStatus::SVCRS ? ServicoSefaz::NFeStatusServicoSVCRS
                                                             : ServicoSefaz::NFeStatusServico;
    return Chama(s, porUf, "nfeStatusServicoNF",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                 "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                     pedido + "</consStatServ></nfeDadosMsg>");
}

// Asks the national distribution service for one NF-e by its access key, on behalf of the company
// with this CNPJ. The answer is a retDistDFeInt, which LerRetornoDistribuicao and
// LerDocZipDistribuicao can read.
QByteArray SefazClient::ConsultarDistribuicaoDFeChave(const QString& codigoUf, const QString& cnpj,
                                                      const QString& chave)
{
    Exige(config_.modelo == ModeloDocumento::NFe,
          QStringLiteral("A consulta por chave de acesso só existe para NF-e."));
    // Key and CNPJ are written below without escaping, so their patterns have to be tested before
    // the message is built.
    Exige(PadraoChaveAcesso().match(chave).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chave));
    Exige(PadraoCnpj().match(cnpj).hasMatch(), QStringLiteral("CNPJ do interessado inválido: %1").arg(cnpj));
    // The order of the elements is fixed by the schema; a new one cannot simply be added at the
    // end.
    const QByteArray msg = "<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>" +
                           QByteArray::number(int(config_.ambiente)) + "</tpAmb><cUFAutor>" + Texto(codigoUf) +
                           "</cUFAutor><CNPJ>" + cnpj.toLatin1() + "</CNPJ><consChNFe><chNFe>" + chave.toLatin1() +
                           "</chNFe></consChNFe></distDFeInt>";
    return Chama(ServicoSefaz::NFeDistribuicaoDFe, {}, "nfeDistDFeInteresse",
                 "<nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
                 "<nfeDadosMsg>" + msg + "</nfeDadosMsg></nfeDistDFeInteresse>");
}

// Asks for documents by NSU, the running number under which SEFAZ distributes them.
// TipoNsu::Ultimo asks for the lot that follows the given number, so a caller goes on from the
// ultNSU of the last answer; otherwise the single document with that number is asked for.
QByteArray SefazClient::ConsultarDistribuicaoDFe(const QString& codigoUf, const QString& cnpj, const QString& nsu,
                                                 TipoNsu tipo)
{
    // Spaces around the number are tolerated, here and again in Nsu15, so that " 50 " and "50"
    // give the same request.
    Exige(Nsu().match(nsu.trimmed()).hasMatch(), QStringLiteral("NSU inválido: %1").arg(nsu));
    Exige(PadraoCnpj().match(cnpj).hasMatch(), QStringLiteral("CNPJ do interessado inválido: %1").arg(cnpj));
    const bool nfe = config_.modelo == ModeloDocumento::NFe;
    const QByteArray consulta = tipo == TipoNsu::Ultimo
                                    ? "<distNSU><ultNSU>" + Nsu15(nsu) + "</ultNSU></distNSU>"
                                    : "<consNSU><NSU>" + Nsu15(nsu) + "</NSU></consNSU>";
    // The namespace and the version change together: 1.01 for the NF-e, 1.00 for the CT-e. Any
    // model other than NFe is treated as CT-e, both here and in the choice of service below.
    const QByteArray msg = QByteArray("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/") +
                           (nfe ? "nfe\" versao=\"1.01\">" : "cte\" versao=\"1.00\">") + "<tpAmb>" +
                           QByteArray::number(int(config_.ambiente)) + "</tpAmb><cUFAutor>" + Texto(codigoUf) +
                           "</cUFAutor><CNPJ>" + cnpj.toLatin1() + "</CNPJ>" + consulta + "</distDFeInt>";
    if (nfe)
        return Chama(ServicoSefaz::NFeDistribuicaoDFe, {}, "nfeDistDFeInteresse",
                     "<nfeDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe\">"
                     "<nfeDadosMsg>" + msg + "</nfeDadosMsg></nfeDistDFeInteresse>");
    return Chama(ServicoSefaz::CTeDistribuicaoDFe, {}, "cteDistDFeInteresse",
                 "<cteDistDFeInteresse xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeDistribuicaoDFe\">"
                 "<cteDadosMsg>" + msg + "</cteDadosMsg></cteDistDFeInteresse>");
}

// Sends the recipient's statement about an NF-e. The order matters: the arguments are checked, the
// event is written in full, then signed, and only then wrapped for sending. dataHoraEvento comes
// without its time-zone offset, which `fuso` supplies.
QByteArray SefazClient::EnviarManifestacaoDestinatario(int tipo, const QString& chave, const QString& cnpj,
                                                       const QString& justificativa, const QString& dataHoraEvento,
                                                       int sequencia, const QString& fuso,
                                                       const QString& codigoOrgao)
{
    struct Evento {
        const char* codigo;
        const char* descricao;
    };
    // tipo - 1 is the index, so the order of the rows is part of the method's contract: 1
    // confirms, 2 acknowledges, 3 denies knowledge and 4 says the operation did not take place.
    // The descriptions are fixed texts of the event's layout and go without accents.
    static const Evento kEventos[] = {{"210200", "Confirmacao da Operacao"},
                                      {"210210", "Ciencia da Operacao"},
                                      {"210220", "Desconhecimento da Operacao"},
                                      {"210240", "Operacao nao Realizada"}};
    // Also guards the table: 0 or 5 would index outside kEventos a few lines below.
    Exige(tipo >= 1 && tipo <= 4, QStringLiteral("Evento de manifestação desconhecido: %1").arg(tipo));
    Exige(config_.modelo == ModeloDocumento::NFe, QStringLiteral("A manifestação do destinatário é de NF-e."));
    Exige(PadraoChaveAcesso().match(chave).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chave));
    Exige(PadraoCnpj().match(cnpj).hasMatch(), QStringLiteral("CNPJ do destinatário inválido: %1").arg(cnpj));
    Exige(sequencia >= 1 && sequencia <= 20, QStringLiteral("Sequência do evento inválida: %1").arg(sequencia));
    // SignEnveloped gets the certificate by dereferencing this pointer, so it has to be tested
    // first.
    Exige(config_.certificado != nullptr, QStringLiteral("Certificado digital não configurado para a empresa."));
    const Evento& evento = kEventos[tipo - 1];
    // Trimmed before its length is measured, so that spaces cannot make up the 15 characters. For
    // types 1 and 2 a justification is neither checked nor sent.
    const QString just = justificativa.trimmed();
    // Operation not performed needs its reason; the service takes 15 to 255
    // characters whenever one is given.
    if (tipo == 4 || (tipo == 3 && !just.isEmpty()))
        Exige(just.size() >= 15 && just.size() <= 255,
              QStringLiteral("A justificativa deve ter de 15 a 255 caracteres."));
    const QByteArray seq = QByteArray::number(sequencia);
    // The Id is "ID", the event code, the key and the sequence in two digits: 2 + 6 + 44 + 2 = 54
    // characters. Type 2 with sequence 1 gives ID210210, the key and 01. The nSeqEvento element
    // below carries the same number without the padding.
    const QByteArray id = QByteArray("ID") + evento.codigo + chave.toLatin1() + seq.rightJustified(2, '0');
    const QByteArray detalhe = "<detEvento versao=\"1.00\"><descEvento>" + QByteArray(evento.descricao) +
                               "</descEvento>" + (tipo >= 3 && !just.isEmpty() ? "<xJust>" + Texto(just) + "</xJust>"
                                                                               : QByteArray()) +
                               "</detEvento>";
    // The event code, key and sequence here must be the ones inside the Id, which is why both are
    // built from the same variables.
    const QByteArray envEvento =
        "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>" + NumeroLote() +
        "</idLote><evento versao=\"1.00\"><infEvento Id=\"" + id + "\"><cOrgao>" + Texto(codigoOrgao) +
        "</cOrgao><tpAmb>" + QByteArray::number(int(config_.ambiente)) + "</tpAmb><CNPJ>" + cnpj.toLatin1() +
        "</CNPJ><chNFe>" + chave.toLatin1() + "</chNFe><dhEvento>" + Texto(dataHoraEvento + fuso) +
        "</dhEvento><tpEvento>" + evento.codigo + "</tpEvento><nSeqEvento>" + seq +
        "</nSeqEvento><verEvento>1.00</verEvento>" + detalhe + "</infEvento></evento></envEvento>";
    // The signature covers infEvento, so everything in it has to be final by now. From here on the
    // text is only wrapped, never edited.
    const QByteArray assinado = SignEnveloped(envEvento, "infEvento", *config_.certificado);
    // The statement goes to the national service, so no state is given although the key names one.
    return Chama(ServicoSefaz::NFeRecepcaoEvento, {}, "nfeRecepcaoEvento",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" + assinado +
                     "</nfeDadosMsg>");
}

// Tells the authoriser that the service of a CT-e was not performed as agreed. The CNPJ comes from
// the configuration, not from the caller, and dataHoraEvento must already carry its offset, since
// nothing is added to it here.
QByteArray SefazClient::EnviarDesacordo(const QString& chaveCTe, const QString& dataHoraEvento,
                                        const QString& observacao, int sequencia)
{
    Exige(config_.modelo == ModeloDocumento::CTe, QStringLiteral("O desacordo do serviço é de CT-e."));
    Exige(PadraoChaveAcesso().match(chaveCTe).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chaveCTe));
    Exige(sequencia >= 1 && sequencia <= 99, QStringLiteral("Sequência do evento inválida: %1").arg(sequencia));
    Exige(config_.certificado != nullptr, QStringLiteral("Certificado digital não configurado para a empresa."));
    const QString obs = observacao.trimmed();
    // Unlike the justification of a recipient's statement, this text is always required: an empty
    // one is refused as too short.
    Exige(obs.size() >= 15 && obs.size() <= 255,
          QStringLiteral("A observação do desacordo deve ter de 15 a 255 caracteres."));
    // The event goes to the authoriser of the state that issued the CT-e.
    const QString codigoUfChave = chaveCTe.left(2);
    const QByteArray seq = QByteArray::number(sequencia);
    // In this layout the sequence takes three digits, one more than in the NF-e event: sequence 1
    // ends in 001, and the Id has 2 + 6 + 44 + 3 = 55 characters.
    const QByteArray id = "ID610110" + chaveCTe.toLatin1() + seq.rightJustified(3, '0');
    // The code 610110 stands in the Id and in tpEvento, and the two must agree. cOrgao repeats the
    // first two digits of the key, the same state that decides the address.
    const QByteArray evento =
        "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"" + id +
        "\"><cOrgao>" + codigoUfChave.toLatin1() + "</cOrgao><tpAmb>" + QByteArray::number(int(config_.ambiente)) +
        "</tpAmb><CNPJ>" + config_.cnpj.toLatin1() + "</CNPJ><chCTe>" + chaveCTe.toLatin1() + "</chCTe><dhEvento>" +
        Texto(dataHoraEvento) + "</dhEvento><tpEvento>610110</tpEvento><nSeqEvento>" + seq +
        "</nSeqEvento><detEvento versaoEvento=\"4.00\"><evPrestDesacordo><descEvento>Prestacao do Servico em "
        "Desacordo</descEvento><indDesacordoOper>1</indDesacordoOper><xObs>" + Texto(obs) +
        "</xObs></evPrestDesacordo></detEvento></infEvento></eventoCTe>";
    const QByteArray assinado = SignEnveloped(evento, "infEvento", *config_.certificado);
    // A key that starts with 31 goes to that state's own authoriser. One that starts with 43 has
    // no row of its own and goes to the address in the general table, unless a setting replaces
    // either.
    return Chama(ServicoSefaz::CTeRecepcaoEvento, codigoUfChave, "cteRecepcaoEvento",
                 "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4\">" + assinado +
                     "</cteDadosMsg>");
}

// Sends an event that the caller has already composed. No signature is added here, so one that the
// event needs must already be in it. The key serves only to find the authoriser and is not
// compared with the one inside the event.
QByteArray SefazClient::EnviarEventoCTe(const QByteArray& eventoCTe, const QString& chaveCTe)
{
    Exige(config_.modelo == ModeloDocumento::CTe, QStringLiteral("O evento pede o componente de CT-e."));
    // Has to come before the first two characters are taken as the state's code.
    Exige(PadraoChaveAcesso().match(chaveCTe).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chaveCTe));
    return Chama(ServicoSefaz::CTeRecepcaoEvento, chaveCTe.left(2), "cteRecepcaoEvento",
                 "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4\">" + eventoCTe +
                     "</cteDadosMsg>");
}

// Asks for the present situation of a CT-e. The state of the key is handed on only so that a
// setting for that state can be found.
QByteArray SefazClient::ConsultarSituacaoCTe(const QString& chave)
{
    Exige(config_.modelo == ModeloDocumento::CTe, QStringLiteral("A consulta da situação do CT-e pede o componente de "
                                                                 "CT-e."));
    Exige(PadraoChaveAcesso().match(chave).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chave));
    const QByteArray consulta = "<consSitCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><tpAmb>" +
                                QByteArray::number(int(config_.ambiente)) +
                                "</tpAmb><xServ>CONSULTAR</xServ><chCTe>" + chave.toLatin1() +
                                "</chCTe></consSitCTe>";
    return Chama(ServicoSefaz::CTeConsulta, chave.left(2), "cteConsultaCT",
                 "<cteDadosMsg xmlns=\"http://www.portalfiscal.inf.br/cte/wsdl/CTeConsultaV4\">" + consulta +
                     "</cteDadosMsg>");
}

// Sends a lot of notes for authorisation. enviNFe must be complete and signed, without an XML
// declaration, because it is placed inside the envelope as it is.
QByteArray SefazClient::EnviarLoteNFe(const QByteArray& enviNFe, const QString& codigoUf, ServicoStatus servico)
{
    Exige(config_.modelo == ModeloDocumento::NFe, QStringLiteral("A autorização deste serviço é de NF-e."));
    Exige(QRegularExpression(QStringLiteral("^\\d{2}$")).match(codigoUf).hasMatch(),
          QStringLiteral("Código da UF inválido: %1").arg(codigoUf));
    const ServicoSefaz s = servico == ServicoStatus::SVCAN   ? ServicoSefaz::NFeAutorizacaoSVCAN
                           : servico == ServicoStatus::SVCRS ? ServicoSefaz::NFeAutorizacaoSVCRS
                                                             : ServicoSefaz::NFeAutorizacao;
    // The state is dropped in contingency for the same reason as in ConsultarStatusServico. It is
    // not lost to SEFAZ, as the notes in the lot carry their own.
    return Chama(s, servico == ServicoStatus::Normal ? codigoUf : QString(), "nfeAutorizacaoLote",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4\">" + enviNFe +
                     "</nfeDadosMsg>");
}

// Fetches the result of a lot that was accepted for later processing, by its receipt. The state
// and `servico` should be those given to EnviarLoteNFe, since a receipt is known only to the
// authoriser that issued it.
QByteArray SefazClient::ConsultarReciboNFe(const QString& recibo, const QString& codigoUf, ServicoStatus servico)
{
    // The receipt is written into the XML unescaped; exactly 15 digits are accepted, and no
    // padding is done as for an NSU.
    Exige(QRegularExpression(QStringLiteral("^\\d{15}$")).match(recibo).hasMatch(),
          QStringLiteral("Número de recibo inválido: %1").arg(recibo));
    Exige(QRegularExpression(QStringLiteral("^\\d{2}$")).match(codigoUf).hasMatch(),
          QStringLiteral("Código da UF inválido: %1").arg(codigoUf));
    const QByteArray msg = "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                           QByteArray::number(int(config_.ambiente)) + "</tpAmb><nRec>" + recibo.toLatin1() +
                           "</nRec></consReciNFe>";
    // The rows chosen here pair with those of EnviarLoteNFe, so a change to one choice needs the
    // same change in the other.
    const ServicoSefaz s = servico == ServicoStatus::SVCAN   ? ServicoSefaz::NFeRetAutorizacaoSVCAN
                           : servico == ServicoStatus::SVCRS ? ServicoSefaz::NFeRetAutorizacaoSVCRS
                                                             : ServicoSefaz::NFeRetAutorizacao;
    return Chama(s, servico == ServicoStatus::Normal ? codigoUf : QString(), "nfeRetAutorizacaoLote",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4\">" + msg +
                     "</nfeDadosMsg>");
}

// Asks for the situation of an NF-e by its key alone. There is no choice of contingency service
// here: the state's setting or the service's general address is used.
QByteArray SefazClient::ConsultarProtocoloNFe(const QString& chave)
{
    Exige(PadraoChaveAcesso().match(chave).hasMatch(), QStringLiteral("Chave de acesso inválida: %1").arg(chave));
    const QByteArray msg = "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
                           QByteArray::number(int(config_.ambiente)) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                           chave.toLatin1() + "</chNFe></consSitNFe>";
    // The note is asked of the authoriser of the state in its key.
    return Chama(ServicoSefaz::NFeConsultaProtocolo, chave.left(2), "nfeConsultaNF",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" + msg +
                     "</nfeDadosMsg>");
}

// Sends an event of the note's issuer to the state's authoriser. The namespace and the operation
// are those of EnviarManifestacaoDestinatario; only the address differs, hence the separate
// NFeRecepcaoEventoUF row.
QByteArray SefazClient::EnviarEventoEmitenteNFe(const QByteArray& envEvento, const QString& codigoUf)
{
    Exige(QRegularExpression(QStringLiteral("^\\d{2}$")).match(codigoUf).hasMatch(),
          QStringLiteral("Código da UF inválido: %1").arg(codigoUf));
    return Chama(ServicoSefaz::NFeRecepcaoEventoUF, codigoUf, "nfeRecepcaoEvento",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" + envEvento +
                     "</nfeDadosMsg>");
}

// Passes on a ready request to void a range of numbers. Only the state's code is checked here; the
// content, with any signature it needs, is the caller's responsibility.
QByteArray SefazClient::InutilizarNumeracaoNFe(const QByteArray& inutNFe, const QString& codigoUf)
{
    Exige(QRegularExpression(QStringLiteral("^\\d{2}$")).match(codigoUf).hasMatch(),
          QStringLiteral("Código da UF inválido: %1").arg(codigoUf));
    return Chama(ServicoSefaz::NFeInutilizacao, codigoUf, "nfeInutilizacaoNF",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4\">" + inutNFe +
                     "</nfeDadosMsg>");
}

// Sends a ready EPEC event to the same national service that takes the recipient's statements,
// which is why no state is asked for. Nothing is checked before sending, so the caller must have
// validated and signed the event.
QByteArray SefazClient::EnviarEventoEPEC(const QByteArray& envEvento)
{
    return Chama(ServicoSefaz::NFeRecepcaoEvento, {}, "nfeRecepcaoEvento",
                 "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">" + envEvento +
                     "</nfeDadosMsg>");
}

} // namespace ne::net
