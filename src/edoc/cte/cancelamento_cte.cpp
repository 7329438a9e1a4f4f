/*
 * Cancels CT-es at SEFAZ and then in the database, keeping the two in step. Both public roads,
 * through the manager's server or through the component, run the same CancelaSelecao and
 * CancelaCTe and differ in the request function they pass and in whether a refusal stops the
 * selection. For each CT-e the order is: check, mark 'P' (in processing), try the database's
 * cancellation and undo it, ask SEFAZ, close as 'C'. Each database step commits by itself, so an
 * interruption after the mark leaves a 'P' for the closing functions to finish. Those two
 * functions record a cancellation that SEFAZ already holds.
 */
#include "edoc/cte/cancelamento_cte.h"

#include "core/u_vorna_db.h"
#include "edoc/cte/consultas_cte.h"
#include "edoc/cte/envio_cte.h"
#include "edoc/cte/servidor_cte.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/mdfe/tx2_mdfe.h"
#include "edoc/retornos_sefaz.h"
#include "platform/ui/prompts.h"

#include <QDateTime>

#include <pugixml.hpp>

#include <cstring>

#include <functional>
#include <sstream>
#include <stdexcept>

namespace ne::edoc::cte {
namespace {

// Used when neither the user nor the CT-e's row gives a justification, so the request does not go
// out with an empty one.
const QString kJustificativaPadrao = QStringLiteral("Erro na Digitação da Nota Fiscal");
const QString kFimEvento = QStringLiteral("</procEventoCTe>");

QString TextoDoErro(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// One CT-e as the cancellation reads it.
struct CTeCancelamento {
    double id = 0;
    QString numero;
    QString situacao;
    QString chave;
    QString justificativaGravada;
    QString protocoloAutorizacao;
    QString cnpjEmitente;  // digits
    QString fuso;          // of the company's state, "-03:00"
    QDateTime dataCancelamento;  // the stored one, else the server's now
    bool emitidoForaDoSistema = false;
};

// The joins are outer ones so that a CT-e lacking an entity, state or category is still read, with
// those values empty. The issuer's number comes from the entity and, when that has none, from the
// company. No row for the id gives nullopt.
std::optional<CTeCancelamento> LeCTeCancelamento(double id)
{
    const std::vector<QVariant> l = BancoCTe().SelectRow(
        QStringLiteral("SELECT C.NUMERO_CTE, C.SITUACAO, C.CHAVE_ACESSO, C.JUSTIFICATIVA_CANCELAMENTO, "
                       "C.NUMERO_PROTOCOLO, NVL(VORNA.SO_NUMERO(E.CPF_CNPJ), VORNA.SO_NUMERO(EM.CGC)), "
                       "ES.FUSO_HORARIO, NVL(C.DATA_CANCELAMENTO, SYSDATE), "
                       "NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM VORNA_FIS.CTE C "
                       "LEFT JOIN VORNA_VEN.ENTIDADE E ON E.ID_ENTIDADE = C.EMITENTE_ID_ENTIDADE "
                       "LEFT JOIN VORNA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_MAT.ESTADO ES ON ES.UF = EM.UF "
                       "LEFT JOIN VORNA_FIS.CATEGORIA_CTE CAT ON CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE "
                       "WHERE C.ID_CTE = :ID_CTE"),
        ParametroCTe(id));
    if (l.empty())
        return std::nullopt;
    // Aggregate initialisation goes by position: the order here, that of the SELECT and that of
    // the fields in CTeCancelamento must change together.
    return CTeCancelamento{id,
                           l[0].isNull() ? QString() : QString::number(l[0].toLongLong()),
                           l[1].toString(),
                           l[2].toString().trimmed(),
                           l[3].toString(),
                           l[4].toString().trimmed(),
                           l[5].toString(),
                           l[6].toString().trimmed(),
                           l[7].toDateTime(),
                           l[8].toInt() != 0};
}

// The typed text wins, then the stored one, then the default; blanks count as nothing. Typed "  "
// with "Valor errado" stored gives "Valor errado".
QString JustificativaDoCTe(const CTeCancelamento& cte, const QString& digitada)
{
    if (!digitada.trimmed().isEmpty())
        return digitada.trimmed();
    return cte.justificativaGravada.trimmed().isEmpty() ? kJustificativaPadrao : cte.justificativaGravada.trimmed();
}

// A date of the server ("dd/mm/yyyy hh:mm:ss") or of SEFAZ; the CT-e's own
// when there is none.
QDateTime DataDoCancelamento(const QString& texto, const CTeCancelamento& cte)
{
    QDateTime data = QDateTime::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The first 19 characters hold yyyy-MM-ddThh:mm:ss, so an offset such as -03:00 is cut off and
    // the local time is kept as written, without conversion.
    if (!data.isValid())
        data = QDateTime::fromString(texto.trimmed().left(19), Qt::ISODate);
    return data.isValid() ? data : cte.dataCancelamento;
}

// In a transaction of its own, committed; rolled back and raised on failure.
// Whatever the session had open is committed first, so that no step of the
// road starts inside another's transaction.
void EmTransacaoPropria(const std::function<void(data::Database&)>& trabalho)
{
    data::Database& db = BancoCTe();
    if (db.InTransaction())
        db.Commit();
    db.StartTransaction();
    try {
        trabalho(db);
        db.Commit();
    } catch (...) {
        // The failure may have come when no transaction is open any more; asking first keeps a
        // rollback error from replacing the real one.
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

// Committed before SEFAZ is asked, so that the CT-e shows as unfinished if the program stops
// before the answer is recorded. The justification is stored now because a later closing may not
// know it and then relies on the stored one.
void MarcaEmProcessamento(double id, const QString& justificativa)
{
    data::Params params = ParametroCTe(id);
    params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA")).SetAsString(justificativa);
    try {
        EmTransacaoPropria([&](data::Database& db) {
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER), "
                                      "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA WHERE ID_CTE = :ID_CTE"),
                       params);
        });
    } catch (const std::exception& e) {
        throw std::runtime_error(
            (QStringLiteral("Problemas ao setar a CTe em processamento\n") + TextoDoErro(e)).toStdString());
    }
}

// The server's cancellation of the CT-e, inside the caller's transaction.
void CancelaNoBanco(data::Database& db, double id, const QDateTime& data)
{
    data::Params params = ParametroCTe(id);
    params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetAsDateTime(data);
    try {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_USUARIO(:USUARIO); "
                                  "VORNA_FIS.PKG_CTE.CANCELAR_CTE(:ID_CTE, :DATA, 'C'); END;"),
                   params);
    } catch (const std::exception& e) {
        throw std::runtime_error(core::MensagemErroPacote(TextoDoErro(e)).toStdString());
    }
}

