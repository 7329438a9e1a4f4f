#pragma once
// The invoice's states as the close road and the windows read them.
#include <QString>

namespace ne::entry_invoice {

// The states in which the invoice cannot be edited.
bool SituacaoBloqueada(const QString& situacao);

// The close road turns back ('F' and the other locked states but analysis).
bool FechamentoReabreNaSituacao(const QString& situacao);

// The state and its description by the invoice's open divergences.
struct SituacaoNota {
    QString situacao;
    QString descricao;
};
SituacaoNota SituacaoPorDivergencias(int obrigatoriasAbertas, bool advertencia);

// Divergences of the invoice of that kind ('O' mandatory, 'A' warning) that
// are still open: not resolved ('R'). The state, the write-off and the send
// to analysis all count with this one rule.
int DivergenciasAbertas(double sequencialNotaEntrada, const QString& tipo);

} // namespace ne::entry_invoice
