#pragma once
// The ICMS of a monophasic fuel on the "Tributação Monofásica" tab: the ad
// rem rates loaded by the CST group, the quantity in the product's taxable
// unit, the quantities and values retained now or earlier, each with a
// release box that keeps a typed value.
namespace ne::ui {
class DBCheckBox;
class DBEdit;
}

namespace ne::entry_invoice {

class ImpostosDoItem;

class GrupoMonofasico {
public:
    explicit GrupoMonofasico(ImpostosDoItem& item);

    ui::DBEdit *BEdt_qBCMonoReten, *BEdt_adRemICMSReten, *Edt_vICMSMonoReten, *Edt_PercentualDestino;
    ui::DBEdit *Edt_qBCMonoRet, *Edt_adRemICMSRet, *Edt_vICMSMonoRet, *Edt_IndiceMistura;
    ui::DBEdit *Edt_vICMSMonoOp, *Edt_vICMSMonoDif, *Edt_MotivoReducaoAdRem;
    ui::DBCheckBox *CkB_Libera_qBCMonoReten, *CkB_LiberavICMSMonoReten, *CkB_LiberaqBCMonoRet, *CkB_LiberavICMSMonoRet;

    // The fuel's rates for the item's CST group, written to the item.
    void BuscaAliquotasMonofasico();
    // Base, values and retained quantities of a monophasic item.
    void CalculaIcmsMonofasico();
    // The product the item's material is sold as (its fuel data).
    double SequencialProduto() const;

private:
    ImpostosDoItem& item_;
    double antes_ = 0;
    void LiberaCampo(ui::DBCheckBox* caixa, ui::DBEdit* edit);
};

} // namespace ne::entry_invoice
