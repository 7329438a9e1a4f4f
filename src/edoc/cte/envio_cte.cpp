#include "edoc/cte/envio_cte.h"

#include "core/u_vorna_db.h"
#include "edoc/cte/cancelamento_cte.h"
#include "edoc/cte/consultas_cte.h"
#include "edoc/cte/escritor_cte.h"
#include "edoc/cte/situacao_cte.h"
#include "edoc/cte/tx2_cte.h"
#include "edoc/retornos_sefaz.h"
#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <optional>
#include <sstream>
#include <stdexcept>

namespace ne::edoc::cte {
namespace {

QString MensagemDe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The processed CT-e the component left for an answer about this CT-e.
QString XmlProcessado(const IComponenteCTe& componente, const QString& chave)
{
    QFile arquivo(QDir(componente.DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-cte.xml")));
    if (chave.isEmpty() || !arquivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(arquivo.readAll());
}

// A CT-e in FS-DA goes out on the security form with its DACTE: it is signed
// and kept, and goes to SEFAZ when the resolve finds SEFAZ back.
core::TRetornoManager RegistraContingencia(const LinhaCTe& linha, const QByteArray& assinado)
{
    SetarXmlCTe(QString::fromUtf8(assinado), linha.id_cte);
    core::TRetornoManager r;
    r.id_documento = linha.id_cte;
    r.numero_documento = linha.numero;
    r.chaveAcesso = linha.chave_acesso;
    r.situacao = QStringLiteral("P");
    r.descricaoFormaEmissao = QStringLiteral("FS-DA");
    r.descricaoRetorno = QStringLiteral("CT-e emitido em contingência FS-DA, a transmitir quando a SEFAZ voltar");
    return r;
}

// SEFAZ's answer to a CT-e's EPEC event: registered (with or without the
// CT-e, which SEFAZ has not seen yet), the CT-e waits in processing for the
// resolve to transmit it; refused, nothing stands and it is typed again.
core::TRetornoManager LeRespostaEPEC(const LinhaCTe& linha, const QByteArray& resposta)
{
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()), pugi::parse_default & ~pugi::parse_doctype);
    const pugi::xml_node info = net::xml::Descendant(doc, "infEvento");
    core::TRetornoManager r;
    r.id_documento = linha.id_cte;
    r.numero_documento = linha.numero;
    r.chaveAcesso = linha.chave_acesso;
    r.codigoRetorno = net::xml::Text(net::xml::Child(info, "cStat"));
    const bool registrado = r.codigoRetorno == u"135" || r.codigoRetorno == u"136";
    r.situacao = registrado ? QStringLiteral("P") : QStringLiteral("D");
    r.descricaoFormaEmissao = QStringLiteral("EPEC");
    r.descricaoRetorno = registrado ? QStringLiteral("CT-e emitido em contingência EPEC (evento %1), a transmitir quando "
                                                     "a SEFAZ voltar")
                                          .arg(net::xml::Text(net::xml::Child(info, "nProt")))
                                    : net::xml::Text(net::xml::Child(info, "xMotivo"));
    return r;
}

// The registration SEFAZ accepted for the key, as the engine kept it beside
// the CT-e; empty when there is none of that key.
QByteArray RegistroEpecDoComponente(const IComponenteCTe& componente, const QString& chave)
{
    if (chave.size() != 44)
        return {};
    QFile arquivo(QDir(componente.DiretorioXmlTomadorServico()).filePath(chave + QStringLiteral("-epec.xml")));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// The protocol of an EPEC registration SEFAZ accepted (135/136) for the key;
// empty for any other registration.
QString ProtocoloEpecAceito(const QByteArray& registro, const QString& chave)
{
    pugi::xml_document doc;
    if (chave.isEmpty() ||
        !doc.load_buffer(registro.constData(), size_t(registro.size()), pugi::parse_default & ~pugi::parse_doctype))
        return {};
    const pugi::xml_node info = net::xml::Child(net::xml::Descendant(doc, "retEventoCTe"), "infEvento");
    const QString cStat = net::xml::Text(net::xml::Child(info, "cStat"));
    if (net::xml::Text(net::xml::Child(info, "chCTe")) != chave || (cStat != u"135" && cStat != u"136"))
        return {};
    return net::xml::Text(net::xml::Child(info, "nProt"));
}

// Whether an event that failed may have reached SEFAZ: one the engine
// refused, or could not sign, never left.
bool EventoPodeTerSaido(const std::exception& e)
{
    if (dynamic_cast<const ErroCTe*>(&e))
        return false;
    const auto* rede = dynamic_cast<const net::ENetError*>(&e);
    return !rede || rede->kind() != net::ENetError::Kind::Signature;
}

// The forms whose CT-e went out on paper with its signed XML kept, before
// SEFAZ authorised it.
bool EmitidoAntesDaSefaz(int forma)
{
    return forma == kFormaEmissaoFSDA || forma == kFormaEmissaoEPEC;
}

core::TRetornoManager LeResposta(const LinhaCTe& linha, const QByteArray& resposta, const IComponenteCTe& componente,
                                 const FormaEmissaoCTe& forma)
{
    core::TRetornoManager r = LerRetornoEnvioLote(QString::fromUtf8(resposta));
    if (r.chaveAcesso.isEmpty())
        r.chaveAcesso = linha.chave_acesso;
    r.codigoRetorno = r.situacao.trimmed();
    r.descricaoRetorno = r.descricaoSituacao;
    r.situacao = SituacaoPorCodigoRetorno(r.codigoRetorno.toInt());
    // SEFAZ's "2026-12-18T14:05:09-03:00" as the situation writer reads it.
    if (r.dataAutorizacao.contains(u'T'))
        r.dataAutorizacao = ConverteDataHoraSefaz(r.dataAutorizacao);
    r.id_documento = linha.id_cte;
    r.numero_documento = linha.numero;
    r.descricaoFormaEmissao = forma.descricao;
    if (r.chaveAcesso == linha.chave_acesso) {
        const QString processado = XmlProcessado(componente, r.chaveAcesso);
        if (!processado.isEmpty()) {
            SetarXmlCTe(processado, linha.id_cte);
            r.XML = std::make_shared<QStringList>(processado.split(u'\n'));
        }
    }
    return r;
}

// SEFAZ's code for a CT-e it has no record of.
constexpr int kCTeNaoConsta = 217;

struct CTeEmProcessamento {
    bool emProcessamento = false;
    int forma = 1;
    QByteArray guardado;  // the signed CT-e kept by an FS-DA or EPEC send
    QByteArray registroEpec;  // the EPEC registration SEFAZ accepted
};

CTeEmProcessamento LeCTe(int idCte)
{
    const auto linhas = LinhasCTe(QStringLiteral("SELECT SITUACAO, FORMA_EMISSAO, ARQUIVO_CTE, XML_EPEC, ID_CTE "
                                                 "FROM VORNA_FIS.CTE WHERE ID_CTE = :ID_CTE"),
                                  idCte);
    CTeEmProcessamento c;
    if (linhas.empty())
        return c;
    const ColunasCTe col(linhas.front());
    c.emProcessamento = col.Texto("situacao") == u"P";
    c.forma = col.Inteiro("forma_emissao");
    c.guardado = col.Texto("arquivo_cte").toUtf8();
    c.registroEpec = col.Texto("xml_epec").toUtf8();
    return c;
}

// The processed CT-e of one SEFAZ holds authorised: the engine's file when
// the answer reached it, else the CT-e kept as it left paired with the
// protocol of the situation. Nothing when the protocol is another key's.
void GuardaProcessado(const LinhaCTe& linha, core::TRetornoManager& r, const IComponenteCTe& componente,
                      const QByteArray& guardado, const QByteArray& situacao)
{
    QString processado = XmlProcessado(componente, linha.chave_acesso);
    if (processado.isEmpty() && guardado.contains("<Signature") && !guardado.startsWith("<cteProc")) {
        pugi::xml_document doc;
        doc.load_buffer(situacao.constData(), size_t(situacao.size()), pugi::parse_default & ~pugi::parse_doctype);
        const pugi::xml_node protocolo = net::xml::Descendant(doc, "protCTe");
        if (!protocolo || net::xml::Text(net::xml::Descendant(protocolo, "chCTe")) != linha.chave_acesso ||
            !guardado.contains(("Id=\"CTe" + linha.chave_acesso + "\"").toLatin1()))
            return;
        std::ostringstream texto;
        protocolo.print(texto, "", pugi::format_raw | pugi::format_no_declaration);
        processado = QStringLiteral("<cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">") +
                     QString::fromUtf8(guardado) + QString::fromStdString(texto.str()) + QStringLiteral("</cteProc>");
    }
    if (processado.isEmpty())
        return;
    SetarXmlCTe(processado, linha.id_cte);
    r.XML = std::make_shared<QStringList>(processado.split(u'\n'));
}

} // namespace

namespace {

// The consultation's answer read as the CT-e's return, as a transmission's
// answer would be.
void CompletaRetornoConsulta(core::TRetornoManager& r, const LinhaCTe& linha, int codigo)
{
    if (r.chaveAcesso.isEmpty())
        r.chaveAcesso = linha.chave_acesso;
    r.codigoRetorno = r.situacao.trimmed();
    r.descricaoRetorno = r.descricaoSituacao;
    r.situacao = SituacaoPorCodigoRetorno(codigo);
    r.id_documento = linha.id_cte;
    r.numero_documento = linha.numero;
    if (r.dataAutorizacao.contains(u'T'))
        r.dataAutorizacao = ConverteDataHoraSefaz(r.dataAutorizacao);
}

// The resolved return closes the CT-e as its state says and is shown.
void AplicaRetornoResolve(core::TRetornoManager& r, const LinhaCTe& linha, const CTeEmProcessamento& cte,
                          const IComponenteCTe& componente, const QByteArray& situacao, ui::RoadLog& log)
{
    if (r.situacao == u"P" || r.situacao.isEmpty()) {
        // SEFAZ has not decided yet: the CT-e stays in processing.
        log.Write(QStringLiteral("Setando parâmetros ..."));
        log.Write(QStringLiteral("Resolvendo CTe..."));
    } else if (r.descricaoRetorno.trimmed().isEmpty()) {
        r.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
    }
    if (r.situacao == u"A")
        GuardaProcessado(linha, r, componente, cte.guardado, situacao);
    if (r.situacao == u"C") {
        // Cancelled at SEFAZ while the CT-e waited here (its
        // cancellation's closing failed): closed as that closing would.
        FecharCTeCanceladoComponente(linha.id_cte, r.chaveAcesso, r.protocoloCancelamento, r.dataCancelamento,
                                     situacao);
        if (r.descricaoRetorno.trimmed().isEmpty())
            r.descricaoRetorno = QStringLiteral("Cancelamento de CT-e homologado");
    }
    log.Write(QStringLiteral("Processando retorno..."));
    AtualizarSituacaoCTe(r, true);
    ExibirRetornoCTe(r, log);
}

// One CT-e in processing asked of SEFAZ again; a failure is its red line.
void ResolveCTeEmProcessamento(const EnvioCTe& selecao, const LinhaCTe& linha, const CTeEmProcessamento& cte,
                               IComponenteCTe& componente, ui::RoadLog& log)
{
    try {
        log.Write(QStringLiteral("Consultando CTe ..."));
        const QByteArray situacao = componente.ConsultarCT(linha.chave_acesso);
        core::TRetornoManager r = LerRetornoConsultaSituacao(QString::fromUtf8(situacao));
        const int codigo = r.situacao.trimmed().toInt();
        // SEFAZ holds the EPEC of this CT-e: it travels on its DACTE.
        const QString protocoloEpec =
            cte.forma == kFormaEmissaoEPEC ? ProtocoloEpecAceito(cte.registroEpec, linha.chave_acesso) : QString();
        if (codigo == kCTeNaoConsta && EmitidoAntesDaSefaz(cte.forma) && cte.guardado.contains("<Signature")) {
            // The CT-e travels with its DACTE: its number must not be
            // issued again, so the kept CT-e goes to SEFAZ now.
            if (!protocoloEpec.isEmpty())
                log.Write(QStringLiteral("CTe %1: transmitindo o CT-e registrado em EPEC (protocolo %2)")
                              .arg(linha.numero, protocoloEpec));
            const QByteArray resposta = componente.EnviarCTSincrono(cte.guardado);
            r = LeResposta(linha, resposta, componente, selecao.forma);
        } else if (codigo == kCTeNaoConsta && !protocoloEpec.isEmpty()) {
            // Registered and on the road, but the CT-e it registered is not
            // kept: typing it again would issue another CT-e under that
            // number, so it waits in processing.
            log.Write(QStringLiteral("CTe %1: registrado em EPEC (protocolo %2), mas o CT-e assinado não está "
                                     "gravado; o CT-e permanece em processamento.")
                          .arg(linha.numero, protocoloEpec),
                      ui::LogColor::Red);
            return;
        } else {
            CompletaRetornoConsulta(r, linha, codigo);
        }
        AplicaRetornoResolve(r, linha, cte, componente, situacao, log);
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(": ") + MensagemDe(e), ui::LogColor::Red);
    }
}

} // namespace

void ResolverCTe(const EnvioCTe& selecao, IComponenteCTe& componente, ui::RoadLog& log)
{
    if (selecao.forma.codigo != 1) {
        log.Write(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), ui::LogColor::Red);
        return;
    }
    for (const LinhaCTe& linha : selecao.linhas) {
        if (!selecao.selecionados.contains(linha.id_cte))
            continue;
        const CTeEmProcessamento cte = LeCTe(linha.id_cte);
        if (!cte.emProcessamento)
            continue;
        ResolveCTeEmProcessamento(selecao, linha, cte, componente, log);
        // A blank line between the CT-e in the progress log.
        log.Write({});
    }
}

QByteArray IComponenteCTe::CancelarCTEvento(const QString&, const QString&, const QString&, const QString&, int)
{
    throw std::runtime_error("Função não disponível: cancelamento de CT-e por este componente.");
}

QByteArray IComponenteCTe::ProcEventoCancelamentoCTe(const QString&)
{
    return {};
}

QByteArray IComponenteCTe::StatusDoServico(net::ServicoStatus)
{
    throw std::runtime_error("Função não disponível: status do serviço de CT-e por este componente.");
}

QByteArray IComponenteCTe::EnviarEventoEPEC(const QByteArray&, const QString&)
{
    throw std::runtime_error("Função não disponível: EPEC de CT-e por este componente.");
}

QDateTime IComponenteCTe::VencimentoCertificado() const
{
    return {};
}

void IComponenteCTe::ExportarDACTEParaPDF(const QByteArray&, const QString&, const QString&, const QByteArray&)
{
    throw std::runtime_error("Função não disponível: DACTE por este componente.");
}

bool IComponenteCTe::ImprimirDACTE(const QByteArray&, const QString&, const QString&, const QByteArray&)
{
    throw std::runtime_error("Função não disponível: DACTE por este componente.");
}

void AtualizarSituacaoCTe(const core::TRetornoManager& retorno, bool resolvendo)
{
    if (retorno.situacao == u"A")
        SetarSituacaoCTeAutorizado(retorno);
    else if (retorno.situacao == u"G")
        SetarSituacaoCTeDenegado(retorno.id_documento);
    else if (retorno.situacao == u"P")
        SetarSituacaoCTeProcessamento(retorno.id_documento);
    else if (retorno.situacao == u"D" && resolvendo)
        SetarSituacaoCTeDigitacao(retorno.id_documento);
}

void ExibirRetornoCTe(const core::TRetornoManager& retorno, ui::RoadLog& log)
{
    const QString inicio = QStringLiteral("CTe: ") + retorno.numero_documento + QStringLiteral(" : Resultado: ");
    const bool contingencia = retorno.descricaoFormaEmissao == u"FS-DA" || retorno.descricaoFormaEmissao == u"EPEC";
    if (retorno.situacao == u"C" || (retorno.situacao == u"P" && contingencia)) {
        log.Write(inicio + retorno.descricaoRetorno, ui::LogColor::Green);
        return;
    }
    const QString linha = inicio + retorno.codigoRetorno.trimmed() + QStringLiteral("  ") + retorno.descricaoRetorno;
    if (retorno.situacao == u"A")
        log.Write(linha, ui::LogColor::Green);
    else if (retorno.situacao == u"P" || retorno.situacao == u"D" || retorno.situacao == u"G")
        log.Write(linha, ui::LogColor::Red);
    else
        log.Write(linha);
}

namespace {

// The CT-e's TX2 built, turned into XML and signed; `enviada` takes the key
// the CT-e goes with. Nothing signed: the CT-e is typed again, its line told.
std::optional<QByteArray> AssinaCTe(const LinhaCTe& linha, LinhaCTe& enviada, IComponenteCTe& componente,
                                    ui::RoadLog& log)
{
    try {
        TCTe cte;
        cte.id_cte = linha.id_cte;
        cte.chave_acesso = linha.chave_acesso;
        MontarTX2CTe(cte, CaminhoCTe::Componente, log);
        enviada.chave_acesso = cte.chave_acesso;
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(" enviado a SEFAZ."));
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(" aguardando retorno da SEFAZ"));
        return componente.AssinarCT(componente.GerarXMLporTX2(*cte.CTe));
    } catch (const std::exception& e) {
        // Nothing went out: the CT-e is typed again, not left pending.
        SetarSituacaoCTeDigitacao(linha.id_cte);
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(": ") + MensagemDe(e), ui::LogColor::Red);
        return std::nullopt;
    }
}

