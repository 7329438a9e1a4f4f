#pragma once
// The instruction text of a bank slip: the template kept for the bank or the
// account with the title's values in its placeholders, the fixed lines some
// billing methods add, and the eight lines of at most 70 characters stored
// with the slip.
#include "payments/boleto/titulo.h"
#include "platform/util/decimal.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace ne::payments::boleto {

// What the instructions of one title are made of: the template (null when
// neither account nor bank keeps one) and the title's values.
struct DadosInstrucoes {
    QString observacaoBoleto;
    int gerarObsPadraoVariaveis = 0;  // 1: abatement and protest placeholders become sentences
    QString notaSaida, numeroPedido, codigoCliente, codigoRepresentante, codigoClienteRepresentante;
    Decimal descontoAbatimento, valorMulta, percentualMulta, moraDiaria, percentualMoraDiaria;
    Decimal valorDesconto, percentualDesconto, valor;
    QString multaGuardada;  // the species' fine percentage as stored
    int diasProtesto = 0;
    QString dataDesconto, dataProtesto;  // as the selection gives them
    int opcaoValor = 0;
    QString metodoFaturamento;
    int codigoBanco = 0;
    QString bancoCorrespondente;
    int empresaLocal = 0;
    QString cnpjCedente;
};

struct InstrucoesBoleto {
    QStringList instrucoes;               // the slip's instruction list
    QString observacao;                   // the template with its placeholders replaced
    QString observacaoBruta;              // the template as kept
    bool observacaoValorAbatimento = false;  // the template had <valor abatimento>
    bool observacaoDiasProtesto = false;     // the template had <dias protesto>
    int geraObservacaoPadraoVariaveis = 0;
    std::optional<TEspecieDocumento> especie;  // set by the billing methods that bill by invoice

    // The eight stored lines: the template's sentences when it has text,
    // else the first eight instructions; each at most 70 characters.
    QStringList LinhasGravadas() const;
};

InstrucoesBoleto MontaInstrucoes(const DadosInstrucoes& dados);

// The placeholders, each replaced at every occurrence; `presente` tells
// whether the template had it.
QString substituirValorAbatimento(const QString& texto, int flag, int opcaoValor, const Decimal& valor,
                                  bool* presente = nullptr);
QString substituirDiasProtesto(const QString& texto, int flag, int dias, bool* presente = nullptr);
// A date text that does not read as a date leaves the text as it was.
QString substituirDataDesconto(const QString& data, const QString& texto);
QString substituirDataProtesto(const QString& data, const QString& texto);

} // namespace ne::payments::boleto
