#pragma once
// The slip's number ("nosso número"), which the server hands out, whether a
// title already has a stored slip, and the warning that an account's range of
// numbers is used up or close to its end.
#include "platform/data/database.h"
#include "platform/ui/prompts.h"

#include <QString>
#include <QVariant>

namespace ne::payments::boleto {

// True when the title has a stored slip.
bool existeBoletoGerado(data::Database& db, double titulo);

// Has the server number the title's slip and answers the number (empty when
// it set none). The number is kept at once in a short transaction of its own,
// so that a number once handed out is never handed out again; inside a
// transaction the caller opened it runs there, and the caller commits. A
// refusal of the server rolls back only what this call started and raises.
QString gerarNossoNumero(data::Database& db, double titulo);

// Warns, with the bank's or the account's name and the numbers, when the
// next number reaches the end of the account's range ("acabou!") or comes
// within the account's warning distance of it ("está acabando!!", only when
// the account asks for that warning). True when the next number is beyond
// the end. Blocks nothing; an unreadable range warns of nothing.
bool verificarFaixaNossoNumero(data::Database& db, ui::PromptService& prompts, const QVariant& banco,
                               const QVariant& conta);

} // namespace ne::payments::boleto
