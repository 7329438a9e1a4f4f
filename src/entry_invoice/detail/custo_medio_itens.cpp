// The unit cost of an imported invoice's items again after its server
// validation: the importer costed each item as it came; once the invoice is
// validated, the item form's own cost rule gives every item its cost for the
// average cost, when the tax codes of the invoice say that its cost carries
// taxes. The items are posted through the item checks and written with the
// totals and tax lines that follow in one unit of work.
#include "entry_invoice/detail/itens_aba.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/itens_nota.h"

#include "platform/data/field.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {
namespace {

constexpr int kTributado = 1;

} // namespace

bool AbaItensNota::CustoMedioPrecisaAtualizar() const
{
    // The invoice's first item stands for the invoice: an IPI, ICMS (or
    // ICMS-ST) or PIS/COFINS that is charged, or a code not registered.
    data::Query& item = *itens_.Q_Item_Entrada;
    const auto codigo = [&item](const char16_t* coluna) { return item.FieldByName(coluna).Value(); };
    const std::vector<QVariant> ipi =
        PrimeiraLinha(QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO FROM VORNA_FIS.SITUACAO_TRIBUTARIA_IPI "
                                     "WHERE CODIGO_SITUACAO_IPI = :CODIGO"),
                      {{"CODIGO", codigo(u"SITUACAO_TRIBUTARIA_IPI")}});
    if (ipi.empty() || ipi[0].toInt() == kTributado)
        return true;
    const std::vector<QVariant> icms =
        PrimeiraLinha(QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO, SUBSTITUICAO_TRIBUTARIA FROM "
                                     "VORNA_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = :CODIGO"),
                      {{"CODIGO", codigo(u"CODIGO_SITUACAO_TRIBUTARIA")}});
    if (icms.empty() || icms[0].toInt() == kTributado || icms[1].toInt() == 1)
        return true;
    const std::vector<QVariant> pisCofins =
        PrimeiraLinha(QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM "
                                     "VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :CODIGO"),
                      {{"CODIGO", codigo(u"SITUACAO_TRIBUTARIA_PIS")}});
    return pisCofins.empty() || (pisCofins[0].toInt() == kTributado && pisCofins[1].toInt() != 1);
}

void AbaItensNota::AtualizaCustoMedioUnitario()
{
    itens_.Abre(form_.Chave());
    data::Query& itens = *itens_.Q_Item_Entrada;
    if (itens.IsEmpty() || !CustoMedioPrecisaAtualizar())
        return;
    // The return bulletin was checked when the items were entered; it stays
    // unasked until the category is read again.
    form_.Estado.solicita_boletim_ocorrencia = 0;
    IEditorItemNota& editor = Editor();
    itens_.DescontoPelosItens = !form_.DBEdit8->Enabled();
    // The list follows the items as they are costed (its controls are not
    // disabled): a check that refuses one shows its message over the list
    // standing on that item, and the list stays there afterwards.
    QVariant recusado;
    try {
        for (itens.First(); !itens.Eof(); itens.Next()) {
            itens.Edit();
            editor.CalculaCustoUnitario(itens);
            recusado = itens.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").Value();
            VerificaItem(itens);
            recusado.clear();
            itens.Post();
        }
        form_.NumaTransacao([&itens] { itens.ApplyUpdates(); });
        itens.CommitUpdates();
    } catch (...) {
        if (itens.State() != data::dsBrowse)
            itens.Cancel();
        itens.CancelUpdates();
        if (recusado.isValid())
            itens.Locate(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), recusado);
        throw;
    }
    TrazTotaisDaNota();
}

} // namespace ne::entry_invoice
