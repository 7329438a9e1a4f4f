#pragma once
// The document numbering an invoice's category proposes, applied to the
// invoice: the species and series of the document model or of the
// company's own numbering, the number of a return under the company's number
// control, and whether those fields can be typed. A number of the company's
// own numbering is drawn by the save, inside its transaction, so a
// category tried and changed or an invoice given up uses no number.
#include <QObject>

namespace ne::entry_invoice {

struct CategoriaNota;
class TF_Nota_Entrada_Detalhe_Novo;

class NumeracaoCategoria : public QObject {
public:
    explicit NumeracaoCategoria(TF_Nota_Entrada_Detalhe_Novo& form);

    // Runs in the category exit, once the invoice has the category's model
    // and the company's parameters are read (Q_Parametros).
    void Aplica(const CategoriaNota& categoria);

private:
    // One above the highest number the company issued with that species and
    // series, in its exit invoices and its own entry documents; 1 for the first.
    double ProximoNumeroEmitido(const QString& especie, const QString& serie) const;

    TF_Nota_Entrada_Detalhe_Novo& f_;
};

} // namespace ne::entry_invoice
