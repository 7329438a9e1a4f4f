// Cancela of the CT-e and trip tabs on both paths: the ticked CT-e checked,
// the question, the justification dialog shown once for all of them, then
// the path's road; the list read again with the CT-e ticked.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/manager_cliente.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"

namespace ne::edoc::janelas {

void TF_eDocBase::CancelaCTe()
{
    data::Query* selecao = selecionarCTe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_CTE").AsFloat());
    if (const std::optional<QString> recusa = cte::RecusaCancelamentoCTe(ids))
        Stop(*log_, *recusa, ui::mtWarning);
    if (log_->Ask({.text = QStringLiteral("Deseja realmente Cancelar esta(s) CTe(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    cte::PedidoCancelamentoCTe pedido{ids, false, {}};
    log_->ShowModal(
        QStringLiteral("Cancelamento"),
        [&] {
            TF_eDocNFeCancelamento dialogo(this, {});
            const int resultado = dialogo.ShowModal();
            pedido.confirmado = dialogo.Resposta().confirmado;
            pedido.justificativa = dialogo.Resposta().justificativa;
            return resultado;
        },
        ui::mrCancel);
    if (!pedido.confirmado)
        return;
    RichProgresso->Clear();
    if (caminhoServidor_)
        ConsultaStatusDocumento(TipoDocumento::CTe);
    habilitaBotoes(false, false);
    try {
        CancelaCTeDoCaminho(pedido);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    averbarSeguroCTe(ids);
    ReselecionaCTe(ids);
    habilitaBotoes(true, false);
}

void TF_eDoc::CancelaCTeDoCaminho(const cte::PedidoCancelamentoCTe& pedido)
{
    Conecta();
    cte::CancelarCTeServidor(pedido, cliente_, LeConfiguracaoManager(EmpresaAtiva()).grupo, *log_);
}

} // namespace ne::edoc::janelas
