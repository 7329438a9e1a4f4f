// The paper-form panel of both manager windows, for companies that print
// their notes on pre-printed forms instead of issuing NF-e.
#include "edoc/janelas/gerenciador_janela.h"

#include "edoc/impressao/formulario.h"
#include "edoc/impressao/impressao_nfe.h"
#include "edoc/nfse/dialogos_nfse.h"
#include "platform/data/field.h"
#include "platform/data/query.h"
#include "platform/ui/controls.h"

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
    nfse::TF_eDocValidaNumeroNota confirmacao(this);
    confirmacao.v_numero_nota = impressao::LeNotasImpressao({ids.front()}).front().numero.toDouble();
    if (log_->ShowModal(QStringLiteral("Formulário de Confirmação"), [&confirmacao] { return confirmacao.ShowModal(); },
                        ui::mrCancel) != ui::mrOk)
        return;
    try {
        impressao::ImprimeNotasFormulario(ids, impressoraGravada_, *log_);
    } catch (...) {
        ReselecionaNotas(ids);
        throw;
    }
    ReselecionaNotas(ids);
}

void TF_eDocBase::habilitaControlesImpressao(bool habilitar)
{
    BtnCancelaIntegral->SetEnabled(habilitar);
    // A form cancelled on its own is reprinted from the load list.
    BtnCancelaFormulario->SetEnabled(habilitar && PageControl1->ActivePage() == TabSheetRomaneio);
}

} // namespace ne::edoc::janelas
