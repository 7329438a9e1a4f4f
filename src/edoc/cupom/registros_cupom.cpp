// What the coupon keeps of its electronic document: the situation letters
// and their data, the TX2 sent, the server's XML and answer, the tape; and
// the reader of the server's consultation answer.
#include "edoc/cupom/cupom_edoc.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/prompts.h"

#include <stdexcept>

namespace ne::edoc::cupom {
namespace {

// Translates the server's answer into a return record with a one-letter situation, and writes that
// record and the sending's traces to the coupon's row. The consultation text is cut by
// lerRetornoConsultaNFCe, gravarSituacaoNFCe picks the update by the letter, and most updates go
// through Grava, which puts a readable opening before the database's error. Dates come from the
// database's clock when the server gives none. No method here opens or commits a transaction, so a
// caller that needs several updates to stand or fall together must open one itself.
data::Params ParametroCupom(double idCupom)
{
    // Callers add their own parameters to the set returned here. The name must stay equal to the
    // :ID_CUPOM of the statements.
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
    return params;
}

} // namespace

// Only teNFCE gives "nfce". Any other type falls to "nfe".
QString FamiliaServidor(TTipoEnvioNFCe tipo)
{
    return tipo == TTipoEnvioNFCe::teNFCE ? QStringLiteral("nfce") : QStringLiteral("nfe");
}

// The order is a contract with lerRetornoConsultaNFCe, which cuts twelve fields and takes the
// remainder as the XML. The XML stays last because its text may hold the delimiter. A field added
// before it requires raising that twelve too.
QStringList CamposConsultaNFCe()
{
    return {QStringLiteral("nprotenvio"),     QStringLiteral("chave"),      QStringLiteral("cstat"),
            QStringLiteral("xmotivo"),        QStringLiteral("situacao"),   QStringLiteral("envemail"),
            QStringLiteral("email"),          QStringLiteral("dtCancelamento"), QStringLiteral("dtAutorizacao"),
            QStringLiteral("nnf"),            QStringLiteral("serie"),      QStringLiteral("nprotcanc"),
            QStringLiteral("xmldestinatario")};
}

core::TRetornoManager lerRetornoConsultaNFCe(const QString& resposta, double idCupom, const QString& delimitador,
                                             const std::function<QString(const QString&)>& descricao)
{
    // Without a delimiter the fields cannot be told apart, so the reading stops before any
    // situation is derived.
    if (delimitador.isEmpty())
        throw std::runtime_error("Atenção! Delimitador não configurado!");
    core::TRetornoManager r;
    r.id_documento = idCupom;
    // Twelve fields are cut, from nprotenvio to nprotcanc, and what follows them is left whole in
    // resto.
    const CamposRetornoManager corte = CortaRetornoManager(resposta, delimitador, 12);
    PreencheRetornoManager(r, corte.campos);
    // The last character of the key is its check digit. An empty key gives an empty digit.
    r.digitoChaveAcesso = r.chaveAcesso.right(1);
    // A blank remainder does not touch xmlDestinatario, and a filled one is stored as it came,
    // untrimmed. The cleaning is left to limparXMLRetorno.
    if (!corte.resto.trimmed().isEmpty())
        r.xmlDestinatario = corte.resto;

    // Known words become letters. Others, such as ENVIADA, pass unchanged and are dealt with by
    // gravarSituacaoNFCe.
    const QString palavra = r.situacao.toUpper();
    if (palavra == u"AUTORIZADA")
        r.situacao = QStringLiteral("A");
    else if (palavra == u"CANCELADA")
        r.situacao = QStringLiteral("C");
    else if (palavra == u"DENEGADA")
        r.situacao = QStringLiteral("G");
    else if (palavra == u"REJEITADA" || palavra == u"INUTILIZADA")
        r.situacao = QStringLiteral("D");

    // Motives under which SEFAZ may still hold the coupon: it stays in
    // processing for the resolve to finish it.
    static const char* const kEmProcessamento[] = {
        "INDEVIDO",         "EXISTE NFE JA AUTORIZADO", "LOTE EM PROCESSAMENTO", "DUPLICIDADE",
        "INVALIDCONTENTTYPE", "OPERATION TIMED OUT",    "NAO CONSTA NA BASE DE DADOS DA SEFAZ",
        "NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "ENVIADA", "ENVIADO"};
    // The motive is weighed after the letter because it may overrule it. An answer REJEITADA with
    // a motive holding "Duplicidade" first becomes "D" and ends as "P", which keeps
    // gravarSituacaoNFCe from discarding the document.
    const QString motivo = r.descricaoRetorno.toUpper();
    bool retido = false;
    for (const char* m : kEmProcessamento)
        if (motivo.contains(QString::fromUtf8(m), Qt::CaseInsensitive)) {
            retido = true;
            break;
        }
    // A motive holding "null" is weaker than those of the table: it retains the coupon only when
    // the situation does not start with A, C or G. With an empty situation it gives "P", and with
    // "A" the authorisation stands.
    if (!retido && motivo.contains(QStringLiteral("NULL")) &&
        !(r.situacao.startsWith(u'A') || r.situacao.startsWith(u'C') || r.situacao.startsWith(u'G')))
        retido = true;
    if (retido)
        r.situacao = QStringLiteral("P");
    // Comes after the letter is final, so the description speaks of the "P" and not of the letter
    // it replaced. The function is optional, and without it the description is not touched.
    if (!r.situacao.isEmpty() && descricao)
        r.descricaoSituacao = descricao(r.situacao);
    return r;
}

// Takes the XML out of the CDATA wrapper the server sends it in: "<![CDATA[<nfe/>]]>" becomes
// "<nfe/>". Text without these marks comes back as it was.
QString limparXMLRetorno(QString texto)
{
    // The nine characters removed are "<![CDATA[". The last "<" of the mark searched for belongs
    // to the XML and stays. The cut is made at the start of the text, so the wrapper is expected
    // to open it.
    if (texto.toUpper().contains(QStringLiteral("<![CDATA[<")))
        texto.remove(0, 9);
    // The longer ending goes first. If the plain "]]>" were removed before it, this search would
    // no longer match and the delimiter's words would remain after the XML.
    const QString linha = QStringLiteral("\\\\linedelimiter]]>");
    if (const qsizetype i = texto.indexOf(linha); i >= 0)
        texto.remove(i, linha.size());
    if (const qsizetype i = texto.indexOf(QStringLiteral("]]>")); i >= 0)
        texto.remove(i, 3);
    return texto;
}

// ---- statements ---------------------------------------------------------------

// One statement on the coupon: auto-committed on its own, or part of the
// caller's transaction when one is open (the caller's commit stays its own).
void CupomEdoc::Grava(const QString& falha, const QString& sql, data::Params params)
{
    try {
        banco_->ExecSQL(sql, params);
    } catch (const std::exception& e) {
        // An empty falha passes the database's text on alone, as setarNFCeCancelada does because
        // CancelarNFCe puts its own opening before it.
        throw std::runtime_error((falha + QString::fromUtf8(e.what())).toStdString());
    }
}

// Writes the letter together with the protocol, date and key of the answer. gravarSituacaoNFCe
// also uses it as the first step for a denied coupon.
void CupomEdoc::setarNFCeAutorizada(const core::TRetornoManager& r)
{
    data::Params params = ParametroCupom(r.id_documento);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(r.protocolo);
    params.CreateParam(data::ftString, QStringLiteral("CHAVE")).SetAsString(r.chaveAcesso);
    // Only this exact mask is read: "05/03/2024 14:07:09" is taken, while an empty or differently
    // written date gives an invalid value and the database's now is used.
    QDateTime autorizacao = QDateTime::fromString(r.dataAutorizacao.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!autorizacao.isValid())
        autorizacao = ServerDate();
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetValue(autorizacao);
    // NVL keeps the key already stored when the answer brings none, since Oracle treats an empty
    // string as null.
    Grava(QStringLiteral("Ocorreu o seguinte erro ao atualizar a NFCe com autorizada: "),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'A', NUMERO_PROTOCOLO = :PROTOCOLO, "
                         "DATA_AUTORIZACAO = :DATA, CHAVE_ACESSO = NVL(:CHAVE, CHAVE_ACESSO) WHERE ID_CUPOM = :ID_CUPOM"),
          params);
}

// Changes the letter only, so the protocol, date and key written just before by
// setarNFCeAutorizada remain.
void CupomEdoc::setarNFCeDenegada(double idCupom)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFCe para Denegada!\n"),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'G' WHERE ID_CUPOM = :ID_CUPOM"), ParametroCupom(idCupom));
}

