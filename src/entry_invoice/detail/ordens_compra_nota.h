#pragma once
// The purchase orders linked to the invoice (group "Ordem Compra" of the
// header): linking one through its dialog, which has the server create the
// invoice's items from it, and the checks of a link (one order per invoice
// where the parameters say so, the supplier's family and company, the issue
// dates).
#include <QString>

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_Entrada_Detalhe_Ordem_Novo;

// The conditions under which an order may be delivered against an invoice:
// sent, approved, not written off, with an approved item still to receive,
// of the invoice's company and of its supplier's family (the suppliers of
// the same CNPJ or head office). `o` is the order's alias; `empresa` and
// `fornecedor` the expressions of the invoice's company and supplier code
// (parameters, or the lookups' literals).
QString CondicoesOrdemDaNota(const QString& o, const QString& empresa, const QString& fornecedor);

class OrdensCompraNota {
public:
    explicit OrdensCompraNota(TF_Nota_Entrada_Detalhe_Novo& form);

    TF_Nota_Entrada_Detalhe_Ordem_Novo* F_Nota_Entrada_Detalhe_Ordem_Novo;

    void b_add_ordemClick();
    void b_exclui_ordemClick();

private:
    bool PermiteVariasOrdens() const;
    void ChecaVinculo();
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
