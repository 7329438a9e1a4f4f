#include "edoc/nfe/cancelamento_nfe.h"

#include "edoc/nfe/cancelamento_nfe_expedicao.h"
#include "edoc/nfe/envio_nfe.h"
#include "edoc/nfe/ganchos_nfe.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/componente_nfe.h"
#include "edoc/componentes_fiscais.h"
#include "edoc/log_edoc.h"
#include "edoc/manager_cliente.h"
#include "edoc/mdfe/tx2_mdfe.h"
#include "edoc/nfse/roads_nfse.h"
#include "edoc/retornos_sefaz.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/net_error.h"
#include "platform/ui/prompts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace ne::edoc::nfe {
// Named apart: the send roads of the same library keep helpers of the same
// names.
namespace cancelamento {
namespace {

const QString kFormatoData = QStringLiteral("dd/MM/yyyy hh:mm:ss");

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("cancelamento de NF-e"));
}

QString Mensagem(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// One note as the cancellation reads it.
struct NotaCancelamento {
    double id = 0;
    QString chave;
    QString numero;
    QString situacao;
    QString justificativaGravada;
    QString protocoloAutorizacao;
    QString uf;
    QDateTime dataCancelamento;  // the stored one, else the server's now
    QString serie;
    QVariant usuarioTransmissao;  // as it was, for a cancellation that never left
    QString modelo;               // "65": a consumer note of a point-of-sale coupon
    double idCupom = 0;           // that coupon, 0 when the exit note has none

    bool Cupom() const { return modelo == u"65"; }
};

std::optional<NotaCancelamento> LeNota(double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    const std::vector<QVariant> l = Banco().SelectRow(
        QStringLiteral("SELECT N.CHAVE_ACESSO, N.NUMERO_DOCUMENTO, N.SITUACAO, N.JUSTIFICATIVA_CANCELAMENTO, "
                       "N.NUMERO_PROTOCOLO, E.UF, NVL(N.DATA_CANCELAMENTO, SYSDATE), N.SERIE, N.USUARIO_TRANSMISSAO, "
                       "N.MODELO, (SELECT MAX(S.ID_CUPOM) FROM VORNA_MAT.NOTA_SAIDA S "
                       "WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) "
                       "FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "WHERE N.ID_NOTA_FISCAL = :ID"),
        params);
    if (l.empty())
        return std::nullopt;
    return NotaCancelamento{id,
                            l[0].toString(),
                            l[1].isNull() ? QString() : QString::number(l[1].toLongLong()),
                            l[2].toString(),
                            l[3].toString(),
                            l[4].toString(),
                            l[5].toString(),
                            l[6].toDateTime(),
                            l[7].toString(),
                            l[8],
                            l[9].toString().trimmed(),
                            l[10].toDouble()};
}

// The justification the reversal and SEFAZ get: the typed one, else the
// one stored on the note, else the house default.
QString JustificativaDaNota(const NotaCancelamento& nota, const QString& digitada)
{
    const QString texto = JustificativaEmUmaLinha(digitada);
    if (!texto.isEmpty())
        return texto;
    const QString gravada = JustificativaEmUmaLinha(nota.justificativaGravada);
    return gravada.isEmpty() ? QStringLiteral("Erro na Digitação da Nota Fiscal") : gravada;
}

// Step 1: the note in processing with the justification it is cancelled
// with, committed before anything else happens (with whatever the session
// had open, so that no later step starts inside another transaction).
void MarcaEmProcessamento(double id, const QString& justificativa)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA")).SetAsString(justificativa);
    try {
        if (!db.InTransaction())
            db.StartTransaction();
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'P', USUARIO_TRANSMISSAO = TRIM(USER), "
                                  "JUSTIFICATIVA_CANCELAMENTO = :JUSTIFICATIVA WHERE ID_NOTA_FISCAL = :ID"),
                   params);
        db.Commit();
    } catch (const std::exception& e) {
        if (db.InTransaction())
            db.Rollback();
        throw std::runtime_error(
            (QStringLiteral("Problemas ao setar a NFe em processamento\n") + Mensagem(e)).toStdString());
    }
}

// A cancellation refused before anything left (the reversal, a local or
// schema check, the manager not knowing the note): the note is authorised
// as it was, without the justification of a cancellation that never
// happened, so that no resolve takes it for one.
void DevolveAutorizada(const NotaCancelamento& nota)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(nota.id);
    data::Param& justificativa = params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA"));
    if (nota.justificativaGravada.isNull())
        justificativa.Clear();
    else
        justificativa.SetAsString(nota.justificativaGravada);
    data::Param& usuario = params.CreateParam(data::ftString, QStringLiteral("USUARIO"));
    if (nota.usuarioTransmissao.isNull())
        usuario.Clear();
    else
        usuario.SetAsString(nota.usuarioTransmissao.toString());
    if (!db.InTransaction())
        db.StartTransaction();
    try {
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET SITUACAO = 'A', JUSTIFICATIVA_CANCELAMENTO = "
                                  ":JUSTIFICATIVA, USUARIO_TRANSMISSAO = :USUARIO WHERE ID_NOTA_FISCAL = :ID "
                                  "AND SITUACAO = 'P'"),
                   params);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

