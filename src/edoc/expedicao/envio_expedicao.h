#pragma once
// The expedition files of the notes just sent: for each note whose customer
// asks for the file by e-mail, with an active expedition layout, the file of
// the note's expedition data is queued as a notification of process 7 to each
// billing address of the customer, with the company's auto text.
#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc::expedicao {

// Problems are red lines of `log`; the next note always follows.
void EnviarArquivoExpedicao(const std::vector<double>& idsNotas, ui::RoadLog& log);

} // namespace ne::edoc::expedicao