void CupomEdoc::setarNFCeDigitacao(double idCupom)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFCe para Digitação\n"),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = :ID_CUPOM"), ParametroCupom(idCupom));
}

// Touches nothing but the letter: the key and the other data stay in the row for a later query to
// finish the coupon.
void CupomEdoc::setarNFCeProcessamento(double idCupom)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFCe para Em Processamento!\n"),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'P' WHERE ID_CUPOM = :ID_CUPOM"), ParametroCupom(idCupom));
}

// "B" is not among the letters that gravarSituacaoNFCe handles, so a coupon gets it only by a
// direct call to this method.
void CupomEdoc::setarNFCeNaoTransmitida(double idCupom)
{
    Grava(QStringLiteral("Problemas ao setar a situação da NFCe para Não Transmitido\n"),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'B' WHERE ID_CUPOM = :ID_CUPOM"), ParametroCupom(idCupom));
}

// Runs two updates, on the coupon and then on its receipts. Without an open transaction each
// commits by itself, so a failure in the second would leave the first in place; CancelarNFCe calls
// it inside a transaction.
void CupomEdoc::setarNFCeCancelada(const QString& dataHora, const QString& motivo, const QString& usuario,
                                   double idCupom)
{
    data::Params params = ParametroCupom(idCupom);
    // A server that gives no date of its cancellation: the database's now.
    QDateTime data = QDateTime::fromString(dataHora.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!data.isValid())
        data = ServerDate();
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetValue(data);
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(motivo);
    params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(usuario);
    Grava({}, QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = :DATA, "
                             "CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USUARIO, SITUACAO_WS_OFFLINE = 'P' "
                             "WHERE ID_CUPOM = :ID_CUPOM"),
          params);
    // A cancelled coupon's cash receipts go to the cash register again.
    Grava({}, QStringLiteral("UPDATE VORNA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0 WHERE ID_CUPOM = :ID_CUPOM "
                             "AND EXISTS (SELECT 1 FROM VORNA_PDV.FORMA_PAGAMENTO F "
                             "WHERE F.CODIGO_FORMA_PGTO_SEFAZ = '05' AND F.ATIVO = 1)"),
          ParametroCupom(idCupom));
}

