#pragma once
// Where an NF-e or NFS-e of VORNA_NFE.NOTA_FISCAL stands on its way through
// the e-document manager: 'D' typing, 'P' processing, 'A' authorised, 'G'
// denied. Each writer commits at once, so that a note is marked 'P' before
// any request that may change it at the server, and a failure leaves it 'P'
// for the resolve road. A failure raises the writer's own message, a line
// break and the database's message.
#include "core/u_vorna_fiscal.h"

#include <QString>

namespace ne::data {
class Params;
}

namespace ne::edoc {

// 'P' and the user who transmits it.
void SetarNFeProcessamento(double idNota);
// 'A' with the answer's authorisation date (dd/mm/yyyy hh:nn:ss) and
// protocol, and the authorised XML in the same statement when `xml` is given,
// so that an authorised note never stands without it; nothing unless the
// answer's situation is "A".
void SetarNFeAutorizada(double idNota, const core::TRetornoManager& retorno, const QString& xml = {});
void SetarNFeDigitacao(double idNota);
// Through the server's denial of the note (VORNA_NFE.PKG_NOTA_FISCAL).
void SetarNFeDenegada(double idNota);
// 'C': the server reports the note cancelled; the cancellation's protocol
// and date are the cancellation road's to keep.
void SetarNFeCancelada(double idNota);
// A note printed on paper counts as issued: 'A'.
void SetarNotaImpressa(double idNota);

// The note's emission form (1 normal, 4 EPEC, 5 FS-DA ...) and the
// contingency reason, through VORNA_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO.
void SetarFormaEmissaoNota(double idNota, int forma, const QString& motivo);
// The carrier rules of the note's operation; commits nothing, so it goes
// with the next commit. Raises "Problemas na Validação" and the failure.
void ValidarRegraTransportadora(double idNota);
// The display text of a situation letter (its first 100 characters).
QString DescricaoSituacaoNFe(const QString& situacao);

// The note's id as the NF-e statements bind it (:ID_NOTA).
data::Params ParametroNota(double idNota);

// Runs one statement and commits it, with whatever the session had open; a
// failure raises `falha`, a line break and the database's message.
void GravaComCommit(const QString& falha, const QString& sql, data::Params params);

} // namespace ne::edoc