// What the closing writes; the protocol and justification stay as stored
// when empty (a cancellation found by a resolve).
struct Fechamento {
    QString protocolo;
    QString justificativa;
    QDateTime data;
    QString xml;
};

// The package and the cancelled CT-e in one transaction, the update in the
// replication mode (left also when it fails).
void FechaCancelado(double id, const Fechamento& f)
{
    data::Params params = ParametroCTe(id);
    data::Param& protocolo = params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO"));
    // An empty text is bound as null, and the NVL in the update then keeps the column's value: no
    // protocol given and "123" stored leaves "123". The date has no such protection and overwrites
    // the stored one, so the caller must supply a valid date.
    f.protocolo.isEmpty() ? protocolo.Clear() : protocolo.SetAsString(f.protocolo);
    data::Param& justificativa = params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA"));
    f.justificativa.isEmpty() ? justificativa.Clear() : justificativa.SetAsString(f.justificativa);
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetAsDateTime(f.data);
    data::Param& xml = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    f.xml.isEmpty() ? xml.Clear() : xml.SetAsString(f.xml);
    EmTransacaoPropria([&](data::Database& db) {
        // The package goes first, outside the replication mode, which is turned on for the update
        // alone. If either step fails the transaction takes back both, and the CT-e keeps its
        // previous situation.
        CancelaNoBanco(db, id, f.data);
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
        try {
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'C', "
                                      "NUMERO_PROTOCOLO_CANCELAMENTO = NVL(:PROTOCOLO, NUMERO_PROTOCOLO_CANCELAMENTO), "
                                      "JUSTIFICATIVA_CANCELAMENTO = NVL(:JUSTIFICATIVA, JUSTIFICATIVA_CANCELAMENTO), "
                                      "USUARIO_CANCELAMENTO = TRIM(USER), DATA_CANCELAMENTO = :DATA, "
                                      "XML_CANCELAMENTO = NVL(:XML, XML_CANCELAMENTO) WHERE ID_CTE = :ID_CTE"),
                       params);
        } catch (...) {
            // The mode is switched off before the exception leaves; the rollback follows in
            // EmTransacaoPropria.
            db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
            throw;
        }
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
    });
}