// The package that reverses the note's postings, inside the caller's
// transaction; raises the package's own message.
void Estorna(data::Database& db, const NotaCancelamento& nota, const RespostaCancelamentoNFe& resposta,
             const QString& justificativa)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(nota.id);
    params.CreateParam(data::ftInteger, QStringLiteral("REIMPRIME")).SetAsInteger(resposta.reimprime);
    params.CreateParam(data::ftString, QStringLiteral("JUSTIFICATIVA")).SetAsString(justificativa);
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetAsDateTime(nota.dataCancelamento);
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(resposta.motivo);
    data::Param& recepcao = params.CreateParam(data::ftFloat, QStringLiteral("RECEPCAO"));
    data::Param& destino = params.CreateParam(data::ftFloat, QStringLiteral("DESTINO"));
    const auto propria = resposta.porNota.find(nota.id);
    const RespostaCancelamentoNFe::DestinoNota daNota =
        propria != resposta.porNota.end() ? propria->second
                                          : RespostaCancelamentoNFe::DestinoNota{resposta.idRecepcaoProduto,
                                                                                 resposta.sequencialPedidoDestino};
    daNota.idRecepcaoProduto >= 1 ? recepcao.SetAsFloat(daNota.idRecepcaoProduto) : recepcao.Clear();
    daNota.sequencialPedidoDestino >= 1 ? destino.SetAsFloat(daNota.sequencialPedidoDestino) : destino.Clear();
    try {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_VORNA.SET_USUARIO(:USUARIO); "
                                  "VORNA_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE(:ID, :REIMPRIME, :JUSTIFICATIVA, :DATA, "
                                  ":MOTIVO, :RECEPCAO, :DESTINO); END;"),
                   params);
    } catch (const std::exception& e) {
        throw std::runtime_error(core::MensagemErroPacote(Mensagem(e)).toStdString());
    }
}

// Step 2: whether the reversal would pass, its work undone at once.
void ExperimentaEstorno(const NotaCancelamento& nota, const RespostaCancelamentoNFe& resposta,
                        const QString& justificativa)
{
    data::Database& db = Banco();
    db.StartTransaction();
    try {
        Estorna(db, nota, resposta, justificativa);
    } catch (...) {
        db.Rollback();
        throw;
    }
    db.Rollback();
}

// A date of the answers as the closing writes it.
QString DataDoCancelamento(const QString& data, const NotaCancelamento& nota)
{
    if (data.trimmed().isEmpty())
        return nota.dataCancelamento.toString(kFormatoData);
    return data.contains(u'T') ? ConverteDataHoraSefaz(data.trimmed()) : data.trimmed();
}

// One write of the cancellation's closing, in the replication mode the
// server asks for such writes; the mode is switched off again also when the
// write fails.
void GravaEmModoReplicacao(data::Database& db, const QString& sql, data::Params& params)
{
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.ENABLE_REPLICATION_MODE; END;"));
    try {
        db.ExecSQL(sql, params);
    } catch (...) {
        db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
        throw;
    }
    db.ExecSQL(QStringLiteral("BEGIN VORNA.PKG_RPL.DISABLE_REPLICATION_MODE; END;"));
}

// Step 4: the reversal, run this once, and the cancelled note with its
// protocol, date and event, all in one transaction; the update goes in the
// replication mode, which is left also when it fails.
// The coupon of a cancelled consumer note, inside the caller's transaction:
// cancelled with the server's time, the justification and the user; where
// the store-credit payment (SEFAZ code 05) is in use, its receipts go to the
// cash register again.
void CancelaCupom(data::Database& db, double idCupom, const QString& motivo)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
    params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetAsDateTime(core::DataHoraServidor());
    params.CreateParam(data::ftString, QStringLiteral("MOTIVO")).SetAsString(motivo);
    params.CreateParam(data::ftString, QStringLiteral("USUARIO")).SetAsString(core::UsuarioAtual());
    db.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET SITUACAO = 'C', CANCELAMENTO_DATA = :DATA, "
                              "CANCELAMENTO_MOTIVO = :MOTIVO, CANCELAMENTO_USER = :USUARIO, SITUACAO_WS_OFFLINE = 'P' "
                              "WHERE ID_CUPOM = :ID_CUPOM"),
               params);
    data::Params cupom;
    cupom.CreateParam(data::ftFloat, QStringLiteral("ID_CUPOM")).SetAsFloat(idCupom);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM_RECEBIMENTO SET RECEBIMENTO_ENVIADO = 0 WHERE ID_CUPOM = :ID_CUPOM "
                              "AND EXISTS (SELECT 1 FROM VORNA_PDV.FORMA_PAGAMENTO F "
                              "WHERE F.CODIGO_FORMA_PGTO_SEFAZ = '05' AND F.ATIVO = 1)"),
               cupom);
}

