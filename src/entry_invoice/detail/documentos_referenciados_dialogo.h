#pragma once
// "Detalhes Documentos Relacionados": one document the invoice refers to, on
// the page of the invoice's kind: an entry invoice ('NE'), an exit invoice
// ('NS'), a producer invoice typed by hand ('NP') or a CT-e ('CT').
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/db_controls.h"

namespace ne::data {
class DataSource;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo : public forms::TF_DetailGrid5 {
public:
    TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(TF_Nota_Entrada_Detalhe_Novo& nota, data::DataSource* linhas);

    ui::PageControl* pc_Notas;
    ui::TabSheet* ts_nota_entrada;
    ui::TabSheet* ts_nota_saida;
    ui::TabSheet* TabNP;
    ui::TabSheet* TabCTe;
    ui::DBEdit* edt_numero_nota_ne;
    ui::DBEdit* edt_serie_ne;
    ui::DBEdit* DBEditValorRateio;
    ui::DBEdit* edt_numero_nota_ns;
    ui::DBEdit* edt_serie_ns;
    ui::DBEdit* DBEditModeloNP;
    ui::DBEdit* DBEditEspecieNP;
    ui::DBEdit* DBEditNumeroNP;
    ui::DBEdit* DBEditSerieNP;
    ui::DBEdit* DBEditPecuarista;
    ui::DBEdit* DBEditPropriedade;
    ui::DBDateEdit* DBDateEmissaoNP;
    ui::DBEdit* DBEditChaveNP;
    ui::DBEdit* edtNumeroCTe;

    // The page the invoice's kind calls for ("NE", "NS", "NP", "CT").
    ui::TabSheet* PaginaDoTipo(const QString& tipo) const;
    // Leaving the CT-e field fills the row from that CT-e of the invoice's partner.
    void edtNumeroCTeExit();

protected:
    void FormShow() override;

private:
    TF_Nota_Entrada_Detalhe_Novo& nota_;
};

} // namespace ne::entry_invoice
