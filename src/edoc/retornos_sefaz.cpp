/*
 * Turns the XML answers of SEFAZ's services into return records, and rewrites date-times between
 * SEFAZ's form and the ones used here. Each reader parses the text through Resposta, which finds
 * the answer element, then walks that element's children in document order and copies the named
 * ones into fields. Fields are simply assigned, so when two elements feed the same field the later
 * one in the answer wins. The functions after the readers stand apart from the XML walk: they map
 * status codes to situation letters, shift clocks to a state's offset and cut text out of a
 * string.
 */
#include "edoc/retornos_sefaz.h"

#include "platform/net/net_error.h"
#include "platform/net/xml_nodes.h"

#include <QRegularExpression>

#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>

namespace ne::edoc {
namespace {

using core::TRetornoManager;
using net::xml::Child;
using net::xml::LocalName;
using net::xml::Named;

QString ValorSefaz(const pugi::xml_node& node)
{
    return net::xml::Text(node);
}

QString DataHoraSefaz(const pugi::xml_node& node)
{
    return ConverteDataHoraSefaz(ValorSefaz(node));
}

// Text and comment nodes are skipped. Without an element child the result is a null node, which
// pugixml lets callers walk as a node with no children, so calls can be chained unchecked.
pugi::xml_node PrimeiroFilho(const pugi::xml_node& node)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            return child;
    return {};
}

// The element children of a node, in document order.
void ParaCadaFilho(const pugi::xml_node& node, const std::function<void(const pugi::xml_node&)>& faz)
{
    for (pugi::xml_node child : node.children())
        if (child.type() == pugi::node_element)
            faz(child);
}

std::shared_ptr<QStringList> Linhas(const QString& resposta)
{
    // The two-character break comes first in the pattern, otherwise each Windows line end would
    // add an empty line.
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    return std::make_shared<QStringList>(resposta.split(quebra));
}

// The answer's root element; null when the text holds no element. A text
// that is not XML throws. In a SOAP envelope, the answer element inside the
// body (the service's "...Result" wrappers skipped).
class Resposta {
public:
    explicit Resposta(const QString& texto)
    {
        // load_buffer parses a copy of the bytes, so this buffer may end with the constructor
        // while the nodes live on.
        const QByteArray utf8 = texto.toUtf8();
        // No DTD is read and no external entity expanded.
        const pugi::xml_parse_result lido =
            doc_.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default & ~pugi::parse_doctype);
        // Must come before the general test, because pugixml counts this status as a failure too.
        // An empty answer therefore leaves a null root, and the readers find no children instead
        // of throwing.
        if (lido.status == pugi::status_no_document_element)
            return;
        if (!lido)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("A resposta da SEFAZ não é um XML válido: %1")
                                     .arg(QString::fromLatin1(lido.description())));
        root_ = doc_.document_element();
        if (Named(root_, "Envelope")) {
            // Goes down through first element children until a name starts with "ret" or there is
            // nothing deeper. For Body/nfeResultMsg/retEnviNFe it passes nfeResultMsg and stops at
            // retEnviNFe. An empty Body gives a null root.
            pugi::xml_node node = PrimeiroFilho(Child(root_, "Body"));
            while (node && std::strncmp(LocalName(node), "ret", 3) != 0 && PrimeiroFilho(node))
                node = PrimeiroFilho(node);
            root_ = node;
        }
    }
    pugi::xml_node Root() const { return root_; }

private:
    // Owns the tree that root_ and every node taken from it point into. A reader must keep its
    // Resposta alive while it uses any node.
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

TRetornoManager Novo(const QString& resposta)
{
    TRetornoManager r;
    r.XML = Linhas(resposta);
    return r;
}

// Which element goes into which field; SEFAZ's date-times are stored
// converted.
struct Campo {
    const char* elemento;
    // A pointer to member names the field without a record, so a table can be written inline and
    // applied to whichever record is being filled.
    QString TRetornoManager::*campo;
};

void Copia(const pugi::xml_node& n, const Campo& c, TRetornoManager& r)
{
    // Only these two elements are converted. Any other date element added to a table is copied as
    // SEFAZ wrote it unless it is named here too.
    const bool dataHora = Named(n, "dhRecbto") || Named(n, "dhRegEvento");
    r.*c.campo = dataHora ? DataHoraSefaz(n) : ValorSefaz(n);
}

