#pragma once
// Where an NF-e or NFS-e of VORNA_NFE.NOTA_FISCAL stands on its way through
// the e-document manager: 'D' typing, 'P' processing, 'A' authorised, 'G'
// denied. Each writer commits at once, so that a note is marked 'P' before
// any request that may change it at the server, and a failure leaves it 'P'
// for the resolve road. A failure raises the writer's own message, a line
// break and the database's message.
#include "core/u_vorna_fiscal.h"

namespace ne::edoc {

// 'P' and the user who transmits it.
void SetarNFeProcessamento(double idNota);
// 'A' with the answer's authorisation date (dd/mm/yyyy hh:nn:ss) and
// protocol; nothing unless the answer's situation is "A".
void SetarNFeAutorizada(double idNota, const core::TRetornoManager& retorno);
void SetarNFeDigitacao(double idNota);
// Through the server's denial of the note (VORNA_NFE.PKG_NOTA_FISCAL).
void SetarNFeDenegada(double idNota);
// 'C': the server reports the note cancelled; the cancellation's protocol
// and date are the cancellation road's to keep.
void SetarNFeCancelada(double idNota);
// A note printed on paper counts as issued: 'A'.
void SetarNotaImpressa(double idNota);

} // namespace ne::edoc
