#pragma once
// How every Ravex exchange of the trip form writes a field of a row into a
// request and tells an accepted answer.
#include "logistics/monitoramento_viagens.h"

#include <string>

namespace ne::logistics {

// The field's text as the database layer renders it (a null field gives "").
QString CampoTexto(const LinhaDados& linha, const char* coluna);
// The same, for a JSON string.
std::string RvTexto(const LinhaDados& linha, const char* coluna);
// The field's text with its commas made points ("1234,5" -> "1234.5").
std::string RvDecimal(const LinhaDados& linha, const char* coluna);
// Status 200 and "success" true: anything else is a refusal.
bool AceitoRavex(const ClienteRest::Resposta& resposta);

} // namespace ne::logistics