void Fecha(const NotaCancelamento& nota, const RespostaCancelamentoNFe& resposta, const QString& justificativa,
           const QString& protocolo, const QString& data, const QString& xml, bool comCupom = false)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(nota.id);
    params.CreateParam(data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
    params.CreateParam(data::ftString, QStringLiteral("DATA")).SetAsString(DataDoCancelamento(data, nota));
    data::Param& evento = params.CreateParam(data::ftMemo, QStringLiteral("XML"));
    xml.isEmpty() ? evento.Clear() : evento.SetAsString(xml);
    db.StartTransaction();
    try {
        Estorna(db, nota, resposta, justificativa);
        GravaEmModoReplicacao(db,
                              QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML, "
                                             "NUMERO_PROTOCOLO_CANCELAMENTO = :PROTOCOLO, SITUACAO = 'C', "
                                             "USUARIO_CANCELAMENTO = TRIM(USER), "
                                             "DATA_CANCELAMENTO = TO_DATE(:DATA, 'DD/MM/YYYY HH24:MI:SS') "
                                             "WHERE ID_NOTA_FISCAL = :ID"),
                              params);
        if (comCupom && nota.idCupom > 0)
            CancelaCupom(db, nota.idCupom, justificativa);
        db.Commit();
    } catch (...) {
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

// The event XML of a note closed without it, in the replication mode the
// closing uses; a note that has one keeps it.
void CompletaXmlCancelamento(double id, const QString& xml)
{
    data::Database& db = Banco();
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    params.CreateParam(data::ftMemo, QStringLiteral("XML")).SetAsString(xml);
    db.StartTransaction();
    try {
        GravaEmModoReplicacao(db,
                              QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET XML_CANCELAMENTO = :XML "
                                             "WHERE ID_NOTA_FISCAL = :ID AND SITUACAO = 'C' "
                                             "AND XML_CANCELAMENTO IS NULL"),
                              params);
        db.Commit();
    } catch (...) {
        if (db.InTransaction())
            db.Rollback();
        throw;
    }
}

// What the request told about the note.
struct Resultado {
    bool cancelada = false;
    QString protocolo;
    QString data;
    QString xml;
    QString mensagem;
};

// The outside half of a road: the request for one note.
using Requisicao = std::function<Resultado(const NotaCancelamento& nota, const QString& justificativa)>;
// What a road does once a note is recorded cancelled; a failure stops the
// road as a failed cancellation does.
using AposCancelar = std::function<void(const NotaCancelamento& nota, ui::RoadLog& log)>;

void AvisaNota(ui::RoadLog& log, const QString& texto)
{
    log.Ask({.text = texto, .icon = ui::mtWarning, .buttons = ui::mbOK, .unattended = ui::mrOk});
}

// Only an authorised note that no open manifest carries may be cancelled;
// otherwise the clerk is told why and the note is left as it is.
bool NotaPodeSerCancelada(const NotaCancelamento& nota, double id, ui::RoadLog& log)
{
    if (nota.situacao != u"A") {
        AvisaNota(log, QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Autorizada\"!"));
        return false;
    }
    if (const std::optional<QString> manifesto = mdfe::mdfeImpedeCancelamento(0, id)) {
        AvisaNota(log, QStringLiteral("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que "
                                      "está com a situação \"") +
                           *manifesto + QStringLiteral("\"!"));
        return false;
    }
    return true;
}

// The reversal tried before anything leaves; a failure gives the note back
// its authorised state.
void ExperimentaEstornoDaNota(const NotaCancelamento& nota, const PedidoCancelamentoNFe& pedido,
                              const QString& justificativa, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Configurando Cancelamento..."));
    try {
        ExperimentaEstorno(nota, pedido.resposta, justificativa);
    } catch (...) {
        DevolveAutorizada(nota);
        throw;
    }
}

std::runtime_error CancelamentoNaoEnviado(const NotaCancelamento& nota, const QString& motivo)
{
    return std::runtime_error(
        (QStringLiteral("O cancelamento da NFe %1 não foi enviado; ela continua autorizada.\n").arg(nota.numero) +
         motivo)
            .toStdString());
}

// The request for the note; one that never left gives the note back its
// authorised state and says so.
Resultado RequisitaCancelamento(const NotaCancelamento& nota, const QString& justificativa,
                                const Requisicao& requisita, ui::RoadLog& log)
{
    log.Write(QStringLiteral("Carregando dados Cancelamento..."));
    log.Write(QStringLiteral("Recebendo Retorno..."));
    try {
        return requisita(nota, justificativa);
    } catch (const ERecusadoAntesDoEnvio& recusa) {
        DevolveAutorizada(nota);
        throw CancelamentoNaoEnviado(nota, Mensagem(recusa));
    } catch (const net::ENetError& falha) {
        // Nobody listened: the request never left the station.
        if (!falha.Refused())
            throw;
        DevolveAutorizada(nota);
        throw CancelamentoNaoEnviado(nota, Mensagem(falha));
    }
}

