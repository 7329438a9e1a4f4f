/*
 * Recalculates the unit cost of the items of a stored entry invoice and saves them together. The
 * tax codes of one item decide whether there is anything to do; then the stored header supplies
 * what the cost rule and the checks need. Each item is edited, costed, checked and posted in turn,
 * and the changes reach the database only in the single ApplyUpdates after the loop. A failure at
 * any item therefore discards the pending edits of all of them and passes on to the caller.
 */
#include "entry_invoice/closing/custo_medio_itens.h"

#include "entry_invoice/item/custo_unitario_item.h"
#include "entry_invoice/item/desconto_nota_itens.h"
#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/itens_nota.h"

#include "core/routine_query.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/prompts.h"

#include <optional>

namespace ne::entry_invoice {
namespace {

// Compared with CODIGO_TIPO_TRIBUTACAO in each of the three tax tables below.
constexpr int kTributado = 1;

// The stored header with the columns of the workbench's list that the cost
// rule and the item checks read.
const QString kNotaGravada = QStringLiteral(
    "SELECT N.*, P.CODIGO_PAIS, NVL(F.FORMA_CALCULO_DIFAL, 'U') FORMA_CALCULO_DIFAL, "
    "T.EXIGE_OS_MNT_APLICACAO_DIRETA, NVL(T.CONTROLE_PATRIMONIAL, 0) CONTROLE_PATRIMONIAL, "
    "CASE WHEN NVL(T.INFORMAR_QTDE_AUX_MOV_ESTOQUE, 0) = 1 AND (SELECT MAX(C.CALCULO_FATURAMENTO) "
    "FROM VORNA.CONFIG_VORNA C) = 'METODO_M' THEN 1 ELSE 0 END INFORMAR_QTDE_AUX_MOV_ESTOQUE "
    "FROM VORNA_MAT.NOTA_ENTRADA N "
    "LEFT JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
    "LEFT JOIN VORNA_FIS.PAIS P ON P.ID_PAIS = E.ID_PAIS "
    "LEFT JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA T ON T.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
    "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
    "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");

// Asks IPI, then ICMS, then PIS/COFINS, and stops at the first that says yes. A code with no row
// in its table counts as yes, so false needs all three codes found and none of them counting as
// taxed.
bool CustoComImpostos(const data::DataSet& item)
{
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
    // Tax substitution counts even when the type is not taxed. The empty test must come first, as
    // it guards the indexes.
    if (icms.empty() || icms[0].toInt() == kTributado || icms[1].toInt() == 1)
        return true;
    const std::vector<QVariant> pisCofins =
        PrimeiraLinha(QStringLiteral("SELECT CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO FROM "
                                     "VORNA_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :CODIGO"),
                      {{"CODIGO", codigo(u"SITUACAO_TRIBUTARIA_PIS")}});
    // Taxed at a zero rate does not count: type 1 with flag 1 gives false, type 1 with flag 0 or
    // null gives true. The item's PIS code is the one looked up for both taxes.
    return pisCofins.empty() || (pisCofins[0].toInt() == kTributado && pisCofins[1].toInt() != 1);
}

} // namespace

void AtualizaCustoMedioUnitario(double sequencialNotaEntrada, ui::PromptService& prompts,
                                const EntradaCustoMedio& entrada)
{
    // The checks below the road (the fiscal codes' own messages) speak
    // through the road's service too when nobody watches.
    std::optional<ui::ScopedPrompts> semObservador;
    // Held outside the `if` so that it lasts until the function returns or throws, covering the
    // whole loop.
    if (!prompts.Watched())
        semObservador.emplace(prompts);

    ItensNotaEntrada itensNota;
    itensNota.Abre(sequencialNotaEntrada);
    data::Query& itens = *itensNota.Q_Item_Entrada;
    // The record the dataset stands on after opening answers for the whole invoice; the others are
    // not asked.
    if (itens.IsEmpty() || !CustoComImpostos(itens))
        return;
    auto nota = core::ConsultaDataBase(kNotaGravada);
    nota->ParamByName(u"SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencialNotaEntrada);
    nota->Open();
    if (nota->IsEmpty())
        return;

    // value_or evaluates its argument either way, so DaNota reads the header even when the caller
    // brought the data. The fields set next replace those in the caller's data too.
    DadosItensFechamento dados = entrada.dadosDaNota.value_or(DadosItensFechamento::DaNota(*nota));
    dados.importacaoMultiCte = entrada.importacaoMultiCte;
    dados.informarQtdeAuxMovEstoque = entrada.informarQtdeAuxMovEstoque.value_or(
        nota->FieldByName(u"INFORMAR_QTDE_AUX_MOV_ESTOQUE").AsInteger() == 1);
    dados.foca = entrada.foca;
    // The caller's word wins; otherwise any non-zero sum of item discounts turns this on.
    itensNota.DescontoPelosItens =
        entrada.descontoPelosItens.value_or(!SomaDescontosItens(sequencialNotaEntrada, 0).IsZero());
    const bool controlePatrimonial = nota->FieldByName(u"CONTROLE_PATRIMONIAL").AsInteger() == 1;

    try {
        for (itens.First(); !itens.Eof(); itens.Next()) {
            // The record stays in edit until Post, which comes only after the check, so an item
            // that fails it is never posted.
            itens.Edit();
            const CustoUnitarioCalculado custo = CalculaCustoUnitarioItem(itens, *nota);
            // Only a positive new cost reaches the asset's depreciation base. The flag says the
            // cost did not change: 10 to 10 passes true, 10 to 12 false.
            if (controlePatrimonial && custo.novo > 0)
                AtualizaBaseDepreciacaoBem(itens, custo.anterior == custo.novo);
            // Called before the check, so an observer already knows the item's key if that check
            // raises.
            if (entrada.aoVerificar)
                entrada.aoVerificar(itens.FieldByName(u"SEQUENCIAL_ITEM_ENTRADA").AsFloat());
            VerificaItemAntesDeGravar(itens, dados, prompts);
            itens.Post();
        }
        // With the invoice's totals and tax lines, in the caller's transaction when one is open.
        itens.ApplyUpdates();
    } catch (...) {
        // An exception inside the loop can leave a record open, while one from ApplyUpdates may
        // not. The open edit is cancelled first, then the items already posted to the cache.
        if (itens.State() != data::dsBrowse)
            itens.Cancel();
        itens.CancelUpdates();
        // No rollback is done here; a transaction the caller opened remains the caller's to end.
        throw;
    }
    // Reached only once ApplyUpdates has gone through, so the pending changes are not marked as
    // done after a failure.
    itens.CommitUpdates();
}

} // namespace ne::entry_invoice
