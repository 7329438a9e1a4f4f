#pragma once
// The notice e-mail of a slip: one notification queued for the client's
// finance contacts with the slip's PDF attached, when the title's company
// sends its slips by e-mail. Delivery is the server's.
#include "platform/data/database.h"
#include "platform/ui/prompts.h"

#include <QSet>
#include <QString>

#include <functional>

namespace ne::payments::boleto {

// Where an incomplete e-mail set-up is told: the log of the manager window
// that runs the slips, else a warning to the user. The recipient and sender
// warnings are given once per run for each invoice they name.
struct AvisosNotificacao {
    std::function<void(const QString&)> logGerenciador;  // empty: no manager window
    ui::PromptService* prompts = nullptr;
    QSet<QString> notasAvisadas;
};

// Queues the notice of one title with `caminho` (when empty, its newest
// stored slip; without one the notice goes without attachment). True when
// there is nothing to send or the notice was queued; false when the
// company's set-up lacks the sender or the recipients, whether told now or
// earlier in the run.
bool GerarNotificacaoEnvioBoleto(data::Database& db, double titulo, const QString& caminho, bool enviar,
                                 AvisosNotificacao& avisos);

// The entity's finance e-mails joined by ";".
QString emailsFinanceirosEntidade(data::Database& db, const QVariant& idEntidade);

} // namespace ne::payments::boleto