// The cancellation SEFAZ accepted recorded; a failure says where the note
// is left (a coupon for its point of sale, a note for the resolve).
void RegistraCancelamento(const NotaCancelamento& nota, const PedidoCancelamentoNFe& pedido,
                          const QString& justificativa, const Resultado& r)
{
    try {
        Fecha(nota, pedido.resposta, justificativa, r.protocolo, r.data, r.xml, nota.Cupom());
    } catch (const std::exception& falha) {
        if (nota.Cupom())
            throw std::runtime_error((QStringLiteral("NFC-e %1 cancelada na SEFAZ, mas não foi possível registrar o "
                                                     "cancelamento; acerte a sua situação pelo PDV.\n")
                                          .arg(nota.numero) +
                                      core::MensagemErroPacote(Mensagem(falha)))
                                         .toStdString());
        throw std::runtime_error((QStringLiteral("NFe %1 cancelada na SEFAZ, mas não foi possível registrar o "
                                                 "cancelamento; ela fica em processamento para o Resolve.\n")
                                      .arg(nota.numero) +
                                  core::MensagemErroPacote(Mensagem(falha)))
                                     .toStdString());
    }
}

// One note along the order of the header; a failure raises, and the road
// stops there.
void CancelaNota(const PedidoCancelamentoNFe& pedido, double id, ui::RoadLog& log, const Requisicao& requisita,
                 ui::LogColor corRecusa, const AposCancelar& aposCancelar)
{
    const std::optional<NotaCancelamento> lida = LeNota(id);
    if (!lida)
        return;
    const NotaCancelamento& nota = *lida;
    if (!NotaPodeSerCancelada(nota, id, log))
        return;
    const QString justificativa = JustificativaDaNota(nota, pedido.resposta.justificativa);
    // A coupon is left authorised while its event is out: its point of
    // sale, not this window, settles a cancellation whose answer was lost.
    if (!nota.Cupom())
        MarcaEmProcessamento(id, justificativa);

    ExperimentaEstornoDaNota(nota, pedido, justificativa, log);
    const Resultado r = RequisitaCancelamento(nota, justificativa, requisita, log);
    if (!r.cancelada) {
        // Nothing of the database to undo: the resolve reads where the
        // note really stands.
        log.Write(QString(), corRecusa);
        log.Write(r.mensagem, corRecusa);
        return;
    }
    RegistraCancelamento(nota, pedido, justificativa, r);
    if (aposCancelar)
        aposCancelar(nota, log);
    if (r.xml.isEmpty())
        log.Write(QStringLiteral("XML do cancelamento da NFe %1 não disponível.").arg(nota.numero));
    log.Write(QString(), ui::LogColor::Green);
    log.Write(r.mensagem, ui::LogColor::Green);
}

// Whether the company issues its notes electronically (its sales
// parameters); a company without them is taken as one that does.
bool UtilizaNFe(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> l = Banco().SelectRow(
        QStringLiteral("SELECT UTILIZA_NFE FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"), params);
    return l.empty() || l[0].isNull() || l[0].toInt() != 0;
}

// The error box of a printed note's cancellation. Where every log line
// already shows as a warning (country 5860), the box would only repeat it.
void AvisaFalhaNotaImpressa(ui::RoadLog& log)
{
    if (core::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860)
        return;
    log.Ask({.text = QStringLiteral("Ocorreu um erro durante o cancelamento da Nota.\rVerifique a mensagem destacada "
                                    "em vermelho no campo \"\"Progresso\"\" !"),
             .icon = ui::mtError,
             .buttons = ui::mbOK,
             .unattended = ui::mrOk});
}

