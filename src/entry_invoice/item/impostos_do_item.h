#pragma once
// The tax groups of the item form beyond the ICMS, IPI, PIS/COFINS and ISS
// recalculation the form runs itself: each group builds its fields on the
// form's tax tabs, wires their handlers and computes its values. The form
// holds them through this one object and calls it at a few points.
#include "entry_invoice/item/nota_entrada_detalhe_item_novo.h"
#include "platform/data/field.h"
#include "platform/util/decimal.h"

#include <memory>

namespace ne::entry_invoice {

class GrupoPisCofinsIpi;

class ImpostosDoItem {
public:
    explicit ImpostosDoItem(TF_Nota_Entrada_Detalhe_Item_Novo& form);
    ~ImpostosDoItem();

    // At the end of the form's show, its enabling rules applied.
    void Mostra();

    // ---- the item row and the invoice, for the groups
    TF_Nota_Entrada_Detalhe_Item_Novo& form;
    data::Field& Campo(QStringView nome) const { return form.Campo(nome); }
    data::Field& CampoNota(QStringView nome) const { return form.CampoNota(nome); }
    Decimal Numero(QStringView nome) const { return form.Numero(nome); }
    void Grava(QStringView nome, const QVariant& valor) { form.Grava(nome, valor); }
    void GravaNumero(QStringView nome, const Decimal& valor) { form.GravaNumero(nome, valor); }
    bool Editando() const { return form.Editando(); }
    // The recalculation by CST with the item's own codes.
    void Recalcula(const AtualizaItem& atualiza);
    // The release box cleared: a ticked one unticked, an unticked one re-run,
    // so that its value is computed again.
    void LimpaLiberacao(ui::DBCheckBox* caixa) { form.LimpaLiberacoes({caixa}); }

private:
    std::unique_ptr<GrupoPisCofinsIpi> pisCofinsIpi_;
};

// F3 in a code edit opens the search of the button beside it while the
// button may be used.
void LigaPesquisa(ui::DBEdit* edit, ui::SpeedButton* pesquisa, std::function<void()> abre);

} // namespace ne::entry_invoice