// Replaces the XML and the answer whatever the row held before. GuardarXMLAutorizado, in contrast,
// only fills an empty place.
void CupomEdoc::GravarXMLRetornoSefaz(const QString& xml, const QString& retorno, double idCupom)
{
    data::Params params = ParametroCupom(idCupom);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(limparXMLRetorno(xml));
    params.CreateParam(data::ftMemo, QStringLiteral("RETORNO")).SetAsString(retorno);
    Grava(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: "),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET XML_SEFAZ = :XML, RETORNO_SEFAZ = :RETORNO WHERE ID_CUPOM = :ID_CUPOM"),
          params);
}

void CupomEdoc::GuardarXMLAutorizado(const core::TRetornoManager& r, double idCupom)
{
    const QString xml = limparXMLRetorno(r.xmlDestinatario);
    // An answer without XML is no error: nothing is written and the row stays as it was.
    if (xml.trimmed().isEmpty())
        return;
    data::Params params = ParametroCupom(idCupom);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(xml);
    // The LENGTH test lets the update through both for a null column and for one of zero length.
    // An XML already kept is not replaced, and calling again changes nothing.
    Grava(QStringLiteral("Ocorreu o seguinte erro ao gravar o XML de retorno: "),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET XML_SEFAZ = :XML WHERE ID_CUPOM = :ID_CUPOM AND "
                         "NVL(LENGTH(XML_SEFAZ), 0) = 0"),
          params);
}

void CupomEdoc::gravarTX2Cupom(const TNFCe& nfce)
{
    data::Params params = ParametroCupom(nfce.id_NFCe);
    params.CreateParam(data::ftMemo, QStringLiteral("TXT2")).SetAsString(nfce.NFCe.join(QStringLiteral("\r\n")));
    try {
        banco_->ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET TXT2 = :TXT2 WHERE ID_CUPOM = :ID_CUPOM"), params);
    } catch (const std::exception&) {
        // The text kept is only a copy of what goes to the server: the send goes on.
    }
}

