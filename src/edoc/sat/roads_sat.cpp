// The CF-e SAT roads: send, re-send and cancellation, with their tape.
#include "edoc/sat/roads_sat.h"

#include "core/data_module.h"
#include "edoc/sat/sat.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/ui/prompts.h"

namespace ne::edoc::sat {
namespace {

const QString kTracos = QString(40, u'-');

QString MensagemDe(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The name ID must match the :ID of the statements in this file. GravaMotivo adds its own
// parameters to the same set.
data::Params ParametroCupom(double idCupom)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(idCupom);
    return params;
}

} // namespace

// A null `banco` falls back to the database of the module's alias. The connection is held by
// reference and lent to each TSAT driver, so it must outlive this object.
RoadsCFe::RoadsCFe(cupom::CupomEdoc& road, data::Database* banco, cupom::TTipoConexao tipoConexao)
    : road_(road),
      banco_(banco ? *banco : data::Database::ByAlias(core::AliasBanco(), QStringLiteral("CF-e SAT"))),
      tipoConexao_(tipoConexao)
{
}

// The point of sale's cash was closed at or after the coupon was made.
bool RoadsCFe::CaixaFechado(double idCupom)
{
    // The comparison includes equality: a coupon made at 10:00:00 counts as closed by a closing of
    // 10:00:00. The join looks at the coupon's own point of sale alone.
    const auto linha = banco_.SelectRow(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_PDV.FECHAMENTO F JOIN VORNA_PDV.CUPOM C "
                       "ON C.SEQUENCIAL_PDV = F.SEQUENCIAL_PDV WHERE C.ID_CUPOM = :ID "
                       "AND F.DATA_FECHAMENTO >= C.CRIACAO_DATA"),
        ParametroCupom(idCupom));
    return !linha.empty() && linha.front().toInt() > 0;
}

// The clerk's reason and name travel with the coupon while the SAT is
// asked to cancel it: a session lost after the SAT cancelled it still
// leaves them for the re-send that finishes the cancellation.
RoadsCFe::MotivoCancelamento RoadsCFe::LeMotivo(double idCupom)
{
    const auto linha = banco_.SelectRow(QStringLiteral("SELECT CANCELAMENTO_MOTIVO, CANCELAMENTO_USER, "
                                                       "CANCELAMENTO_DATA FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"),
                                        ParametroCupom(idCupom));
    // An unknown coupon reads as no reason, no name and not concluded. For a known one, a filled
    // CANCELAMENTO_DATA is what marks the cancellation as concluded.
    if (linha.empty())
        return {};
    return {linha[0].toString(), linha[1].toString(), !linha[2].isNull()};
}

// Writes the reason and name but leaves CANCELAMENTO_DATA alone, so a coupon whose cancellation is
// still being asked for does not read as concluded.
void RoadsCFe::GravaMotivo(double idCupom, const MotivoCancelamento& motivo)
{
    data::Params params = ParametroCupom(idCupom);
    const auto texto = [&](const QString& nome, const QString& valor) {
        auto& p = params.CreateParam(data::ftString, nome);
        // An empty text is written as NULL, so putting back an earlier state that had no reason
        // clears the columns again.
        if (valor.isEmpty())
            p.Clear();
        else
            p.SetAsString(valor);
    };
    texto(QStringLiteral("MOTIVO"), motivo.motivo);
    texto(QStringLiteral("USUARIO"), motivo.usuario);
    banco_.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.CUPOM SET CANCELAMENTO_MOTIVO = :MOTIVO, "
                                  "CANCELAMENTO_USER = :USUARIO WHERE ID_CUPOM = :ID"),
                   params);
}

// The SAT holds the coupon cancelled but its cancellation was never
// written (the session was lost after the SAT confirmed): it is written
// now, with the clerk's reason and name, and the cash is reversed.
void RoadsCFe::ConcluiCancelamento(double idCupom)
{
    const MotivoCancelamento motivo = LeMotivo(idCupom);
    // Keeps a repeated re-send from running the cancellation, and with it the cash reversal, a
    // second time.
    if (motivo.concluido)
        return;
    banco_.InOneTransaction([&] { road_.setarNFCeCancelada({}, motivo.motivo, motivo.usuario, idCupom); });
}

