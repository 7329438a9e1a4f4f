#pragma once
// The prints of the CT-e and trip pages of both manager windows, reached
// through the frame's interface: "Documentos" with the freight letters and
// the refuelling its print form asks for (the letters' entry invoices once
// the form closed), Imprime and Preview of the DACTE and the conference
// copies, the load list's delivery receipts, and the insurer's endorsement.
#include "edoc/janelas/quadro_edoc.h"

#include <memory>
#include <vector>

namespace ne::edoc::cte_impressao {
class ImpressaoCartaFrete;
}

namespace ne::edoc::janelas {

class ImpressoesCTe {
public:
    explicit ImpressoesCTe(IQuadroEdoc& quadro);
    ~ImpressoesCTe();
    ImpressoesCTe(const ImpressoesCTe&) = delete;
    ImpressoesCTe& operator=(const ImpressoesCTe&) = delete;

    // The transport-document print form on the ticked CT-e; once it closes,
    // the letters it printed are billed.
    void Documentos();
    // What that form asks for: true prints, false previews.
    void CartaFrete(bool imprimir);
    void AbastecimentoViagem(bool imprimir);
    // The DACTE of the ticked CT-e SEFAZ knows, the conference copy of the
    // others.
    void Dacte(bool imprimir);
    // "Comprovantes": the delivery receipts of the ticked notes SEFAZ
    // authorised or cancelled.
    void Comprovantes();
    // The CT-e of `ids` with the insurer, then the pending cancellations; a
    // failure is a red line, the road before it done.
    void AverbaSeguro(const std::vector<double>& ids);

private:
    IQuadroEdoc& quadro_;
    // The freight letters the last print of this window printed.
    std::shared_ptr<cte_impressao::ImpressaoCartaFrete> cartaFrete_;
};

} // namespace ne::edoc::janelas
