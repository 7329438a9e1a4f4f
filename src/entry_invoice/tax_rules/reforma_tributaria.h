#pragma once
// The IBS/CBS of the consumption-tax reform for one incoming item: what the
// fiscal schema's calculation is given and what it answers, the call itself,
// and the item's rules around it (when to recompute, what the total IBS is).
#include "platform/util/decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace ne::entry_invoice {

struct ParametrosImpostoReforma {
    QString ufDestino, modeloDocumento;  // an empty model goes as "55"
    double idCidade = 0, idCnae = 0, idClassificacaoFiscal = 0, idCclasstribDevolucao = 0, idEntidade = 0;
    QDateTime dataEmissao;
    int calculaBase = 1;
    double base = 0, valorProduto = 0, valorServico = 0, valorFrete = 0, valorSeguro = 0, valorOutrasDespesas = 0,
           valorIs = 0, valorImpostoImportacao = 0, valorDesconto = 0, valorPis = 0, valorCofins = 0, valorIcms = 0,
           valorIcmsUfDestino = 0, valorFcp = 0, valorFcpUfDestino = 0, valorIcmsMonofasico = 0, valorIssqn = 0;
    double calculaValorIbsUf = 1, valorIbsUf = 0, calculaValorIbsMun = 1, valorIbsMun = 0;
    double aliquotaIbsUf = 0, aliquotaReducaoIbsUf = 0, percDiferimentoIbsUf = 0;
    double aliquotaIbsMun = 0, aliquotaReducaoIbsMun = 0, percDiferimentoIbsMun = 0, aliquotaEfetivaIbs = 0;
    double aliquotaCbs = 0, aliquotaReducaoCbs = 0, percDiferimentoCbs = 0, aliquotaEfetivaCbs = 0;
};

// The first row of the calculation, by column name (CST_IBS_CBS ... VALOR_CBS_GOV,
// DESCICAO_SITUACAO_TRIBUTARIA, CCLASS_TRIB, NOME_CCLASS_TRIB, APLICACAO,
// TRIBUTACAO_MONOFASICA); empty when the calculation gave no row.
struct RetornoImpostoReforma {
    std::vector<std::pair<QString, QVariant>> colunas;
    QVariant Valor(QStringView coluna) const;
    double Numero(QStringView coluna) const { return Valor(coluna).toDouble(); }
    QString Texto(QStringView coluna) const { return Valor(coluna).toString(); }
};

// Runs the fiscal schema's calculation; a database error goes up as
// ECalculoItem "Erro ao calcular IBS/CBS: " + the database's message.
RetornoImpostoReforma CalculaImpostosReformaTributaria(const ParametrosImpostoReforma& p);

// The columns whose change makes the item's IBS/CBS stale, in the order they
// are compared.
const std::vector<QString>& ColunasQueAlteramIbsCbs();

// Whether a value that feeds the calculation changed since the edit began:
// each pair is (current, before the edit). A pair with a null side is not a
// change, except on a new item, which has nothing computed yet: that one is
// always computed.
bool ValoresIbsCbsAlterados(const std::vector<std::pair<QVariant, QVariant>>& valores, bool itemNovo);

// The item's total IBS: the calculation's when neither part was typed by hand,
// else the sum of the parts the item holds.
Decimal ValorIbsDoItem(const Decimal& calculado, bool ufLiberado, bool municipioLiberado, const Decimal& valorUf,
                       const Decimal& valorMunicipio);

} // namespace ne::entry_invoice
