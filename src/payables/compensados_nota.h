#pragma once
// The customer receivables offset against an invoice's payables, on the
// detail form's sheet "Título a Receber Compensados": each with what is
// still open of it and what the settlement of the offset compensated.
namespace ne::entry_invoice {
class TF_Nota_Entrada_Detalhe_Novo;
}
namespace ne::data {
class Query;
}

namespace ne::payables {

// The list on the form's sheet, laid out there on first use.
data::Query& TitulosCompensadosDaNota(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& form);

// Reads the invoice's offset receivables again.
void ReabreTitulosCompensados(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& form, double sequencialNotaEntrada);

} // namespace ne::payables
