#pragma once
// The bank slips of the notes whose e-mail the clerk resends: the slips of
// their exit notes announced to the customers again through the slip form,
// a stored slip reused, a missing one generated.
#include "payments/boleto/impressao_boleto.h"
#include "platform/ui/prompts.h"

#include <QString>

#include <vector>

namespace ne::edoc::email {

struct NotaComBoletos {
    double idNotaFiscal = 0;
    QString situacao;  // only authorised notes ("A...") have slips to resend
};

// Only the titles of exit notes not paid by the customer's own charge
// ("carteira") have slips, and only a company that keeps its slips itself
// (remittance kind "SM", the default) resends them here: the bank-slip
// service mails its own. The outcome goes to `log`; a failure is a red line
// and never stops the caller.
void ReenviaBoletos(const std::vector<NotaComBoletos>& notas, payments::boleto::AbaGerenciador aba, ui::RoadLog& log);

} // namespace ne::edoc::email