// The element into its field when `campos` names it.
void CopiaSeNomeado(const pugi::xml_node& n, std::initializer_list<Campo> campos, TRetornoManager& r)
{
    // The first entry that matches ends the search, so one element fills at most one field, though
    // several entries may name the same field.
    for (const Campo& c : campos)
        if (Named(n, c.elemento)) {
            Copia(n, c, r);
            return;
        }
}

// The children of `pai` named in `campos`, each into its field.
void LeCampos(const pugi::xml_node& pai, std::initializer_list<Campo> campos, TRetornoManager& r)
{
    // A field whose element is absent keeps what it held before, which lets several calls fill one
    // record in turn.
    ParaCadaFilho(pai, [&](const pugi::xml_node& n) { CopiaSeNomeado(n, campos, r); });
}

// The same over the first child of each child of `pai` named `filho`
// (protNFe/infProt, retEvento/infEvento ...).
void LeCamposDe(const pugi::xml_node& pai, const char* filho, std::initializer_list<Campo> campos, TRetornoManager& r)
{
    ParaCadaFilho(pai, [&](const pugi::xml_node& n) {
        if (Named(n, filho))
            LeCampos(PrimeiroFilho(n), campos, r);
    });
}

using R = TRetornoManager;

// A status query's cancellation events: for each `retorno` (NF-e
// `retEvento`, CT-e `retEventoCTe`, MDF-e `retEventoMDFe`) whose infEvento
// holds the event type, the key, protocol and date of that infEvento.
void LeEventoProcessado(const pugi::xml_node& proc, const char* retorno, const char* chave, TRetornoManager& r)
{
    // With several events of the same kind the last one in the answer stays in the record.
    ParaCadaFilho(proc, [&](const pugi::xml_node& ret) {
        if (!Named(ret, retorno))
            return;
        const pugi::xml_node info = PrimeiroFilho(ret);
        // The type is read before anything is copied, since it decides which fields the protocol
        // and date belong to. Type 110111 fills the cancellation fields for all three document
        // kinds, 110112 fills the closing fields and only for the MDF-e, and any other type
        // changes nothing, not even the key.
        const QString tipo = ValorSefaz(Child(info, "tpEvento"));
        if (tipo == u"110111")
            LeCampos(info, {{chave, &R::chaveAcesso}, {"nProt", &R::protocoloCancelamento}, {"dhRegEvento", &R::dataCancelamento}}, r);
        else if (tipo == u"110112" && std::strcmp(retorno, "retEventoMDFe") == 0)
            LeCampos(info, {{chave, &R::chaveAcesso}, {"nProt", &R::protocoloEncerramento}, {"dhRegEvento", &R::dataEncerramento}}, r);
    });
}

} // namespace

// The reason goes to descricaoRetorno here, not to descricaoSituacao as in the batch and situation
// readers.
TRetornoManager LerRetornoStatusServico(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    LeCampos(xml.Root(), {{"xMotivo", &R::descricaoRetorno}, {"cStat", &R::situacao}}, r);
    return r;
}

TRetornoManager LerRetornoEnvioLote(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    const pugi::xml_node root = xml.Root();
    // An answer without any element returns a record holding just the raw lines. The exception
    // below is for an answer that has a root but lacks the status.
    if (!root)
        return r;
    // Looked up ahead of the walk so that the status is known whatever the order of the children.
    const pugi::xml_node cStat = Child(root, "cStat");
    const pugi::xml_node xMotivo = Child(root, "xMotivo");
    if (!cStat || !xMotivo)
        throw net::ENetError(net::ENetError::Kind::Answer,
                             QStringLiteral("A resposta do envio do lote não traz cStat e xMotivo."));
    // The batch status is written again for every child, so a protNFe's own status stands when it
    // is the last child. With 104 for the batch and 100 in a closing protNFe, situacao ends as
    // 100.
    ParaCadaFilho(root, [&](const pugi::xml_node& filho) {
        // The batch's own status first; a protocol read below overwrites it.
        r.situacao = ValorSefaz(cStat);
        r.descricaoSituacao = ValorSefaz(xMotivo);
        if (Named(filho, "infRec")) {
            r.recibo = ValorSefaz(Child(filho, "nRec"));
        } else if (Named(filho, "protMDFe") || Named(filho, "protCTe")) {
            // cStat and xMotivo are left out of this table, so for MDF-e and CT-e the situation
            // remains that of the batch.
            LeCampos(PrimeiroFilho(filho),
                     {{"chMDFe", &R::chaveAcesso}, {"chCTe", &R::chaveAcesso}, {"nProt", &R::protocolo},
                      {"dhRecbto", &R::dataAutorizacao}},
                     r);
        } else if (Named(filho, "protNFe")) {
            LeCampos(PrimeiroFilho(filho),
                     {{"chNFe", &R::chaveAcesso}, {"nProt", &R::protocolo}, {"dhRecbto", &R::dataAutorizacao},
                      {"nRec", &R::recibo}, {"xMotivo", &R::descricaoSituacao}, {"cStat", &R::situacao}},
                     r);
            // A synchronous send has no receipt: its protocol stands for it.
            if (!r.protocolo.isEmpty() && !r.dataAutorizacao.isEmpty() && r.recibo.isEmpty())
                r.recibo = r.protocolo;
        }
    });
    return r;
}

