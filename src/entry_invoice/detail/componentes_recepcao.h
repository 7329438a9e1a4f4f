#pragma once
// The physical-reception comparison of the checking tab, below the product
// level: the components of the invoice's composite products (kits sold
// whole, or load lists of assembled products), each compared under its
// product with what the invoice and its complements say of it and what was
// received, re-invoiced, given back and adjusted. Weights count only for the
// components sold by the kilo. Also how the comparison's rows are drawn.
#include <QColor>
#include <QString>
#include <QVariant>

namespace ne::entry_invoice {

// The components of the invoice (parameter SEQUENCIAL_NOTA_ENTRADA), one row
// per product (CODIGO_MATERIAL_PAI) and component (CODIGO_MATERIAL), with
// DESCRICAO, UNIDADE and the pieces (QTDE_) and kilos (PESO_) of NOTA,
// RECEPCAO, REFATURAMENTO, DEVOLUCAO and COMPLEMENTO, and QTDE_AJUSTE_ENTRADA
// and QTDE_AJUSTE_SAIDA. A component is what the invoice's composite items
// list, or the composition of the item's product. What was received counts
// three ways: the component received by itself, the product received whole
// (each component by the composition's quantity), and the goods of the
// invoice's return bulletins that went through the reception. Re-invoiced
// bulletins, the company's issued return invoices, the complement invoices'
// composite items and the reception's adjustments ('E' off the entry, 'S'
// as an exit) each have their columns.
const QString& SqlComponentesRecepcao();

// How a cell of the reception comparison is drawn: a line the reception
// disregards is struck through in black; a weight that went missing
// (rounded to the kilo, below zero) is red and bold; the rest is plain. On
// the row the user is on (`focada`) the weight difference is white on the
// selection's dark blue, whatever it is.
struct EstiloRecepcao {
    bool riscado = false;
    bool negrito = false;
    QColor texto;  // invalid: the grid's own colour
    QColor fundo;  // invalid: the grid's own background

    bool operator==(const EstiloRecepcao&) const = default;
};
EstiloRecepcao EstiloCelulaRecepcao(const QString& coluna, const QVariant& desconsiderar,
                                    const QVariant& diferencaPeso, bool focada = false);
// A product's tolerance as the reception grid shows it: a percentage with the
// decimal comma, right-aligned in nine characters ("    5,00%"); none, blank.
QString TextoTolerancia(const QVariant& tolerancia);

} // namespace ne::entry_invoice