// Whether the package would pass, its work undone at once; a refusal gives
// the CT-e back authorised.
void ExperimentaCancelamento(const CTeCancelamento& cte)
{
    data::Database& db = BancoCTe();
    try {
        // Work left open by the session is committed first; otherwise the rollback after the trial
        // would discard it too.
        if (db.InTransaction())
            db.Commit();
        db.StartTransaction();
        CancelaNoBanco(db, cte.id, cte.dataCancelamento);
        db.Rollback();
    } catch (...) {
        if (db.InTransaction())
            db.Rollback();
        data::Params params = ParametroCTe(cte.id);
        // The 'P' was committed earlier, so the rollback does not remove it. A separate
        // transaction sets 'A' again, and the original error then goes on to the caller.
        EmTransacaoPropria([&](data::Database& d) {
            d.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = :ID_CTE"), params);
        });
        throw;
    }
}

// The warning of a CT-e that may not be cancelled now; none when it may.
std::optional<QString> RecusaDoCTe(const CTeCancelamento& cte)
{
    if (cte.situacao != u"A")
        return QStringLiteral("Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!");
    if (const std::optional<QString> manifesto = mdfe::mdfeImpedeCancelamento(cte.id, 0))
        return QStringLiteral("Atenção! O CTe não poderá ser cancelado pois está ligado a um MDFe que está com a "
                              "situação \"") +
               *manifesto + QStringLiteral("\"!");
    const std::vector<QVariant> recebido = BancoCTe().SelectRow(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_FIS.CTE_TITULO_RECEBER T WHERE T.ID_CTE = :ID_CTE AND "
                       "NVL(VORNA_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS(T.SEQUENCIAL_TITULO_RECEBER), 0) > 0"),
        ParametroCTe(cte.id));
    if (!recebido.empty() && recebido.front().toInt() > 0)
        return QStringLiteral("Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor "
                              "cancele a baixa do Titulo se quiser continuar o Cancelamento!");
    return std::nullopt;
}

// What the request told about the CT-e.
struct ResultadoCancelamento {
    bool aceito = false;  // 101 or 135
    QString codigo;
    QString mensagem;
    QString protocolo;
    QString data;
    QString xml;
};

using RequisicaoCancelamento =
    std::function<ResultadoCancelamento(const CTeCancelamento& cte, const QString& justificativa)>;