// Accepts two shapes: a retEventoCTe root with infEvento directly below it, or a root that wraps a
// retEnvEvento with its retEvento entries. The reason lands in descricaoSituacao for the first and
// in descricaoRetorno for the second.
TRetornoManager LerRetornoEventoCTe(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    const pugi::xml_node root = xml.Root();
    // An infEvento directly under a root of any other name is ignored.
    const bool doCTe = Named(root, "retEventoCTe");
    ParaCadaFilho(root, [&](const pugi::xml_node& filho) {
        if (doCTe && Named(filho, "infEvento")) {
            LeCampos(filho,
                     {{"chCTe", &R::chaveAcesso}, {"nProt", &R::protocolo}, {"dhRegEvento", &R::dataAutorizacao},
                      {"cStat", &R::situacao}, {"xMotivo", &R::descricaoSituacao}},
                     r);
        } else if (Named(filho, "retEnvEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& ret) {
                if (!Named(ret, "retEvento"))
                    return;
                ParaCadaFilho(ret, [&](const pugi::xml_node& info) {
                    if (Named(info, "infEvento"))
                        LeCampos(info,
                                 {{"xMotivo", &R::descricaoRetorno}, {"cStat", &R::situacao},
                                  {"dhRegEvento", &R::dataAutorizacao}, {"nProt", &R::protocolo}},
                                 r);
                });
            });
        }
    });
    return r;
}

// Relies on document order: the query's cStat has to come before protNFe for the cancelled case to
// be recognised. Authorisation and cancellation go to separate fields, so a record can carry both
// protocols.
TRetornoManager LerRetornoConsultaSituacao(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    QString status;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "cStat")) {
            // Kept in status as well, because situacao may be replaced by the status inside a
            // protocol.
            r.situacao = status = ValorSefaz(filho);
        } else if (Named(filho, "protNFe")) {
            // A cancelled note's authorisation is not its state any more.
            if (status == u"101" || status == u"151" || status == u"155")
                return;
            // For a note that is not cancelled, the protocol's status and reason replace those of
            // the query. For 101, 151 and 155 the return above keeps the query's code.
            LeCampos(PrimeiroFilho(filho),
                     {{"chNFe", &R::chaveAcesso}, {"nProt", &R::protocolo}, {"dhRecbto", &R::dataAutorizacao},
                      {"cStat", &R::situacao}, {"xMotivo", &R::descricaoSituacao}},
                     r);
        } else if (Named(filho, "retCancNFe")) {
            // Only key, protocol and date are taken, so the situation stays the one already read.
            LeCampos(PrimeiroFilho(filho),
                     {{"chNFe", &R::chaveAcesso}, {"nProt", &R::protocoloCancelamento},
                      {"dhRecbto", &R::dataCancelamento}},
                     r);
        } else if (Named(filho, "protMDFe")) {
            // No status is read from the protocol here or in the CT-e branch, so situacao stays
            // the query's cStat.
            LeCampos(PrimeiroFilho(filho),
                     {{"chMDFe", &R::chaveAcesso}, {"nProt", &R::protocolo}, {"dhRecbto", &R::dataAutorizacao}}, r);
        } else if (Named(filho, "protCTe")) {
            LeCampos(PrimeiroFilho(filho),
                     {{"chCTe", &R::chaveAcesso}, {"nProt", &R::protocolo}, {"dhRecbto", &R::dataAutorizacao}}, r);
        } else if (Named(filho, "procEventoNFe")) {
            LeEventoProcessado(filho, "retEvento", "chNFe", r);
        } else if (Named(filho, "procEventoCTe")) {
            LeEventoProcessado(filho, "retEventoCTe", "chCTe", r);
        } else if (Named(filho, "procEventoMDFe")) {
            LeEventoProcessado(filho, "retEventoMDFe", "chMDFe", r);
        } else if (Named(filho, "retEnvEvento")) {
            // Unlike the event branches above, this one does not look at the event type: whatever
            // event comes here is written as a cancellation, and its cStat becomes the situation.
            LeCamposDe(filho, "retEvento",
                       {{"cStat", &R::situacao}, {"xMotivo", &R::descricaoSituacao}, {"chNFe", &R::chaveAcesso},
                        {"nProt", &R::protocoloCancelamento}, {"dhRegEvento", &R::dataCancelamento}},
                       r);
        } else {
            // Plain elements directly under the root. A protNFe that follows replaces these values
            // with its own.
            CopiaSeNomeado(filho,
                           {{"xMotivo", &R::descricaoSituacao}, {"chNFe", &R::chaveAcesso}, {"nProt", &R::protocolo},
                            {"dhRecbto", &R::dataAutorizacao}},
                           r);
        }
    });
    return r;
}

