/*
 * Rates an invoice by its open divergences, and tells from the resulting state code whether it is
 * locked and whether the close road turns back.
 */
#include "entry_invoice/closing/situacao_nota.h"

#include "entry_invoice/record/consulta.h"

namespace ne::entry_invoice {

bool SituacaoBloqueada(const QString& situacao)
{
    return situacao == u"F" || situacao == u"C" || situacao == u"R" || situacao == u"O";
}

bool FechamentoReabreNaSituacao(const QString& situacao)
{
    return SituacaoBloqueada(situacao) && situacao != u"O";
}

SituacaoNota SituacaoPorDivergencias(int obrigatoriasAbertas, bool advertencia)
{
    // Mandatory divergences outrank a warning: 2 open with advertencia true gives D, 0 with true
    // gives V.
    if (obrigatoriasAbertas > 0)
        return {QStringLiteral("D"), QStringLiteral("DIVERGÊNCIAS")};
    if (advertencia)
        return {QStringLiteral("V"), QStringLiteral("ADVERTÊNCIAS")};
    return {QStringLiteral("F"), QStringLiteral("FECHADA")};
}

int DivergenciasAbertas(double sequencialNotaEntrada, const QString& tipo)
{
    // NVL makes a null SITUACAO a blank, so a divergence without a state counts as open; a bare <>
    // would drop it.
    return Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA D "
                                  "WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL AND D.TIPO = :TIPO "
                                  "AND NVL(D.SITUACAO, ' ') <> 'R'"),
                   {{"SEQUENCIAL", sequencialNotaEntrada}, {"TIPO", tipo}})
        .toInt();
}

} // namespace ne::entry_invoice