// A note of a company that prints its notes ('A' is printed): the reversal
// alone, committed; nothing goes outside.
void CancelaNotaImpressa(const PedidoCancelamentoNFe& pedido, double id, ui::RoadLog& log)
{
    const std::optional<NotaCancelamento> nota = LeNota(id);
    if (!nota)
        return;
    if (nota->situacao != u"A") {
        AvisaNota(log, QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação "
                                      "\"Impressa\"!"));
        return;
    }
    data::Database& db = Banco();
    db.StartTransaction();
    try {
        Estorna(db, *nota, pedido.resposta, JustificativaDaNota(*nota, pedido.resposta.justificativa));
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

void CancelaNotas(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log, const Requisicao& requisita,
                  ui::LogColor corRecusa, const AposCancelar& aposCancelar = {})
{
    if (!pedido.resposta.confirmado)
        return;
    // The dialog refuses it already; a caller without the dialog gets the
    // same refusal before any note changes.
    if (JustificativaEmUmaLinha(pedido.resposta.justificativa).size() > kMaximoJustificativa) {
        log.Write(QStringLiteral("A justificativa deve conter no máximo 255 caracteres!"), ui::LogColor::Red);
        return;
    }
    const bool eletronica = UtilizaNFe(pedido.codigoEmpresa);
    for (const double id : pedido.idsNotas) {
        try {
            if (eletronica)
                CancelaNota(pedido, id, log, requisita, corRecusa, aposCancelar);
            else
                CancelaNotaImpressa(pedido, id, log);
        } catch (const std::exception& falha) {
            log.Write(QString(), ui::LogColor::Red);
            log.Write(Mensagem(falha), ui::LogColor::Red);
            if (eletronica)
                log.Ask({.text = QStringLiteral("Ocorreu um erro durante o cancelamento da NFe.\nVerifique a mensagem "
                                                "destacada em vermelho no campo \"Progresso\" !"),
                         .icon = ui::mtError,
                         .buttons = ui::mbOK,
                         .unattended = ui::mrOk});
            else
                AvisaFalhaNotaImpressa(log);
            return;
        }
    }
}

// ---- the manager server ----------------------------------------------------

QStringList CamposNota()
{
    return {QStringLiteral("nprotenvio"),     QStringLiteral("chave"),         QStringLiteral("cstat"),
            QStringLiteral("motivo"),         QStringLiteral("situacao"),      QStringLiteral("envemail"),
            QStringLiteral("email"),          QStringLiteral("dtCancelamento"), QStringLiteral("dtAutorizacao"),
            QStringLiteral("numero"),         QStringLiteral("serie"),         QStringLiteral("nprotcanc")};
}

Resultado RequisitaServidor(const ClienteManager& cliente, const ConfiguracaoManager& configuracao,
                            const NotaCancelamento& nota, const QString& justificativa)
{
    const QString resposta = cliente.Post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"),
                                          {{QStringLiteral("ChaveNota"), nota.chave},
                                           {QStringLiteral("Justificativa"), justificativa},
                                           {QStringLiteral("CNPJ"), configuracao.cnpj},
                                           {QStringLiteral("Grupo"), configuracao.grupo}});
    const QString delimitador = cliente.Delimitador();
    try {
        validaException(resposta, delimitador);
    } catch (const EManagerException& e) {
        // The server does not know the note: it registered nothing and sent
        // nothing to SEFAZ.
        if (e.Tipo().contains(QStringLiteral("NotFound"), Qt::CaseInsensitive) ||
            e.Texto().contains(QStringLiteral("não encontrada"), Qt::CaseInsensitive))
            throw ERecusadoAntesDoEnvio(QStringLiteral("O Manager eDoc respondeu: %1").arg(e.Texto().trimmed()).toStdString());
        throw;
    }
    Resultado r;
    r.mensagem = resposta.section(delimitador, 2);
    // The verdict is the server's situation of the key after the request.
    const QString linha =
        cliente.Consulta(QStringLiteral("nfe"), CamposNota(), {}, FiltroConsulta({{QStringLiteral("chave"), nota.chave}}), 1)
            .section(u'\n', 0, 0)
            .remove(u'\r');
    const core::TRetornoManager consulta = LerRetornoConsulta(linha, nota.id, delimitador, AbaManager::NFe);
    r.cancelada = consulta.situacao == u"C";
    if (r.cancelada) {
        r.protocolo = consulta.protocoloCancelamento;
        r.data = consulta.dataCancelamento;
        r.xml = XmlCancelamentoNFeServidor(cliente, nota.chave);
    }
    return r;
}

// A service note is found at the server by its integration id (the note's
// id); any answer without an exception is its cancellation, which the city
// hall gives no protocol of.
Resultado RequisitaNFSe(const ClienteManager& cliente, const ConfiguracaoManager& configuracao,
                        const QString& cidade, const NotaCancelamento& nota)
{
    const QString resposta = cliente.Post(QStringLiteral("/ManagerAPIWeb/nfse/cancela"),
                                          {{QStringLiteral("NomeCidade"), cidade},
                                           {QStringLiteral("SerieRPS"), nota.serie},
                                           {QStringLiteral("NumRPS"), nota.numero},
                                           {QStringLiteral("IDIntegracao"), QString::number(qlonglong(nota.id))},
                                           {QStringLiteral("CNPJ"), configuracao.cnpj},
                                           {QStringLiteral("Grupo"), configuracao.grupo}});
    validaException(resposta, cliente.Delimitador());
    Resultado r;
    r.cancelada = true;
    r.mensagem = QStringLiteral("Cancelamento de NFSe feito com sucesso!");
    return r;
}

// ---- the native engine -------------------------------------------------------

// The registered cancellation (135, 155) of event 110111 of the key in the
// event answer: the verdict when the note's situation cannot be read.
std::optional<Resultado> CancelamentoRegistrado(const QByteArray& resposta, const QString& chave)
{
    QXmlStreamReader xml(resposta);
    QHash<QString, QString> campos;
    bool dentro = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"retEvento") {
            dentro = true;
            campos.clear();
        } else if (dentro && xml.isStartElement() && xml.name() != u"infEvento") {
            const QString nome = xml.name().toString();
            campos[nome] = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        } else if (xml.isEndElement() && xml.name() == u"retEvento") {
            dentro = false;
            const QString cStat = campos.value(QStringLiteral("cStat"));
            if (campos.value(QStringLiteral("tpEvento")) == u"110111" && campos.value(QStringLiteral("chNFe")) == chave &&
                (cStat == u"135" || cStat == u"155")) {
                Resultado r;
                r.cancelada = true;
                r.protocolo = campos.value(QStringLiteral("nProt"));
                r.data = campos.value(QStringLiteral("dhRegEvento"));
                r.mensagem = campos.value(QStringLiteral("xMotivo"));
                return r;
            }
        }
    }
    return std::nullopt;
}