// Protocols fill the slots in the order they arrive, not by key; chaveAcesso tells which note a
// slot is about. Root elements describe the batch and stay apart from the notes' own status.
core::TRetornoRecibo LerRetornoConsultaRecibo(const QString& resposta, int quantidadeNotas)
{
    const Resposta xml(resposta);
    core::TRetornoRecibo recibo;
    // A negative count is taken as zero. With 3 notes and 2 protocols, slots 0 and 1 are filled
    // and slot 2 keeps its default values.
    recibo.protNFe.resize(size_t(std::max(0, quantidadeNotas)));
    const std::shared_ptr<QStringList> linhas = Linhas(resposta);
    size_t proxima = 0;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "nRec")) {
            recibo.nRec = ValorSefaz(filho);
        } else if (Named(filho, "cStat")) {
            recibo.cStat = ValorSefaz(filho);
        } else if (Named(filho, "dhRecbto")) {
            recibo.dhRecbto = DataHoraSefaz(filho);
        } else if (Named(filho, "xMotivo")) {
            recibo.xMotivo = ValorSefaz(filho);
        } else if (Named(filho, "protNFe")) {
            // More protocols than notes sent: the extra ones are no note's.
            if (proxima >= recibo.protNFe.size())
                return;
            TRetornoManager& nota = recibo.protNFe[proxima++];
            LeCampos(PrimeiroFilho(filho),
                     {{"chNFe", &R::chaveAcesso}, {"cStat", &R::situacao}, {"nProt", &R::protocolo},
                      {"dhRecbto", &R::dataAutorizacao}, {"xMotivo", &R::descricaoSituacao}},
                     nota);
            // The notes share one list holding the whole answer, rather than a copy each.
            nota.XML = linhas;
        }
    });
    return recibo;
}

// Handles three shapes, and they do not fill the same fields: under retEnvEvento the code goes to
// codigoRetorno, while a direct infEvento or retEvento puts it in situacao. A caller has to know
// which service answered before reading the code.
TRetornoManager LerRetornoEvento(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "retEnvEvento")) {
            ParaCadaFilho(filho, [&](const pugi::xml_node& ret) {
                if (!Named(ret, "retEvento"))
                    return;
                // The event's name is appended to the reason, so xMotivo has to precede xEvento;
                // coming later it would replace the joined text. "Registrado" followed by
                // "Cancelamento" gives "Registrado. Cancelamento".
                ParaCadaFilho(PrimeiroFilho(ret), [&](const pugi::xml_node& n) {
                    if (Named(n, "xEvento"))
                        r.descricaoRetorno += QStringLiteral(". ") + ValorSefaz(n);
                    else
                        CopiaSeNomeado(n,
                                       {{"chNFe", &R::chaveAcesso}, {"cStat", &R::codigoRetorno},
                                        {"nProt", &R::protocoloCancelamento}, {"dhRegEvento", &R::dataCancelamento},
                                        {"xMotivo", &R::descricaoRetorno}},
                                       r);
                });
            });
        } else if (Named(filho, "infEvento")) {
            LeCampos(filho,
                     {{"chCTe", &R::chaveAcesso}, {"chMDFe", &R::chaveAcesso}, {"nProt", &R::protocoloCancelamento},
                      {"cStat", &R::situacao}, {"dhRegEvento", &R::dataCancelamento},
                      {"xMotivo", &R::descricaoSituacao}},
                     r);
        } else if (Named(filho, "retEvento")) {
            // Here the reason is kept alone in descricaoSituacao, and descricaoRetorno is built
            // from it plus the event's name. This too needs xMotivo before xEvento.
            ParaCadaFilho(PrimeiroFilho(filho), [&](const pugi::xml_node& n) {
                if (Named(n, "xEvento"))
                    r.descricaoRetorno = r.descricaoSituacao + QStringLiteral(". ") + ValorSefaz(n);
                else
                    CopiaSeNomeado(n,
                                   {{"chNFe", &R::chaveAcesso}, {"cStat", &R::situacao},
                                    {"nProt", &R::protocoloCancelamento}, {"dhRegEvento", &R::dataCancelamento},
                                    {"xMotivo", &R::descricaoSituacao}},
                                   r);
            });
            // Without an xEvento the reason alone is used, so descricaoRetorno is filled whenever
            // a reason came.
            if (!r.descricaoSituacao.trimmed().isEmpty() && r.descricaoRetorno.trimmed().isEmpty())
                r.descricaoRetorno = r.descricaoSituacao;
        }
    });
    return r;
}

