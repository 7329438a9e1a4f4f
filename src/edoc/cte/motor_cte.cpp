#include "edoc/cte/motor_cte.h"

#include "platform/net/client_certificate.h"
#include "platform/net/https_client.h"
#include "platform/net/net_error.h"
#include "platform/net/sefaz_answers.h"
#include "platform/net/xml_nodes.h"
#include "platform/net/xml_signature.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>

namespace ne::edoc::cte {
namespace {

using Kind = net::ENetError::Kind;

const char* const kWsdl = "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4";

QByteArray TextoXml(const pugi::xml_node& no)
{
    std::ostringstream saida;
    no.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArray::fromStdString(saida.str());
}

} // namespace

QUrl EnderecoRecepcaoSincronaCTe(net::AmbienteSefaz ambiente)
{
    const bool producao = ambiente == net::AmbienteSefaz::Producao;
    const QString padrao = producao
                               ? QStringLiteral("https://cte.svrs.rs.gov.br/ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx")
                               : QStringLiteral("https://cte-homologacao.svrs.rs.gov.br/ws/CTeRecepcaoSincV4/"
                                                "CTeRecepcaoSincV4.asmx");
    return QUrl(InstallationSetting(producao ? "NE_SEFAZ_CTERECEPCAOSINCV4_PRODUCAO" : "NE_SEFAZ_CTERECEPCAOSINCV4_HOMOLOGACAO",
                                    producao ? QStringLiteral("sefaz/CTeRecepcaoSincV4_producao")
                                             : QStringLiteral("sefaz/CTeRecepcaoSincV4_homologacao"),
                                    padrao));
}

MotorCTe::MotorCTe(net::ConfiguracaoSefaz configuracao) : config_(std::move(configuracao))
{
    config_.https.certificate = config_.certificado.get();
}

QByteArray MotorCTe::GerarXMLporTX2(const QStringList& tx2)
{
    escrito_ = EscreveCTe400(tx2);
    return escrito_.xml;
}

QByteArray MotorCTe::AssinarCT(const QByteArray& xml)
{
    if (xml != escrito_.xml)
        throw ErroCTe("O CT-e a assinar não é o que o motor escreveu.");
    if (!config_.certificado)
        throw ErroCTe("Atenção! Informe o certificado digital da empresa para assinar o CT-e.");
    AssinaCTe(escrito_, *config_.certificado);
    ValidaCTe400(escrito_);
    return escrito_.xml;
}

QByteArray MotorCTe::EnviarCTSincrono(const QByteArray& xmlAssinado)
{
    const QByteArray envelope =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
        "<cteDadosMsg xmlns=\"" + QByteArray(kWsdl) + "\">" + net::CompactarXMLZip(xmlAssinado, QStringLiteral("o CT-e")).toBase64() +
        "</cteDadosMsg></soap12:Body></soap12:Envelope>";
    const net::HttpAnswer resposta = net::HttpsPost(
        EnderecoRecepcaoSincronaCTe(config_.ambiente),
        {{"Content-Type", "application/soap+xml; charset=utf-8; action=\"" + QByteArray(kWsdl) + "/cteRecepcao\""}},
        envelope, config_.https);
    pugi::xml_document doc;
    doc.load_buffer(resposta.body.constData(), size_t(resposta.body.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node retCTe = net::xml::Descendant(doc, "retCTe");
    if (resposta.status != 200 || !retCTe)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu HTTP %1 à recepção do CT-e sem o seu "
                                                          "retorno.")
                                               .arg(resposta.status));
    const pugi::xml_node protocolo = net::xml::Descendant(retCTe, "protCTe");
    if (protocolo && std::strcmp(net::xml::Descendant(protocolo, "cStat").child_value(), "100") == 0 &&
        xmlAssinado == escrito_.xml) {
        // The processed CT-e: the signed CT-e as sent and its protocol.
        QDir().mkpath(DiretorioXmlTomadorServico());
        QFile arquivo(QDir(DiretorioXmlTomadorServico()).filePath(escrito_.chave + QStringLiteral("-cte.xml")));
        if (arquivo.open(QIODevice::WriteOnly))
            arquivo.write("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" + xmlAssinado +
                          TextoXml(protocolo) + "</cteProc>");
    }
    return TextoXml(retCTe);
}

QByteArray MotorCTe::ConsultarCT(const QString& chave)
{
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    return net::SefazClient(configuracao).ConsultarSituacaoCTe(chave);
}

QByteArray MotorCTe::CancelarCTEvento(const QString& chave, const QString& protocolo, const QString& justificativa,
                                      const QString& dataHoraEvento, int sequencia)
{
    if (!config_.certificado)
        throw ErroCTe("Atenção! Informe o certificado digital da empresa para assinar o evento do CT-e.");
    const auto texto = [](const QString& valor) { return valor.trimmed().toHtmlEscaped().toUtf8(); };
    const QByteArray seq = QByteArray::number(sequencia);
    const QByteArray evento =
        "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"ID110111" +
        chave.toLatin1() + seq.rightJustified(3, '0') + "\"><cOrgao>" + chave.left(2).toLatin1() + "</cOrgao><tpAmb>" +
        QByteArray::number(int(config_.ambiente)) + "</tpAmb><CNPJ>" + config_.cnpj.toLatin1() + "</CNPJ><chCTe>" +
        chave.toLatin1() + "</chCTe><dhEvento>" + texto(dataHoraEvento) + "</dhEvento><tpEvento>110111</tpEvento>"
        "<nSeqEvento>" + seq + "</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento"
        "</descEvento><nProt>" + texto(protocolo) + "</nProt><xJust>" + texto(justificativa) +
        "</xJust></evCancCTe></detEvento></infEvento></eventoCTe>";
    const QByteArray assinado = net::SignEnveloped(evento, "infEvento", *config_.certificado);
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    const QByteArray resposta = net::SefazClient(configuracao).EnviarEventoCTe(assinado, chave);
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node ret = net::xml::Descendant(doc, "retEventoCTe");
    if (!ret)
        throw net::ENetError(Kind::Answer, QStringLiteral("A SEFAZ respondeu ao evento do CT-e sem o seu retorno."));
    const QByteArray retorno = TextoXml(ret);
    // What the CT-e keeps of its cancellation: the event as signed and
    // SEFAZ's registration of it.
    eventosCancelamento_.insert(chave, "<procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" +
                                           assinado + retorno + "</procEventoCTe>");
    return retorno;
}

QByteArray MotorCTe::ProcEventoCancelamentoCTe(const QString& chave)
{
    return eventosCancelamento_.value(chave);
}

QByteArray MotorCTe::StatusDoServico(net::ServicoStatus servico)
{
    net::ConfiguracaoSefaz configuracao = config_;
    configuracao.modelo = net::ModeloDocumento::CTe;
    return net::SefazClient(configuracao).ConsultarStatusServico(config_.codigoUf, servico);
}

QDateTime MotorCTe::VencimentoCertificado() const
{
    return config_.certificado ? config_.certificado->Certificate().expiryDate() : QDateTime();
}

QString MotorCTe::DiretorioXmlTomadorServico() const
{
    const QString padrao =
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("cte"));
    return InstallationSetting("NE_CTE_PASTA_XML", QStringLiteral("cte/pasta_xml"), padrao);
}

} // namespace ne::edoc::cte