Resultado RequisitaComponente(IComponenteNFe& componente, const NotaCancelamento& nota, const QString& justificativa)
{
    const QDateTime agora = core::DataHoraServidor();
    const QString fuso = RetornaFusoHorario(nota.uf);
    const QByteArray resposta = componente.CancelarNFeEvento(nota.chave, nota.protocoloAutorizacao, justificativa,
                                                             DataHoraNoFuso(agora, fuso), 1, fuso, QStringLiteral("1"));
    const core::TRetornoManager evento = LerRetornoEvento(QString::fromUtf8(resposta));
    Resultado r;
    r.mensagem = evento.descricaoRetorno.isEmpty() ? evento.descricaoSituacao : evento.descricaoRetorno;
    try {
        const core::TRetornoManager situacao = LerRetornoConsultaSituacao(QString::fromUtf8(componente.ConsultarNF(nota.chave)));
        r.cancelada = SituacaoPorCodigoRetorno(situacao.situacao.toInt()) == u"C";
        r.protocolo = situacao.protocoloCancelamento;
        r.data = situacao.dataCancelamento;
    } catch (const std::exception&) {
        if (const std::optional<Resultado> registrado = CancelamentoRegistrado(resposta, nota.chave))
            r = *registrado;
    }
    if (r.cancelada)
        r.xml = XmlCancelamentoNFeComponente(componente, nota.chave);
    return r;
}

} // namespace
} // namespace cancelamento


