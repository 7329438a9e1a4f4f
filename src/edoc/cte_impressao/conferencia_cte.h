#pragma once
// The conference copy of CT-e that SEFAZ has not authorised (typed by hand,
// or still in typing or processing): a page per CT-e with its parties,
// values, tax, documents and service components, marked without fiscal
// value, its pages counted "1/1", "1/2"... from 1 at every print.
#include "platform/report/report.h"

#include <functional>
#include <memory>
#include <vector>

namespace ne::edoc::cte_impressao {

// A CT-e that prints as a conference copy: typed by hand ("CT"), or not
// authorised nor cancelled.
bool CTeDeConferencia(const QString& especie, const QString& situacao);

// The conference copies of the CT-e of `ids`, in that order, to the printer
// (true, no dialog) or the preview, through `saida`.
void ImprimeConferenciaCTe(const std::vector<double>& ids, bool imprimir,
                           const std::function<bool(report::Report&, bool)>& saida);

} // namespace ne::edoc::cte_impressao
