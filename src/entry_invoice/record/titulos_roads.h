#pragma once
// What the detail form asks of the payables folder, which comes after it:
// the due-date buttons on the invoice's payables and the statement of the
// receivables offset against them. The payables folder registers the
// implementation when the library loads; until it does, the road refuses
// with "Função não disponível: ..." and nothing is done.
#include "core/road_registry.h"

#include <QString>

namespace ne::entry_invoice {

// The invoice an action works on and the payable the user is on in its list.
struct TitulosDaNota {
    double nota = 0;     // SEQUENCIAL_NOTA_ENTRADA
    double empresa = 0;  // the invoice's company
    double titulo = 0;   // the current payable; 0 when the invoice lists none
};

// What an action changed of what the invoice shows.
struct TitulosAlterados {
    bool titulos = false;      // its payables
    bool compensados = false;  // the receivables offset against them

    bool Algum() const { return titulos || compensados; }
};

class ITitulosPagarNota {
public:
    virtual ~ITitulosPagarNota() = default;
    // Adds what is still open of the invoice as payables: the carrier's plan
    // or one payable the user completes, after the supplier's advances.
    virtual TitulosAlterados Adiciona(const TitulosDaNota& nota) = 0;
    // Opens the current payable for a change (only looked at on a closed invoice).
    virtual TitulosAlterados Modifica(const TitulosDaNota& nota) = 0;
    // Removes the current payable, detaches a linked one, or the carrier's
    // whole plan.
    virtual TitulosAlterados Exclui(const TitulosDaNota& nota) = 0;
    // The receivables offset against the invoice's payables (parameter
    // SEQUENCIAL_NOTA_ENTRADA), by due date.
    virtual QString SelectTitulosCompensados() = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("os títulos a pagar da nota de entrada não fazem parte desta versão do módulo.");
    }
};

} // namespace ne::entry_invoice
