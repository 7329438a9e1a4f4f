// The paper-form panel of both manager windows, for companies that print
// their notes on pre-printed forms instead of issuing NF-e.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/impressao/formulario.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/janelas/cancelamento_nfe_janela.h"
#include "edoc/janelas/selecao_edoc.h"
#include "edoc/nfe/cancelamento_nfe.h"
#include "edoc/janelas/confirmacao_numero_nota.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"
#include "platform/util/abort.h"

#include <algorithm>

namespace ne::edoc::janelas {

void TF_eDocBase::imprimirNotasFormulario()
{
    data::Query* selecao = selecionarNFe();
    std::vector<double> ids;
    for (selecao->First(); !selecao->Eof(); selecao->Next())
        ids.push_back(selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat());
    if (!impressao::ValidaImpressaoFormulario(ids, *log_))
        return;
    // The clerk types the number printed on the first blank form: a form
    // out of step would carry another note's number.
    TF_eDocValidaNumeroNota confirmacao(this);
    confirmacao.v_numero_nota = impressao::LeNotasImpressao({ids.front()}).front().numero.toDouble();
    if (log_->ShowModal(QStringLiteral("Formulário de Confirmação"), [&confirmacao] { return confirmacao.ShowModal(); },
                        ui::mrCancel) != ui::mrOk)
        return;
    try {
        impressao::ImprimeNotasFormulario(ids, preferencias_.impressora, *log_);
    } catch (...) {
        ReselecionaNotas(ids);
        throw;
    }
    ReselecionaNotas(ids);
}

void TF_eDocBase::cancelarImpressao(int imprime)
{
    struct Reabilita {
        TF_eDocBase& janela;
        ~Reabilita() { janela.habilitaControlesImpressao(true); }
    } reabilita{*this};
    data::Query* selecao = selecionarNFe();
    const CancelamentoNFe checagem = VerificaSelecaoCancelamento(
        *selecao, formaEmissaoAtual(), {V_ValidaSigSifApuracaoFechamentoAbate, V_ExistGuiaRecolhimento});
    for (const QString& aviso : checagem.avisos)
        log_->Ask({.text = aviso, .icon = ui::mtInformation, .buttons = ui::mbOK, .unattended = ui::mrOk});
    if (!checagem.recusas.isEmpty())
        Stop(*log_, checagem.recusas.join(u'\n'), ui::mtWarning);
    if (log_->Ask({.text = QStringLiteral("Deseja realmente Cancelar esta(s) Nota(s)?"),
                   .icon = ui::mtConfirmation,
                   .buttons = ui::mbYesNo,
                   .unattended = ui::mrNo}) != ui::mrYes)
        return;
    nfe::PedidoCancelamentoNFe pedido;
    pedido.codigoEmpresa = EmpresaAtiva();
    for (selecao->First(); !selecao->Eof(); selecao->Next()) {
        const double id = selecao->FieldByName(u"ID_NOTA_FISCAL").AsFloat();
        if (std::find(checagem.deixadasDeFora.begin(), checagem.deixadasDeFora.end(), id) == checagem.deixadasDeFora.end())
            pedido.idsNotas.push_back(id);
    }
    log_->ShowModal(
        QStringLiteral("Cancelamento"),
        [&] {
            TF_eDocNFeCancelamento dialogo(this, {nfe::DocumentosCancelamento(pedido.idsNotas),
                                                  TabSheetRomaneio->TabVisible()});
            const int resultado = dialogo.ShowModal();
            pedido.resposta = dialogo.Resposta();
            return resultado;
        },
        ui::mrCancel);
    if (!pedido.resposta.confirmado)
        return;
    pedido.resposta.reimprime = imprime;
    habilitaControlesImpressao(false);
    try {
        nfe::CancelarNotasImpressas(pedido, *log_);
    } catch (const EAbort&) {
        ReselecionaNotas(pedido.idsNotas);
        throw;
    } catch (const std::exception& e) {
        log_->Write({}, ui::LogColor::Red);
        log_->Write(QString::fromUtf8(e.what()), ui::LogColor::Red);
    }
    ReselecionaNotas(pedido.idsNotas);
}

void TF_eDocBase::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException)
{
    BtnCancelaIntegral->SetEnabled(habilitar);
    // A form cancelled on its own is reprinted from the load list.
    BtnCancelaFormulario->SetEnabled(habilitar && PageControl1->ActivePage() == TabSheetRomaneio);
    btnComprovantePy->SetEnabled(habilitar || habilitarCasoException);
    btnDocumentosPy->SetEnabled(habilitar || habilitarCasoException);
}

} // namespace ne::edoc::janelas
