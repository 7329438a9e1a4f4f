/*
 * Builds the remarks tab with two memos bound to the invoice's data source and lays them out for
 * one or two groups. The constructor creates the controls and ends in MostraInformacoesFisco,
 * which can be called again whenever the kind of invoice changes.
 */
#include "entry_invoice/detail/observacoes_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "platform/ui/db_controls.h"

#include <utility>

namespace ne::entry_invoice {

namespace {

constexpr int kLarguraObservacoes = 1160;

} // namespace

ObservacoesNota::ObservacoesNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    tbsObservacoes = new ui::TabSheet(f_.PageControl1, QStringLiteral("tbsObservacoes"), QStringLiteral("Observações"));
    grpObservacoes = new ui::GroupBox(tbsObservacoes, QStringLiteral("grpObservacoes"), QStringLiteral("Observações"));
    grpObservacoes->SetBounds(4, 4, kLarguraObservacoes, 150);
    DBMemoObservacoes = new ui::DBMemo(grpObservacoes, QStringLiteral("DBMemoObservacoes"), f_.DS_Nota,
                                       QStringLiteral("OBSERVACOES"));
    grpInformacoesfisco = new ui::GroupBox(tbsObservacoes, QStringLiteral("grpInformacoesfisco"),
                                           QStringLiteral("Informações Adicionais do Fisco"));
    DBMemoInformacoesFisco = new ui::DBMemo(grpInformacoesfisco, QStringLiteral("DBMemoInformacoesFisco"), f_.DS_Nota,
                                            QStringLiteral("INFORMACOES_ADICIONAIS_FISCO"));
    // This call also gives the memos their first bounds, which the lines above leave unset.
    MostraInformacoesFisco(false);
}

void ObservacoesNota::MostraInformacoesFisco(bool transferenciaIcms)
{
    // Half is 580: the remarks run from 4 to 580 and the second group from 584 to 1164, the same
    // right edge as the remarks at full width.
    const int metade = kLarguraObservacoes / 2;
    grpObservacoes->SetWidth(transferenciaIcms ? metade - 4 : kLarguraObservacoes);
    grpInformacoesfisco->SetBounds(4 + metade, 4, metade, 150);
    grpInformacoesfisco->SetVisible(transferenciaIcms);
    // The groups must be sized first, as each memo takes its size from its group: a width of 576
    // gives a memo of 560.
    for (auto [grupo, memo] : {std::pair{grpObservacoes, DBMemoObservacoes}, std::pair{grpInformacoesfisco, DBMemoInformacoesFisco}})
        memo->SetBounds(8, 20, grupo->Width() - 16, grupo->Height() - 28);
}

} // namespace ne::entry_invoice
