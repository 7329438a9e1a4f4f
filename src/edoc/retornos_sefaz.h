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
// "2019-05-07T10:20:30" followed by `sufixo` (the state's zone, "-03:00").
QString FormataDataHoraSefaz(const QString& sufixo, const QDateTime& momento);
// The text between an opening marker without its ">" ("<cStat") and a
// closing marker ("</cStat"); empty when the opening marker is absent.
QString ExtraiTextoEntre(const QString& texto, const QString& abertura, const QString& fechamento);

} // namespace ne::edoc