// Sends one coupon and returns the SAT's result. A failure while sending does not leave the
// method: it goes on the tape and into descricaoRetorno, and `situacao` is left without an "A", so
// callers must test it. A failure to build the driver does reach the caller.
core::TRetornoManager RoadsCFe::EnviarCFeSAT(double idCupom, ui::RoadLog& fita, const cupom::TFormaEmissao& forma)
{
    TSAT driver(idCupom, tipoConexao_, &banco_);
    if (limites_)
        driver.DefineLimites(*limites_);
    const auto linha = [&](const QString& texto, ui::LogColor cor = ui::LogColor::Black) {
        road_.RegistrarLogNFCe(texto, fita, idCupom, cor);
    };
    cupom::TNFCe cfe;
    cfe.id_NFCe = idCupom;
    cfe.TipoEnvio = cupom::TTipoEnvioNFCe::TeCFE;
    core::TRetornoManager r;
    fita.Write({});
    fita.Write(kTracos);
    fita.Write(QStringLiteral("Início do Envio da CFe ao SAT"));
    fita.Write(QStringLiteral(" "));
    try {
        // Marked as processing before the SAT is asked: if the session is lost meanwhile, the
        // coupon stays in "P", the state ReenviarCFe knows how to take back to typing.
        road_.setarNFCeProcessamento(idCupom);
        linha(QStringLiteral("Enviando arquivo..."));
        r = driver.enviarCFESat(cfe);
        linha(QStringLiteral("Aguardando retorno do SAT..."));
        linha(QStringLiteral("Processando retorno do SAT..."));
        // "A" is green. "R" and "C" are red under form 1 and green under any other form; the
        // remaining outcomes are red in both cases.
        if (r.situacao == u"A")
            linha(QStringLiteral("Autorizado o uso da CFe"), ui::LogColor::Green);
        else if (forma.codigo == 1 || (r.situacao != u"R" && r.situacao != u"C"))
            linha(r.descricaoRetorno, ui::LogColor::Red);
        else
            linha(r.descricaoRetorno, ui::LogColor::Green);
    } catch (const std::exception& e) {
        linha(MensagemDe(e), ui::LogColor::Red);
        r.descricaoRetorno = MensagemDe(e);
    }
    if (r.situacao == u"A") {
        // The CF-e is authorised whatever the printer does: a failed print
        // is told apart and can be repeated.
        try {
            // Prints through the driver that sent the coupon, since the key is asked of it. An
            // error here changes neither `r` nor the coupon.
            driver.ImprimirCFE(driver.chave());
        } catch (const std::exception& e) {
            linha(QStringLiteral("Não foi possível imprimir o CF-e: ") + MensagemDe(e), ui::LogColor::Red);
        }
    }
    fita.Write(QStringLiteral(" "));
    fita.Write(QStringLiteral("Término do Envio da CFe ao SAT"));
    fita.Write(kTracos);
    return r;
}

// Asks the SAT what it holds before sending again, so that a coupon it already authorised or
// cancelled is not sent twice. True also covers a coupon found cancelled: it means the matter is
// settled, not that the sale stands.
bool RoadsCFe::ReenviarCFe(double idCupom, ui::RoadLog& fita, const cupom::TFormaEmissao& forma)
{
    // Read before the query, so that the "P" test further down sees the state the coupon had when
    // the call began.
    const QString situacaoCupom = road_.SituacaoDoCupom(idCupom);
    core::TRetornoManager r;
    {
        // The inner block ends this driver's life before EnviarCFeSAT builds its own for the same
        // coupon.
        TSAT driver(idCupom, tipoConexao_, &banco_);
        if (limites_)
            driver.DefineLimites(*limites_);
        try {
            // Only "not found" is absorbed. Any other failure leaves the method, because sending
            // while the SAT's state is unknown could register the sale twice.
            r = driver.ConsultarCFeSAT();
        } catch (const TRegistroNaoEncontrado&) {
            // Unknown at the SAT: it is sent below.
        }
    }
    if (r.situacao == u"C")
        ConcluiCancelamento(idCupom);
    if (r.situacao == u"A" || r.situacao == u"C") {
        road_.RegistrarLogNFCe(QStringLiteral("Atualização realizada!"), fita, idCupom, ui::LogColor::Black);
        road_.RegistrarLogNFCe(r.descricaoRetorno, fita, idCupom, ui::LogColor::Black);
        return true;
    }
    // A coupon left in processing by an interrupted send goes back to typing before it is sent
    // anew.
    if (situacaoCupom == u"P")
        road_.setarNFCeDigitacao(idCupom);
    return EnviarCFeSAT(idCupom, fita, forma).situacao == u"A";
}

