#pragma once
// Exporta XML: the selected notes' XML written into a folder the user
// picked, one file per note named by its access key. The component path
// writes the XML stored with the note; the server path the XML the manager
// server keeps for the key, once it is seen to be that note's own document.
#include <QString>

#include <vector>

namespace ne::ui {
class RoadLog;
}

namespace ne::edoc {
class ClienteManager;
}

namespace ne::edoc::email {

// Writes <folder>/<key>.xml for each note of VORNA_NFE.NOTA_FISCAL, in the
// order given; `servidor` null: the stored XML. Stops at the first note that
// cannot be exported, raising std::runtime_error "Problemas ao exportar XML!"
// and the reason on a new line; the files written before it stay.
void GerenciaExportacao(const std::vector<double>& idsNotas, const QString& pasta, const ClienteManager* servidor,
                        ui::RoadLog& log);

// The CT-e of VORNA_FIS.CTE, as GerenciaExportacao: the stored document, or
// the one the manager server keeps under the issuer's group and CNPJ.
void GerenciaExportacaoCTe(const std::vector<double>& idsCte, const QString& pasta, const ClienteManager* servidor,
                           ui::RoadLog& log);

// The service notes' XML through the manager server: the export request of
// each note (its emission date, its number, the company's city and CNPJ),
// the file the server names downloaded as it is to <folder>/<number>.xml.
// Stops like GerenciaExportacao.
void GerenciaExportacaoNFSe(const std::vector<double>& idsNotas, const QString& pasta, const ClienteManager& servidor,
                            ui::RoadLog& log);

} // namespace ne::edoc::email
