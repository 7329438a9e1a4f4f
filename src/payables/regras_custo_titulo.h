#pragma once
// The rules of a payable's cost split, its cost lines, its payee and the
// invoice's pickers that need no window and no database: whether the cost
// rows add up, who may change them, when an invoice's payable takes its rows
// from the invoice only, the shortest due term a line allows, the payee's
// bank texts, the exchange rate a payable keeps and which advances may be
// linked to an invoice.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ne::payables {

// ------------------------------------------------------------- cost split

// The cost rows agree with the payable's amount once both are rounded to
// cents: 600.00 + 400.004 agree with 1000.00, 600.00 + 399.99 do not.
bool RateioConfere(const Decimal& somaCustos, const Decimal& valorTitulo);

// What a change of the distribution needs of the user.
struct DireitosDistribuicao {
    std::optional<int> permiteAlterar;  // PERMITE_EXCLUIR_DISTRIB_FIN; none: the user has no employee row
    std::optional<int> alteraAprovados; // ALTERAR_DISTRIBUICAO
    bool aprovacaoEmUso = false;        // APROVACAO_PAGAMENTO = 1
    QString situacaoAprovacao;          // of the payable
    QString origem;                     // of the payable
};
enum class PermissaoDistribuicao {
    Permitida,
    SemPermissao,          // the user may not change distributions at all
    SemPermissaoAprovados, // nor those of approved or endorsed payables
};
PermissaoDistribuicao VerificaPermissao(const DireitosDistribuicao& direitos);

// A payable of an invoice that carries its own distribution from a start
// date on: its rows come from the invoice, so none is added, deleted or
// moved to another commitment or cost object by hand.
struct CustoDaNota {
    bool daNota = false;    // the payable has an invoice
    QString origemTitulo;
    QString origemNota;
    QDate inicioCustoNota;  // Data_Sistema_Custo_NE; invalid: never
    QDate entradaNota;
};
bool CustoBloqueadoPelaNota(const CustoDaNota& custo);

// The shortest due term, in days, a cost line lets its payable have: the
// company's while the payable is open, none once settled; a term set for the
// line's commitment (0 or more) replaces it, settled or not.
int PrazoMinimoVencimento(std::optional<int> diasEmpresa, bool baixado, std::optional<int> diasEmpenho);

// A due date further ahead of the emission than the company allows
// (`diasFuturo` 0 or less: no limit).
bool VencimentoAlemDoPermitido(int diasFuturo, const QDate& emissao, const QDate& vencimento);

// ------------------------------------------------------------------- payee

// A bank agency or account with its check digit: "3344-", "55120-7".
QString ComDigito(const QString& numero, const QString& digito);
// The tax number's caption for the payee's person kind ('J' legal person).
QString RotuloDocumento(const QString& tipoPessoa);

// The exchange rate of a payable: a contract's payable keeps the rate of its
// exchange contract, any other takes the index's rate of its emission date.
std::optional<Decimal> CambioDoTitulo(const QString& origem, const std::optional<Decimal>& cambioProprio,
                                      const std::optional<Decimal>& cotacaoEmissao);

// ---------------------------------------------------------------- advances

// An advance is linked to an invoice only once it was paid; a contract's
// payable is linked as it is.
bool AdiantamentoVinculavel(const QString& origem, bool liquidado);

} // namespace ne::payables
