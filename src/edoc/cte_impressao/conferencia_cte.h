#pragma once
// The conference copy of CT-e without a DACTE (impressao_dacte.h: typed by
// hand, or still in typing or processing): a page per CT-e with its parties,
// values, tax, documents and service components, marked without fiscal
// value, its pages counted "1/1", "1/2"... from 1 at every print.
#include "platform/report/report.h"

#include <functional>
#include <memory>
#include <vector>

namespace ne::edoc::cte_impressao {

// The conference copies of the CT-e of `ids`, in that order, to the printer
// (true, no dialog) or the preview, through `saida`; `manual` the CT-e
// issued by hand, on their own report and marked so.
void ImprimeConferenciaCTe(const std::vector<double>& ids, bool imprimir,
                           const std::function<bool(report::Report&, bool)>& saida, bool manual = false);

} // namespace ne::edoc::cte_impressao