// Moves the issue date to now only for a coupon not yet authorised and still in the month of its
// issue. One issued on 3 February and sent on the 5th moves, while one issued on 31 January and
// sent on 1 February keeps its date. The access key carries the year and month of issue, so a date
// in another month would disagree with it.
void CupomEdoc::atualizarDataEmissaoNFCe(double idCupom)
{
    data::Params params = ParametroCupom(idCupom);
    banco_->ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET DATA_EMISSAO = SYSDATE WHERE ID_CUPOM = :ID_CUPOM "
                                   "AND DATA_AUTORIZACAO IS NULL "
                                   "AND TO_CHAR(DATA_EMISSAO, 'YYYYMM') = TO_CHAR(SYSDATE, 'YYYYMM')"),
                    params);
}

// Asks the database for the words of a situation letter, cut to 100 characters. An empty result
// means that no row came or that the query failed.
QString CupomEdoc::descricaoSituacaoNFCe(const QString& situacao)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("SITUACAO")).SetAsString(situacao);
    try {
        const auto linha = banco_->SelectRow(
            QStringLiteral("SELECT SUBSTR(VORNA_PDV.DESCRICAO_SITUACAO(:SITUACAO), 1, 100) DESCRICAO_SITUACAO FROM DUAL"),
            params);
        return linha.empty() ? QString() : linha.front().toString();
    } catch (const std::exception& e) {
        // Only the words of the letter are missing: the answer is still read.
        ui::MessageDlg(
            QStringLiteral("Ocorreu o seguinte erro ao buscar a situação da NFCe:") + QString::fromUtf8(e.what()),
            ui::mtWarning, ui::mbOK);
        return {};
    }
}

// Uses the database's clock, so stations with different clocks record comparable times. With no
// row the result is an invalid date, which callers have to test.
QDateTime CupomEdoc::ServerDate()
{
    const auto linha = banco_->SelectRow(QStringLiteral("SELECT SYSDATE AS DATA FROM DUAL"), data::Params());
    return linha.empty() ? QDateTime() : linha.front().toDateTime();
}

