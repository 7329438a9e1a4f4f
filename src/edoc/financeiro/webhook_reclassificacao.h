#pragma once
// The webhooks API told, when the invoicing of a load list is undone, that
// its shipped products that left under another code go back: kind "FAT",
// mode "N", the operation the caller gives ("D" for the undo).
#include <QString>

namespace ne::edoc::financeiro {

// Nothing unless the load list (its key as text; not a number is 0) has
// reclassified shipped products and the "Reclassificacao" resource of
// "QuorvaneWebhooks" is configured. A refused or failed post raises
// "Erro ao comunicar com o WebHooks " + CR + the reason. It opens no
// transaction: the undo posts it before its own, so that a refusal leaves
// the load list as it was. True when the API accepted a post.
bool reclassificarWebhook(const QString& idRomaneio, const QString& operacao);

} // namespace ne::edoc::financeiro
