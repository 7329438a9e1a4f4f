#pragma once
// The slips of the selected titles: for each row the homologation check of
// its account (its warning shown to the user, who decides nothing here),
// then the filling from the row and the form's parameters, then the PDF.
#include "payments/boleto/preenchimento.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"

#include <vector>

namespace ne::payments::boleto {

struct BoletoGerado {
    double titulo = 0;
    QString caminho;          // the PDF
    QString linhaDigitavel;   // 47 digits
};

// `parametros` holds what the parameter queries gave for the run; the
// nosso número and the agency come from each row and its accounts. A title
// whose slip cannot be built raises BoletoRecusado and stops the run.
std::vector<BoletoGerado> GeraBoletos(data::Database& db, ui::PromptService& prompts, const QList<QVariantMap>& linhas,
                                      const ParametrosPreenchimento& parametros, const QString& pasta = {});

} // namespace ne::payments::boleto
