#pragma once
// The value arithmetic of an incoming-invoice item: the goods value from
// price, quantity and discount, the unit price back from the goods value, the
// tax bases and values by tax class, the ICMS exemption of a special-regime
// category and the unit cost that the average cost of stock is built from,
// summed over the invoice's chain of complement invoices.
//
// Money is computed in exact decimals; each rounding is the one the rule
// names: two decimals with halves away from zero (Arredonda2), halves to even
// (RedondaValores) or the database server's ROUND (Redonda).
#include "entry_invoice/tax_rules/retencoes_item.h"
#include "platform/util/decimal.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace ne::entry_invoice {

// Rates are percentages.
inline const Decimal kCem = 100;

// Two decimals, halves away from zero (a value formatted as "0.00").
Decimal Arredonda2(const Decimal& valor);
// Halves to the even neighbour, in the program.
Decimal RedondaValores(const Decimal& valor, int casas = 2);
// The database server's ROUND of the value (halves away from zero).
Decimal Redonda(const Decimal& valor, int casas);

// A refusal of a calculation the user can mend (a quantity missing).
class ECalculoItem : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- goods value ----------------------------------------------------------------

struct ValoresItem {
    Decimal valorUnitario;        // VALOR_UNITARIO_ITEM
    Decimal quantidade;           // QUANTIDADE_CONVERSAO
    Decimal percentualDesconto;   // PERCENTUAL_DESCONTO_ITEM
    Decimal valorDesconto;        // VALOR_DESCONTO_ITEM
};

struct TotalItem {
    Decimal bruto;                           // price x quantity, rounded by the server
    std::optional<Decimal> valorMercadoria;  // unset when the gross is 0
    // The typed discount was above the gross: it becomes 0 and the user is warned.
    bool descontoExcedido = false;
};
// `redonda` rounds the gross to cents (the server's ROUND in the form).
TotalItem CalculaTotalItem(const ValoresItem& valores,
                           const std::function<Decimal(const Decimal&, int)>& redonda = {});
inline const QString kDescontoMaiorQueTotal =
    QStringLiteral("O Valor do Desconto não pode ser maior que o Total de Produtos/Serviços.");

// The unit price from the goods value, when the goods value is set and the
// price is not; unset otherwise. A zero quantity raises ECalculoItem.
std::optional<Decimal> CalculaValorUnitarioItem(const Decimal& valorMercadoria, const ValoresItem& valores);
inline const QString kQuantidadeZeroValorUnitario = QStringLiteral(
    "Não é possível calcular o Valor Unitário: informe a Quantidade Compra do item.");

// ---- taxes by class ---------------------------------------------------------------

struct EntradaImpostos {
    Decimal mercadoria;       // VALOR_MERCADORIA
    Decimal despesas;         // the item's share of the accessory expenses (0 on a CIAP-credit invoice)
    Decimal desconto;         // the item's share of the invoice discount (0 on a CIAP-credit invoice)
    Decimal frete;            // VALOR_FRETE
    Decimal valorIpi;         // VALOR_IPI (typed, from the supplier's document)
    bool naoConsideraDesconto = false;
    int tipoIpi = 0;          // tax type of the IPI CST, 1 = taxed
    int tipoPisCofins = 0;    // 1 and 3 taxed
    bool notaComplemento = false;     // the invoice's category complements another invoice
    bool icmsDestacado = false;       // VALOR_ICMS_DESTACADO_NFE above 0
    Decimal aliquotaIpi, aliquotaPis, aliquotaCofins, aliquotaIss;
    Decimal baseIpi, basePis, baseCofins, baseIss;  // current bases, kept unless recomputed
    // The PIS/COFINS bases of a supplier whose court injunction excludes the
    // ICMS from them, in place of the goods value.
    std::optional<BasesPisCofins> basesSemIcms;
};

struct AtualizaImpostos {
    bool baseIpi = false, valorIpi = false, basePisCofins = false, valorPis = false, valorCofins = false,
         baseIss = false, valorIss = false;
};

// What the recalculation writes; an unset value is left as it is.
struct ResultadoImpostos {
    std::optional<Decimal> aliquotaIpi, baseIpi, valorIpi;
    std::optional<Decimal> basePis, baseCofins, aliquotaPis, aliquotaCofins, valorPis, valorCofins;
    std::optional<Decimal> baseIss, valorIss;
};
// The IPI, PIS/COFINS and ISS of the item; products are not rounded.
ResultadoImpostos CalculaImpostosPorClasse(const EntradaImpostos& e, const AtualizaImpostos& atualiza);

// Credit boxes set when a tax code changes.
struct CreditosPorSituacao {
    bool icms = false, icmsSt = false, ipi = false, pis = false, cofins = false;
};
CreditosPorSituacao MarcaCreditosPorSituacao(int categoriaCreditaIcms, int categoriaCreditaIpi, int tipoIcms,
                                             int substituicao, int tipoIpi, int tipoPisCofins,
                                             int incideCustoMedio);

// ICMS of a special-regime category with an exemption rate: both halves
// rounded to the even cent.
struct IcmsRegimeEspecial {
    Decimal valorIcms;
    Decimal valorDesonerado;
};
IcmsRegimeEspecial CalculaIcmsRegimeEspecial(const Decimal& base, const Decimal& aliquota,
                                             const Decimal& aliquotaDesoneracao);

// ---- unit cost -------------------------------------------------------------------

// The columns of one item row that its cost reads.
struct LinhaCusto {
    Decimal quantidadeUnd;                 // QUANTIDADE_UND
    Decimal valorMercadoria, valorDesconto;
    Decimal totalProdutosNota, descontosNota, despesasNota;
    Decimal frete, valorIpi, aliquotaIpi, aliquotaIcms, reducaoIcms;
    Decimal valorPis, valorCofins, valorIcmsSt, valorIcmsStRetido, valorDifal;
    bool creditaIpi = false, creditaIcms = false, creditaPis = false, creditaCofins = false;
    bool creditaIcmsSt = false, creditaDifal = false;
};
// Whose rule costs the row: the item form's, or the XML importers', which
// cut the item's share of the invoice to two places, credit the ICMS on
// the value before the item's own discount and always add the DIFAL.
enum class RegraCusto { Formulario, Importador };
// The row's cost: its goods value with its share of the invoice's discount
// and expenses, plus freight, IPI, ST and DIFAL, less the credited taxes.
Decimal CustoLinhaItem(const LinhaCusto& linha, RegraCusto regra = RegraCusto::Formulario);

// One invoice of a complement chain.
struct NotaCadeia {
    double sequencial = 0;
    double empresa = 0;
    double parceiro = 0;
    int devolucao = 0;
};
struct FontesCusto {
    // The invoice that complements `nota`, if any.
    std::function<std::optional<NotaCadeia>(const NotaCadeia&)> complemento;
    // The invoice that `nota` complements, if any.
    std::function<std::optional<NotaCadeia>(const NotaCadeia&)> origem;
    // The row of the material on that invoice (the row being edited for the
    // invoice itself), if any.
    std::function<std::optional<LinhaCusto>(const NotaCadeia&)> linha;
};
// The unit cost of the item on `nota`: the cost of its material's rows over
// the whole chain divided by the quantity of the chain's first invoice (1
// when 0). Links that come back to an invoice already met end the walk.
Decimal CustoUnitarioCadeia(const NotaCadeia& nota, const FontesCusto& fontes,
                            RegraCusto regra = RegraCusto::Formulario);

} // namespace ne::entry_invoice
