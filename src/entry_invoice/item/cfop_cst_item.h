#pragma once
// What the item's CFOP and ICMS code change on the item form beyond their
// checks: the fuel tab and the fields a monophasic code group lets the user
// type, the ICMS panel's captions, the DIFAL tab (also for a transport
// document that carries DIFAL), the ICMS highlighted on the supplier's
// document, the book-remark box and the resets and second recalculation a
// changed code needs.
#include <QString>

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Novo;

class CfopCstItem {
public:
    explicit CfopCstItem(TF_Nota_Entrada_Detalhe_Item_Novo& form);

    // The invoice is a transport document with DIFAL; read when the form is shown.
    bool V_CteDifal = false;
    void Inicia();

    // Shows or hides the fuel tab and applies the monophasic state of the
    // item's code: captions, and the fields its group lets the user type.
    void VerificaTributacaoMonofasica(bool mostraAba);
    // The item's material is sold as a fuel taxed once at the source.
    bool ProdutoMonofasico() const;
    void AjustaRotulosMonofasico(bool monofasico);
    void AplicaRegrasMonofasicoPorCst(const QString& grupo);
    void HabilitaAbaDifal();
    void HabilitaIcmsDestacadoNfe(int tipoTributacao);

    // Steps of the ICMS code's exit, in its order: the book-remark box (before
    // the recalculation aligns the old code), the resets of a changed code,
    // and the PIS/COFINS again for a supplier whose injunction keeps the ICMS
    // out of their bases.
    void AjustaObsLivros(bool mudou);
    void ReiniciaPorCstAlterado();
    void RecalculaPorLiminar();

private:
    TF_Nota_Entrada_Detalhe_Item_Novo& form_;
};

} // namespace ne::entry_invoice