// The EPEC registration as the engine filed it, kept on the CT-e too; should
// that fail, the CT-e still waits in processing on its file.
void GuardaRegistroEpec(const LinhaCTe& linha, const LinhaCTe& enviada, const IComponenteCTe& componente,
                        ui::RoadLog& log)
{
    try {
        SetarRegistroEpecCTe(QString::fromUtf8(RegistroEpecDoComponente(componente, enviada.chave_acesso)),
                             linha.id_cte);
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(": ") + MensagemDe(e), ui::LogColor::Red);
    }
}

// The signed CT-e registered at SEFAZ by an EPEC event; `ultimo` takes its
// return once the event was answered.
void RegistraEmEpec(const EnvioCTe& envio, const LinhaCTe& linha, const LinhaCTe& enviada, const QByteArray& assinado,
                    IComponenteCTe& componente, ui::RoadLog& log, core::TRetornoManager& ultimo)
{
    // Kept before the event leaves: once it may have reached SEFAZ,
    // the resolve transmits this very CT-e.
    SetarXmlCTe(QString::fromUtf8(assinado), linha.id_cte);
    QByteArray resposta;
    try {
        resposta = componente.EnviarEventoEPEC(assinado, FormataDataHoraSefaz(envio.fuso, core::DataHoraServidor()));
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(": ") + MensagemDe(e), ui::LogColor::Red);
        if (EventoPodeTerSaido(e))
            throw;
        // Nothing reached SEFAZ: its number is on no DACTE yet.
        SetarSituacaoCTeDigitacao(linha.id_cte);
        return;
    }
    ultimo = LeRespostaEPEC(enviada, resposta);
    if (ultimo.situacao == u"D")
        SetarSituacaoCTeDigitacao(linha.id_cte);
    ExibirRetornoCTe(ultimo, log);
    if (ultimo.situacao == u"P")
        GuardaRegistroEpec(linha, enviada, componente, log);
    log.Write(QString());
}

