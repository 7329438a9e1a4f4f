/*
 * Posts a load list's reclassification to the webhooks API when there is something to tell. Two
 * conditions are checked first, and failing either gives false without a post. Any failure on the
 * way, a refusal included, leaves as one exception with a common prefix, except EAbort, which
 * passes unchanged.
 */
#include "edoc/financeiro/webhook_reclassificacao.h"

#include "core/data_module.h"
#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "payments/reclassificacao.h"
#include "platform/data/database.h"
#include "platform/util/abort.h"

#include <stdexcept>

namespace ne::edoc::financeiro {
namespace {

const QString kTipoFaturamento = QStringLiteral("FAT");

// Documento answers through its two last arguments; only the one for the items decides, and the
// header flag is there because the call demands it.
bool TemProdutosReclassificados(double romaneio, const QString& idTexto, const QString& operacao)
{
    bool cabecalho = false;
    bool itens = false;
    payments::TReclassificacao::Documento(
        data::Database::ByAlias(core::AliasBanco(), QStringLiteral("reclassificação do romaneio")), romaneio,
        kTipoFaturamento, payments::RetornaOperacao(operacao), idTexto, cabecalho, itens);
    return itens;
}

} // namespace

bool reclassificarWebhook(const QString& idRomaneio, const QString& operacao)
{
    try {
        const double romaneio = core::TextoParaValor(idRomaneio, 0);
        // The configuration is looked up only when there are reclassified products.
        if (!TemProdutosReclassificados(romaneio, idRomaneio, operacao) ||
            !core::RecursoIntegracaoAtivo(QStringLiteral("QuorvaneWebhooks"), QStringLiteral("Reclassificacao")))
            return false;
        payments::TReclassificacao reclassificacao;
        const QString resultado =
            reclassificacao.Post_Reclassificacao(idRomaneio, operacao, kTipoFaturamento, QStringLiteral("N"));
        // Any answer other than exactly "OK" is taken as the reason. It is thrown inside the try
        // so that the handler below adds the prefix.
        if (resultado != u"OK")
            throw std::runtime_error(resultado.toStdString());
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(
            (QStringLiteral("Erro ao comunicar com o WebHooks \r") + QString::fromUtf8(e.what())).toStdString());
    }
}

} // namespace ne::edoc::financeiro
