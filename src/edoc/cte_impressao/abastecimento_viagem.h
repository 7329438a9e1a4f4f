#pragma once
// The refuelling report of the trips of the ticked CT-e: each refuelling of
// the trips they travel on, with the issuer's identification, a dividing
// line closing each trip.
#include "platform/report/report.h"
#include "platform/ui/prompts.h"

#include <functional>
#include <vector>

namespace ne::edoc::cte_impressao {

// Warns "Não foi Encontrado Dados para a Impressão!" and prints nothing when
// the trips have no refuelling; else prints (true, no dialog) or previews
// through `saida`.
void ImprimeAbastecimentoViagem(const std::vector<double>& idsCte, bool imprimir, ui::PromptService& prompts,
                                const std::function<bool(report::Report&, bool)>& saida);

} // namespace ne::edoc::cte_impressao
