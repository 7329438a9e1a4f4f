// What the checks, the deletion and the recalculation of an invoice's items
// read and write in the materials schema: the item's use, its import
// additions, the physical-reception adjustments of its material, the
// return reasons of bulletin lines, the DIFAL payables switch; and the
// server routines of the items: the quantity in the material's stock unit,
// the unit cost after the invoice discount, and the cost-distribution rows
// that follow an item's new discount and expenses.
#include "server/server_values.h"
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemChecksVornaMat({
    QStringLiteral("VORNA_MAT"),
    140,
    {
        // 'C' consumption (the default), 'R' resale, 'I' industrialisation.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD UTILIZACAO VARCHAR2(1)"),
        // The PIS and COFINS rates the books read, copied from the percentages typed.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ALIQUOTA_PIS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ALIQUOTA_COFINS NUMBER(7,4)"),
        // The ST operation of the state's DIEF declaration, from the CFOP.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD OPERACAO_ST_DIEF NUMBER(4)"),
        // The remittance an item returns, for categories that point to it.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD SEQUENCIAL_NOTA_SAIDA NUMBER(10)"),
        // The additions of the import declaration an item entered by.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_ENTRADA_ADICAO (
            ID_ITEM_ENTRADA_ADICAO NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            NUMERO_ADICAO NUMBER(3),
            SEQUENCIAL_ADICAO NUMBER(3),
            CODIGO_FABRICANTE VARCHAR2(60),
            VALOR_DESCONTO NUMBER(15,2),
            PRIMARY KEY (ID_ITEM_ENTRADA_ADICAO)))"),
        // What the physical reception adjusted of a material of the invoice:
        // 'E' taken off the entry, 'S' added as an exit.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.CONTA_CORRENTE_ESTOQUE_AJUSTE (
            ID_CONTA_CORRENTE_ESTOQUE_AJUSTE NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            CODIGO_MATERIAL NUMBER(10) NOT NULL,
            TIPO VARCHAR2(1),
            QUANTIDADE NUMBER(15,4),
            PESO NUMBER(15,4),
            PRIMARY KEY (ID_CONTA_CORRENTE_ESTOQUE_AJUSTE)))"),
        // 1: the company's DIFAL tax lines become payables, which go with
        // the last item of the invoice.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD GERAR_TITULO_PAGAR_DIFAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.TRIBUTACAO_ENTRADA ADD DIFERENCIAL_ALIQUOTA NUMBER(9,4)"),
        // Why a customer gave goods back; QUEBRA_PESO 1 when the reason is a
        // weight loss, whose box counts may then be 0.
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA (
            CODIGO_MOTIVO_DEVOLUCAO_VENDA NUMBER(6) NOT NULL,
            DESCRICAO VARCHAR2(100),
            QUEBRA_PESO NUMBER(1),
            PRIMARY KEY (CODIGO_MOTIVO_DEVOLUCAO_VENDA)))"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV ADD CODIGO_MOTIVO_DEVOLUCAO_VENDA NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM ADD CODIGO_MOTIVO_DEVOLUCAO_VENDA NUMBER(6)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET GERAR_TITULO_PAGAR_DIFAL = 0"),
        QStringLiteral("INSERT INTO VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA (CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO, QUEBRA_PESO) "
                       "VALUES (1, 'AVARIA NO TRANSPORTE', 0)"),
        QStringLiteral("INSERT INTO VORNA_VEN.MOTIVO_DEVOLUCAO_VENDA (CODIGO_MOTIVO_DEVOLUCAO_VENDA, DESCRICAO, QUEBRA_PESO) "
                       "VALUES (2, 'QUEBRA DE PESO', 1)"),
    },
});

ne::data::Params ParametrosDe(const std::vector<std::pair<QString, QVariant>>& valores)
{
    ne::data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(ne::data::ftFloat, nome).SetValue(valor);
    return params;
}

// The item's distribution rows follow the change of its cost (expenses
// added, discount taken off), spread by each row's share of the split; the
// last row takes what the rounding left.
void AtualizarDistribuicaoFinanc(ne::data::ServerCall& call)
{
    const Decimal variacao = (DecimalOf(call.Arg(4)) - DecimalOf(call.Arg(3))) -
                             (DecimalOf(call.Arg(2)) - DecimalOf(call.Arg(1)));
    if (variacao.IsZero())
        return;
    ne::data::Params item = ParametrosDe({{QStringLiteral("ITEM"), call.Arg(0)}});
    const auto linhas = SelectRows(call.Db(),
                                   QStringLiteral("SELECT ID_OBJETO_CUSTO_ITEM_ENTRADA, NVL(VALOR, 0) "
                                                  "FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA "
                                                  "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY ID_OBJETO_CUSTO_ITEM_ENTRADA"),
                                   item);
    Decimal total;
    for (const auto& linha : linhas)
        total += DecimalOf(linha[1]);
    if (linhas.empty() || total.IsZero())
        return;
    Decimal distribuido;
    for (size_t i = 0; i < linhas.size(); ++i) {
        const Decimal parte = i + 1 == linhas.size()
                                  ? variacao - distribuido
                                  : (variacao * DecimalOf(linhas[i][1]) / total).Round(2);
        distribuido += parte;
        ne::data::Params linha = ParametrosDe({{QStringLiteral("PARTE"), parte.ToDouble()}, {QStringLiteral("ID"), linhas[i][0]}});
        call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = NVL(VALOR, 0) + :PARTE "
                                         "WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID"),
                          linha);
    }
}

const PackageRegistrar kPkgItensDaNota([](ne::data::ServerRegistry& registry) {
    // The quantity in the material's stock unit: as it is in that unit, by
    // the material's conversion factor in another, 0 for a unit the material
    // has no conversion for.
    registry.AddMacro(QStringLiteral("VORNA_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA"),
                      QStringLiteral("(ROUND($2 * (CASE WHEN $3 = (SELECT M.UNIDADE FROM VORNA_MAT.MATERIAL M "
                                     "WHERE M.CODIGO_MATERIAL = $1) THEN 1 ELSE (SELECT NVL(MAX(C.FATOR_CONVERSAO), 0) "
                                     "FROM VORNA_MAT.CONVERSAO_UNIDADE C WHERE C.CODIGO_MATERIAL = $1 "
                                     "AND C.UNIDADE_MEDIDA_CONVERSAO = $3) END), 4))"),
                      ne::data::ftFloat);
    // What the invoice's items of the material cost together once the
    // invoice discount ($3 over the products total $4) is shared by value:
    // their values, expenses and freight, less the discount's share.
    registry.AddMacro(QStringLiteral("VORNA_MAT.CALCULA_VALOR_UNITARIO"),
                      QStringLiteral("(SELECT ROUND(NVL(SUM(NVL(I.VALOR_TOTAL, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) "
                                     "+ NVL(I.VALOR_FRETE, 0) - CASE WHEN NVL($4, 0) = 0 THEN 0 "
                                     "ELSE NVL($3, 0) * NVL(I.VALOR_TOTAL, 0) / $4 END), 0), 6) "
                                     "FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = $1 "
                                     "AND I.CODIGO_MATERIAL = $2)"),
                      ne::data::ftFloat);
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.ATUALIZAR_DISTRIBUICAO_FINANC"),
                          AtualizarDistribuicaoFinanc,
                          {{QStringLiteral("P_SEQUENCIAL_ITEM_ENTRADA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_OLD_DESCONTO_NOTA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_OLD_DESPESAS_ACESSORIAS"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_NEW_DESCONTO_NOTA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_NEW_DESPESAS_ACESSORIAS"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
