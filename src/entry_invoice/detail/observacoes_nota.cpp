#include "entry_invoice/detail/observacoes_nota.h"

#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "platform/ui/db_controls.h"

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
    DBMemoObservacoes->SetAlign(ui::Align::Client);
    grpInformacoesfisco = new ui::GroupBox(tbsObservacoes, QStringLiteral("grpInformacoesfisco"),
                                           QStringLiteral("Informações Adicionais do Fisco"));
    DBMemoInformacoesFisco = new ui::DBMemo(grpInformacoesfisco, QStringLiteral("DBMemoInformacoesFisco"), f_.DS_Nota,
                                            QStringLiteral("INFORMACOES_ADICIONAIS_FISCO"));
    DBMemoInformacoesFisco->SetAlign(ui::Align::Client);
    MostraInformacoesFisco(false);
}

void ObservacoesNota::MostraInformacoesFisco(bool transferenciaIcms)
{
    const int metade = kLarguraObservacoes / 2;
    grpObservacoes->SetWidth(transferenciaIcms ? metade - 4 : kLarguraObservacoes);
    grpInformacoesfisco->SetBounds(4 + metade, 4, metade, 150);
    grpInformacoesfisco->SetVisible(transferenciaIcms);
}

} // namespace ne::entry_invoice