// The signed CT-e transmitted to SEFAZ; `ultimo` takes its return.
void TransmiteCTe(const EnvioCTe& envio, const LinhaCTe& linha, const LinhaCTe& enviada, const QByteArray& assinado,
                  IComponenteCTe& componente, ui::RoadLog& log, core::TRetornoManager& ultimo)
{
    // Kept before it leaves, as SEFAZ will hold it: a session that ends
    // before the answer is stored leaves the resolve the CT-e to pair
    // with the protocol SEFAZ gives.
    SetarXmlCTe(QString::fromUtf8(assinado), linha.id_cte);
    QByteArray resposta;
    try {
        resposta = componente.EnviarCTSincrono(assinado);
    } catch (const std::exception& e) {
        // It may have reached SEFAZ: it stays in processing for the resolve.
        log.Write(QStringLiteral("CTe ") + linha.numero + QStringLiteral(": ") + MensagemDe(e), ui::LogColor::Red);
        throw;
    }
    try {
        ultimo = LeResposta(enviada, resposta, componente, envio.forma);
        AtualizarSituacaoCTe(ultimo, false);
        ExibirRetornoCTe(ultimo, log);
        log.Write(QString());
    } catch (const std::exception& e) {
        log.Write(MensagemDe(e), ui::LogColor::Red);
    }
}

} // namespace