// One CT-e along the order of the header; a failure raises and the road
// stops there. A refusal of SEFAZ raises only when `recusaInterrompe`.
void CancelaCTe(const PedidoCancelamentoCTe& pedido, double id, ui::RoadLog& log,
                const RequisicaoCancelamento& requisita, bool recusaInterrompe)
{
    const std::optional<CTeCancelamento> lido = LeCTeCancelamento(id);
    if (!lido)
        return;
    const CTeCancelamento& cte = *lido;
    if (const std::optional<QString> recusa = RecusaDoCTe(cte)) {
        log.Ask({.text = *recusa, .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
        return;
    }
    const QString justificativa = JustificativaDoCTe(cte, pedido.justificativa);
    log.Write(QStringLiteral("Configurando Cancelamento..."));
    if (cte.emitidoForaDoSistema) {
        // The manager never held it: the database's cancellation is all.
        FechaCancelado(id, {{}, justificativa, cte.dataCancelamento, {}});
        log.Write(QString(), ui::LogColor::Green);
        log.Write(QStringLiteral("CTe %1 emitido fora do sistema cancelado.").arg(cte.numero), ui::LogColor::Green);
        return;
    }
    // Mark, trial and request must stay in this order. A failed trial puts the CT-e back to 'A'
    // and raises, so SEFAZ is not asked. An exception from the request leaves it 'P', since it is
    // then unknown whether SEFAZ registered the event.
    MarcaEmProcessamento(id, justificativa);
    ExperimentaCancelamento(cte);

    log.Write(QStringLiteral("Carregando dados Cancelamento..."));
    log.Write(QStringLiteral("Recebendo Retorno..."));
    const ResultadoCancelamento r = requisita(cte, justificativa);
    if (!r.aceito) {
        // Nothing of the database to undo: the resolve reads where the CT-e
        // really stands.
        if (recusaInterrompe)
            throw std::runtime_error(r.mensagem.toStdString());
        log.Write(QString(), ui::LogColor::Red);
        log.Write(r.mensagem, ui::LogColor::Red);
        return;
    }
    // From here the cancellation exists at SEFAZ, so a database failure must not look like a
    // failed cancellation. The closing's rollback leaves the CT-e at 'P', and the message tells
    // the user so.
    try {
        FechaCancelado(id, {r.protocolo, justificativa, DataDoCancelamento(r.data, cte), r.xml});
    } catch (const std::exception& falha) {
        throw std::runtime_error((QStringLiteral("CTe %1 cancelado na SEFAZ, mas não foi possível registrar o "
                                                 "cancelamento; ele fica em processamento para o Resolve.\n")
                                      .arg(cte.numero) +
                                  core::MensagemErroPacote(TextoDoErro(falha)))
                                     .toStdString());
    }
    log.Write(QString(), ui::LogColor::Green);
    log.Write(r.mensagem, ui::LogColor::Green);
}

// Works through the ids in the given order and stops at the first exception, shown in red and in a
// dialog. The CT-es before it keep their result and those after it are not touched. Without the
// user's confirmation nothing is done.
void CancelaSelecao(const PedidoCancelamentoCTe& pedido, ui::RoadLog& log, const RequisicaoCancelamento& requisita,
                    bool recusaInterrompe)
{
    if (!pedido.confirmado)
        return;
    for (const double id : pedido.idsCte) {
        try {
            CancelaCTe(pedido, id, log, requisita, recusaInterrompe);
        } catch (const std::exception& falha) {
            log.Write(QString(), ui::LogColor::Red);
            log.Write(TextoDoErro(falha), ui::LogColor::Red);
            log.Ask({.text = QStringLiteral("Ocorreu um erro durante o cancelamento da CTe.\nVerifique a mensagem "
                                            "destacada em vermelho no campo \"Progresso\" !"),
                     .icon = ui::mtError,
                     .buttons = ui::mbOK,
                     .unattended = ui::mrOk});
            return;
        }
    }
}

bool CodigoAceito(const QString& codigo)
{
    return codigo == u"101" || codigo == u"135";
}

// The answer "protocol|code|reason" of the server's cancellation.
ResultadoCancelamento LeRespostaServidor(const QString& resposta, const QString& delimitador)
{
    validaException(resposta, delimitador);
    const QString linha = resposta.trimmed().section(u'\n', 0, 0).remove(u'\r');
    ResultadoCancelamento r;
    r.protocolo = linha.section(delimitador, 0, 0).trimmed();
    r.codigo = linha.section(delimitador, 1, 1).trimmed();
    r.mensagem = linha.section(delimitador, 2).trimmed();
    r.aceito = CodigoAceito(r.codigo);
    return r;
}

ResultadoCancelamento RequisitaServidor(const ClienteManager& cliente, const QString& grupo, const CTeCancelamento& cte,
                            const QString& justificativa, ui::RoadLog& log)
{
    // Each value encoded on its own: a justification with "&" or "=" stays
    // one field.
    const QString resposta = cliente.Post(QStringLiteral("/ManagerAPIWeb/cte/cancela"),
                                          {{QStringLiteral("ChaveNota"), cte.chave},
                                           {QStringLiteral("Justificativa"), justificativa},
                                           {QStringLiteral("fuso"), cte.fuso},
                                           {QStringLiteral("CNPJ"), cte.cnpjEmitente},
                                           {QStringLiteral("Grupo"), grupo}});
    ResultadoCancelamento r = LeRespostaServidor(resposta, cliente.Delimitador());
    // The date and the XML are asked for after an acceptance alone, as a refused CT-e has neither
    // to record.
    if (!r.aceito)
        return r;
    // The cancellation already stands, so a failed query must not raise: it is logged, the date
    // stays empty and the closing uses the CT-e's own.
    try {
        r.data = ConsultarCTeServidor(cliente, cte.chave, cte.id).dataCancelamento;
    } catch (const std::exception& e) {
        log.Write(TextoDoErro(e), ui::LogColor::Red);
    }
    r.xml = BuscarXMLCancelamentoCTe(cliente, cte.chave, log);
    return r;
}

// Makes the event with the authorisation protocol and the sequence number 1. The time comes from
// the database server, not from the workstation's clock, and is formatted with the time zone of
// the company's state.
ResultadoCancelamento RequisitaComponente(IComponenteCTe& componente, const CTeCancelamento& cte,
                                          const QString& justificativa)
{
    const QByteArray resposta =
        componente.CancelarCTEvento(cte.chave, cte.protocoloAutorizacao, justificativa,
                                    FormataDataHoraSefaz(cte.fuso, core::DataHoraServidor()), 1);
    // The CT-e event answer keeps its status and reason in the event's own
    // fields, which the reader puts in the situation.
    const core::TRetornoManager evento = LerRetornoEventoCTe(QString::fromUtf8(resposta));
    ResultadoCancelamento r;
    // Takes the general return code and text when the reader filled them, else those of the
    // situation. With an empty return code and situation "135" the event counts as accepted.
    r.codigo = evento.codigoRetorno.isEmpty() ? evento.situacao : evento.codigoRetorno;
    r.mensagem = evento.descricaoRetorno.isEmpty() ? evento.descricaoSituacao : evento.descricaoRetorno;
    r.protocolo = evento.protocolo;
    r.data = evento.dataAutorizacao;
    r.aceito = CodigoAceito(r.codigo);
    // The component is asked for the registered event's document after an acceptance, using the
    // same key.
    if (r.aceito)
        r.xml = QString::fromUtf8(componente.ProcEventoCancelamentoCTe(cte.chave));
    return r;
}

} // namespace

// Checks the whole selection before anything is started and answers one text, or nullopt when it
// may go on. It reads every CT-e first so that the message can name all the unauthorised ones, for
// example "12,15". Those take precedence over the SCAN warning, and ids without a row are passed
// over.
std::optional<QString> RecusaCancelamentoCTe(const std::vector<double>& idsCte)
{
    QStringList naoAutorizados;
    bool scan = false;
    for (const double id : idsCte) {
        const std::vector<QVariant> l = BancoCTe().SelectRow(
            QStringLiteral("SELECT NUMERO_CTE, SITUACAO, FORMA_EMISSAO FROM VORNA_FIS.CTE WHERE ID_CTE = :ID_CTE"),
            ParametroCTe(id));
        if (l.empty())
            continue;
        if (l[1].toString() != u"A")
            naoAutorizados << QString::number(l[0].toLongLong());
        // Stays true once one CT-e of the selection has the emission form 3.
        scan = scan || l[2].toInt() == 3;
    }
    if (!naoAutorizados.isEmpty())
        return QStringLiteral("Não é permitido o cancelamento da(s) CTe(s) ") + naoAutorizados.join(u',') +
               QStringLiteral(" pois somente é permitido o cancelamento de CTe Autorizadas! ");
    if (idsCte.empty())
        return QStringLiteral("Atenção! Selecione uma CTe para prosseguir! ");
    if (scan)
        return QStringLiteral("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe CTe "
                              "selecionada transmitida em Contigência SCAN ");
    return std::nullopt;
}

// On this road a refusal of SEFAZ raises, so the first refused CT-e ends the selection. It stays
// at 'P'.
void CancelarCTeServidor(const PedidoCancelamentoCTe& pedido, const ClienteManager& cliente, const QString& grupo,
                         ui::RoadLog& log)
{
    CancelaSelecao(
        pedido, log,
        [&](const CTeCancelamento& cte, const QString& justificativa) {
            return RequisitaServidor(cliente, grupo, cte, justificativa, log);
        },
        true);
}

// On this road a refusal is logged in red and the selection goes on with the next CT-e; the
// refused one stays at 'P'.
void CancelarCTeComponente(const PedidoCancelamentoCTe& pedido, IComponenteCTe& componente, ui::RoadLog& log)
{
    CancelaSelecao(
        pedido, log,
        [&](const CTeCancelamento& cte, const QString& justificativa) {
            return RequisitaComponente(componente, cte, justificativa);
        },
        false);
}

// Records a cancellation the manager already knows, without requesting one. Date and XML are
// fetched as far as possible: failing to get them is logged and does not prevent the closing.
void FecharCTeCanceladoServidor(const ClienteManager& cliente, double idCte, const QString& chave, ui::RoadLog& log)
{
    const std::optional<CTeCancelamento> cte = LeCTeCancelamento(idCte);
    // The package runs once: a CT-e closed already keeps what it has.
    if (!cte || cte->situacao == u"C")
        return;
    QString data;
    try {
        data = ConsultarCTeServidor(cliente, chave, idCte).dataCancelamento;
    } catch (const std::exception& e) {
        log.Write(TextoDoErro(e), ui::LogColor::Red);
    }
    const QString xml = BuscarXMLCancelamentoCTe(cliente, chave, log);
    try {
        // Protocol and justification go in empty, so the row keeps the ones it has, including the
        // justification saved when the CT-e was marked 'P'.
        FechaCancelado(idCte, {{}, {}, DataDoCancelamento(data, *cte), xml});
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Problemas ao setar a CTe Cancelado\n") + TextoDoErro(e)).toStdString());
    }
}

namespace {

// The registered cancellation (135, 155) of the key in SEFAZ's situation
// answer, as the document the CT-e keeps; empty when there is none.
QString ProcEventoCancelamentoDaSituacao(const QByteArray& resposta, const QString& chave)
{
    pugi::xml_document doc;
    if (chave.isEmpty() || !doc.load_buffer(resposta.constData(), size_t(resposta.size()),
                                            pugi::parse_default & ~pugi::parse_doctype))
        return {};
    // Compares names without their prefix, so "ns2:procEventoCTe" and "procEventoCTe" are the same
    // element.
    const auto local = [](const pugi::xml_node& no) {
        const char* nome = no.name();
        const char* doisPontos = std::strchr(nome, ':');
        return QLatin1String(doisPontos ? doisPontos + 1 : nome);
    };
    const auto texto = [&](const pugi::xml_node& no, const char* nome) {
        for (const pugi::xml_node filho : no.children())
            if (local(filho) == QLatin1String(nome))
                return QString::fromUtf8(filho.child_value()).trimmed();
        return QString();
    };
    // Takes the first matching event in document order. Type, key and status must all be met in
    // one infEvento under retEventoCTe; the request's own infEvento lies elsewhere and does not
    // count. An event of another type, of another key or with a refused status is therefore passed
    // over.
    const pugi::xml_node achado = doc.document_element().find_node([&](const pugi::xml_node& no) {
        if (local(no) != QLatin1String("procEventoCTe"))
            return false;
        for (const pugi::xml_node ret : no.children()) {
            if (local(ret) != QLatin1String("retEventoCTe"))
                continue;
            for (const pugi::xml_node info : ret.children()) {
                const QString cStat = texto(info, "cStat");
                if (local(info) == QLatin1String("infEvento") && texto(info, "tpEvento") == u"110111" &&
                    texto(info, "chCTe") == chave && (cStat == u"135" || cStat == u"155"))
                    return true;
            }
        }
        return false;
    });
    if (!achado)
        return {};
    pugi::xml_document copia;
    // The copy gets a document of its own, so the namespace added below does not change the answer
    // that was parsed.
    pugi::xml_node raiz = copia.append_copy(achado);
    // Taken out of the answer, it keeps the namespace it had there.
    if (!raiz.attribute("xmlns") && std::strchr(raiz.name(), ':') == nullptr)
        raiz.prepend_attribute("xmlns") = "http://www.portalfiscal.inf.br/cte";
    // Written raw, without indentation: added white space would change the signed content and
    // break the signature's digest.
    std::ostringstream saida;
    raiz.print(saida, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(saida.str());
}

} // namespace

// Handles two states of the CT-e. One not yet closed goes through the full closing with the
// package. One already at 'C' gets at most its missing XML, and nothing is written when the answer
// holds no matching event.
void FecharCTeCanceladoComponente(double idCte, const QString& chave, const QString& protocolo,
                                  const QString& dataCancelamento, const QByteArray& respostaSituacao)
{
    const std::optional<CTeCancelamento> cte = LeCTeCancelamento(idCte);
    if (!cte)
        return;
    const QString xml = ProcEventoCancelamentoDaSituacao(respostaSituacao, chave);
    try {
        if (cte->situacao == u"C") {
            // The package ran when it was closed: it must not run twice.
            if (xml.isEmpty())
                return;
            data::Params params = ParametroCTe(idCte);
            params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(xml);
            EmTransacaoPropria([&](data::Database& db) {
                db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
                try {
                    // The conditions are tested in the update itself, so an XML already stored is
                    // left as it is, even if another session saved it after the CT-e was read.
                    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET XML_CANCELAMENTO = :XML WHERE ID_CTE = :ID_CTE "
                                              "AND SITUACAO = 'C' AND XML_CANCELAMENTO IS NULL"),
                               params);
                } catch (...) {
                    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
                    throw;
                }
                db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
            });
            return;
        }
        // The justification is left empty to keep the stored one, while a protocol from the answer
        // replaces the stored one when present.
        FechaCancelado(idCte, {protocolo.trimmed(), {}, DataDoCancelamento(dataCancelamento, *cte), xml});
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Problemas ao setar a CTe Cancelado\n") + TextoDoErro(e)).toStdString());
    }
}