TRetornoManager LerRetornoInutilizacao(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    // A homologated voiding may come as ProcInutNFe, SEFAZ's answer inside.
    pugi::xml_node retorno = xml.Root();
    // If the wrapper holds no retInutNFe, retorno stays the wrapper itself and the search below
    // runs over its own children.
    if (retorno && Named(retorno, "ProcInutNFe"))
        ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
            if (Named(filho, "retInutNFe"))
                retorno = filho;
        });
    ParaCadaFilho(retorno, [&](const pugi::xml_node& filho) {
        // The code goes to codigoRetorno and the reason to descricaoRetorno; situacao and
        // descricaoSituacao are not filled for a voiding.
        if (Named(filho, "infInut"))
            LeCampos(filho,
                     {{"cStat", &R::codigoRetorno}, {"dhRecbto", &R::dataAutorizacao},
                      {"xMotivo", &R::descricaoRetorno}, {"nProt", &R::protocolo}},
                     r);
    });
    return r;
}

// Returns the text of docZip as it stands in the XML, without decoding or decompressing it, and an
// empty string when there is none.
QString LerDocZipDistribuicao(const QString& resposta)
{
    const Resposta xml(resposta);
    QString doc;
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (!Named(filho, "loteDistDFeInt"))
            return;
        // Only the first element of the lot is looked at, so later documents in the same lot are
        // not returned.
        const pugi::xml_node primeiro = PrimeiroFilho(filho);
        if (primeiro && Named(primeiro, "docZip"))
            doc = ValorSefaz(primeiro);
    });
    return doc;
}

// Reads a full protocol, a resNFe summary or the bare root elements. cStat and cSitNFe both end in
// situacao, so the field may hold a code from either set, and the later element decides.
TRetornoManager LerRetornoResumoNFe(const QString& resposta)
{
    const Resposta xml(resposta);
    TRetornoManager r = Novo(resposta);
    ParaCadaFilho(xml.Root(), [&](const pugi::xml_node& filho) {
        if (Named(filho, "protNFe"))
            LeCampos(PrimeiroFilho(filho),
                     {{"cStat", &R::situacao}, {"xMotivo", &R::descricaoSituacao}, {"chNFe", &R::chaveAcesso},
                      {"nProt", &R::protocolo}, {"dhRecbto", &R::dataAutorizacao}},
                     r);
        else if (Named(filho, "resNFe"))
            LeCampos(filho,
                     {{"cSitNFe", &R::situacao}, {"chNFe", &R::chaveAcesso}, {"nProt", &R::protocolo},
                      {"dhRecbto", &R::dataAutorizacao}},
                     r);
        else
            CopiaSeNomeado(filho,
                           {{"cStat", &R::situacao}, {"xMotivo", &R::descricaoSituacao}, {"cSitNFe", &R::situacao}},
                           r);
    });
    return r;
}

// Reduces a return code to the one-letter situation; for instance 100 gives "A" and both 101 and
// 135 give "C", the letter of a cancelled document. A code not listed gives "D", including the 0
// that an empty text converts to, so a new code needs its own case to be told apart.
QString SituacaoPorCodigoRetorno(int codigo)
{
    switch (codigo) {
    case 1:
    case 100:
    case 138:
    case 150:
        return QStringLiteral("A");
    case 3:
    case 101:
    case 135:
    case 151:
    case 155:
        return QStringLiteral("C");
    case 103:
    case 104:
    case 105:
    case 204:
    case 501:
        return QStringLiteral("P");
    case 110:
        return QStringLiteral("G");
    case 132:
        return QStringLiteral("E");
    case 656:
        return QStringLiteral("X");
    default:
        return QStringLiteral("D");
    }
}

