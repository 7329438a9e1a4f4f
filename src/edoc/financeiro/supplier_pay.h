#pragma once
// Supplier Pay, the outside financing of the customers whose credit it
// analyses (credit-analysis form 2): around the NF-e of their orders both
// managers re-validate the pre-authorisations, send the invoicing, request
// the financing's slips and cancel the invoicing of cancelled notes, each
// through the server's package, every step a line of the road's log. The
// steps of a send and a resolve are the load-list hooks of the NF-e roads.
#include "platform/ui/prompts.h"

#include <vector>

namespace ne::edoc::financeiro {

// Before a send, every Supplier Pay note of the list: the first refusal
// stops the send (raised with the server's translated text).
void supplierPayPreAutorizacao(const std::vector<double>& idsNotas, ui::RoadLog& log);
// After a send or a resolve, the authorised notes (and those of FS-DA
// contingency still processing when the analysis type lets them): a refused
// note goes back to processing with a red line, the next follows.
void supplierPayFaturamento(const std::vector<double>& idsNotas, ui::RoadLog& log);
// The same notes' financing slips: a refusal is a red line, the note stays.
void supplierPayBoletos(const std::vector<double>& idsNotas, ui::RoadLog& log);
// A cancelled note not yet cancelled at Supplier Pay, whose order has a
// transaction there: cancelled in a transaction of its own (inside the
// caller's when one is open). A refusal puts the note back to processing
// and is raised; any other note is left alone.
void supplierPayCancelamento(double idNota, ui::RoadLog& log);

} // namespace ne::edoc::financeiro
