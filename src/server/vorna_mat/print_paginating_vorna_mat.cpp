// What the continuous-form and producer-style print layouts read and write
// in the materials schema: the company's own invoice series, the stock
// ledger that takes an invoice's number, and the ledger key of each item;
// with demo invoices long enough to run over several pages.
#include "server/schema_script.h"

namespace ne::server {
namespace {

QString DemoNota(int chave, int numero, const QString& usoInterno, const QString& observacao)
{
    return QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
        CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL,
        DESCONTOS, TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE,
        SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, CODIGO_INDICE, OBSERVACOES, USO_INTERNO)
        VALUES (%1, 102, 1, %2, '1', 'NF', TO_DATE('09/03/2026', 'DD/MM/YYYY'), TO_DATE('10/03/2026', 'DD/MM/YYYY'),
        0, 0, 0, 0, 'M', 0, 0, 'F', 1, 501, 1, 'CAIXAS', 1000, 980, 1, '%3', %4))")
        .arg(chave)
        .arg(numero)
        .arg(observacao, usoInterno.isEmpty() ? QStringLiteral("NULL") : u'\'' + usoInterno + u'\'');
}

// `itens` items of 10 units at 12,50 (totals 125,00), the two demo
// materials in turn, each with its stock movement; then the invoice's totals.
std::vector<QString> DemoItens(int chave, int itens)
{
    std::vector<QString> sql;
    for (int i = 1; i <= itens; ++i) {
        const int sequencial = chave * 1000 + i;
        sql.push_back(QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, SEQUENCIAL_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO,
            VALOR_UNITARIO_ITEM, VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA)
            VALUES (%1, %2, %3, %1, 10, 10, 'UN', 12.5, 12.5, 125, 0, 12, '1102', '000'))")
                          .arg(sequencial)
                          .arg(chave)
                          .arg(i % 2 ? 2001 : 2002));
        sql.push_back(QStringLiteral("INSERT INTO VORNA_MAT.CONTA_CORRENTE_ESTOQUE (SEQUENCIAL_CONTA_CORRENTE, "
                                     "SEQUENCIAL_MATERIAL, SEQUENCIAL_NOTA_ENTRADA, QUANTIDADE) VALUES (%1, %1, %2, 10)")
                          .arg(sequencial)
                          .arg(chave));
    }
    sql.push_back(QStringLiteral("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = %1, VALOR_TOTAL = %1 "
                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = %2")
                      .arg(itens * 125)
                      .arg(chave));
    return sql;
}

std::vector<QString> Demo()
{
    std::vector<QString> sql = {
        // Goods and a service, for the form with a products and a services area.
        QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET TIPO_MATERIAL = 'P' WHERE CODIGO_MATERIAL IN (2001, 2002)"),
        QStringLiteral("INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO, TIPO_MATERIAL) "
                       "VALUES (2101, 'SERVIÇO DE PALETIZAÇÃO', 'UN', 1, 'S')"),
        // Company 1's own invoice series.
        QStringLiteral("INSERT INTO VORNA_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SERIE, SEQUENCIA_NOTA) "
                       "VALUES (1, '1', 1234)"),
    };
    // One item; a page of the continuous form exactly (25); one more (26);
    // three pages (60); and a producer's invoice not numbered yet (21 items,
    // two sheets).
    const struct {
        int chave;
        int itens;
        const char* usoInterno;
    } notas[] = {{9101, 1, "I"}, {9102, 25, "I"}, {9103, 26, "I"}, {9104, 60, "I"}, {9105, 21, ""}};
    for (const auto& nota : notas) {
        sql.push_back(DemoNota(nota.chave, nota.chave - 9000, QString::fromLatin1(nota.usoInterno),
                               QStringLiteral("Nota de demonstração com %1 itens.").arg(nota.itens)));
        for (QString& item : DemoItens(nota.chave, nota.itens))
            sql.push_back(std::move(item));
    }
    // A products-and-services invoice: 12 products (two pages) and 3 services
    // with their service tax.
    sql.push_back(DemoNota(9106, 106, QStringLiteral("I"), QStringLiteral("Produtos e serviços.")));
    for (QString& item : DemoItens(9106, 12))
        sql.push_back(std::move(item));
    for (int i = 1; i <= 3; ++i)
        sql.push_back(QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM,
            VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA)
            VALUES (%1, 9106, 2101, 1, 1, 'UN', 80, 80, 80, 0, 0, '1933', '090'))")
                          .arg(9106900 + i));
    sql.push_back(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                                 "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, IMPOSTO_CREDITADO) VALUES (91061, 9106, 11, 12)"));
    return sql;
}

const SchemaRegistrar kPrintPaginatingVornaMat({
    QStringLiteral("VORNA_MAT"),
    61,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_SAIDA_SEQUENCIA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            SERIE VARCHAR2(3) NOT NULL,
            SEQUENCIA_NOTA NUMBER(10),
            PRIMARY KEY (CODIGO_EMPRESA, SERIE)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.CONTA_CORRENTE_ESTOQUE (
            SEQUENCIAL_CONTA_CORRENTE NUMBER(12) NOT NULL,
            SEQUENCIAL_MATERIAL NUMBER(12),
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10),
            QUANTIDADE NUMBER(15,4),
            DOCUMENTO NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_CONTA_CORRENTE)))"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD SEQUENCIAL_MATERIAL NUMBER(12)"),
    },
    {},
    Demo(),
});

} // namespace
} // namespace ne::server