QString JustificativaEmUmaLinha(const QString& texto)
{
    static const QRegularExpression quebras(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return QString(texto).replace(quebras, QStringLiteral(" ")).trimmed();
}

QString RecusaJustificativa(const QString& texto)
{
    const QString linha = JustificativaEmUmaLinha(texto);
    if (linha.size() < kMinimoJustificativa)
        return QStringLiteral("A justificativa deve conter mais de 15 caracteres!");
    if (linha.size() > kMaximoJustificativa)
        return QStringLiteral("A justificativa deve conter no máximo 255 caracteres!");
    return {};
}

namespace cancelamento {
namespace {

// The notes (`servico`: service notes) through the company's manager server.
void CancelaPeloServidor(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log, bool servico)
{
    try {
        ConfiguracaoManager configuracao;
        ClienteManager cliente;
        QString cidade;
        // A company that prints its notes never reaches the server.
        if (UtilizaNFe(pedido.codigoEmpresa)) {
            configuracao = LeConfiguracaoManager(pedido.codigoEmpresa);
            cliente.Configura(configuracao);
            if (servico)
                cidade = nfse::LeConfiguracaoNFSe(pedido.codigoEmpresa).cidade;
        }
        CancelaNotas(
            pedido, log,
            [&](const NotaCancelamento& nota, const QString& justificativa) {
                return servico ? RequisitaNFSe(cliente, configuracao, cidade, nota)
                               : RequisitaServidor(cliente, configuracao, nota, justificativa);
            },
            ui::LogColor::Green);
    } catch (const std::exception& falha) {
        log.Write(Mensagem(falha), ui::LogColor::Red);
    }
}

} // namespace
} // namespace cancelamento

void CancelarNFeServidor(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log)
{
    cancelamento::CancelaPeloServidor(pedido, log, false);
}

void CancelarNFSe(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log)
{
    cancelamento::CancelaPeloServidor(pedido, log, true);
}

void CancelarNFeComponente(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log, IComponenteNFe& componente,
                           const FabricaComponenteNFCe& componenteNFCe)
{
    std::unique_ptr<IComponenteNFe> nfce;
    cancelamento::CancelaNotas(
        pedido, log,
        [&](const cancelamento::NotaCancelamento& nota, const QString& justificativa) {
            if (!nota.Cupom())
                return cancelamento::RequisitaComponente(componente, nota, justificativa);
            if (!nfce) {
                if (!componenteNFCe)
                    throw ERecusadoAntesDoEnvio("Não há componente de NFC-e configurado para cancelar a NFC-e.");
                try {
                    nfce = componenteNFCe();
                } catch (const std::exception& e) {
                    // Without its engine nothing left for SEFAZ.
                    throw ERecusadoAntesDoEnvio(e.what());
                }
            }
            cancelamento::Resultado r = cancelamento::RequisitaComponente(*nfce, nota, justificativa);
            // The NF-e engine's folder, where a shared installation keeps both.
            if (r.cancelada && r.xml.isEmpty())
                r.xml = XmlCancelamentoNFeComponente(componente, nota.chave);
            return r;
        },
        ui::LogColor::Red,
        // A note invoiced through a finance service has that invoicing
        // cancelled there too.
        [&pedido](const cancelamento::NotaCancelamento& nota, ui::RoadLog& log) {
            PedidoNFe cancelada;
            cancelada.codigoEmpresa = pedido.codigoEmpresa;
            cancelada.idsNotas = {nota.id};
            ExecutaGancho(GanchoNFe::PagamentosAposCancelamento, cancelada, log);
        });
}

void FecharNFeCancelada(double idNota, const QString& protocolo, const QString& dataCancelamento,
                        const QString& xmlEvento)
{
    const std::optional<cancelamento::NotaCancelamento> nota = cancelamento::LeNota(idNota);
    if (!nota)
        return;
    // A note closed already keeps its reversal: it must not run twice. Only
    // the event XML a closing missed is taken now.
    if (nota->situacao == u"C") {
        if (!xmlEvento.isEmpty())
            cancelamento::CompletaXmlCancelamento(idNota, xmlEvento);
        return;
    }
    cancelamento::Fecha(*nota, {}, cancelamento::JustificativaDaNota(*nota, {}), protocolo, dataCancelamento, xmlEvento);
}

void CancelarNotasImpressas(const PedidoCancelamentoNFe& pedido, ui::RoadLog& log)
{
    for (const double id : pedido.idsNotas) {
        const std::optional<cancelamento::NotaCancelamento> nota = cancelamento::LeNota(id);
        if (!nota)
            continue;
        if (nota->situacao != u"A") {
            cancelamento::AvisaNota(log, QStringLiteral("Atenção! Somente é permitido cancelar uma nota fiscal "
                                                        "eletrônica na situação \"Impressa\"!"));
            continue;
        }
        try {
            cancelamento::Fecha(*nota, pedido.resposta,
                                cancelamento::JustificativaDaNota(*nota, pedido.resposta.justificativa), {}, {}, {});
        } catch (const std::exception&) {
            cancelamento::AvisaFalhaNotaImpressa(log);
            throw;
        }
    }
}

QString XmlCancelamentoNFeServidor(const ClienteManager& cliente, const QString& chave)
{
    try {
        const QString resposta = cliente.Consulta(QStringLiteral("nfe"), {QStringLiteral("xmlcancdestinatario")},
                                                  QStringLiteral("TspdNFe"),
                                                  FiltroConsulta({{QStringLiteral("chave"), chave}}), 1);
        const QString xml = resposta.mid(9);
        const QString fecho = QStringLiteral("</procEventoNFe>");
        const qsizetype fim = xml.indexOf(fecho);
        return fim < 0 ? QString() : xml.left(fim + fecho.size());
    } catch (const std::exception&) {
        return {};
    }
}

QString XmlCancelamentoNFeComponente(IComponenteNFe& componente, const QString& chave)
{
    QFile arquivo(QDir(componente.DiretorioXmlDestinatario()).filePath(chave + QStringLiteral("-caneve.xml")));
    return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
}

// ---- the shipment of a note invoiced from a load list
namespace expedicao {
namespace {

std::vector<QVariant> Linha(const QString& sql, std::initializer_list<std::pair<const char*, double>> valores)
{
    data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(data::ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor);
    return cancelamento::Banco().SelectRow(sql, params);
}

double Numero(const std::vector<QVariant>& linha, size_t coluna)
{
    return linha.size() > coluna ? linha[coluna].toDouble() : 0;
}

// The lot rows (boxes shipped) of the orders of a load list: this order's,
// or the other orders' of the same load list.
double CaixasExpedidas(double romaneio, double pedido, bool outrosPedidos)
{
    return Numero(Linha(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO_LOTE L "
                                       "JOIN VORNA_VEN.ITEM_PEDIDO I ON I.SEQUENCIAL_ITEM_PEDIDO = L.SEQUENCIAL_ITEM_PEDIDO "
                                       "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = I.SEQUENCIAL_PEDIDO "
                                       "WHERE P.SEQUENCIAL_ROMANEIO = :ROMANEIO AND ") +
                            (outrosPedidos ? QStringLiteral("P.SEQUENCIAL_PEDIDO <> :PEDIDO")
                                           : QStringLiteral("P.SEQUENCIAL_PEDIDO = :PEDIDO")),
                        {{"ROMANEIO", romaneio}, {"PEDIDO", pedido}}),
                  0);
}

} // namespace
} // namespace expedicao

std::vector<DocumentoCancelamento> DocumentosCancelamento(const std::vector<double>& idsNotas)
{
    std::vector<DocumentoCancelamento> documentos;
    for (const double id : idsNotas) {
        const std::vector<QVariant> l = expedicao::Linha(
            QStringLiteral("SELECT N.NUMERO_DOCUMENTO, N.CODIGO_EMPRESA, S.SEQUENCIAL_NOTA_SAIDA, S.SEQUENCIAL_PEDIDO, "
                           "(SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO IP WHERE IP.SEQUENCIAL_PEDIDO = "
                           "S.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L') FROM VORNA_NFE.NOTA_FISCAL N "
                           "LEFT JOIN VORNA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL "
                           "WHERE N.ID_NOTA_FISCAL = :ID"),
            {{"ID", id}});
        if (l.empty())
            continue;
        documentos.push_back({id, l[0].toString(), l[1].toDouble(), l[2].toDouble(), l[3].toDouble(),
                              l[4].toDouble() > 0});
    }
    return documentos;
}

