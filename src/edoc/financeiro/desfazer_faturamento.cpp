/*
 * Undoes invoicing order by order, in the sequence the caller gives. For each order the optional
 * remittance check comes first, then the webhook post if its load list has not come up before, and
 * last a transaction around the server package and the return of the ICMS-ST units. Two sets local
 * to the call carry what happened to each load list from one order to the next. The first
 * exception ends the loop, so later orders are not reached.
 */
#include "edoc/financeiro/desfazer_faturamento.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/financeiro/webhook_reclassificacao.h"
#include "edoc/nfe_texto/rotinas_gerenciador.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <QSet>
#include <QString>

#include <stdexcept>

namespace ne::edoc::financeiro {
namespace {

data::Database& BancoDoDesfazer()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("desfazer faturamento"));
}

data::Params ParametroUnico(const QString& nome, double valor)
{
    data::Params p;
    p.CreateParam(data::ftFloat, nome).SetAsFloat(valor);
    return p;
}

// A load list whose orders go to an acquirer who demands the key of its
// sale note, with the remittance closed and a note sent on the acquirer's
// behalf: the remittance must be reopened before its orders are undone.
bool RemessaContaOrdemFechada(data::Database& db, double romaneio)
{
    // NVL counts a category without the flag as 0, so it does not ask for the key. All the
    // conditions must hold together: a closed remittance without a note on the acquirer's behalf
    // gives a count of 0 and the answer false.
    const std::vector<QVariant> linha = db.SelectRow(
        QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO "
                       "AND R.DATA_FECHAMENTO_REMESSA IS NOT NULL "
                       "AND EXISTS (SELECT 1 FROM VORNA_VEN.PEDIDO P JOIN VORNA_VEN.CATEGORIA_PEDIDO C "
                       "ON C.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO "
                       "WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO "
                       "AND NVL(C.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0) = 1) "
                       "AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA S WHERE S.SEQUENCIAL_ROMANEIO = "
                       "R.SEQUENCIAL_ROMANEIO AND NVL(S.SEQ_PEDIDO_CONTA_ORDEM, 0) > 0)"),
        ParametroUnico(QStringLiteral("ROMANEIO"), romaneio));
    return !linha.empty() && linha.front().toInt() > 0;
}

// Keeps the two ICMS-ST routines from being called for a note without control rows.
bool TemControleIcmsSt(data::Database& db, double notaSaida)
{
    const std::vector<QVariant> linha =
        db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.CONTROLE_ICMSST_RETIDO "
                                    "WHERE SEQUENCIAL_NOTA_SAIDA = :P_NOTA_SAIDA"),
                     ParametroUnico(QStringLiteral("P_NOTA_SAIDA"), notaSaida));
    return !linha.empty() && linha.front().toInt() > 0;
}

// Opens no transaction: the caller's must already be running, so that a failure in the ICMS-ST
// part also takes back what the package did.
void DesfazPedido(data::Database& db, const PedidoFaturado& pedido)
{
    data::Params p;
    p.CreateParam(data::ftFloat, QStringLiteral("SEQ_ROMANEIO")).SetAsFloat(pedido.romaneio);
    p.CreateParam(data::ftFloat, QStringLiteral("SEQUENCIAL_PEDIDO")).SetAsFloat(pedido.pedido);
    db.ExecSQL(QStringLiteral("BEGIN VORNA_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO(:SEQ_ROMANEIO, "
                              ":SEQUENCIAL_PEDIDO); END;"),
               p);
    // A redelivery's note keeps the units: they belong to its first delivery.
    if (!pedido.reentrega && TemControleIcmsSt(db, pedido.notaSaida)) {
        // The restore goes first: both routines get only the note's key, so the restore cannot be
        // handed the units by its caller once they are removed.
        nfe_texto::restaurarControleIcmsStRetido(pedido.notaSaida);
        nfe_texto::excluirControleIcmsStRetido(pedido.notaSaida);
    }
}

} // namespace

// With orders 1 and 2 of load list 50 and order 3 of load list 51, the posts come before orders 1
// and 3. If order 2 fails, order 1 stays undone, order 3 is not tried, and the red line appears
// when the post for 50 was accepted.
void DesfazerFaturamento(const std::vector<PedidoFaturado>& pedidos, ChecagemRemessa checagem, ui::RoadLog& log)
{
    data::Database& db = BancoDoDesfazer();
    QSet<double> avisados;
    QSet<double> informados;
    for (const PedidoFaturado& pedido : pedidos) {
        if (checagem == ChecagemRemessa::RemessaContaOrdemAberta && RemessaContaOrdemFechada(db, pedido.romaneio))
            ui::Stop(log,
                     QStringLiteral("Atenção! Este Romaneio possui Remessa por Conta e Ordem fechada.\rÉ necessário "
                                    "\"desfazer o fechamento\" da Remessa por Conta e Ordem desse romaneio para "
                                    "cancelar o faturamento."),
                     ui::mtWarning);
        // The post stands outside the try below, so its exception reaches the caller with its own
        // text, before this order's transaction exists.
        if (!avisados.contains(pedido.romaneio)) {
            avisados.insert(pedido.romaneio);
            // Format 'f' with 0 decimals keeps the whole key: 1234567 gives "1234567", where Qt's
            // default would give "1.23457e+06". Only an accepted post enters `informados`; false
            // means that nothing was sent.
            if (reclassificarWebhook(QString::number(pedido.romaneio, 'f', 0), QStringLiteral("D")))
                informados.insert(pedido.romaneio);
        }
        db.StartTransaction();
        try {
            DesfazPedido(db, pedido);
            db.Commit();
        } catch (const std::exception& e) {
            // The failure may come from the commit itself, so the rollback depends on a
            // transaction still being open.
            if (db.InTransaction())
                db.Rollback();
            if (informados.contains(pedido.romaneio))
                log.Write(QStringLiteral("O faturamento do romaneio %1 não foi desfeito, mas a API de WebHooks já "
                                         "foi informada da reclassificação.")
                              .arg(pedido.romaneio, 0, 'f', 0),
                          ui::LogColor::Red);
            // The clerk reads the package's refusal as the server words it.
            throw std::runtime_error(core::MensagemErroPacote(QString::fromUtf8(e.what())).toStdString());
        }
    }
}

} // namespace ne::edoc::financeiro
