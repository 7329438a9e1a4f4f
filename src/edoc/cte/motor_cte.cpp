/*
 * Carries a CT-e from TX2 lines to SEFAZ and back, and keeps on disk what the DACTE and the taker
 * need afterwards. GerarXMLporTX2, AssinarCT and EnviarCTSincrono run in that order: the first
 * fills escrito_, the second signs and checks that same text, and the third works from the XML it
 * receives, so it can also take a CT-e signed earlier. Cancellation and EPEC build an event as
 * text, sign its infEvento and read retEventoCTe from the answer. An EPEC registration is filed
 * under the key in the folder where the DACTE methods later look for it.
 */
#include "edoc/cte/motor_cte.h"

#include "edoc/cte/modos_cte.h"
#include "edoc/danfe.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/escritor_nfe.h"
#include "platform/net/client_certificate.h"
#include "platform/net/https_client.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/xml_nodes.h"
#include "platform/net/xml_signature.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <cstring>
#include <stdexcept>
#include <sstream>

namespace ne::edoc::cte {
namespace {

using Kind = net::ENetError::Kind;

// Serves both as the namespace of cteDadosMsg and as the start of the SOAP action, so the two
// cannot drift apart.
const char* const kWsdl = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";

// Raw format adds no indentation or line breaks. The declaration is left out because the text is
// embedded in cteProc or procEventoCTe, where a second one would make the XML malformed.
QByteArray TextoXml(const pugi::xml_node& no)
{
    std::ostringstream saida;
    no.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(saida.str());
}

// A CT-e service's address: the installation setting sefaz/<servico>_<env>
// (NE_SEFAZ_<SERVICO>_<ENV>), else the public one.
QUrl EnderecoCTe(const QString& servico, net::AmbienteSefaz ambiente, const char* producao, const char* homologacao)
{
    // An environment other than Producao falls to the homologation name and address.
    const bool emProducao = ambiente == net::AmbienteSefaz::Producao;
    // "CTeRecepcaoSincV4" in homologation gives the setting sefaz/CTeRecepcaoSincV4_homologacao
    // and the variable NE_SEFAZ_CTERECEPCAOSINCV4_HOMOLOGACAO.
    const QString chave = servico + (emProducao ? QStringLiteral("_producao") : QStringLiteral("_homologacao"));
    return QUrl(InstallationSetting(("NE_SEFAZ_" + chave.toUpper()).toLatin1().constData(),
                                    QStringLiteral("sefaz/") + chave,
                                    QString::fromLatin1(emProducao ? producao : homologacao)));
}

// A single arg() call replaces both %1 markers, giving
// /ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx. The São Paulo addresses have the marker once.
const char* const kSvrs = "https://cte.svrs.rs.gov.br/ws/%1/%1.asmx";
const char* const kSvrsHomologacao = "https://cte-homologacao.svrs.rs.gov.br/ws/%1/%1.asmx";
const char* const kSvcSp = "https://nfe.fazenda.sp.gov.br/CTeWS/WS/%1.asmx";
const char* const kSvcSpHomologacao = "https://homologacao.nfe.fazenda.sp.gov.br/CTeWS/WS/%1.asmx";

// `servico` at the virtual authoriser "SVC-SP" or "SVC-RS"; the setting
// names it with the authoriser's name ("CTeRecepcaoSincV4SVCSP").
QUrl EnderecoContingenciaCTe(const char* servico, const QString& svc, net::AmbienteSefaz ambiente)
{
    // A text other than "SVC-SP" counts as SVC-RS, an empty one included, so a caller must first
    // know that the state has a virtual authoriser.
    const bool sp = svc == u"SVC-SP";
    const QString nome = QString::fromLatin1(servico);
    // Held in named arrays because EnderecoCTe takes plain pointers, which must stay valid through
    // the call.
    const QByteArray producao = QString::fromLatin1(sp ? kSvcSp : kSvrs).arg(nome).toLatin1();
    const QByteArray homologacao = QString::fromLatin1(sp ? kSvcSpHomologacao : kSvrsHomologacao).arg(nome).toLatin1();
    return EnderecoCTe(nome + (sp ? QStringLiteral("SVCSP") : QStringLiteral("SVCRS")), ambiente, producao.constData(),
                       homologacao.constData());
}

// The emission form a CT-e carries (ide/tpEmis); 0 when unreadable.
int FormaEmissaoDoXml(const pugi::xml_document& doc)
{
    // A missing or non-numeric tpEmis converts to 0, which EnderecoRecepcaoSincronaCTe sends to
    // the ordinary reception.
    return QString::fromUtf8(net::xml::Path(doc.document_element(), {"infCte", "ide", "tpEmis"}).child_value()).toInt();
}

const char* const kWsdlEvento = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4";

// The party the CT-e names as its taker: the sender, dispatcher, receiver or
// recipient its role (toma3) points at, or the fourth party (toma4), and
// the element of that party's address.
std::pair<pugi::xml_node, pugi::xml_node> TomadorDoCTe(const pugi::xml_node& infCte, QString& papel)
{
    const pugi::xml_node ide = net::xml::Child(infCte, "ide");
    // The fourth party is looked for first: when toma4 exists its role is 4 by definition and its
    // data sits inside that same element.
    if (const pugi::xml_node toma4 = net::xml::Child(ide, "toma4")) {
        papel = QStringLiteral("4");
        return {toma4, net::xml::Child(toma4, "enderToma")};
    }
    papel = net::xml::Text(net::xml::Path(ide, {"toma3", "toma"}));
    // The position in the table is the role's code: toma 3 picks "dest" and its address
    // "enderDest". Reordering the rows would name the wrong payer in the EPEC.
    static const std::pair<const char*, const char*> kPartes[] = {
        {"rem", "enderReme"}, {"exped", "enderExped"}, {"receb", "enderReceb"}, {"dest", "enderDest"}};
    const int indice = papel.toInt();
    // Keeps the index inside the table; a role out of range gives back two null nodes.
    if (indice < 0 || indice > 3)
        return {};
    const pugi::xml_node parte = net::xml::Child(infCte, kPartes[indice].first);
    return {parte, net::xml::Child(parte, kPartes[indice].second)};
}

// A value of the CT-e's own ICMS group, whichever it is; empty for the
// groups without it (exempt, Simples).
QByteArray ValorIcms(const pugi::xml_node& infCte, const char* campo)
{
    // The group's element name changes with the tax situation, so the children of ICMS are walked
    // and the first one holding the field answers.
    for (const pugi::xml_node grupo : net::xml::Path(infCte, {"imp", "ICMS"}).children())
        if (const pugi::xml_node valor = net::xml::Child(grupo, campo))
            return valor.child_value();
    return {};
}

// The EPEC event (110113) of a CT-e written in EPEC contingency: what SEFAZ
// registers before the CT-e itself can go, all read from the CT-e.
QByteArray EventoEPEC(const pugi::xml_document& cte, const net::ConfiguracaoSefaz& config, const QString& dataHoraEvento)
{
    const pugi::xml_node infCte = net::xml::Child(cte.document_element(), "infCte");
    const pugi::xml_node ide = net::xml::Child(infCte, "ide");
    // The Id is "CTe" followed by the 44 digits of the key, so dropping three characters leaves
    // the key.
    const QByteArray chave = QByteArray(infCte.attribute("Id").value()).mid(3);
    // A missing element yields no tag at all, which lets CNPJ and CPF both be asked for when the
    // party has just one. pugixml hands back decoded text, so it is escaped again: "A &amp; B" is
    // read as "A & B" and must return to its first form.
    const auto folha = [](const pugi::xml_node& no, const char* nome) {
        const pugi::xml_node valor = net::xml::Child(no, nome);
        return valor ? "<" + QByteArray(nome) + ">" + QString::fromUtf8(valor.child_value()).toHtmlEscaped().toUtf8() + "</" +
                           nome + ">"
                     : QByteArray();
    };
    // Filled by TomadorDoCTe through its reference, so that call has to come before the event's
    // text uses it.
    QString papel;
    const auto [tomador, endereco] = TomadorDoCTe(infCte, papel);
    const QByteArray icms = ValorIcms(infCte, "vICMS");
    const QByteArray icmsSt = ValorIcms(infCte, "vICMSSTRet");
    // The Id joins the event type, the key and the sequence 001, which must agree with tpEvento,
    // chCTe and nSeqEvento further on. vICMS is written even without a value, as "0.00", while
    // vICMSST appears just when the CT-e has it. The order of the elements is the schema's; moving
    // one makes ValidaEventoEPEC refuse the event.
    return "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"ID110113" + chave +
           "001\"><cOrgao>" + chave.left(2) + "</cOrgao><tpAmb>" + QByteArray::number(int(config.ambiente)) +
           "</tpAmb><CNPJ>" + config.cnpj.toLatin1() + "</CNPJ><chCTe>" + chave + "</chCTe><dhEvento>" +
           dataHoraEvento.toHtmlEscaped().toUtf8() +
           "</dhEvento><tpEvento>110113</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"4.00\">"
           "<evEPECCTe><descEvento>EPEC</descEvento>" + folha(ide, "xJust") + "<vICMS>" +
           (icms.isEmpty() ? QByteArray("0.00") : icms) + "</vICMS>" +
           (icmsSt.isEmpty() ? QByteArray() : "<vICMSST>" + icmsSt + "</vICMSST>") +
           folha(net::xml::Child(infCte, "vPrest"), "vTPrest") +
           folha(net::xml::Path(infCte, {"infCTeNorm", "infCarga"}), "vCarga") + "<toma4><toma>" + papel.toLatin1() +
           "</toma>" + folha(endereco, "UF") + folha(tomador, "CNPJ") + folha(tomador, "CPF") + folha(tomador, "IE") +
           "</toma4>" + folha(ide, "modal") + folha(ide, "UFIni") + folha(ide, "UFFim") + folha(ide, "tpCTe") +
           folha(ide, "dhEmi") + "</evEPECCTe></detEvento></infEvento></eventoCTe>";
}

// SEFAZ checks the event and its detail each by its own schema: so does
// the engine, before it leaves.
void ValidaEventoEPEC(const QByteArray& evento, const QString& chave)
{
    // Throws on every call, so the detail is checked only after the whole event has passed. When
    // the failure names no element, the message falls back on the root's name.
    const auto recusa = [&](const nativo::FalhaEsquema& falha, const char* raiz) {
        throw ErroCTe(QStringLiteral("Rejeição de esquema no EPEC do CT-e %1: %2: %3")
                          .arg(chave, falha.elemento.isEmpty() ? QString::fromLatin1(raiz) : falha.elemento, falha.motivo)
                          .toStdString());
    };
    // Takes the event already signed, since the event schema expects the Signature element.
    if (const auto falha = nativo::EsquemaFiscal::Carrega(kPacoteCTe, QStringLiteral("eventoCTe_v4.00.xsd"))->Valida(evento))
        recusa(*falha, "eventoCTe");
    pugi::xml_document doc;
    doc.load_buffer(evento.constData(), size_t(evento.size()));
    // The detail becomes the root of a document of its own. It inherited its namespace from
    // eventoCTe and the copy does not carry that along, so xmlns is declared again; without it the
    // schema would not recognise the element.
    pugi::xml_document detalhe;
    pugi::xml_node copia = detalhe.append_copy(net::xml::Descendant(doc, "evEPECCTe"));
    copia.append_attribute("xmlns") = "http://www.portalfiscal.inf.br/cte";
    if (const auto falha =
            nativo::EsquemaFiscal::Carrega(kPacoteCTe, QStringLiteral("evEPECCTe_v4.00.xsd"))->Valida(TextoXml(copia)))
        recusa(*falha, "evEPECCTe");
}

} // namespace

QUrl EnderecoRecepcaoSincronaCTe(net::AmbienteSefaz ambiente, int formaEmissao)
{
    // A CT-e issued in SVC goes to the virtual authoriser its form names.
    if (formaEmissao == kFormaEmissaoSVCRS)
        return EnderecoContingenciaCTe("CTeRecepcaoSincV4", QStringLiteral("SVC-RS"), ambiente);
    // Form 8 goes to São Paulo's virtual authoriser, whatever state issued the CT-e.
    if (formaEmissao == kFormaEmissaoSVCSP)
        return EnderecoContingenciaCTe("CTeRecepcaoSincV4", QStringLiteral("SVC-SP"), ambiente);
    // The remaining forms, EPEC (4) and an unreadable 0 among them, share this address. Its public
    // default equals SVC-RS's, but the setting has another name, so an installation can redirect
    // one without touching the other.
    const QByteArray producao = QString::fromLatin1(kSvrs).arg(QStringLiteral("CTeRecepcaoSincV4")).toLatin1();
    const QByteArray homologacao = QString::fromLatin1(kSvrsHomologacao).arg(QStringLiteral("CTeRecepcaoSincV4")).toLatin1();
    return EnderecoCTe(QStringLiteral("CTeRecepcaoSincV4"), ambiente, producao.constData(), homologacao.constData());
}

// Chosen by the authoriser's name and not by the emission form: an EPEC CT-e carries form 4, which
// names neither SVC.
QUrl EnderecoEventoContingenciaCTe(net::AmbienteSefaz ambiente, const QString& svc)
{
    return EnderecoContingenciaCTe("CTeRecepcaoEventoV4", svc, ambiente);
}

MotorCTe::MotorCTe(net::ConfiguracaoSefaz configuracao) : config_(std::move(configuracao))
{
    // A plain pointer into the certificate that config_ itself holds, taken after the move so that
    // it refers to the engine's own configuration. It is null when the company has no certificate,
    // which the signing methods test for.
    config_.https.certificate = config_.certificado.get();
}

QByteArray MotorCTe::GerarXMLporTX2(const QStringList& tx2)
{
    // Replaces the CT-e written before: the engine holds one at a time, and writing a second makes
    // AssinarCT refuse the first.
    escrito_ = EscreveCTe400(tx2);
    return escrito_.xml;
}

QByteArray MotorCTe::AssinarCT(const QByteArray& xml)
{
    // Signing works on escrito_ and not on the argument, so the two are compared byte by byte;
    // otherwise a caller could get back the signature of another CT-e. Once signed, escrito_ holds
    // the signed text, and the unsigned one has to be written again to be accepted.
    if (xml != escrito_.xml)
        throw ErroCTe("O CT-e a assinar não é o que o motor escreveu.");
    if (!config_.certificado)
        throw ErroCTe("Atenção! Informe o certificado digital da empresa para assinar o CT-e.");
    // Signing precedes the check because the CT-e schema requires the Signature element.
    AssinaCTe(escrito_, *config_.certificado);
    ValidaCTe400(escrito_);
    return escrito_.xml;
}

QByteArray MotorCTe::EnviarCTSincrono(const QByteArray& xmlAssinado)
{
    // Base64 uses no characters that XML reserves, so the packed CT-e goes into cteDadosMsg
    // without escaping.
    const QByteArray envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
        "<cteDadosMsg xmlns=\"" + QByteArray(kWsdl) + "\">" + net::CompactarXMLZip(xmlAssinado, QStringLiteral("o CT-e")).toBase64() +
        "</cteDadosMsg></soap12:Body></soap12:Envelope>";
    // Form and key are read from the bytes being sent and not from escrito_, which may hold
    // another CT-e by now.
    pugi::xml_document enviado;
    enviado.load_buffer(xmlAssinado.constData(), size_t(xmlAssinado.size()), pugi::parse_default & ~pugi::parse_doctype);
    const net::HttpAnswer resposta = net::HttpsPost(
        EnderecoRecepcaoSincronaCTe(config_.ambiente, FormaEmissaoDoXml(enviado)),
        {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + QByteArray(kWsdl) + "/cteRecepcao\""}},
        envelope, config_.https);
    pugi::xml_document doc;
    doc.load_buffer(resposta.body.constData(), size_t(resposta.body.size()), pugi::parse_default & ~pugi::parse_doctype);
    // Searched at any depth because SOAP elements wrap it. A rejection also comes as a retCTe and
    // is returned normally for the caller to read; the exception is for answers that carry none,
    // or a status other than 200.
    const pugi::xml_node retCTe = net::xml::Descendant(doc, "retCTe");
    if (resposta.status != 200 || !retCTe)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu HTTP %1 à recepção do CT-e sem o seu "
                                                          "retorno.")
                                               .arg(resposta.status));
    // A CT-e refused before processing may come back without a protocol; then nothing is filed.
    const pugi::xml_node protocolo = net::xml::Descendant(retCTe, "protCTe");
    // The CT-e as sent: written now, or kept signed by a contingency send.
    const QString chave =
        QString::fromUtf8(net::xml::Child(enviado.document_element(), "infCte").attribute("Id").value()).mid(3);
    // The cStat is the protocol's, since retCTe has one of its own about the request. Comparing
    // the keys keeps the protocol of another CT-e from being joined to this one.
    if (protocolo && std::strcmp(net::xml::Descendant(protocolo, "cStat").child_value(), "100") == 0 &&
        chave == net::xml::Text(net::xml::Descendant(protocolo, "chCTe"))) {
        // The processed CT-e: the signed CT-e as sent and its protocol.
        QDir().mkpath(DiretorioXmlTomadorServico());
        // Named by the key, so sending the same CT-e again overwrites its file. The signed text
        // goes in byte for byte, as printing it anew could alter what the signature covers.
        QFile arquivo(QDir(DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-cte.xml")));
        if (arquivo.open(QIODevice::WriteOnly))
            arquivo.write("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" + xmlAssinado +
                          TextoXml(protocolo) + "</cteProc>");
    }
    return TextoXml(retCTe);
}

QByteArray MotorCTe::ConsultarCT(const QString& chave)
{
    // The model is changed on a copy, leaving config_ as the engine received it.
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    return net::SefazClient(configuracao).ConsultarSituacaoCTe(chave);
}

// Writes the event for one key and sequence, signs it, sends it through SefazClient and remembers
// the pair of event and answer for ProcEventoCancelamentoCTe.
QByteArray MotorCTe::CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                      const QString& dataHoraEvento, int sequencia)
{
    if (!config_.certificado)
        throw ErroCTe("Atenção! Informe o certificado digital da empresa para assinar o evento do CT-e.");
    // The protocol, reason and time are typed or stored texts, so they are trimmed and escaped;
    // key and CNPJ are digits and go in as they are.
    const auto texto = [](const QString& valor) { return valor.trimmed().toHtmlEscaped().toUtf8(); };
    // Used in two shapes: sequence 2 is padded to "002" in the Id and stays "2" in nSeqEvento.
    const QByteArray seq = QByteArray::number(sequencia);
    const QByteArray evento =
        "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"ID110111" +
        chave.toLatin1() + seq.rightJustified(3, '0') + "\"><cOrgao>" + chave.left(2).toLatin1() + "</cOrgao><tpAmb>" +
        QByteArray::number(int(config_.ambiente)) + "</tpAmb><CNPJ>" + config_.cnpj.toLatin1() + "</CNPJ><chCTe>" +
        chave.toLatin1() + "</chCTe><dhEvento>" + texto(dataHoraEvento) + "</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>" + seq + "</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento"
        "</descEvento><nProt>" + texto(protocolo) + "</nProt><xJust>" + texto(justificativa) +
        "</xJust></evCancCTe></detEvento></infEvento></eventoCTe>";
    // From here on the text must not change, since the signature covers infEvento; the same bytes
    // are sent and later kept.
    const QByteArray assinado = net::SignEnveloped(evento, "infEvento", *config_.certificado);
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    const QByteArray resposta = net::SefazClient(configuracao).EnviarEventoCTe(assinado, chave);
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retEventoCTe");
    // Leaves before the insertion below, so an unusable answer keeps whatever was held for the
    // key.
    if (!ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu ao evento do CT-e sem o seu retorno."));
    const QByteArray retorno = TextoXml(ret);
    // What the CT-e keeps of its cancellation: the event as signed and
    // SEFAZ's registration of it.
    eventosCancelamento_.insert(chave, "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" +
                                           assinado + retorno + "</procEventoCTe>");
    return retorno;
}

// Whatever can be checked locally comes before the post: certificate, virtual authoriser, the form
// in the key and both schemas. A refusal at any of these has registered nothing at SEFAZ.
QByteArray MotorCTe::EnviarEventoEPEC(const QByteArray& cteAssinado, const QString& dataHoraEvento)
{
    if (!config_.certificado)
        throw ErroCTe("Atenção! Informe o certificado digital da empresa para assinar o evento EPEC do CT-e.");
    // Taken from the company's state in the configuration, not from the key.
    const QString svc = ServicoContingenciaCTeUF(config_.uf);
    if (svc.isEmpty())
        throw ErroCTe("Atenção! O estado da empresa não tem autorizador virtual de contingência para o EPEC do CT-e.");
    pugi::xml_document cte;
    cte.load_buffer(cteAssinado.constData(), size_t(cteAssinado.size()), pugi::parse_default & ~pugi::parse_doctype);
    // In the key the state (2), year and month (4), CNPJ (14), model (2), series (3) and number
    // (9) fill 34 digits, so the emission form is the digit at index 34.
    const QString chave = QString::fromUtf8(net::xml::Child(cte.document_element(), "infCte").attribute("Id").value()).mid(3);
    // SEFAZ registers an EPEC only for a CT-e whose key says EPEC (4): any
    // other goes nowhere and would leave the truck without a valid DACTE.
    if (chave.mid(34, 1) != u"4")
        throw ErroCTe(QStringLiteral("Atenção! O EPEC só se registra para um CT-e emitido em EPEC: a chave %1 diz a "
                                     "forma de emissão %2.")
                          .arg(chave, nativo::DescricaoFormaEmissaoChave(chave.mid(34, 1)))
                          .toStdString());
    const QByteArray assinado = net::SignEnveloped(EventoEPEC(cte, config_, dataHoraEvento), "infEvento", *config_.certificado);
    ValidaEventoEPEC(assinado, chave);
    // Unlike the CT-e, the event travels as plain XML inside cteDadosMsg, neither packed nor in
    // Base64.
    const net::HttpAnswer resposta = net::HttpsPost(
        EnderecoEventoContingenciaCTe(config_.ambiente, svc),
        {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + QByteArray(kWsdlEvento) +
                              "/cteRecepcaoEvento\""}},
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
        "<cteDadosMsg xmlns=\"" + QByteArray(kWsdlEvento) + "\">" + assinado +
            "</cteDadosMsg></soap12:Body></soap12:Envelope>",
        config_.https);
    pugi::xml_document doc;
    doc.load_buffer(resposta.body.constData(), size_t(resposta.body.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retEventoCTe");
    if (resposta.status != 200 || !ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu HTTP %1 ao EPEC do CT-e sem o seu retorno.")
                                               .arg(resposta.status));
    const QByteArray retorno = TextoXml(ret);
    // The registration is what the CT-e travels on until SEFAZ sees it: the
    // signed event and SEFAZ's answer are kept whole beside the CT-e.
    const QString cStat = QString::fromUtf8(net::xml::Descendant(ret, "cStat").child_value()).trimmed();
    // 135 registers the event linked to its CT-e and 136 registers it unlinked, as happens when
    // SEFAZ does not have the CT-e yet. With another status no file is written and the answer is
    // just returned.
    if (cStat == u"135" || cStat == u"136") {
        QDir().mkpath(DiretorioXmlTomadorServico());
        // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted
        // write leaves no half registration for the DACTE to read.
        QSaveFile arquivo(QDir(DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-epec.xml")));
        const QByteArray processado = "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" +
                                      assinado + retorno + "</procEventoCTe>";
        // The steps run in this order and stop at the first failure: open, write every byte,
        // commit.
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(processado) != processado.size() || !arquivo.commit())
            // Not an engine refusal: SEFAZ holds the event, so the CT-e stays
            // in processing for the resolve.
            throw std::runtime_error(
                QStringLiteral("O EPEC do CT-e %1 foi registrado (%2), mas não foi possível gravá-lo em %3: %4")
                    .arg(chave, cStat, QDir::toNativeSeparators(arquivo.fileName()), arquivo.errorString())
                    .toStdString());
    }
    return retorno;
}

QByteArray MotorCTe::ProcEventoCancelamentoCTe(const QString& chave)
{
    // Empty for a key this engine has not cancelled. The pairs live in memory, so they have to be
    // fetched from the same engine object that sent the event.
    return eventosCancelamento_.value(chave);
}

QByteArray MotorCTe::StatusDoServico(net::ServicoStatus servico)
{
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    // Asks by the company's state code, as there is no key to take a state from.
    return net::SefazClient(configuracao).ConsultarStatusServico(config_.codigoUf, servico);
}

QDateTime MotorCTe::VencimentoCertificado() const
{
    // Without a certificate the date is a null QDateTime, not an error.
    return config_.certificado ? config_.certificado->Certificate().expiryDate() : QDateTime();
}

namespace {
// The EPEC registration of a CT-e whose key says EPEC: the one the CT-e keeps,
// else the one filed beside it (a CT-e registered before it kept its own);
// none otherwise.
QByteArray RegistroEpecGuardado(const QByteArray& xml, const QString& pasta, const QByteArray& registroEpec)
{
    // A text search finds the key in a bare CT-e as well as in one wrapped in cteProc. The pattern
    // has 7 characters, hence the start at id + 7.
    const qsizetype id = xml.indexOf("Id=\"CTe");
    const QString chave = id < 0 ? QString() : QString::fromLatin1(xml.mid(id + 7, 44));
    // The length test covers a missing Id and a cut text; an emission digit other than 4 means
    // there is no EPEC to show.
    if (chave.size() != 44 || chave.mid(34, 1) != u"4")
        return {};
    // A registration of blanks alone counts as none and falls through to the file.
    if (!registroEpec.trimmed().isEmpty())
        return registroEpec;
    // A file that is absent or cannot be opened gives an empty registration, and the DACTE is
    // drawn with that.
    QFile arquivo(QDir(pasta).filePath(chave + QStringLiteral("-epec.xml")));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}
} // namespace

void MotorCTe::ExportarDACTEParaPDF(const QByteArray& xml, const QString& arquivoPdf, const QString& marca,
                                    const QByteArray& registroEpec)
{
    // Uses the same lookup as ImprimirDACTE, so the PDF and the printed page rest on the same
    // registration.
    edoc::ExportarDacte(xml, arquivoPdf, marca, RegistroEpecGuardado(xml, DiretorioXmlTomadorServico(), registroEpec));
}

bool MotorCTe::ImprimirDACTE(const QByteArray& xml, const QString& impressora, const QString& marca,
                             const QByteArray& registroEpec)
{
    return edoc::ImprimirDacte(xml, impressora, marca,
                               RegistroEpecGuardado(xml, DiretorioXmlTomadorServico(), registroEpec));
}

QString MotorCTe::DiretorioXmlTomadorServico() const
{
    // The setting is asked for on every call, for writing and for reading. After a change of
    // folder, EPEC files in the old one are no longer found.
    const QString padrao =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("cte"));
    return InstallationSetting("NE_CTE_PASTA_XML", QStringLiteral("cte/pasta_xml"), padrao);
}

} // namespace ne::edoc::cte
