#pragma once
// Imprime and Preview of the CT-e and trip tabs of both manager windows for
// the CT-e SEFAZ knows: the DACTE of each, drawn here from its processed XML
// on the component road, rendered by the manager server on the server road;
// printed one by one, or merged into one PDF and opened. The CT-e SEFAZ never
// saw print as conference copies (conferencia_cte.h).
#include "edoc/cte/envio_cte.h"
#include "edoc/manager_cliente.h"
#include "platform/ui/prompts.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ne::edoc::cte_impressao {

// A ticked CT-e as the print roads see it.
struct CTeImpressao {
    double id = 0;
    QString numero;
    QString especie;
    QString situacao;
    int formaEmissao = 1;
    QString chave;
    QByteArray xml;  // ARQUIVO_CTE, empty when not stored
    QByteArray registroEpec;  // XML_EPEC, the EPEC registration SEFAZ accepted
    bool manual = false;  // issued by hand: typed as "CT" or of a manual category
};

// The CT-e of the ids, in the given order; ids not found are left out.
std::vector<CTeImpressao> LeCTeImpressao(const std::vector<double>& ids);

// A CT-e with a DACTE: authorised or cancelled by SEFAZ, or issued in a
// contingency whose DACTE travels before SEFAZ saw it. One typed by hand
// ("CT") never has one.
bool CTeComDacte(const CTeImpressao& cte);

// The DACTE of one CT-e on one road: as PDF, or sent to a printer. Both
// raise with a text for the clerk.
class IDacte {
public:
    virtual ~IDacte() = default;
    virtual void Exportar(const CTeImpressao& cte, const QString& arquivoPdf) = 0;
    virtual void Imprimir(const CTeImpressao& cte) = 0;
};

// The company's CT-e engine, made when a DACTE is first asked for.
using FabricaComponenteCTe = std::function<std::unique_ptr<cte::IComponenteCTe>()>;
// The component road: the DACTE the CT-e engine draws from the CT-e's
// processed XML, a cancelled one marked "CT-e CANCELADO", printed on
// `impressora` ("" the station's default). A CT-e without its XML takes the
// processed file the engine left in its folder and keeps it.
std::unique_ptr<IDacte> DacteDosComponentes(const QString& impressora, FabricaComponenteCTe componente);
// The manager server's road: the DACTE the server renders, downloaded as
// PDF, or printed by the server on its own printer. An EXCEPTION answer or a
// file that is not a PDF raises.
std::unique_ptr<IDacte> DacteDoServidor(ClienteManager cliente);

// Imprime: each DACTE to the printer; a CT-e that failed is named in red;
// then the summary, asked through `log`.
void ImprimeDactes(const std::vector<CTeImpressao>& ctes, IDacte& dacte, ui::RoadLog& log);
// Preview: the DACTE merged, in the order of the selection, into
// "Dactes<timestamp>.pdf" and opened with the desktop's viewer; a CT-e whose
// DACTE failed is named in red and left out.
void VisualizaDactes(const std::vector<CTeImpressao>& ctes, IDacte& dacte, ui::RoadLog& log);

} // namespace ne::edoc::cte_impressao