// Skips the first nine characters of the answer and keeps the text up to and including the first
// closing tag of the event, dropping what follows. An answer without that tag, or one too short to
// have anything after the nine characters, gives an empty text.
QString ExtrairProcEventoCTe(const QString& resposta)
{
    const QString xml = resposta.mid(9);
    const qsizetype fim = xml.indexOf(kFimEvento);
    return fim < 0 ? QString() : xml.left(fim + kFimEvento.size()).trimmed();
}

// Asks the manager for one record's cancellation XML by key. A std::exception, from the call or
// from validaException, ends as a red line in the log and an empty result. The callers rely on
// this: they run it when SEFAZ has already cancelled, and FechaCancelado takes an empty XML as
// "keep what is stored".
QString BuscarXMLCancelamentoCTe(const ClienteManager& cliente, const QString& chave, ui::RoadLog& log)
{
    try {
        const QString resposta = cliente.Get(
            QStringLiteral("/ManagerAPIWeb/cte/consulta"),
            {{QStringLiteral("limite"), QStringLiteral("1")},
             {QStringLiteral("Campos"), QStringLiteral("xmlctecancelamento")},
             {QStringLiteral("Visao"), QStringLiteral("TspdCTe")},
             {QStringLiteral("Filtro"), FiltroConsulta({{QStringLiteral("chave"), chave}}), true}});
        validaException(resposta, cliente.Delimitador());
        const QString xml = ExtrairProcEventoCTe(resposta);
        if (!xml.isEmpty())
            return xml;
        log.Write(QStringLiteral("CTe ") + chave + QStringLiteral(": o Manager e-Doc não devolveu o XML do cancelamento."),
                  ui::LogColor::Red);
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("CTe ") + chave + QStringLiteral(": XML do cancelamento não obtido: ") + TextoDoErro(e),
                  ui::LogColor::Red);
    }
    return {};
}

} // namespace ne::edoc::cte
