#pragma once
// The e-document manager opened as the enterprise application's sales,
// transport, fiscal and point-of-sale modules open it: the caller lists the
// documents under the entry's IN-list key (InsereClausulaIn), creates the
// manager of the company's road (CriaGerenciadorEdoc) and calls the entry,
// which shows the manager modally and returns when the user closes it.
#include "edoc/i_implements_edoc.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace ne::edoc {

enum class EntradaGerenciador { NFe, DFe, Romaneio, CTe, Viagem, MDFe, NFSe, OrdemCompra };

// "nfe", "dfe", "romaneio", "cte", "viagem", "mdfe", "nfse", "ordem-compra".
std::optional<EntradaGerenciador> EntradaPeloNome(const QString& nome);
const QStringList& NomesDasEntradas();

// The key the caller lists the entry's documents under; none for the
// entries that take their one document as argument (nfe and dfe the note's
// ID_NOTA_FISCAL, ordem-compra the cattle purchase order).
std::optional<int> ChaveClausulaInDaEntrada(EntradaGerenciador entrada);

struct ResultadoEntrada {
    bool janelaMostrada = false;
    TNFe nfe;  // nfe and dfe: the note as the manager left it
};

// Creates the manager of `codigoEmpresa`'s road and calls the entry with
// `documento` (ignored by the entries that read the IN-list). The dfe entry
// names the caller as the incoming-invoice workbench, as the workbench's own
// e-document button does. `naJanela`, when given, runs once the manager's
// window shows, inside its modal loop, and must close it.
ResultadoEntrada GerenciaEntrada(EntradaGerenciador entrada, double codigoEmpresa, int documento,
                                 const std::function<void(QWidget&)>& naJanela = {});

} // namespace ne::edoc