// Gives the time in the mask that setarNFCeCancelada reads back. If only one of the two masks
// changed, the date would no longer parse and the moment of writing would be stored instead of the
// one captured before the request.
QString CupomEdoc::fDataServidor()
{
    QDateTime agora;
    try {
        agora = ServerDate();
    } catch (const std::exception&) {
        throw std::runtime_error("Erro ao buscar a Data Servidor");
    }
    // A query that returns no row raises nothing, so the invalid date is turned into the same
    // error here.
    if (!agora.isValid())
        throw std::runtime_error("Erro ao buscar a Data Servidor");
    return agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Each type has its own sequence. NEXTVAL is not given back by a rollback, so a number drawn and
// not used leaves a gap. Zero means that no row came.
double CupomEdoc::GerarNFCeNumeroLote(TTipoEnvioNFCe tipo)
{
    const QString sql = tipo == TTipoEnvioNFCe::teNFCE
                            ? QStringLiteral("SELECT VORNA_PDV.SQ_NUMERO_LOTE_NFCE.NEXTVAL FROM DUAL")
                            : QStringLiteral("SELECT VORNA_PDV.SQ_NUMERO_LOTE_NFE.NEXTVAL FROM DUAL");
    const auto linha = banco_->SelectRow(sql, data::Params());
    return linha.empty() ? 0 : linha.front().toDouble();
}

// Chooses the update by the letter. "C" matches no branch: a cancellation also needs its reason
// and user, which only setarNFCeCancelada receives.
void CupomEdoc::gravarSituacaoNFCe(const core::TRetornoManager& r, ui::RoadLog& fita, TTipoEnvioNFCe tipo)
{
    const QString s = r.situacao;
    if (s == u"A") {
        setarNFCeAutorizada(r);
        // The hook is optional and runs after the coupon is written. An exception from it becomes
        // a red line on the tape and does not undo the authorisation.
        if (aposAutorizarCupom) {
            try {
                aposAutorizarCupom(r);
            } catch (const std::exception& e) {
                Vermelha(fita, r.id_documento, QString::fromUtf8(e.what()));
            }
        }
    } else if (s == u"G") {
        // A denied coupon keeps the protocol, date and key of its answer.
        setarNFCeAutorizada(r);
        // Must come after setarNFCeAutorizada, which leaves the letter "A". In the opposite order
        // a denied coupon would end up as authorised.
        setarNFCeDenegada(r.id_documento);
    } else if (s == u"P") {
        setarNFCeProcessamento(r.id_documento);
    } else if (s == u"D") {
        // The document is discarded before the letter changes, so an exception there leaves the
        // coupon in its earlier situation.
        DescartarNFCe(r.id_documento, r.chaveAcesso, fita, tipo);
        setarNFCeDigitacao(r.id_documento);
    } else if (s.isEmpty() || s == u"R" || s == u"ENVIADA" || s == u"RECEBIDA" || s == u"REGISTRADA") {
        // These answers settle nothing, so the coupon goes back to "D" without DescartarNFCe being
        // called.
        setarNFCeDigitacao(r.id_documento);
    }
}

// Adds a line to the tape and, depending on the origin, saves the tape to the coupon. The word
// "Gravar" is a command and not a line: it writes nothing on the tape and asks for it to be saved.
void CupomEdoc::RegistrarLogNFCe(const QString& ocorrencia, ui::RoadLog& fita, double idCupom, ui::LogColor cor)
{
    const bool gravar = ocorrencia == u"Gravar";
    if (!gravar)
        fita.Write(QStringLiteral("   ") + ocorrencia, cor);
    // The origins oePDV and oeThreadEnvio save at each call, the others only on "Gravar". An id of
    // zero or less is not saved, though its line still goes on the tape.
    const bool guardaLinhaALinha = origem_ == TOrigemEnvio_Log::oePDV || origem_ == TOrigemEnvio_Log::oeThreadEnvio;
    if (!(guardaLinhaALinha || gravar) || idCupom <= 0)
        return;
    // The tape as plain lines, this call's line included, so that the road's
    // last line reaches the coupon too.
    data::Params params = ParametroCupom(idCupom);
    params.CreateParam(data::ftMemo, QStringLiteral("FITA")).SetAsString(fita.Texts().join(u'\n'));
    // For oeGerenciadoreDOC the tape is added below the log the coupon already had, and this
    // origin gets here only through "Gravar", so each save appends once. For the others the column
    // is replaced: the tape goes whole each time, and appending it would repeat the earlier lines.
    const QString sql = origem_ == TOrigemEnvio_Log::oeGerenciadoreDOC
                            ? QStringLiteral("UPDATE VORNA_PDV.CUPOM SET LOG_OPERACAO_VENDA = "
                                             "CASE WHEN LOG_OPERACAO_VENDA IS NULL THEN :FITA "
                                             "ELSE LOG_OPERACAO_VENDA || CHR(10) || :FITA END WHERE ID_CUPOM = :ID_CUPOM")
                            : QStringLiteral("UPDATE VORNA_PDV.CUPOM SET LOG_OPERACAO_VENDA = :FITA WHERE ID_CUPOM = :ID_CUPOM");
    Grava(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: "), sql, params);
}

// Serves sendings that have no tape. It writes to LOG_OPERACAO_ENVIO, a different column from the
// tape's, so neither log overwrites the other.
void CupomEdoc::RegistrarLogNFCe(const QString& ocorrencia, double idCupom)
{
    // No tape to keep: the coupon keeps the last thing that happened to its
    // sending.
    const bool guardaLinhaALinha = origem_ == TOrigemEnvio_Log::oePDV || origem_ == TOrigemEnvio_Log::oeThreadEnvio;
    if (!(guardaLinhaALinha || ocorrencia == u"Gravar") || idCupom <= 0)
        return;
    data::Params params = ParametroCupom(idCupom);
    // Only the first 4000 characters are kept, so a longer text loses its end.
    params.CreateParam(data::ftString, QStringLiteral("OCORRENCIA")).SetAsString(ocorrencia.left(4000));
    Grava(QStringLiteral("Ocorreu o seguinte erro ao tentar gerar o log no banco de dados: "),
          QStringLiteral("UPDATE VORNA_PDV.CUPOM SET LOG_OPERACAO_ENVIO = :OCORRENCIA WHERE ID_CUPOM = :ID_CUPOM"),
          params);
}

} // namespace ne::edoc::cupom
