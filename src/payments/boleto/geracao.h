#pragma once
// The slips of the selected titles: for each row the approval, the
// homologation check of its account (its warning shown to the user, who
// decides nothing here), the filling from the row and the run's parameters,
// the account's collection parameters with the PIX request they may ask for,
// the PDF, its storage with the title and its notice e-mail.
#include "payments/boleto/boleto_gravado.h"
#include "payments/boleto/chave_homologacao.h"
#include "payments/boleto/notificacao_boleto.h"
#include "payments/boleto/preenchimento.h"
#include "platform/data/database.h"
#include "platform/ui/prompts.h"

#include <optional>
#include <vector>

namespace ne::payments::boleto {

struct BoletoGerado {
    double titulo = 0;
    QString caminho;          // the PDF
    QString linhaDigitavel;   // 47 digits
    bool notificado = true;   // false: the notice's set-up is incomplete
};

struct OpcoesGeracao {
    QString origem = QStringLiteral("A");  // "A" titles of invoices, "M" titles; kept with the slip
    QString justificativa;
    bool enviar = false;                 // queue each slip's notice e-mail
    bool somenteLinhaDigitavel = false;  // the typeable line only: titles not approved pass
    QString pasta;                       // where the PDFs go; the temporary folder when empty
    double idSerasaPefinItem = 0;        // not 0: the slip goes to that credit-bureau item
};

// The bank and the account that number the row's slip: the correspondent
// bank and account when the title has a correspondent bank.
QVariant BancoNossoNumero(const QVariantMap& linha);
QVariant ContaNossoNumero(const QVariantMap& linha);

// The filling parameters of one row: the run's, with the title's nosso
// número, its accounts' agency and its instruction text.
ParametrosPreenchimento ParametrosDoTitulo(data::Database& db, const QVariantMap& linha,
                                           const ParametrosPreenchimento& parametros, const QString& nossoNumero);

// What the homologation key of the row's account is made of.
OrigemChaveBoleto OrigemHomologacao(const QVariantMap& linha, const ParametrosPreenchimento& doTitulo);

// The title's slip filled, its PIX QR code asked for when the account's
// collection parameters offer PIX (`cobranca`), and its PDF written: what
// is to be stored. Nothing when the PIX request brought no QR code or
// location, since a slip offering PIX is not issued without them. Nothing
// is written to the database.
std::optional<BoletoParaGravar> MontaBoleto(data::Database& db, const QVariantMap& linha,
                                            const ParametrosPreenchimento& doTitulo, const QVariantMap& cobranca,
                                            const OpcoesGeracao& opcoes);

// `parametros` holds what the parameter queries gave for the run; the
// nosso número and the agency come from each row and its accounts. A title
// whose slip cannot be built raises BoletoRecusado and stops the run; the
// slips stored before it stay, in the caller's transaction. A title whose
// PIX request brings no QR code gets no slip and is left out.
std::vector<BoletoGerado> GeraBoletos(data::Database& db, ui::PromptService& prompts, const QList<QVariantMap>& linhas,
                                      const ParametrosPreenchimento& parametros, const OpcoesGeracao& opcoes,
                                      AvisosNotificacao& avisos);

} // namespace ne::payments::boleto
