#pragma once
// The exempted ICMS of an incoming item (desoneração): the value the
// operation does not charge, with its reason and the tax-ledger adjustment
// code, by the calculation method the whole system is configured with.
#include "platform/util/decimal.h"

#include <QString>

namespace ne::entry_invoice {

// Reasons of the NF-e exemption field.
constexpr int kMotivoSuframa = 7;
constexpr int kMotivoOrgaoPublico = 8;
constexpr int kMotivoOutros = 9;

// The exempted ICMS grossed up from the goods value: vm / (1 - a) x a, the
// rate a in percent below 100.
Decimal GrossUpDesoneracao(const Decimal& mercadoria, const Decimal& aliquota);
// The same on a reduced base: (1 - a x (1 - r)) x vm / (1 - a) - vm.
Decimal GrossUpReduzidoDesoneracao(const Decimal& mercadoria, const Decimal& aliquota, const Decimal& reducao);

struct ItemDesoneracao {
    QString metodo;              // calculo_faturamento of the configuration
    Decimal aliquota;            // ALIQUOTA_DESONERACAO, percent
    Decimal mercadoria;          // VALOR_MERCADORIA
    Decimal base;                // BASE_CALCULO_ICMS
    Decimal reducao;             // REDUCAO_ICMS, percent
    Decimal valorAtual;          // VALOR_DESONERACAO as it stands
    int tipoTributacao = 0;      // of the ICMS CST, 1 = taxed
    int diferimento = 0;         // 1 = the CST defers the ICMS
    int tipoReducao = 0;         // above 0 = the CST reduces the base
    int resolucaoSefaz = 0;      // POSSUI_RESOLUCAO_ICMS_SEFAZ
    bool exigeBeneficio = false; // the company demands a benefit code
    bool possuiBeneficio = false;// the company has one for the CST
    bool suframa = false;        // the partner has a SUFRAMA registration
    bool suframaValida = false;  // ... valid on the entry date
    bool orgaoPublico = false;   // the partner is a public body
};

struct Desoneracao {
    enum class Acao {
        Nada,     // the exemption columns stay as they are
        Limpa,    // value 0, reason and adjustment code emptied
        Grava,    // value written; above 0 also reason 9 and, with comAjuste, the code
        Suframa,  // value written; above 0 also the SUFRAMA or public-body reason
    };
    Acao acao = Acao::Nada;
    Decimal valor;
    int motivo = 0;
    bool comAjuste = false;
};
// A rate of 100 % or more cannot be grossed up: ECalculoItem.
Desoneracao CalculaDesoneracao(const ItemDesoneracao& item);
inline const QString kAliquotaDesoneracaoInvalida =
    QStringLiteral("A alíquota de desoneração deve ser menor que 100%. Por favor, verifique!");

} // namespace ne::entry_invoice
