// The payables as the invoice windows list them: every column of the payable
// but its stored title amount (a list of an invoice shows what settles that
// invoice instead), with its currency's symbol.
#include "server/schema_script.h"

namespace ne::server {
namespace {

QString ViewTituloPagar()
{
    static const char* const colunas[] = {
        "SEQUENCIAL_TITULO_PAGAR", "CODIGO_EMPRESA", "NUMERO_TITULO", "DATA_VENCIMENTO", "CODIGO_FORNECEDOR",
        "ORIGEM", "DATA_BAIXA", "OBSERVACAO_ITENS", "SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_ESPECIE_TITULO", "VALOR",
        "DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "CODIGO_EMPRESA_LOCAL", "CODIGO_CLIENTE", "CODIGO_USUARIO",
        "USUARIO_CRIACAO", "CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO", "CODIGO_INDICE", "MULTA", "JUROS_MULTA",
        "MORA_DIARIA", "JUROS_MORA", "VALOR_JUROS", "DESCONTO", "TIPO_DESCONTO", "DESC_TIPO_DESCONTO",
        "DATA_DESCONTO", "DESCONTO_DIARIO", "ABATIMENTO", "DESPESAS", "TAXA_BOLETO", "VALOR_PAGO",
        "NUMERO_TITULO_BANCO", "CODIGO_BANCO", "OBSERVACAO", "CAMPO_LIVRE", "MODALIDADE_PAGAMENTO",
        "CODIGO_BANCO_FORNECEDOR", "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR",
        "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR", "TIPO_CONTA", "TIPO_DOCUMENTO", "FINALIDADE_DOC",
        "INSTRUCAO", "CARTEIRA", "FATOR_VENCIMENTO", "DIGITO_CODIGO_BARRA", "NOSSO_NUMERO",
        "SEQUENCIAL_TRIBUTACAO_ENTRADA", "PEDIDO_CHEQUE", "DOCUMENTO", "NUMERO_RECNO_DATAFLEX", "ID_CONTRATO",
        "CODIGO_FAVORECIDO", "ID_CONTA_CORRENTE_ENTIDADE", "VALOR_CAMBIO", "COTACAO_HOJE", "ID_ORDEM_VENDA",
        "ID_CONTRATO_CAMBIO", "OBSERVACAO_PAGFOR", "DATA_CRIACAO", "DATA_FECHAMENTO_CAMBIO",
        "VALOR_FECHAMENTO_CAMBIO", "SITUACAO_APROVACAO",
    };
    QString sql = QStringLiteral("CREATE VIEW VORNA_FIN.V_TITULO_PAGAR AS SELECT ");
    for (const char* coluna : colunas)
        sql += QStringLiteral("T.") + QString::fromLatin1(coluna) + QStringLiteral(", ");
    return sql + QStringLiteral("I.CIFRA FROM VORNA_FIN.TITULO_PAGAR T "
                                "LEFT JOIN VORNA_FIN.INDICE I ON I.CODIGO_INDICE = T.CODIGO_INDICE");
}

// After every schema that gives the payable a column.
const SchemaRegistrar kInvoicePayablesVornaFin({
    QStringLiteral("VORNA_FIN"),
    240,
    {ViewTituloPagar()},
});

} // namespace
} // namespace ne::server
