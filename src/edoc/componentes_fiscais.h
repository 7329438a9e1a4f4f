#pragma once
// The fiscal components of a company: the SEFAZ clients for its NF-e and
// CT-e, configured from its e-document settings (VORNA_NFE.PARAMETROS:
// environment, A1 certificate file and password) and the installation's
// settings (CA bundle, time-outs, service addresses), and the state data
// the events need.
#include "platform/net/sefaz_client.h"

#include <QString>

#include <memory>

namespace ne::edoc {

// The caller owns the component. Refuses a company without e-document
// settings and a certificate that is missing, unreadable or out of date.
std::unique_ptr<net::SefazClient> CriaComponenteNFe(double codigoEmpresa);
// `idTransportadora` 0: the company's own certificate.
std::unique_ptr<net::SefazClient> CriaComponenteCTe(double codigoEmpresa, int idTransportadora);

// The state's time zone ("-03:00"); "-03:00" when the state has none.
QString RetornaFusoHorario(const QString& uf);
// The state's IBGE code as SEFAZ names it ("42").
QString RetornaCodigoOrgaoSefaz(const QString& uf);
// The user's temporary folder; empty when the system gives none.
QString RetornaPastaTemporaria();
// A folder of this session's own in the temporary folder, for copies the
// user opens after the call that made them; it goes, with what it holds,
// when the module is unloaded. Empty when it cannot be made.
QString PastaTemporariaDaSessao();

} // namespace ne::edoc
