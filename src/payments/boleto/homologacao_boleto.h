#pragma once
// The homologation check of the account a slip is printed for: while the
// account is in homologation its current key is stored (with a history row)
// and the user warned; once homologated, today's parameters are compared
// with the stored key and each difference recorded for the divergence
// report. The check refuses nothing: the caller decides.
#include "payments/boleto/chave_homologacao.h"
#include "platform/data/database.h"

namespace ne::payments::boleto {

// The warning box the caller shows; empty text when none.
struct AvisoHomologacao {
    QString mensagem;
    QString titulo;
    // The homologated key differs from today's parameters: the check's rows
    // are those of this account and species.
    bool divergencia = false;
    double conta = 0, especie = 0;
};

// `origem.boleto` is the slip data row of the title (account, species and
// title columns included).
AvisoHomologacao validarHomologacaoBoleto(data::Database& db, const OrigemChaveBoleto& origem);
// Whether the last check of this account, species and title found
// differences.
bool existeDivergenciaHomologacao(data::Database& db, double contaCorrente, double especie, double titulo);

} // namespace ne::payments::boleto