ParametrosCancelamento LeParametrosCancelamento(double codigoEmpresa)
{
    const std::vector<QVariant> l =
        expedicao::Linha(QStringLiteral("SELECT EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO FROM "
                                        "VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"),
                         {{"EMPRESA", codigoEmpresa}});
    return {expedicao::Numero(l, 0) == 1, expedicao::Numero(l, 1) == 1};
}

bool RecepcaoFisicaEncerrada(const DocumentoCancelamento& documento, double idRecepcao)
{
    return expedicao::Numero(
               expedicao::Linha(
                   QStringLiteral(
                       "SELECT COUNT(*) FROM VORNA_VEN.RECEPCAO_PRODUTO RP WHERE RP.ID_RECEPCAO_PRODUTO = :RECEPCAO "
                       "AND RP.TIPO_RECEPCAO = 'N' AND RP.DATA_ENCERRAMENTO IS NOT NULL AND RP.CODIGO_EMPRESA = :EMPRESA "
                       "AND RP.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S "
                       "JOIN VORNA_VEN.ITEM_PEDIDO IP ON IP.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO "
                       "WHERE S.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA AND IP.MODO_EMBARQUE = 'L') "
                       "AND EXISTS (SELECT 1 FROM VORNA_VEN.ITEM_RECEPCAO_PRODUTO IR "
                       "WHERE IR.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)"),
                   {{"RECEPCAO", idRecepcao},
                    {"EMPRESA", documento.codigoEmpresa},
                    {"NOTA_SAIDA", documento.sequencialNotaSaida}}),
               0) > 0;
}

RecusaPedido RecusaPedidoDestino(double codigoEmpresa, double pedidoDestino)
{
    const std::vector<QVariant> l = expedicao::Linha(
        QStringLiteral("SELECT P.SEQUENCIAL_ROMANEIO, R.EXPEDIDO FROM VORNA_VEN.PEDIDO P "
                       "JOIN VORNA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO "
                       "WHERE P.SEQUENCIAL_PEDIDO = :PEDIDO AND P.CODIGO_EMPRESA = :EMPRESA AND P.SITUACAO = 'A'"),
        {{"PEDIDO", pedidoDestino}, {"EMPRESA", codigoEmpresa}});
    if (l.empty())
        return {QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui "
                               "Romaneio ou não está na situação de Aprovado! Por favor, verifique!")};
    const double romaneio = expedicao::Numero(l, 0);
    if (expedicao::Numero(l, 1) == 1) {
        if (expedicao::CaixasExpedidas(romaneio, pedidoDestino, true) > 0)
            return {QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui Romaneio "
                                   "Expedido! Por favor, verifique!"),
                    true};
        if (expedicao::CaixasExpedidas(romaneio, pedidoDestino, false) > 0)
            return {QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por "
                                   "favor, verifique!"),
                    true};
    }
    // Boxes of similar or composed products are not matched one to one: the
    // clerk transfers them by hand.
    const bool similares = expedicao::Numero(
        expedicao::Linha(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO I WHERE I.SEQUENCIAL_PEDIDO = "
                                        ":PEDIDO AND EXISTS (SELECT 1 FROM VORNA_VEN.GRUPO_PRODUTO G WHERE "
                                        "G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO OR G.PRODUTO_SUBSTITUIDO = "
                                        "I.SEQUENCIAL_PRODUTO)"),
                         {{"PEDIDO", pedidoDestino}}),
        0) > 0;
    const QString manual = QStringLiteral("O Pedido de Destino informado possui itens de Composição ou Similares e "
                                          "será obrigado a fazer a transferência de produtos Expedidos manualmente!");
    if (similares)
        return {manual + u' '};
    const bool compostos = expedicao::Numero(
        expedicao::Linha(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ITEM_PEDIDO I JOIN VORNA_VEN.PRODUTO P ON "
                                        "P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO WHERE I.SEQUENCIAL_PEDIDO = "
                                        ":PEDIDO AND (NVL(P.ROMANEIO_COMPOSICAO, 0) = 1 OR "
                                        "VORNA_MAT.COMPOSICAO_VIRTUAL(P.CODIGO_MATERIAL) = 1)"),
                         {{"PEDIDO", pedidoDestino}}),
        0) > 0;
    if (compostos)
        return {manual};
    return {};
}

RecusaPedido RecusaPedidoOrigemDestino(double destinoAnterior, double destino, double origem)
{
    if (destino == origem)
        return {QStringLiteral("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! ")};
    if (destino == destinoAnterior)
        return {};
    const std::vector<QVariant> l = expedicao::Linha(
        QStringLiteral("SELECT SEQUENCIAL_ROMANEIO FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :PEDIDO"),
        {{"PEDIDO", destino}});
    if (expedicao::CaixasExpedidas(expedicao::Numero(l, 0), destino, false) > 0)
        return {QStringLiteral("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, "
                               "verifique!")};
    return {};
}

} // namespace ne::edoc::nfe
