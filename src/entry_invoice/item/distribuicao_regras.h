#pragma once
// The arithmetic behind an item's financial distribution, batches, asset
// locations and CIAP credit, as plain functions the item form's tabs call:
// what a distribution row may still take, what is left to distribute, which
// asset gets which cost object, whether a batch row may be stored and whether
// the CIAP parcels match the credit.
#include "platform/util/decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace ne::entry_invoice {

// ---- financial distribution ---------------------------------------------------

// Whole cents, halves to the even cent (how a row and the balance are compared).
Decimal CentavosPar(const Decimal& valor);

// The item values a distribution row is checked against.
struct SaldoItem {
    Decimal mercadoria;  // VALOR_MERCADORIA
    Decimal despesas;    // DESPESAS_ACESSORIAS
    Decimal ipi;         // VALOR_IPI
    Decimal frete;       // VALOR_FRETE
    Decimal icmsSt;      // VALOR_ICMS_ST
};
// What is left for one row: the item's values less the other rows of the
// same material, warehouse and invoice.
Decimal SaldoDaLinha(const SaldoItem& item, const Decimal& somaOutrasLinhas);
// A row fits when, both in even cents, it is not above the balance.
bool LinhaCabeNoSaldo(const Decimal& saldo, const Decimal& valorLinha);
inline const QString kValorMaiorQueSaldo = QStringLiteral("Valor maior que saldo a ser Distribuído!");

// The amount an item distributes and what is still to distribute.
struct BaseDistribuicao {
    Decimal valorTotal;          // VALOR_TOTAL of the item
    Decimal despesas;            // DESPESAS_ACESSORIAS
    Decimal frete;               // VALOR_FRETE
    Decimal valorMercadoria;     // VALOR_MERCADORIA
    Decimal descontosNota;       // DESCONTOS of the invoice
    Decimal totalProdutosNota;   // TOTAL_PRODUTOS + VALOR_SERVICO of the invoice
    // VALOR_DESCONTO_ITEM of the invoice's other items plus this item's.
    Decimal descontosItens;
};
// The item's base: its total with expenses and freight, less its share of the
// invoice discount while no item carries a discount of its own (the share
// rounded to cents, halves away from zero, as the server rounds).
Decimal BaseDoItem(const BaseDistribuicao& item);
// The rounded base less what the stored rows already distribute.
Decimal ADistribuir(const BaseDistribuicao& item, const Decimal& distribuido);
inline const QString kSemSaldo = QStringLiteral("Não há mais Saldo a ser Distribuído!!!");
// Adding a row is refused only when everything is distributed and something
// was; a negative remainder still opens the dialog.
bool SemSaldoParaDistribuir(const Decimal& aDistribuir, const Decimal& distribuido);

// ---- asset locations --------------------------------------------------------------

struct LocalizacaoBem {
    QVariant objetoCusto;  // CODIGO_OBJETO_CUSTO
    int quantidade = 0;    // how many of the item's assets stand there
};
// The cost object of each asset of the item, in order: each location gives
// its cost object to the next `quantidade` assets; a location of quantity 0
// gives it to none. Assets past the last location keep theirs (no value).
std::vector<std::optional<QVariant>> ObjetosCustoDosBens(const std::vector<LocalizacaoBem>& locais, int bens);

// ---- batches ----------------------------------------------------------------------

struct LinhaLote {
    Decimal quantidade;
    QDateTime validade;       // invalid when empty
    QString numeroLoteFabrica;
    bool temItem = true;      // SEQUENCIAL_ITEM_ENTRADA set
};
struct RecusaLote {
    QString mensagem;
    QString coluna;  // the grid column the user is sent back to; empty for none
};
// Why a batch row may not be stored. While the user is adding batches
// (`adicionando`) only the item key is checked.
std::optional<RecusaLote> VerificaLinhaLote(const LinhaLote& linha, const QDateTime& agora, bool adicionando);
inline const QString kLoteMaiorQueNota = QStringLiteral("Quantidade do Lote não pode ser maior que a Quantidade da Nota !");
inline const QString kLoteDivergente = QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!");

// ---- CIAP -------------------------------------------------------------------------

inline constexpr int kParcelasCiapPadrao = 48;
// The default parcel: the credit over the count, not rounded.
Decimal ValorParcelaCiap(const Decimal& credito, int parcelas);
enum class ConferenciaCiap { Confere, SemParcelas, QuantidadeDiverge, SomaDiverge };
// The stored parcels against the credit: as many as given, their sum equal to
// the credit at 4 decimals (halves away from zero).
ConferenciaCiap ConfereParcelasCiap(const Decimal& credito, int parcelasInformadas, int parcelasGravadas,
                                    const Decimal& somaParcelas);

} // namespace ne::entry_invoice
