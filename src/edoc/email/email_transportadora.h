#pragma once
// The carrier's e-mail of a load list: after its notes are sent or their
// e-mail resent, each carrier that asks for it gets, per load list, the list
// of every note it carries (order, number, date, key, gross weight, value)
// in blocks of at most ten notes, from the carrier's auto text, queued as a
// notification to each of the carrier's addresses. On the component path
// each notification carries the block's notes' XML and DANFE.
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::email {

// `idsNotas`: the ticked notes; only the authorised ones bring their load
// lists in. A notification that cannot be queued whole (a note without its
// XML, a refused insert) leaves nothing and is a log line; any other failure
// is raised after the blocks already queued.
void EnviarEmailTransportadora(const std::vector<double>& idsNotas, bool anexaDocumentos, ui::RoadLog& log);

} // namespace ne::edoc::email
