/*
 * Sends cargo manifests to SEFAZ one by one through a signing component and brings those left in
 * processing to SEFAZ's state. The send commits 'P' before transmitting, turns the answer into a
 * situation letter, stores it with its XML and logs it. The resolve consults by key and goes
 * through the same storing step. Two parsers reduce the send's and the consultation's XML to one
 * return record, and the storing step works from its situation, key and document id. The situation
 * letter on the table is the shared state: whatever fails after transmission starts must leave
 * 'P', because only a resolve can then tell what SEFAZ holds.
 */
#include "edoc/mdfe/roads_mdfe_nativo.h"

#include "core/data_module.h"
#include "edoc/componente_mdfe.h"
#include "edoc/manager_cliente.h"
#include "edoc/nativo/escritor_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/situacao_nota.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>

#include <pugixml.hpp>

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace ne::edoc::mdfe {
namespace {

// SEFAZ's codes of a manifest it authorised and of one it has no record of.
const QString kAutorizado = QStringLiteral("100");
constexpr int kNaoConsta = 217;

// The parameter name has to match the :ID_MDFE placeholder that ends the UPDATE statements built
// here; each writer adds its own values to this base.
data::Params IdDoManifesto(double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_MDFE")).SetAsFloat(id);
    return params;
}

// Reads what() as UTF-8, which suits the errors rethrown below, since toStdString encodes them
// that way and accents survive the round trip.
QString TextoDoErro(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

void AvisoNativo(ContextoMDFeNativo& contexto, const QString& texto)
{
    contexto.log.Ask({.text = texto, .icon = ui::mtWarning, .buttons = ui::mbOK});
}

// Drops a namespace prefix, so "ns2:cStat" and "cStat" compare equal. The pointer returned lies
// inside the node's own name and lives only as long as its document.
const char* NomeLocal(const pugi::xml_node& no)
{
    const char* nome = no.name();
    const char* doisPontos = std::strchr(nome, ':');
    return doisPontos ? doisPontos + 1 : nome;
}

// Depth-first search in document order, so the first match wins: asked for cStat under an answer's
// root, it finds the root's own before one nested in a later protocol. The node given is not
// itself tested, and no match yields a null node.
pugi::xml_node Procura(const pugi::xml_node& raiz, const char* nome)
{
    return raiz.find_node([nome](const pugi::xml_node& n) { return std::strcmp(NomeLocal(n), nome) == 0; });
}

// A null node passes through as empty text, so a missing element or an unparsable answer reads as
// "" and needs no check by the caller.
QString Texto(const pugi::xml_node& raiz, const char* nome)
{
    return QString::fromUtf8(Procura(raiz, nome).child_value()).trimmed();
}

// The 'T' between date and time marks SEFAZ's form; a date without it, or an empty one, passes
// unchanged, so applying this to an already converted date does no harm.
QString DataSefaz(const QString& texto)
{
    return texto.contains(u'T') ? ConverteDataHoraSefaz(texto) : texto;
}

// The key of the manifest in the form it goes out in: the form is one of
// its digits, and so is the check digit over them.
QString ChaveNaForma(const QString& chave, int forma)
{
    // A key that is not 44 characters long is returned as it came. Otherwise 34 characters are
    // kept, the one at index 34 becomes the form, the next 8 are kept, and the digit computed over
    // those 43 closes the key. The form must therefore be a single digit. Running it again with
    // the same form gives the same key.
    if (chave.size() != 44)
        return chave;
    QString nova = chave.left(34) + QString::number(forma) + chave.mid(35, 8);
    return nova + QString::number(nativo::DigitoVerificadorChave(nova));
}

void GravaChave(double id, const QString& chave)
{
    data::Params params = IdDoManifesto(id);
    params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(chave);
    GravaComCommit(QStringLiteral("Problemas ao gravar a chave de acesso do MDFe"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET CHAVE_ACESSO = :CHAVE WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

// The column name is spliced into the statement, since a column cannot be bound as a parameter;
// pass only literals from the code. The XML itself is bound.
void GravaXml(double id, const char* coluna, const QString& xml)
{
    data::Params params = IdDoManifesto(id);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsMemo(xml);
    GravaComCommit(QStringLiteral("Problemas ao setar o XML no MDFe!"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET %1 = :XML WHERE ID_MDFE = :ID_MDFE").arg(QLatin1String(coluna)),
                   std::move(params));
}

QString XmlProcessado(const IComponenteMDFe& componente, const QString& chave)
{
    QFile arquivo(QDir(componente.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-mdfe.xml")));
    // The key is tested as well as the open, so an empty key never reads a file named just
    // "-mdfe.xml". An empty result tells the caller to leave the stored XML alone.
    if (chave.isEmpty() || !arquivo.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(arquivo.readAll());
}

void SetarSituacaoMDFeCanceladoNativo(const core::TRetornoManager& r)
{
    data::Params params = IdDoManifesto(r.id_documento);
    data::Param& xml = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    // With no XML in the answer the parameter keeps no value, and the NVL in the statement then
    // preserves the cancellation XML already stored. The protocol number below works the same way;
    // the date has no such guard and is overwritten each time.
    if (!r.xmlDestinatario.isEmpty())
        xml.SetAsMemo(r.xmlDestinatario);
    params.CreateParam(data::ftString, QStringLiteral("DATA")).SetAsString(r.dataCancelamento.trimmed());
    // The cancellation's protocol as SEFAZ registered it: the situation's,
    // else its event's (a cancellation finished by the resolve).
    QString protocolo = r.protocoloCancelamento.trimmed();
    if (protocolo.isEmpty() && !r.xmlDestinatario.isEmpty()) {
        pugi::xml_document evento;
        const QByteArray texto = r.xmlDestinatario.toUtf8();
        evento.load_buffer(texto.constData(), size_t(texto.size()));
        // The search starts at retEventoMDFe because the cancellation request earlier in the event
        // carries an nProt too, that of the authorisation being cancelled.
        protocolo = Texto(Procura(evento, "retEventoMDFe"), "nProt");
    }
    data::Param& numero = params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO"));
    if (!protocolo.isEmpty())
        numero.SetAsString(protocolo);
    GravaComCommit(QStringLiteral("Problemas ao setar a MDFe Cancelado"),
                   QStringLiteral("UPDATE VORNA_FIS.MDFE SET SITUACAO_MDFE = 'C', XML_CANCELAMENTO = "
                                  "NVL(:XML, XML_CANCELAMENTO), NUMERO_PROTOCOLO_CANCELAMENTO = NVL(:PROTOCOLO, "
                                  "NUMERO_PROTOCOLO_CANCELAMENTO), DATA_CANCELAMENTO = TO_DATE(:DATA, "
                                  "'DD/MM/YYYY HH24:MI:SS') WHERE ID_MDFE = :ID_MDFE"),
                   std::move(params));
}

// The parsers know only the answer and the key. The id added here is what the writers update by,
// and the form's description is what later decides whether a 'P' stores the signed XML.
core::TRetornoManager ComDadosDoManifesto(core::TRetornoManager r, const MDFeSelecionado& m, const FormaEmissaoMDFe& forma)
{
    r.id_documento = m.id;
    r.numero_documento = m.numero;
    r.descricaoFormaEmissao = forma.descricao;
    if (r.chaveAcesso.isEmpty())
        r.chaveAcesso = m.chave;
    return r;
}

// The text of one manifest as the component converts it: the batch lines
// and the manifest's records.
QStringList Tx2DoComponente(const TMDFe& mdfe)
{
    return QStringList{tx2::kFormato} + mdfe.MDFe;
}

} // namespace

core::TRetornoManager RetornoEnvioMDFe(const QByteArray& resposta, const QString& chave)
{
    core::TRetornoManager r = LerRetornoEnvioLote(QString::fromUtf8(resposta));
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()));
    const pugi::xml_node protocolo = Procura(doc, "protMDFe");
    // The manifest's own protocol decides the outcome when there is one; without it the situation
    // read from the batch answer serves as the code, which is how REGISTRADA can reach the test
    // below.
    r.codigoRetorno = protocolo ? Texto(protocolo, "cStat") : r.situacao.trimmed();
    r.descricaoRetorno = protocolo ? Texto(protocolo, "xMotivo") : r.descricaoSituacao;
    r.dataAutorizacao = DataSefaz(r.dataAutorizacao);
    if (r.codigoRetorno == u"REGISTRADA") {
        // The order of these tests matters: the key is compared before code 100 is accepted. A 100
        // for this key gives 'A', while a 100 for another key gives 'P' with the protocol cleared,
        // so a foreign authorisation is never stored on this manifest.
        r.situacao = QStringLiteral("P");
    } else if (protocolo && Texto(protocolo, "chMDFe") != chave) {
        r.situacao = QStringLiteral("P");
        r.descricaoRetorno = QStringLiteral("A SEFAZ devolveu o protocolo de outra chave (%1): o MDF-e fica em "
                                            "processamento para o Resolve.")
                                 .arg(Texto(protocolo, "chMDFe"));
        r.protocolo.clear();
    } else if (r.codigoRetorno == kAutorizado) {
        r.situacao = QStringLiteral("A");
    } else {
        // Any other code is mapped by the shared table, and the protocol is dropped because it
        // authorises nothing.
        r.situacao = SituacaoPorCodigoRetorno(r.codigoRetorno.toInt());
        r.protocolo.clear();
    }
    r.chaveAcesso = chave;
    return r;
}

core::TRetornoManager RetornoConsultaMDFe(const QByteArray& resposta, const QString& chave)
{
    core::TRetornoManager r = LerRetornoConsultaSituacao(QString::fromUtf8(resposta));
    pugi::xml_document doc;
    doc.load_buffer(resposta.constData(), size_t(resposta.size()));
    const pugi::xml_node raiz = Procura(doc, "retConsSitMDFe");
    r.codigoRetorno = Texto(raiz, "cStat");
    r.descricaoRetorno = Texto(raiz, "xMotivo");
    const int codigo = r.codigoRetorno.toInt();
    // An authorisation read back must be of this manifest.
    const pugi::xml_node protocolo = Procura(raiz, "protMDFe");
    // Clearing the protocol here feeds the test below: an 'A' left without one becomes 'P', so the
    // manifest waits for another resolve instead of being stored as authorised without proof.
    if (protocolo && Texto(protocolo, "chMDFe") != chave)
        r.protocolo.clear();
    r.situacao = SituacaoPorCodigoRetorno(codigo);
    if (r.situacao == u"A" && r.protocolo.isEmpty())
        r.situacao = QStringLiteral("P");
    // Only a cancelled manifest needs its event. Other event types are skipped, and if several of
    // type 110111 came, the last would be kept.
    if (r.situacao == u"C")
        for (pugi::xml_node evento = raiz.child("procEventoMDFe"); evento; evento = evento.next_sibling("procEventoMDFe"))
            if (Texto(evento, "tpEvento") == u"110111") {
                std::ostringstream texto;
                // Printed raw, with no indentation added: the event is signed, and extra
                // whitespace would change the signed content.
                evento.print(texto, "", pugi::format_raw | pugi::format_no_declaration);
                r.xmlDestinatario = QString::fromStdString(texto.str());
            }
    r.dataAutorizacao = DataSefaz(r.dataAutorizacao);
    r.dataCancelamento = DataSefaz(r.dataCancelamento);
    r.dataEncerramento = DataSefaz(r.dataEncerramento);
    r.chaveAcesso = chave;
    return r;
}

// Writes nothing for a situation it does not list, nor for 'D' unless aceitaDigitacao is true. The
// send passes false, so a manifest whose answer maps to 'D' keeps the 'P' written before
// transmission until the resolve, which passes true, returns it to typing.
void atualizarSituacaoMDFe(ContextoMDFeNativo& contexto, const core::TRetornoManager& r, bool aceitaDigitacao)
{
    if (r.situacao == u"A") {
        const QString processado = XmlProcessado(contexto.componente, r.chaveAcesso);
        // The XML goes in before the situation, so a failure between the two leaves the manifest
        // in 'P' and the resolve can repeat both. A missing processed file does not hold back the
        // authorisation.
        if (!processado.isEmpty())
            GravaXml(r.id_documento, "ARQUIVO_MDFE", processado);
        setarSituacaoMDFeAutorizado(r);
    } else if (r.situacao == u"G") {
        setarSituacaoMDFeDenegado(r.id_documento);
    } else if (r.situacao == u"C") {
        SetarSituacaoMDFeCanceladoNativo(r);
    } else if (r.situacao == u"E") {
        setarSituacaoMDFeEncerrado(r);
    } else if (r.situacao == u"P") {
        // A manifest issued offline travels with its DAMDFE: the signed
        // manifest is its document until SEFAZ authorises it.
        if (r.descricaoFormaEmissao == u"CONTINGENCIA") {
            QFile assinado(QDir(contexto.componente.DiretorioXmlDestinatario()).filePath(r.chaveAcesso +
                                                                                         QStringLiteral("-env.xml")));
            if (assinado.open(QIODevice::ReadOnly))
                GravaXml(r.id_documento, "ARQUIVO_MDFE", QString::fromUtf8(assinado.readAll()));
        }
        setarSituacaoMDFeProcessamento(r.id_documento);
    } else if (r.situacao == u"D" && aceitaDigitacao) {
        setarSituacaoMDFeDigitacao(r.id_documento);
    }
}

// Entry point of the send: errors end here as a red line and do not reach the caller. The load
// list's notes are checked on the first manifest only, and a refusal there or in the selection
// checks returns before anything is written.
void enviarMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    try {
        if (!selecao.empty())
            if (const std::optional<QString> bloqueio = NotaBloqueiaEnvioMDFe(selecao.front())) {
                AvisoNativo(contexto, *bloqueio);
                return;
            }
        // The checks read the selection and the mode only: no server is asked.
        const ClienteManager semServidor;
        ContextoMDFe checagem{semServidor, contexto.log, contexto.forma, contexto.motivoContingencia, {}};
        if (!verificarSelecaoEnvioMDFe(checagem, selecao, OperacaoMDFe::Envio))
            return;
        enviarLoteMDFe(contexto, selecao);
        contexto.log.Write({});
    } catch (const std::exception& e) {
        contexto.log.Write(TextoDoErro(e), ui::LogColor::Red);
    }
}

core::TRetornoManager enviarLoteMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    // A hash that cannot be formed stops the send before any manifest
    // leaves typing.
    for (const MDFeSelecionado& m : selecao)
        ExigeCodigoCSRTMDFe(m.id);
    // Set before the loop because conversion, signing and transmission of each manifest all go
    // through this component; the whole selection shares one form and one batch number.
    contexto.componente.ModoOperacao(contexto.forma.codigo);
    const double lote = numeroLoteMDFe();
    core::TRetornoManager ultimo;
    for (const MDFeSelecionado& selecionado : selecao) {
        MDFeSelecionado m = selecionado;
        m.chave = ChaveNaForma(m.chave, contexto.forma.codigo);
        TMDFe mdfe;
        mdfe.id_mdfe = m.id;
        mdfe.chave_acesso = m.chave;
        QByteArray assinado;
        try {
            // selecionado still holds the key as listed, so the key is written only when the form
            // changed it. That write stays even if a later step fails, which is harmless: the next
            // send derives the key again from its own form.
            if (m.chave != selecionado.chave)
                GravaChave(m.id, m.chave);
            setarFormaEmissaoMDFe(mdfe, contexto.forma, contexto.motivoContingencia);
            // 'P' is stored before the manifest can leave, so an interruption from here on leaves
            // it where the resolve will pick it up.
            setarSituacaoMDFeProcessamento(m.id);
            montarTX2MDFe(mdfe, lote);
            assinado = contexto.componente.AssinarMDFe(contexto.componente.ConverterTx2ParaXml(Tx2DoComponente(mdfe)));
        } catch (const std::exception& e) {
            // Nothing went out: the manifest is typed again, not left pending.
            setarSituacaoMDFeDigitacao(m.id);
            contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(": ") + TextoDoErro(e),
                               ui::LogColor::Red);
            continue;
        }
        contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(" enviado a SEFAZ, aguardando retorno..."));
        QByteArray resposta;
        try {
            // The dividing point between the two error paths: a failure before this call returns
            // the manifest to typing and goes on to the next one, while a failure in it keeps 'P'
            // and ends the loop, leaving the later manifests as they were.
            resposta = contexto.componente.EnviarMDFeSincrono(assinado);
        } catch (const std::exception& e) {
            // It may have reached SEFAZ: it stays in processing for the
            // resolve, and the rest of the selection waits.
            throw std::runtime_error((QStringLiteral("MDFe ") + m.numero + QStringLiteral(": ") + TextoDoErro(e) +
                                      QStringLiteral(" O MDF-e fica em processamento: use o Resolve."))
                                         .toStdString());
        }
        try {
            ultimo = ComDadosDoManifesto(RetornoEnvioMDFe(resposta, m.chave), m, contexto.forma);
            atualizarSituacaoMDFe(contexto, ultimo, false);
            exibirRetornoMDFe(contexto.log, ultimo);
            // Called only after the authorisation is stored and shown. If it throws, the error is
            // logged, the manifest stays authorised and the loop continues.
            if (ultimo.situacao == u"A" && contexto.aposAutorizacao)
                contexto.aposAutorizacao(ultimo);
        } catch (const std::exception& e) {
            contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(": ") + TextoDoErro(e),
                               ui::LogColor::Red);
        }
    }
    // The last answer read, not necessarily that of the last manifest selected: one that failed
    // before transmission leaves the previous value, and if none got an answer this is a default
    // record.
    return ultimo;
}

// Runs in normal mode only. Each manifest's own errors are caught in resolverUmMDFe, so one that
// fails does not stop the others; the catch here covers the checks and the mode change.
void resolverMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao)
{
    try {
        if (contexto.forma.codigo != 1) {
            AvisoNativo(contexto, QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
            return;
        }
        const ClienteManager semServidor;
        ContextoMDFe checagem{semServidor, contexto.log, contexto.forma, {}, {}};
        if (!verificarSelecaoEnvioMDFe(checagem, selecao, OperacaoMDFe::Resolucao))
            return;
        contexto.componente.ModoOperacao(1);
        for (const MDFeSelecionado& m : selecao) {
            resolverUmMDFe(contexto, m);
            contexto.log.Write({});
        }
    } catch (const std::exception& e) {
        contexto.log.Write(TextoDoErro(e), ui::LogColor::Red);
    }
}

core::TRetornoManager resolverUmMDFe(ContextoMDFeNativo& contexto, const MDFeSelecionado& m)
{
    core::TRetornoManager r;
    contexto.log.Write(QStringLiteral("Consultando MDFe ..."));
    QByteArray resposta;
    try {
        // Uses the stored key as it is, without changing its form digit, since that is the key
        // under which the manifest was sent.
        resposta = contexto.componente.ConsultarMDFe(m.chave);
    } catch (const std::exception& e) {
        // SEFAZ was not heard: it may hold the manifest authorised.
        contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(": ") + TextoDoErro(e) +
                               QStringLiteral(" O MDF-e continua em processamento."),
                           ui::LogColor::Red);
        // Returns a default record and writes nothing, so the manifest remains 'P' and can be
        // resolved again.
        return r;
    }
    try {
        // A manifest held from a contingency went out now: its answer is the send's.
        const bool transmitido = resposta.contains("retMDFe");
        // The default form is NORMAL, so a manifest still in 'P' here does not have its stored XML
        // replaced by the signed file.
        r = ComDadosDoManifesto(transmitido ? RetornoEnvioMDFe(resposta, m.chave) : RetornoConsultaMDFe(resposta, m.chave),
                                m, FormaEmissaoMDFe{});
        if (r.codigoRetorno.toInt() == kNaoConsta || r.situacao == u"D")
            r.descricaoRetorno = r.descricaoRetorno.trimmed() +
                                 QStringLiteral(" - MDFe Resolvido, faça as correções e transmita novamente");
        contexto.log.Write(QStringLiteral("Processando retorno..."));
        atualizarSituacaoMDFe(contexto, r, true);
        exibirRetornoMDFe(contexto.log, r);
    } catch (const std::exception& e) {
        contexto.log.Write(QStringLiteral("MDFe ") + m.numero + QStringLiteral(": ") + TextoDoErro(e), ui::LogColor::Red);
    }
    return r;
}

} // namespace ne::edoc::mdfe