// True only when the SAT confirmed and the coupon was marked. A coupon that is not authorised, a
// closed cash, a refusal by the SAT and an error all give false, each told on the tape or in a
// dialog.
bool RoadsCFe::CancelarCFe(double idCupom, const QString& chaveAcesso, const QString& justificativa,
                           ui::RoadLog& fita, const QString& usuario)
{
    TSAT driver(idCupom, tipoConexao_, &banco_);
    if (limites_)
        driver.DefineLimites(*limites_);
    fita.Write(kTracos);
    fita.Write(QStringLiteral("Cancelando CFe..."));
    bool cancelado = false;
    if (road_.SituacaoDoCupom(idCupom) != u"A") {
        fita.Ask({.text = QStringLiteral("Atenção! Somente é permitido cancelar um CFe-SAT na situação "
                                         "\"Autorizada\"!"),
                  .icon = ui::mtWarning,
                  .unattended = ui::mrOk});
    } else {
        // The SAT is asked outside any transaction: a slow SAT must hold no
        // lock on the coupon. Only its confirmation marks the coupon.
        try {
            // Tested before the reason is written, so a coupon whose cash is closed is left as it
            // was.
            if (CaixaFechado(idCupom))
                throw std::runtime_error("Fechamento de caixa já realizado.");
            // The server's clock is read before the SAT is asked, so the date recorded is that of
            // the request, however long the SAT takes.
            const QString dataHora = road_.ServerDate().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            // The earlier reason is kept in order to be put back if the SAT fails or refuses;
            // otherwise a coupon still authorised would show a reason for cancellation.
            const MotivoCancelamento anterior = LeMotivo(idCupom);
            GravaMotivo(idCupom, {justificativa, usuario});
            core::TRetornoManager r;
            try {
                r = driver.CancelarCFESAT(chaveAcesso);
            } catch (...) {
                // Restores the columns, then lets the error go on to the outer handler, which
                // tells the user.
                GravaMotivo(idCupom, anterior);
                throw;
            }
            // A refusal is an ordinary answer, not an exception: it goes on the tape in red,
            // without a dialog.
            if (r.situacao != u"C") {
                GravaMotivo(idCupom, anterior);
                road_.RegistrarLogNFCe(r.descricaoRetorno, fita, idCupom, ui::LogColor::Red);
            } else {
                // The coupon's cancellation is written as one transaction, opened after the SAT
                // has confirmed. If it fails, the reason and name saved above stay, and
                // ReenviarCFe can finish the work through ConcluiCancelamento.
                banco_.InOneTransaction([&] { road_.setarNFCeCancelada(dataHora, justificativa, usuario, idCupom); });
                road_.RegistrarLogNFCe(QStringLiteral("Evento Registrado e Vinculado a CFe!"), fita, idCupom,
                                       ui::LogColor::Green);
                cancelado = true;
            }
        } catch (const std::exception& e) {
            fita.Ask({.text = QStringLiteral("Ocorreu um erro durante o cancelamento do Cupom! ") + MensagemDe(e),
                      .icon = ui::mtError,
                      .unattended = ui::mrOk});
            road_.RegistrarLogNFCe(MensagemDe(e), fita, idCupom, ui::LogColor::Red);
        }
    }
    fita.Write(kTracos);
    return cancelado;
}

} // namespace ne::edoc::sat