core::TRetornoManager EnviarLoteCTe(const EnvioCTe& envio, IComponenteCTe& componente, ui::RoadLog& log)
{
    core::TRetornoManager ultimo;
    // CT-e in NFF are issued by the national application, not by this one.
    if (envio.forma.codigo == kFormaEmissaoNFF) {
        log.Write(QStringLiteral("Função não disponível: envio de CT-e em NFF"), ui::LogColor::Red);
        return ultimo;
    }
    for (const LinhaCTe& linha : envio.linhas) {
        if (!envio.selecionados.contains(linha.id_cte))
            continue;
        // A CT-e SEFAZ would refuse stays in typing, its red lines told.
        if (!ValidarCTe(linha.chave_acesso, linha.id_cte, log))
            continue;
        SetarFormaEmissaoCTe(linha.id_cte, envio.forma.codigo, envio.motivoContingencia);
        SetarSituacaoCTeProcessamento(linha.id_cte);
        // The key as the CT-e goes: the form it carries may have changed it.
        LinhaCTe enviada = linha;
        const std::optional<QByteArray> assinado = AssinaCTe(linha, enviada, componente, log);
        if (!assinado)
            continue;
        if (envio.forma.codigo == kFormaEmissaoFSDA) {
            ultimo = RegistraContingencia(enviada, *assinado);
            ExibirRetornoCTe(ultimo, log);
            log.Write(QString());
        } else if (envio.forma.codigo == kFormaEmissaoEPEC) {
            RegistraEmEpec(envio, linha, enviada, *assinado, componente, log, ultimo);
        } else {
            TransmiteCTe(envio, linha, enviada, *assinado, componente, log, ultimo);
        }
    }
    return ultimo;
}

} // namespace ne::edoc::cte
