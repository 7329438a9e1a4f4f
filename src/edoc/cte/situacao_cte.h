#pragma once
// Where a CT-e stands, written back by both roads: in typing, in processing
// (sent, answer pending), authorised with its protocol, denied (and then
// cancelled on the server with the denial's letter); its emission form and
// its processed XML. Each writer commits on its own, so a CT-e's 'P'
// survives a failure later in the road.
#include <QString>

namespace ne::core {
struct TRetornoManager;
}

namespace ne::edoc::cte {

void SetarSituacaoCTeProcessamento(double idCte);
// Back to typing, in the normal emission form.
void SetarSituacaoCTeDigitacao(double idCte);
// 'G' and the server's cancellation of the denied CT-e, in one transaction:
// a CT-e never stays denied but not cancelled.
void SetarSituacaoCTeDenegado(double idCte);
// Only for an answer whose situation is "A": the date (dd/MM/yyyy
// HH:mm:ss) and the protocol of the answer, for its document id.
void SetarSituacaoCTeAutorizado(const core::TRetornoManager& retorno);
// The processed XML, when there is any.
void SetarXmlCTe(const QString& xml, double idCte);
// The EPEC registration SEFAZ accepted (the signed event with its answer),
// when there is any.
void SetarRegistroEpecCTe(const QString& xml, double idCte);
// The emission form before a send: the contingency's date (the server's) and
// reason only for FS-DA (5); the database makes the key again, which
// carries the form.
void SetarFormaEmissaoCTe(double idCte, int formaEmissao, const QString& motivoContingencia);

} // namespace ne::edoc::cte
