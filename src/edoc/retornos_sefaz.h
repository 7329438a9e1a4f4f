#pragma once
// Readers of SEFAZ's answers (service status, batch send, receipt and status
// queries, events, number-range voiding, DF-e distribution) into the records
// in which SEFAZ's results travel through the module, and the small helpers
// around them: the document situation of a SEFAZ status code and SEFAZ's
// date-time texts.
//
// The readers walk the answer's root element and its children by name, in
// document order; a later element of the same name overwrites what an
// earlier one wrote, and a missing element leaves its field empty. SEFAZ's
// status code goes into `situacao` as text (not yet a letter) unless a
// reader says otherwise. Every reader keeps the whole answer's lines in
// `XML`. An answer that is not XML throws net::ENetError (Kind::Answer) and
// writes nothing. An answer still in its SOAP envelope is read from the
// answer element inside the envelope's body.
#include "core/u_vorna_fiscal.h"

#include <QDateTime>
#include <QString>

namespace ne::edoc {

core::TRetornoManager LerRetornoStatusServico(const QString& resposta);
// Throws net::ENetError when the root lacks cStat or xMotivo.
core::TRetornoManager LerRetornoEnvioLote(const QString& resposta);
core::TRetornoManager LerRetornoEventoCTe(const QString& resposta);
core::TRetornoManager LerRetornoConsultaSituacao(const QString& resposta);
// `quantidadeNotas` elements in protNFe, one per note of the batch.
core::TRetornoRecibo LerRetornoConsultaRecibo(const QString& resposta, int quantidadeNotas);
core::TRetornoManager LerRetornoEvento(const QString& resposta);
core::TRetornoManager LerRetornoInutilizacao(const QString& resposta);
// The last docZip found first under a loteDistDFeInt (its base64 text).
QString LerDocZipDistribuicao(const QString& resposta);
core::TRetornoManager LerRetornoResumoNFe(const QString& resposta);

// The system's document situation for a SEFAZ status code: A authorised,
// C cancelled, P processing, G denied, E closed, X, and D (typing) for any
// other code.
QString SituacaoPorCodigoRetorno(int codigo);
// "2019-05-07T10:20:30-03:00" -> "07/05/2019 10:20:30" (the zone dropped).
QString ConverteDataHoraSefaz(const QString& texto);
// The instant `momento` followed by `sufixo`, the issuing state's offset
// ("-03:00"): "2019-05-07T10:20:30-03:00" is that instant as the state's
// clock reads it, whatever the zone of the server's clock that gave it.
// A `sufixo` that is no offset (empty) writes `momento`'s own wall clock.
QString FormataDataHoraSefaz(const QString& sufixo, const QDateTime& momento);
// The instant `momento` as a clock at `fuso` ("-04:00") reads it,
// "2019-05-07T10:20:30" without the offset, for the engines that append
// the state's offset themselves; `fuso` no offset: `momento`'s own clock.
QString DataHoraNoFuso(const QDateTime& momento, const QString& fuso);
// A date-time of the server's clock stored without its zone
// ("2019-05-07T10:20:30" or "2019-05-07 10:20:30") written for SEFAZ in the
// state's offset `fuso`; empty for an empty or unreadable text.
QString DataHoraSefazDoServidor(const QString& relogioServidor, const QString& fuso);
// A date-time of the server's clock followed by the state's offset, as the
// document queries write it ("2019-05-07T10:20:30-03:00"), with its clock
// part made that instant at that offset; a text of any other form is kept.
QString DataHoraSefazNoFuso(const QString& relogioComFuso);
// The text between an opening marker without its ">" ("<cStat") and a
// closing marker ("</cStat"); empty when the opening marker is absent.
QString ExtraiTextoEntre(const QString& texto, const QString& abertura, const QString& fechamento);

} // namespace ne::edoc
