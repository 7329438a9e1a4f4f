#pragma once
// The close and reopen road of the detail form (b_conferir_nota). Which way
// it goes follows from the invoice's state: a closed invoice ('F', or the
// locked 'C' and 'R') reopens, any other closes. Every refusal is checked
// before anything is written; then the road's writes and the invoice's save
// are one transaction, so a failure anywhere leaves the invoice, its tax
// lines, divergences, payables' remarks and receptions as they were.
#include "core/road_registry.h"

#include <QString>

#include <optional>

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

// The document's state at SEFAZ before a close (the recipient's
// confirmation event included), asked only when the configuration switch
// VALIDA_SITUACAO_NE_FECHAMENTO is 1: "AUTORIZADA" or "CANCELADA".
class ISituacaoSefazFechamento {
public:
    virtual ~ISituacaoSefazFechamento() = default;
    virtual QString Situacao(double sequencialNotaEntrada) = 0;

    static QString RoadDescription(const QString&)
    {
        return QStringLiteral("a consulta da situação do documento na SEFAZ não faz parte desta versão do módulo.");
    }
};

// The road turns back ('F' and the other locked states but analysis).
bool FechamentoReabreNaSituacao(const QString& situacao);

// Divergences of the invoice of that kind ('O' mandatory, 'A' warning) that
// are still open: not resolved ('R'). The state, the write-off and the send
// to analysis all count with this one rule.
int DivergenciasAbertas(double sequencialNotaEntrada, const QString& tipo);

// A finished production inventory whose date comes after the invoice's entry
// bars moving it ("Fechar" or "Reabrir"): true after the error message.
bool VerificaInventarioFinalizado(double sequencialNotaEntrada, const QString& verbo);

class FechamentoNota {
public:
    explicit FechamentoNota(TF_Nota_Entrada_Detalhe_Novo& form) : form_(form) {}

    void Executa();

private:
    // The refusals of both ways and of each; each shows its message and aborts.
    void RecusasComuns();
    void RecusasDoFechamento();
    void RecusasDaReabertura();
    // The purchasing divergence console: pending occurrences refuse, and a
    // complement invoice settles its origin's occurrences (decided here,
    // written with the close).
    void VerificaConsoleDivergencia();
    void GravaVinculoConsole();
    // A return that lost weight beyond the limit must be adjusted first.
    void VerificaQuebraPesoDevolucao();
    // The return batches of the invoice's bulletins end their processing
    // with the close and take it up again with the reopen.
    void MarcaLotesDevolucao(bool fechando);
    void VerificaApuracaoFechada();
    void VerificaAprovacaoTitulos();
    // The return document's NF-e state ('C' cancelled); none without one.
    std::optional<QString> SituacaoDevolucao() const;
    void Reabre();
    // The invoice the return and payable statements act on: the one an
    // importer is closing, else the record's.
    double ChaveDaEstrada() const;

    TF_Nota_Entrada_Detalhe_Novo& form_;
    // The console link the close writes: the origin invoice this complement
    // settles, or none (an earlier link undone).
    bool ajustaVinculoConsole_ = false;
    std::optional<double> origemComplemento_;
};

} // namespace ne::entry_invoice
