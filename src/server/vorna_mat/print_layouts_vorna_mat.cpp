// What the incoming-invoice print layouts read in the materials schema: the
// entry unit, quantity, unit value and details of each item, the material's
// fiscal classification, and the server functions that give an invoice's
// nature of operation and tax totals; the print export the workbench's print
// button calls; with demo invoices to print.
#include "server/schema_script.h"
#include "server/stand_in.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPrintLayoutsVornaMat({
    QStringLiteral("VORNA_MAT"),
    60,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD QUANTIDADE_UND NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD UNIDADE_ENTRADA VARCHAR2(6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_UNITARIO_ITEM NUMBER(17,6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD DETALHES VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD ID_CLASSIFICACAO_FISCAL NUMBER(10)"),
        // The material's name as the printed invoices show it. The rest of
        // the stand-in writes DESCRICAO; the triggers below keep the two
        // alike unless a row gives a name of its own.
        QStringLiteral("ALTER TABLE VORNA_MAT.MATERIAL ADD NOME VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD IMPRIME_NOTA_ENTRADA VARCHAR2(60)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET IMPRIME_NOTA_ENTRADA = 'ex_imprime_nota_entrada_marqueb'"),
        QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET ID_CLASSIFICACAO_FISCAL = 2 WHERE CODIGO_MATERIAL = 1001"),
        // A purchase from a supplier with a carrier and two payables.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA,
            NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL, DESCONTOS,
            TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE,
            SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, CODIGO_INDICE, OBSERVACOES)
            VALUES (9001, 102, 1, 4521, '1', 'NF', TO_DATE('02/03/2026', 'DD/MM/YYYY'),
            TO_DATE('04/03/2026', 'DD/MM/YYYY'), 0, 1830.00, 0, 1830.00, 'M', 0, 0, 'F', 1, 501, 1, 'CAIXAS',
            512.500, 498.000, 1, 'Entrega parcial do pedido 3318.
Conferido na portaria.'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM,
            VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA)
            VALUES (90011, 9001, 2001, 1000, 1000, 'UN', 1.23, 1.23, 1230.00, 0, 12, '1102', '000'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM,
            VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, DETALHES)
            VALUES (90012, 9001, 2002, 50, 50.5, 'KG', 11.88, 11.88, 600.00, 0, 0, '1102', '040',
            'FILME TERMOENCOLHÍVEL 25 MICRAS'))"),
    },
    {
        {QStringLiteral(R"(CREATE TRIGGER "VORNA_MAT__TG_MATERIAL_NOME_INS"
            AFTER INSERT ON "VORNA_MAT__MATERIAL" FOR EACH ROW WHEN NEW."NOME" IS NULL
            BEGIN UPDATE "VORNA_MAT__MATERIAL" SET "NOME" = NEW."DESCRICAO"
                   WHERE "CODIGO_MATERIAL" = NEW."CODIGO_MATERIAL"; END)"),
         QStringLiteral(R"(CREATE FUNCTION "VORNA_MAT"."TG_MATERIAL_NOME"() RETURNS trigger
            LANGUAGE plpgsql AS $$
            BEGIN
                IF TG_OP = 'INSERT' THEN
                    NEW."NOME" := COALESCE(NEW."NOME", NEW."DESCRICAO");
                ELSIF NEW."NOME" IS NOT DISTINCT FROM OLD."NOME"
                      AND OLD."NOME" IS NOT DISTINCT FROM OLD."DESCRICAO" THEN
                    NEW."NOME" := NEW."DESCRICAO";
                END IF;
                RETURN NEW;
            END $$)")},
        {QStringLiteral(R"(CREATE TRIGGER "VORNA_MAT__TG_MATERIAL_NOME_UPD"
            AFTER UPDATE OF "DESCRICAO" ON "VORNA_MAT__MATERIAL" FOR EACH ROW
            WHEN NEW."NOME" IS OLD."NOME" AND OLD."NOME" IS OLD."DESCRICAO"
            BEGIN UPDATE "VORNA_MAT__MATERIAL" SET "NOME" = NEW."DESCRICAO"
                   WHERE "CODIGO_MATERIAL" = NEW."CODIGO_MATERIAL"; END)"),
         QStringLiteral(R"(CREATE TRIGGER "TG_MATERIAL_NOME"
            BEFORE INSERT OR UPDATE ON "VORNA_MAT"."MATERIAL" FOR EACH ROW
            EXECUTE FUNCTION "VORNA_MAT"."TG_MATERIAL_NOME"())")},
    },
});

// The invoice's tax totals and nature of operation, from its items: the base
// and value of ICMS of the items that carry it, the IPI, the highest ICMS
// rate, and the nature of the first item (also the nature the return
// documents name, and for a cattle purchase that of its first species).
const PackageRegistrar kPrintLayoutFunctions([](ne::data::ServerRegistry& registry) {
    const QString itens = QStringLiteral(" FROM VORNA_MAT.ITEM_ENTRADA FI WHERE FI.SEQUENCIAL_NOTA_ENTRADA = ($1)");
    registry.AddMacro(QStringLiteral("VORNA_MAT.F_BASE_ICMS"),
                      QStringLiteral("(SELECT NVL(SUM(CASE WHEN FI.ICMS > 0 THEN FI.VALOR_TOTAL ELSE 0 END), 0)") +
                          itens + u')',
                      ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_MAT.F_VALOR_ICMS"),
                      QStringLiteral("(SELECT NVL(ROUND(SUM(FI.VALOR_TOTAL * NVL(FI.ICMS, 0) / 100), 2), 0)") +
                          itens + u')',
                      ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_MAT.F_VALOR_IPI"),
                      QStringLiteral("(SELECT NVL(SUM(FI.VALOR_IPI), 0)") + itens + u')', ne::data::ftFloat);
    registry.AddMacro(QStringLiteral("VORNA_MAT.F_ALIQUOTA_ICMS"),
                      QStringLiteral("(SELECT NVL(MAX(FI.ICMS), 0)") + itens + u')', ne::data::ftFloat);
    const QString naturezaPrimeiroItem = QStringLiteral("(SELECT MIN(FI.CODIGO_NATUREZA_OPERACAO)") + itens + u')';
    registry.AddMacro(QStringLiteral("VORNA_MAT.F_NATUREZA_OPERACAO"), naturezaPrimeiroItem, ne::data::ftString);
    // A cattle purchase carries its animals as species, not as items.
    registry.AddMacro(QStringLiteral("VORNA_MAT.NATUREZA_DEVOLUCAO"),
                      QStringLiteral("NVL(") + naturezaPrimeiroItem +
                          QStringLiteral(", (SELECT MIN(IE.CODIGO_NATUREZA_OPERACAO) FROM VORNA_PEC.ITEM_ESPECIE_NOTA IE "
                                         "WHERE IE.SEQUENCIAL_NOTA_ENTRADA = ($1)))"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