// Rearranges by position without checking that the text is a date: yyyy-MM-ddT14:07:09-03:00
// becomes dd/MM/yyyy 14:07:09. The offset is cut off and the hour is not shifted, so the result is
// the clock at the offset SEFAZ used.
QString ConverteDataHoraSefaz(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return {};
    const QString data = texto.left(19);
    return data.mid(8, 2) + u'/' + data.mid(5, 2) + u'/' + data.left(4) + u' ' + data.mid(11, 8);
}

namespace {

// "-03:00" -> -10800; nothing for a text that is no offset.
std::optional<int> SegundosDoFuso(const QString& fuso)
{
    static const QRegularExpression forma(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = forma.match(fuso.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int horas = m.captured(2).toInt();
    const int minutos = m.captured(3).toInt();
    // The pattern admits any two digits, so the range is checked here; +15:00 and +03:60 are both
    // refused.
    if (horas > 14 || minutos > 59)
        return std::nullopt;
    // The sign is applied to hours and minutes together: -03:30 is 10800 + 1800 = 12600, negated
    // to -12600.
    const int segundos = horas * 3600 + minutos * 60;
    return m.captured(1) == u"-" ? -segundos : segundos;
}

} // namespace

// For an instant of 15:00 UTC and "-03:00" the text says 12:00:00. An unrecognised offset leaves
// the clock unshifted. The instant should be valid, since an invalid one formats to a lone "T".
QString DataHoraNoFuso(const QDateTime& momento, const QString& fuso)
{
    const std::optional<int> segundos = SegundosDoFuso(fuso);
    // The server's clock gives an instant in its own zone; the state's clock
    // reads the same instant at its own offset.
    const QDateTime noFuso = segundos && momento.isValid() ? momento.toOffsetFromUtc(*segundos) : momento;
    return noFuso.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + noFuso.toString(QStringLiteral("HH:mm:ss"));
}

// The suffix serves twice, to shift the clock and as the text appended, so hour and offset agree
// only when it has the "-03:00" form.
QString FormataDataHoraSefaz(const QString& sufixo, const QDateTime& momento)
{
    return DataHoraNoFuso(momento, sufixo) + sufixo;
}

QString DataHoraSefazDoServidor(const QString& relogioServidor, const QString& fuso)
{
    // Nineteen characters hold the date and time to the second; a fraction or offset after them is
    // dropped.
    QString texto = relogioServidor.trimmed().left(19);
    // Accepts a database-style blank between date and time. The size test comes first because
    // position 10 may not exist in a shorter text.
    if (texto.size() == 19 && texto[10] == u' ')
        texto[10] = u'T';
    // Without a zone the text is the server's local clock.
    const QDateTime momento = QDateTime::fromString(texto, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Gives an empty string for a clock that cannot be parsed, which DataHoraSefazNoFuso uses to
    // detect it.
    return momento.isValid() ? FormataDataHoraSefaz(fuso, momento) : QString();
}

// Takes the date and time as the local clock of the machine and rewrites them at the offset the
// text carries. On a machine running at UTC, 15:00:00-03:00 becomes 12:00:00-03:00. A text without
// a proper offset, or whose date does not parse, comes back unchanged, outer blanks included.
QString DataHoraSefazNoFuso(const QString& relogioComFuso)
{
    const QString texto = relogioComFuso.trimmed();
    const QString fuso = texto.mid(19);
    if (!SegundosDoFuso(fuso))
        return relogioComFuso;
    const QString escrito = DataHoraSefazDoServidor(texto.left(19), fuso);
    return escrito.isEmpty() ? relogioComFuso : escrito;
}

// Finds the first opening and returns what lies between it and the next closing, or an empty
// string when either is missing.
QString ExtraiTextoEntre(const QString& texto, const QString& abertura, const QString& fechamento)
{
    const qsizetype inicio = texto.indexOf(abertura);
    if (inicio < 0)
        return {};
    // One character after the opening is skipped too, so the opening is passed without its final
    // delimiter. In "nRec=123;" with "nRec" and ";", the text starts at 0 + 4 + 1 = 5, the closing
    // is at 8 and the result is "123".
    const qsizetype de = inicio + abertura.size() + 1;
    const qsizetype ate = texto.indexOf(fechamento, de);
    // A closing that is not found gives -1, which is below any start and so yields the empty
    // string.
    return ate < de ? QString() : texto.mid(de, ate - de);
}

} // namespace ne::edoc
