#pragma once
// What the invoice's related documents and its payables road read of the
// stored invoice: the company's automatic reimbursement of supplier
// advances, and the manual apportionment of the invoice's value over its
// related incoming invoices.
#include <QString>
#include <QVariant>

namespace ne::entry_invoice {

// RESSARCIMENTO_AUTOMATICO of the company's materials parameters ('N' when
// unset); empty when the company has none.
QString retornaRessarcimentoAutomatico(const QVariant& codigoEmpresa);

// The stored invoice's value not yet apportioned over its related
// documents; 0 when nothing is left or the invoice is not stored.
double retornaValorPendenteRel(double sequencialNotaEntrada);

// The apportionment of the related documents, the line being posted (its
// key and amount) counted once, must not exceed the invoice's value in
// memory: refused with the message users know.
void validaValorRateioDocRel(double sequencialNotaEntrada, const QVariant& idLinha, double valorRateioLinha,
                             double valorTotalNota);

} // namespace ne::entry_invoice
