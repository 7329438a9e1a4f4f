#pragma once
// The company's cargo manifests through the fiscal component (the native
// MDF-e engine): the send of the ticked manifests in the list's order, one
// batch number for the send, each manifest given its form, put in
// processing, written as TX2, converted, signed and sent; the resolve of
// the manifests left in processing; and the writers of what SEFAZ answered.
// A manifest that never reached SEFAZ (no answer within the limits) stays
// in processing for the resolve: only SEFAZ's own answer puts it back to
// typing.
#include "core/u_vorna_fiscal.h"
#include "edoc/mdfe/roads_mdfe.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace ne::edoc {
class IComponenteMDFe;
}

namespace ne::edoc::mdfe {

struct ContextoMDFeNativo {
    IComponenteMDFe& componente;
    ui::RoadLog& log;
    FormaEmissaoMDFe forma;
    QString motivoContingencia;
    // Called for each manifest the send authorised (its e-mail).
    std::function<void(const core::TRetornoManager&)> aposAutorizacao;
};

// What SEFAZ's answer to a manifest's send (retMDFe) says of the manifest of
// `chave`: 'A' only for a protocol of that key whose own cStat is 100; the
// engine's contingency answer ("REGISTRADA") is 'P'; a protocol of another
// key is not the manifest's answer and leaves it in processing; any other
// code is SEFAZ's situation for it. Throws for an answer that is no retMDFe.
core::TRetornoManager RetornoEnvioMDFe(const QByteArray& resposta, const QString& chave);
// The same for a consultation (retConsSitMDFe): authorised, cancelled (101)
// or closed (132) with their dates and protocols, unknown (217) typing.
core::TRetornoManager RetornoConsultaMDFe(const QByteArray& resposta, const QString& chave);

// "Envia": the checks, then one batch. A failure is a red line.
void enviarMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao);
core::TRetornoManager enviarLoteMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao);
// "Resolve": normal mode only; each manifest in processing asked of SEFAZ.
void resolverMDFe(ContextoMDFeNativo& contexto, const std::vector<MDFeSelecionado>& selecao);
core::TRetornoManager resolverUmMDFe(ContextoMDFeNativo& contexto, const MDFeSelecionado& mdfe);

// Writes the answer on the manifest: authorised with its processed file,
// denied, cancelled or closed with their dates, in processing; back to
// typing only when `aceitaDigitacao` (the resolve, which heard SEFAZ say so).
void atualizarSituacaoMDFe(ContextoMDFeNativo& contexto, const core::TRetornoManager& retorno, bool aceitaDigitacao);

} // namespace ne::edoc::mdfe
