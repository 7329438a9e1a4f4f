// "Desfazer Faturamento" of the load-list tab on both windows: the ticked
// orders whose notes are still being typed go back to the sales module, each
// on its own, after the clerk confirms (and confirms again when redeliveries
// of the load list were left unticked).
#include "edoc/financeiro/desfazer_faturamento.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "edoc/janelas/selecao_edoc.h"

#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"

namespace ne::edoc::janelas {

// The button shares the parent of btnObservacoesRomaneio, so it appears beside that one. The click
// goes through Road, which receives what btnDesfazerClick throws.
void TF_eDocBase::CriaBotaoDesfazerFaturamento()
{
    btnDesfazer = new ui::Button(btnObservacoesRomaneio->parentWidget(), QStringLiteral("btnDesfazer"),
                                 QStringLiteral("Desfazer Faturamento"));
    btnDesfazer->SetBounds(104, 3, 150, 25);
    btnDesfazer->OnClick = [this] { Road(QStringLiteral("desfazer faturamento"), [this] { btnDesfazerClick(); }); };
}

// The selection check and both questions come before anything is touched, so a refusal or a No
// leaves the orders and the buttons alone. After that the ticked rows are copied, undone through
// DesfazerFaturamento and selected again.
void TF_eDocBase::btnDesfazerClick()
{
    data::Query* selecao = selecionarNFe();
    if (const Recusas recusas = VerificaSelecaoFaturamento(*selecao, AbaSelecao::Nota); !recusas.isEmpty())
        ui::Stop(*log_, recusas.join(u'\n'), ui::mtWarning);
    // The unattended answer is No, so nothing is undone unless a clerk agrees.
    if (log_->Ask({.text = QStringLiteral("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    // Compares the load list's redeliveries with those ticked. With 3 redeliveries and 2 ticked
    // the second question appears; with 3 and 3, or with none at all, it is skipped.
    const int reentregas = Q_Romaneio->FieldByName(u"QTDE_REENTREGA").AsInteger();
    if (reentregas > 0 && reentregas != V_QtdeReentradaSelecionado &&
        log_->Ask({.text = QStringLiteral("Atenção! Este Romaneio possui pedidos de Reentrega que não foram "
                                          "selecionados. Deseja continuar?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;

    // Both vectors are filled before the undoing starts, so the work and the reselection do not
    // depend on where Q_Romaneio stands afterwards. The first carries the keys of each order, the
    // second only the note ids.
    std::vector<financeiro::PedidoFaturado> pedidos;
    std::vector<double> notas;
    ParaCadaMarcada(*Q_Romaneio, [&] {
        pedidos.push_back({.romaneio = Q_Romaneio->FieldByName(u"SEQUENCIAL_ROMANEIO").AsFloat(),
                           .pedido = Q_Romaneio->FieldByName(u"SEQUENCIAL_PEDIDO").AsFloat(),
                           .notaSaida = Q_Romaneio->FieldByName(u"SEQUENCIAL_NOTA_SAIDA").AsFloat(),
                           .reentrega = Q_Romaneio->FieldByName(u"REENTREGA").AsString() == u"Sim"});
        notas.push_back(Q_Romaneio->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    });
    habilitaBotoes(false, false);
    try {
        // Only the component path knows remittances on behalf of acquirers.
        financeiro::DesfazerFaturamento(pedidos,
                                        caminhoServidor_ ? financeiro::ChecagemRemessa::Nenhuma
                                                         : financeiro::ChecagemRemessa::RemessaContaOrdemAberta,
                                        *log_);
    } catch (...) {
        // Orders are undone one at a time, so some may have changed before the error. The notes
        // are therefore reselected here as well, and the rethrow keeps the closing message from
        // appearing.
        habilitaBotoes(true, true);
        ReselecionaNotas(notas);
        throw;
    }
    log_->Ask({.text = QStringLiteral("Processamento Concluído!"), .icon = ui::mtInformation, .buttons = ui::mbOK,
               .unattended = ui::mrOk});
    ReselecionaNotas(notas);
    habilitaBotoes(true, false);
}

} // namespace ne::edoc::janelas
