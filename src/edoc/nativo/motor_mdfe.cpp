#include "edoc/nativo/motor_mdfe.h"

#include "edoc/danfe.h"
#include "edoc/nativo/esquemas.h"
#include "edoc/retornos_sefaz.h"
#include "platform/net/client_certificate.h"
#include "platform/net/https_client.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/xml_nodes.h"
#include "platform/net/xml_signature.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>

namespace ne::edoc::nativo {
namespace {

using Kind = net::ENetError::Kind;

const QByteArray kNamespace = "http://www.portalfiscal.inf.br/mdfe";
const QByteArray kWsdl = "http://www.portalfiscal.inf.br/mdfe/wsdl/";

QString TextoDe(const pugi::xml_node& raiz, const char* nome)
{
    return QString::fromUtf8(net::xml::Descendant(raiz, nome).child_value()).trimmed();
}

QByteArray Serializa(const pugi::xml_node& no)
{
    std::ostringstream saida;
    no.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(saida.str());
}

bool Carrega(pugi::xml_document& doc, const QByteArray& texto)
{
    return doc.load_buffer(texto.constData(), size_t(texto.size()), pugi::parse_default & ~pugi::parse_doctype);
}

// The authoriser's public address of a service.
QString EnderecoPadrao(const char* servico, bool producao)
{
    return QStringLiteral("https://%1.svrs.rs.gov.br/ws/%2/%2.asmx")
        .arg(producao ? QStringLiteral("mdfe") : QStringLiteral("mdfe-homologacao"), QLatin1String(servico));
}

QByteArray Escapado(const QString& texto)
{
    return texto.toHtmlEscaped().toUtf8();
}

// Now at the issuer's state's offset `fuso`; without it, at the standard
// offset of the state the key `chave` was issued in (no state has kept
// daylight saving), never at this session's clock zone: a server whose clock
// runs in UTC would otherwise write an event hours away from the issuer's.
QByteArray DataHoraEvento(const QString& fuso, const QString& chave)
{
    const QDateTime agora = QDateTime::currentDateTime();
    if (!fuso.trimmed().isEmpty())
        return FormataDataHoraSefaz(fuso.trimmed(), agora).toLatin1();
    static const QHash<QString, QString> kFusoDoEstado = {
        {QStringLiteral("11"), QStringLiteral("-04:00")}, {QStringLiteral("12"), QStringLiteral("-05:00")},
        {QStringLiteral("13"), QStringLiteral("-04:00")}, {QStringLiteral("14"), QStringLiteral("-04:00")},
        {QStringLiteral("50"), QStringLiteral("-04:00")}, {QStringLiteral("51"), QStringLiteral("-04:00")}};
    return FormataDataHoraSefaz(kFusoDoEstado.value(chave.left(2), QStringLiteral("-03:00")), agora).toLatin1();
}

void ValidaEvento(const char* arquivo, const QByteArray& xml, const QString& oque)
{
    const auto esquema = EsquemaFiscal::Carrega(kPacoteMDFe, QString::fromLatin1(arquivo));
    if (const auto falha = esquema->Valida(xml))
        throw ErroMDFe(QStringLiteral("Rejeição de esquema no evento do MDF-e (%1): %2: %3")
                           .arg(oque, falha->elemento, falha->motivo)
                           .toStdString());
}

} // namespace

QUrl EnderecoServicoMDFe(const char* servico, net::AmbienteSefaz ambiente)
{
    const bool producao = ambiente == net::AmbienteSefaz::Producao;
    const QByteArray sufixo = producao ? "PRODUCAO" : "HOMOLOGACAO";
    const QByteArray variavel = "NE_SEFAZ_" + QByteArray(servico).toUpper() + "_" + sufixo;
    return QUrl(InstallationSetting(variavel.constData(),
                                    QStringLiteral("sefaz/%1_%2").arg(QLatin1String(servico), sufixo.toLower()),
                                    EnderecoPadrao(servico, producao)));
}

MotorMDFe::MotorMDFe(net::ConfiguracaoSefaz configuracao) : config_(std::move(configuracao))
{
    config_.https.certificate = config_.certificado.get();
}

QByteArray MotorMDFe::ConverterTx2ParaXml(const QStringList& tx2)
{
    escrito_ = EscreveMDFe300(tx2, config_.certificado.get());
    return escrito_.xml;
}

QByteArray MotorMDFe::AssinarMDFe(const QByteArray& xml)
{
    if (xml != escrito_.xml)
        throw ErroMDFe("O MDF-e a assinar não é o que o motor escreveu.");
    if (!config_.certificado)
        throw ErroMDFe("Atenção! Informe o certificado digital da empresa para assinar o MDF-e.");
    AssinaMDFe(escrito_, *config_.certificado);
    ValidaMDFe300(escrito_);
    return escrito_.xml;
}

QString MotorMDFe::Arquivo(const QString& chave, const char* sufixo) const
{
    return QDir(DiretorioXmlDestinatario()).filePath(chave + QLatin1String(sufixo));
}

void MotorMDFe::GravaInteiro(const QString& caminho, const QByteArray& conteudo) const
{
    // Written whole or not at all: a reader never finds half a manifest.
    QDir().mkpath(DiretorioXmlDestinatario());
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw ErroMDFe(QStringLiteral("Não foi possível gravar %1: %2")
                           .arg(QDir::toNativeSeparators(caminho), arquivo.errorString())
                           .toStdString());
}

QByteArray MotorMDFe::EnviarMDFeSincrono(const QByteArray& xmlAssinado)
{
    if (xmlAssinado != escrito_.xml)
        throw ErroMDFe("O MDF-e a enviar não é o que o motor assinou.");
    // Kept until SEFAZ answers it: a protocol read by a later query is
    // joined to it, and a contingency manifest waits in it for the next one.
    GravaInteiro(Arquivo(escrito_.chave, "-env.xml"), xmlAssinado);
    if (forma_ == 2)
        return "<retMDFe xmlns=\"" + kNamespace + "\" versao=\"3.00\"><tpAmb>" + escrito_.ambiente.toLatin1() +
               "</tpAmb><cUF>" + escrito_.chave.left(2).toLatin1() +
               "</cUF><verAplic>NE</verAplic><cStat>REGISTRADA</cStat><xMotivo>MDFe emitido em Contingência</xMotivo>"
               "</retMDFe>";
    return Transmite(escrito_.chave, xmlAssinado);
}

QByteArray MotorMDFe::Transmite(const QString& chave, const QByteArray& assinado)
{
    const QByteArray resposta = Chama("MDFeRecepcaoSinc", net::CompactarXMLZip(assinado, QStringLiteral("o MDF-e")).toBase64());
    pugi::xml_document doc;
    Carrega(doc, resposta);
    const pugi::xml_node retMDFe = net::xml::Descendant(doc, "retMDFe");
    if (!retMDFe)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu à recepção do MDF-e sem o seu retorno."));
    const QByteArray texto = Serializa(retMDFe);
    GravaProcessado(chave, texto);
    // SEFAZ answered it: nothing waits to be sent any more.
    QFile::remove(Arquivo(chave, "-env.xml"));
    return texto;
}

QByteArray MotorMDFe::ConsultarMDFe(const QString& chave)
{
    // A manifest issued offline and still held goes first: SEFAZ has not seen it.
    QFile guardado(Arquivo(chave, "-env.xml"));
    if (forma_ == 1 && guardado.open(QIODevice::ReadOnly)) {
        const QByteArray assinado = guardado.readAll();
        guardado.close();
        if (assinado.contains("<tpEmis>2</tpEmis>"))
            return Transmite(chave, assinado);
    }
    const QByteArray pedido = "<consSitMDFe xmlns=\"" + kNamespace + "\" versao=\"3.00\"><tpAmb>" +
                              QByteArray::number(int(config_.ambiente)) +
                              "</tpAmb><xServ>CONSULTAR</xServ><chMDFe>" + chave.toLatin1() +
                              "</chMDFe></consSitMDFe>";
    const QByteArray resposta = Chama("MDFeConsulta", pedido);
    pugi::xml_document doc;
    Carrega(doc, resposta);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retConsSitMDFe");
    if (!ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu à consulta do MDF-e sem o seu retorno."));
    const QByteArray texto = Serializa(ret);
    GravaProcessado(chave, texto);
    return texto;
}

QByteArray MotorMDFe::StatusDoServico()
{
    const QByteArray pedido = "<consStatServMDFe xmlns=\"" + kNamespace + "\" versao=\"3.00\"><tpAmb>" +
                              QByteArray::number(int(config_.ambiente)) +
                              "</tpAmb><xServ>STATUS</xServ></consStatServMDFe>";
    const QByteArray resposta = Chama("MDFeStatusServico", pedido);
    pugi::xml_document doc;
    Carrega(doc, resposta);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retConsStatServMDFe");
    if (!ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu ao status do MDF-e sem o seu retorno."));
    return Serializa(ret);
}

QByteArray MotorMDFe::CancelarMDFe(const QString& chave, const QString& protocolo, const QString& justificativa,
                                   int sequencia)
{
    return Evento(chave, "110111", sequencia,
                  "<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>" + Escapado(protocolo) + "</nProt><xJust>" +
                      Escapado(justificativa) + "</xJust></evCancMDFe>",
                  "evCancMDFe_v3.00.xsd");
}

QByteArray MotorMDFe::EncerrarMDFe(const QString& chave, const QString& protocolo, const QDate& dataEncerramento,
                                   const QString& codigoUf, const QString& codigoMunicipio, int sequencia)
{
    return Evento(chave, "110112", sequencia,
                  "<evEncMDFe><descEvento>Encerramento</descEvento><nProt>" + Escapado(protocolo) + "</nProt><dtEnc>" +
                      dataEncerramento.toString(Qt::ISODate).toLatin1() + "</dtEnc><cUF>" + Escapado(codigoUf) +
                      "</cUF><cMun>" + Escapado(codigoMunicipio) + "</cMun></evEncMDFe>",
                  "evEncMDFe_v3.00.xsd");
}

QByteArray MotorMDFe::IncluirCondutorMDFe(const QString& chave, const QString& nome, const QString& cpf, int sequencia)
{
    return Evento(chave, "110114", sequencia,
                  "<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento><condutor><xNome>" + Escapado(nome) +
                      "</xNome><CPF>" + Escapado(cpf) + "</CPF></condutor></evIncCondutorMDFe>",
                  "evIncCondutorMDFe_v3.00.xsd");
}

QByteArray MotorMDFe::Evento(const QString& chave, const char* tipo, int sequencia, const QByteArray& detalhe,
                             const char* esquemaDetalhe)
{
    if (!config_.certificado)
        throw ErroMDFe("Atenção! Informe o certificado digital da empresa para assinar o evento do MDF-e.");
    const QByteArray seq = QByteArray::number(sequencia);
    const QByteArray id = "ID" + QByteArray(tipo) + chave.toLatin1() + seq.rightJustified(sequencia < 100 ? 2 : 3, '0');
    const QByteArray evento = "<eventoMDFe xmlns=\"" + kNamespace + "\" versao=\"3.00\"><infEvento Id=\"" + id +
                              "\"><cOrgao>" + chave.left(2).toLatin1() + "</cOrgao><tpAmb>" +
                              QByteArray::number(int(config_.ambiente)) + "</tpAmb><CNPJ>" + config_.cnpj.toLatin1() +
                              "</CNPJ><chMDFe>" + chave.toLatin1() + "</chMDFe><dhEvento>" + DataHoraEvento(fuso_, chave) +
                              "</dhEvento><tpEvento>" + tipo + "</tpEvento><nSeqEvento>" + seq +
                              "</nSeqEvento><detEvento versaoEvento=\"3.00\">" + detalhe +
                              "</detEvento></infEvento></eventoMDFe>";
    const QByteArray assinado = net::SignEnveloped(evento, "infEvento", *config_.certificado);
    const QString oque = QString::fromLatin1(tipo);
    ValidaEvento("eventoMDFe_v3.00.xsd", assinado, oque);
    // The event's own part is left open by the event's schema.
    const qsizetype inicio = detalhe.indexOf('>');
    ValidaEvento(esquemaDetalhe, detalhe.left(inicio) + " xmlns=\"" + kNamespace + "\"" + detalhe.mid(inicio), oque);

    const QByteArray resposta = Chama("MDFeRecepcaoEvento", assinado);
    pugi::xml_document doc;
    Carrega(doc, resposta);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retEventoMDFe");
    if (!ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu ao evento do MDF-e sem o seu retorno."));
    const QByteArray texto = Serializa(ret);
    const QString cStat = TextoDe(ret, "cStat");
    if (cStat == u"135" || cStat == u"136")
        GravaInteiro(Arquivo(chave, QStringLiteral("-%1-%2-proceve.xml").arg(oque).arg(sequencia).toLatin1().constData()),
                     "<procEventoMDFe xmlns=\"" + kNamespace + "\" versao=\"3.00\">" + assinado + texto +
                         "</procEventoMDFe>");
    return texto;
}

QByteArray MotorMDFe::Chama(const char* servico, const QByteArray& corpoWsdl)
{
    const QByteArray wsdl = kWsdl + servico;
    const QByteArray envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Header>"
        "<mdfeCabecMsg xmlns=\"" + wsdl + "\"><cUF>" + config_.codigoUf.toLatin1() +
        "</cUF><versaoDados>3.00</versaoDados></mdfeCabecMsg></soap12:Header><soap12:Body>"
        "<mdfeDadosMsg xmlns=\"" + wsdl + "\">" + corpoWsdl + "</mdfeDadosMsg></soap12:Body></soap12:Envelope>";
    net::HttpAnswer resposta;
    try {
        resposta = net::HttpsPost(EnderecoServicoMDFe(servico, config_.ambiente),
                                  {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + wsdl + "\""}},
                                  envelope, config_.https);
    } catch (const net::ENetError& e) {
        throw net::ENetError(e.kind(), QStringLiteral("Sem resposta da SEFAZ do MDF-e (%1): %2")
                                           .arg(QLatin1String(servico), e.Message()));
    }
    if (resposta.status != 200)
        throw net::ENetError(Kind::Http, QStringLiteral("A SEFAZ do MDF-e respondeu HTTP %1 ao serviço %2.")
                                             .arg(resposta.status)
                                             .arg(QLatin1String(servico)));
    return resposta.body;
}

void MotorMDFe::GravaProcessado(const QString& chave, const QByteArray& resposta)
{
    pugi::xml_document doc;
    Carrega(doc, resposta);
    const pugi::xml_node protocolo = net::xml::Descendant(doc, "protMDFe");
    if (!protocolo || TextoDe(protocolo, "cStat") != u"100" || TextoDe(protocolo, "chMDFe") != chave)
        return;
    QByteArray assinado;
    if (escrito_.chave == chave && escrito_.xml.contains("<Signature")) {
        assinado = escrito_.xml;
    } else {
        QFile guardado(Arquivo(chave, "-env.xml"));
        if (!guardado.open(QIODevice::ReadOnly))
            return;
        assinado = guardado.readAll();
    }
    GravaInteiro(Arquivo(chave, "-mdfe.xml"), "<mdfeProc xmlns=\"" + kNamespace + "\" versao=\"3.00\">" + assinado +
                                                  Serializa(protocolo) + "</mdfeProc>");
}

QString MotorMDFe::DiretorioXmlDestinatario() const
{
    const QString padrao =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("mdfe"));
    return InstallationSetting("NE_MDFE_PASTA_XML", QStringLiteral("mdfe/pasta_xml"), padrao);
}

void MotorMDFe::ExportarMDFe(const QString& chave, const QString& arquivoPdf)
{
    for (const char* sufixo : {"-mdfe.xml", "-env.xml"}) {
        QFile arquivo(Arquivo(chave, sufixo));
        if (arquivo.open(QIODevice::ReadOnly)) {
            ExportarDamdfe(arquivo.readAll(), arquivoPdf);
            return;
        }
    }
    throw EImpressaoDocumento(QStringLiteral("O MDF-e %1 não está na pasta %2.")
                                  .arg(chave, QDir::toNativeSeparators(DiretorioXmlDestinatario()))
                                  .toStdString());
}

QDateTime MotorMDFe::GetVencimentoCertificado() const
{
    return config_.certificado ? config_.certificado->Certificate().expiryDate() : QDateTime();
}

} // namespace ne::edoc::nativo
