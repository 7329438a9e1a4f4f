// What the small dialogs of the invoice window need in the materials schema
// beyond the window's own tables: the state of a purchase order (sent,
// approved, written off, its index and amounts), the items the server creates
// from an order, the equipment history of an invoice, the retention code of
// a tax line; and the three packages that derive rows from an invoice: its
// items from the linked orders, its automatic tax lines from the items, and
// the cost lines of a freight invoice from the invoices it carried.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kDetailDialogsVornaMat({
    QStringLiteral("VORNA_MAT"),
    95,
    {
        // An order is offered to an invoice once it was sent to the supplier
        // (ENVIADA 1), approved ('S') and not written off; its amounts may be
        // in an index (currency) converted at the invoice's issue date.
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD ENVIADA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD APROVADO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD DATA_BAIXA DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD ID_INTEGRACAO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD PREVISAO_ENTREGA DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD CODIGO_INDICE NUMBER(4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD VALOR_DESCONTOS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD IPI NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD VALOR_ACRESCIMOS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ORDEM_COMPRA ADD FRETE NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_COMPRA ADD APROVADO NUMBER(1)"),
        // 1: the order's discount becomes the invoice's discount.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD CONSIDERA_DESC_OC_NE NUMBER(1)"),
        // The order item an invoice item was created from.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_ITEM_COMPRA NUMBER(10)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PROCESSO_COMPRA (
            ANO_PROCESSO NUMBER(4) NOT NULL,
            NUMERO_PROCESSO NUMBER(10) NOT NULL,
            DESCRICAO VARCHAR2(100),
            PRIMARY KEY (ANO_PROCESSO, NUMERO_PROCESSO)))"),
        // Assets the invoice's items were charged to, with the user's remarks.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.HISTORICO_NOTA_EQUIPAMENTO (
            ID_HISTORICO_NOTA_EQUIPAMENTO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_BEM NUMBER(10) NOT NULL,
            OBSERVACOES VARCHAR2(512),
            PRIMARY KEY (ID_HISTORICO_NOTA_EQUIPAMENTO)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_HISTORICO_NOTA_EQUIPAMENTO START WITH 1000"),
        // The CT-e a freight invoice refers to.
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD ID_CTE NUMBER(10)"),
        // The tax lines with the retention code of their withholding type.
        QStringLiteral("DROP VIEW VORNA_MAT.V_TRIBUTACAO_ENTRADA"),
        QStringLiteral(R"(CREATE VIEW VORNA_MAT.V_TRIBUTACAO_ENTRADA AS
            SELECT T.SEQUENCIAL_TRIBUTACAO_ENTRADA, T.SEQUENCIAL_NOTA_ENTRADA, T.CODIGO_TIPO_IMPOSTO,
                   T.CODIGO_TIPO_TRIBUTACAO, T.CODIGO_NATUREZA_OPERACAO, T.BASE_CALCULO, T.ALIQUOTA,
                   T.IMPOSTO_CREDITADO, T.OBSERVACOES, T.REDUCAO_BASE_ICMS, T.IMPOSTO_CALCULADO,
                   T.ID_TRIBUTACAO_BASE, T.DESTACADO, T.ID_TIPO_RETENCAO_IRRF,
                   R.CODIGO_RETENCAO, R.DESCRICAO DESCRICAO_CODIGO_RETENCAO,
                   N.NOME DESCRICAO_NATUREZA_OPERACAO,
                   DECODE(T.CODIGO_TIPO_TRIBUTACAO, 1, 'Tributado', 2, 'Isentas', 3, 'Outras', 4, 'Diferença',
                          5, 'Substituição Tributária') TRIBUTACAO,
                   T.ALIQUOTA_ICMS_CORRESP, T.ORIGEM, T.LIBERADO_IMPOSTO_CREDITADO
              FROM VORNA_MAT.TRIBUTACAO_ENTRADA T
              LEFT JOIN VORNA_MAT.NATUREZA_OPERACAO N ON N.CODIGO_NATUREZA_OPERACAO = T.CODIGO_NATUREZA_OPERACAO
              LEFT JOIN VORNA_FIS.TIPO_RETENCAO_IRRF R ON R.ID_TIPO_RETENCAO_IRRF = T.ID_TIPO_RETENCAO_IRRF)"),
    },
    {},
    {
        // Company 1 takes an order's discount into the invoice, company 2 not.
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET CONSIDERA_DESC_OC_NE = 1 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET CONSIDERA_DESC_OC_NE = 0 WHERE CODIGO_EMPRESA = 2"),
        // A sale of company 1 delivered by the demo carrier.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            ESPECIE, CODIGO_CLIENTE, SITUACAO, DATA_EMISSAO) VALUES (1, 1, 5501, '1', 'NFE', 501, 'A',
            TRUNC(SYSDATE) - 20))"),
        // The orders already on the demo's invoices were sent and approved.
        QStringLiteral("UPDATE VORNA_MAT.ORDEM_COMPRA SET ENVIADA = 1, APROVADO = 'S'"),
        QStringLiteral("UPDATE VORNA_MAT.ITEM_COMPRA SET APROVADO = 1"),
        // Two open orders of the packaging supplier for the next invoices:
        // 017 of products with IPI and a discount, 018 with a service.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.PROCESSO_COMPRA (ANO_PROCESSO, NUMERO_PROCESSO, DESCRICAO)
            VALUES (2026, 5, 'EMBALAGENS DO MÊS'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO,
            CODIGO_FORNECEDOR, CODIGO_EMPRESA, NUMERO_ORDEM, CODIGO_EMPENHO, VALOR_TOTAL, ENVIADA, APROVADO,
            PREVISAO_ENTREGA, CODIGO_INDICE, VALOR_DESCONTOS, IPI, VALOR_ACRESCIMOS, FRETE)
            VALUES (2026, 17, TRUNC(SYSDATE) - 10, 102, 1, 'OC-2026/017', 1, 277.50, 1, 'S',
            TRUNC(SYSDATE) + 5, 1, 10.00, 7.50, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO,
            VALOR_TOTAL, APROVADO) VALUES (17, 2026, 17, 2001, 100, 0, 'UN', 1.50, 7.50, 10.00, 150.00, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO,
            VALOR_TOTAL, APROVADO) VALUES (18, 2026, 17, 2002, 10, 0, 'KG', 12.00, 0, 0, 120.00, 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO,
            CODIGO_FORNECEDOR, CODIGO_EMPRESA, NUMERO_ORDEM, CODIGO_EMPENHO, VALOR_TOTAL, ENVIADA, APROVADO,
            PREVISAO_ENTREGA, CODIGO_INDICE, VALOR_DESCONTOS, IPI, VALOR_ACRESCIMOS, FRETE)
            VALUES (2026, 18, TRUNC(SYSDATE) - 3, 102, 1, '  OC-2026/018 ', 1, 80.00, 1, 'S',
            TRUNC(SYSDATE) + 12, 1, 0, 0, 0, 0))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, UNIDADE, VALOR_UNITARIO, VALOR_IPI, VALOR_DESCONTO,
            VALOR_TOTAL, APROVADO) VALUES (19, 2026, 18, 3001, 40, 0, 'L', 2.00, 0, 0, 80.00, 1))"),
    },
});

const QString kGeraItemEntrada = QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA");

ne::data::Params Parametros(std::initializer_list<std::pair<const char*, QVariant>> valores)
{
    ne::data::Params params;
    for (const auto& [nome, valor] : valores)
        params.CreateParam(ne::data::ftFloat, QString::fromLatin1(nome)).SetValue(valor);
    return params;
}

// The warehouse a new item of the material takes in the company, as the
// item form chooses it: the material's own warehouse when it is the
// company's, else the first of the company's warehouses that stocks it,
// else the material's own.
const QString kAlmoxarifadoPadrao = QStringLiteral(
    "NVL((SELECT M.CODIGO_ALMOXARIFADO FROM VORNA_MAT.MATERIAL M "
    "JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = M.CODIGO_ALMOXARIFADO "
    "WHERE M.CODIGO_MATERIAL = :MATERIAL AND A.CODIGO_EMPRESA = :EMPRESA), "
    "NVL((SELECT MIN(E.CODIGO_ALMOXARIFADO) FROM VORNA_MAT.ESTOQUE E "
    "JOIN VORNA_MAT.V_ALMOXARIFADO A ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO "
    "WHERE E.CODIGO_MATERIAL = :MATERIAL AND E.ATIVO = '1' AND NVL(A.CODIGO_EMPRESA, :EMPRESA) = :EMPRESA), "
    "(SELECT M.CODIGO_ALMOXARIFADO FROM VORNA_MAT.MATERIAL M WHERE M.CODIGO_MATERIAL = :MATERIAL)))");

// GERA_ITEM_ENTRADA(invoice [, order year, order number]): creates the
// invoice's items from the open quantities of the approved items of its
// linked orders (or of the one order named), at the order's unit value, with
// the order item's IPI and discount. An order item already on the invoice is
// skipped, so running it again creates nothing twice. A return invoice's
// items come from the lines of its occurrence bulletins instead: the
// material of the product sold, the weight of weighed goods (else the
// quantity) at the price sold, when the invoice has no item of that material
// yet. Each item goes to the material's warehouse of the company. Commits
// nothing.
void GeraItemEntrada(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double nota = call.ArgFloat(0);
    const bool umaOrdem = call.ArgCount() >= 3;
    const std::vector<QVariant> empresa =
        db.SelectRow(QStringLiteral("SELECT CODIGO_EMPRESA FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                     Parametros({{"NOTA", nota}}));
    if (empresa.empty())
        throw ne::data::DatabaseError(
            QStringLiteral("ORA-20011: MAT1401_0001 - Nota de entrada %1 não cadastrada.").arg(nota), kGeraItemEntrada);
    QString ordens = QStringLiteral("SELECT IC.ID_ITEM_COMPRA, IC.CODIGO_MATERIAL, "
                                    "IC.QUANTIDADE - NVL(IC.QUANTIDADE_RECEBIDA, 0), IC.VALOR_UNITARIO, "
                                    "NVL(IC.VALOR_IPI, 0), NVL(IC.VALOR_DESCONTO, 0), IC.UNIDADE "
                                    "FROM VORNA_MAT.ITEM_COMPRA IC WHERE NVL(IC.APROVADO, 1) = 1 "
                                    "AND IC.QUANTIDADE > NVL(IC.QUANTIDADE_RECEBIDA, 0) "
                                    "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                                    "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND I.ID_ITEM_COMPRA = IC.ID_ITEM_COMPRA) ");
    ordens += umaOrdem ? QStringLiteral("AND IC.ANO_ORDEM_COMPRA = :ANO AND IC.NUMERO_ORDEM_COMPRA = :ORDEM ")
                       : QStringLiteral("AND EXISTS (SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E "
                                        "WHERE E.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                        "AND E.ANO_ORDEM_COMPRA = IC.ANO_ORDEM_COMPRA "
                                        "AND E.NUMERO_ORDEM_COMPRA = IC.NUMERO_ORDEM_COMPRA) ");
    ordens += QStringLiteral("ORDER BY IC.ANO_ORDEM_COMPRA, IC.NUMERO_ORDEM_COMPRA, IC.ID_ITEM_COMPRA");
    const auto itens = SelectRows(db, ordens,
                                  umaOrdem ? Parametros({{"NOTA", nota}, {"ANO", call.ArgFloat(1)}, {"ORDEM", call.ArgFloat(2)}})
                                           : Parametros({{"NOTA", nota}}));
    for (const auto& item : itens) {
        const Decimal quantidade = DecimalOf(item[2]);
        const Decimal unitario = DecimalOf(item[3]);
        ne::data::Params linha = Parametros({{"NOTA", nota}, {"ITEM_COMPRA", item[0]}, {"MATERIAL", item[1]},
                                             {"QUANTIDADE", quantidade.ToDouble()}, {"UNITARIO", unitario.ToDouble()},
                                             {"TOTAL", (quantidade * unitario).Round(2).ToDouble()},
                                             {"IPI", item[4]}, {"DESCONTO", item[5]}, {"EMPRESA", empresa[0]}});
        linha.CreateParam(ne::data::ftString, QStringLiteral("UNIDADE")).SetValue(item[6]);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                  "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL, VALOR_IPI, VALOR_DESCONTO, "
                                  "UNIDADE_ENTRADA, CODIGO_EMPRESA, ID_ITEM_COMPRA, CODIGO_ALMOXARIFADO) VALUES "
                                  "(VORNA_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :NOTA, :MATERIAL, :QUANTIDADE, :UNITARIO, :TOTAL, "
                                  ":IPI, :DESCONTO, :UNIDADE, :EMPRESA, :ITEM_COMPRA, ") +
                       kAlmoxarifadoPadrao + QStringLiteral(")"),
                   linha);
    }
    if (umaOrdem)
        return;
    // One item per material and price, whatever bulletins it came back on.
    const auto devolvidos = SelectRows(
        db,
        QStringLiteral("SELECT P.CODIGO_MATERIAL, NVL(BI.CODIGO_UNIDADE_MEDIDA, 'KG'), BI.VALOR_UNITARIO, "
                       "SUM(DECODE(NVL(BI.CODIGO_UNIDADE_MEDIDA, 'KG'), 'KG', BI.PESO, BI.QUANTIDADE)) "
                       "FROM VORNA_VEN.BOLETIM_OCORRENCIA_DEV B "
                       "JOIN VORNA_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI "
                       "ON BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV "
                       "JOIN VORNA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = BI.SEQUENCIAL_PRODUTO "
                       "JOIN VORNA_MAT.MATERIAL M ON M.CODIGO_MATERIAL = P.CODIGO_MATERIAL "
                       "WHERE B.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND NVL(B.OPERACAO, ' ') <> 'R' "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_MAT.ITEM_ENTRADA I "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND I.CODIGO_MATERIAL = P.CODIGO_MATERIAL) "
                       "GROUP BY P.CODIGO_MATERIAL, NVL(BI.CODIGO_UNIDADE_MEDIDA, 'KG'), BI.VALOR_UNITARIO "
                       "ORDER BY 1, 3"),
        Parametros({{"NOTA", nota}}));
    for (const auto& item : devolvidos) {
        const Decimal quantidade = DecimalOf(item[3]);
        const Decimal unitario = DecimalOf(item[2]);
        const double total = (quantidade * unitario).Round(2).ToDouble();
        ne::data::Params linha = Parametros({{"NOTA", nota}, {"MATERIAL", item[0]}, {"QUANTIDADE", quantidade.ToDouble()},
                                             {"UNITARIO", unitario.ToDouble()}, {"TOTAL", total}, {"EMPRESA", empresa[0]}});
        linha.CreateParam(ne::data::ftString, QStringLiteral("UNIDADE")).SetValue(item[1]);
        // The purchase and stock quantities are the same: the goods come
        // back in the unit they were sold in.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                                  "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_CONVERSAO, QUANTIDADE_UND, VALOR_UNITARIO, "
                                  "VALOR_UNITARIO_ITEM, VALOR_MERCADORIA, VALOR_TOTAL, VALOR_IPI, VALOR_DESCONTO, "
                                  "UNIDADE_ENTRADA, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, CODIGO_ALMOXARIFADO) VALUES "
                                  "(VORNA_MAT.SQ_ITEM_ENTRADA.NEXTVAL, :NOTA, :MATERIAL, :QUANTIDADE, :QUANTIDADE, "
                                  ":QUANTIDADE, :UNITARIO, :UNITARIO, :TOTAL, :TOTAL, 0, 0, :UNIDADE, :UNIDADE, :EMPRESA, ") +
                       kAlmoxarifadoPadrao + QStringLiteral(")"),
                   linha);
    }
}

void InsereLinhaAutomatica(ne::data::Database& db, double nota, int imposto, int tributacao, const QVariant& cfop,
                           const Decimal& base, const Decimal& aliquota, const Decimal& valor)
{
    ne::data::Params linha = Parametros({{"NOTA", nota}, {"IMPOSTO", imposto}, {"TRIBUTACAO", tributacao},
                                         {"BASE", base.Round(2).ToDouble()}, {"ALIQUOTA", aliquota.Round(4).ToDouble()},
                                         {"VALOR", valor.Round(2).ToDouble()}});
    linha.CreateParam(ne::data::ftString, QStringLiteral("CFOP")).SetValue(cfop);
    db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                              "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                              "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, "
                              "REDUCAO_BASE_ICMS, DESTACADO, ORIGEM, LIBERADO_IMPOSTO_CREDITADO) VALUES "
                              "(VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :NOTA, :IMPOSTO, :TRIBUTACAO, :CFOP, :BASE, "
                              ":ALIQUOTA, :VALOR, :VALOR, 0, 1, 'A', 0)"),
               linha);
}

// GERA_TRIBUTACAO_ITEM(invoice): replaces the invoice's automatic tax lines
// ('A') by the sums of its items: per CFOP and ICMS rate a taxed ICMS line
// (base, rate, amount), or an exempt one for items without ICMS; per CFOP a
// taxed IPI line when the items carry IPI (its rate the amount over the
// base), else an "other" IPI line over the items' total. Lines entered by
// hand ('M') stay. Commits nothing.
void GeraTributacaoItem(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double nota = call.ArgFloat(0);
    ne::data::Params chave = Parametros({{"NOTA", nota}});
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                              "AND ORIGEM = 'A'"),
               chave);
    // One pass over the items: the ICMS groups by CFOP and rate, whose IPI
    // sums add up to the CFOP's.
    const auto grupos = SelectRows(db,
                                   QStringLiteral("SELECT I.CODIGO_NATUREZA_OPERACAO, NVL(I.ICMS, 0), "
                                                  "SUM(NVL(I.BASE_CALCULO_ICMS, I.VALOR_TOTAL)), SUM(NVL(I.VALOR_ICMS_NFE, 0)), "
                                                  "SUM(NVL(I.VALOR_TOTAL, 0)), SUM(NVL(I.VALOR_IPI, 0)), "
                                                  "SUM(NVL(I.BASE_CALCULO_IPI, I.VALOR_TOTAL)) FROM VORNA_MAT.ITEM_ENTRADA I "
                                                  "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                                  "GROUP BY I.CODIGO_NATUREZA_OPERACAO, NVL(I.ICMS, 0) "
                                                  "ORDER BY 1, 2"),
                                   chave);
    struct IpiDaCfop {
        QVariant cfop;
        Decimal valor, base, total;
    };
    std::vector<IpiDaCfop> ipi;
    for (const auto& g : grupos) {
        const Decimal aliquota = DecimalOf(g[1]);
        if (aliquota.Sign() > 0)
            InsereLinhaAutomatica(db, nota, 1, 1, g[0], DecimalOf(g[2]), aliquota,
                                  DecimalOf(g[3]).Sign() > 0 ? DecimalOf(g[3]) : DecimalOf(g[2]) * aliquota / Decimal(100));
        else
            InsereLinhaAutomatica(db, nota, 1, 2, g[0], DecimalOf(g[4]), Decimal(), Decimal());
        if (ipi.empty() || ipi.back().cfop != g[0])
            ipi.push_back({g[0], {}, {}, {}});
        ipi.back().valor += DecimalOf(g[5]);
        ipi.back().base += DecimalOf(g[6]);
        ipi.back().total += DecimalOf(g[4]);
    }
    for (const IpiDaCfop& g : ipi) {
        if (g.valor.Sign() > 0 && g.base.Sign() > 0)
            InsereLinhaAutomatica(db, nota, 2, 1, g.cfop, g.base, g.valor * Decimal(100) / g.base, g.valor);
        else
            InsereLinhaAutomatica(db, nota, 2, 3, g.cfop, g.total, Decimal(), Decimal());
    }
}

// GERA_CUSTO_NOTA_FRETE(invoice): for a freight invoice that carries other
// invoices and has no cost lines entered by hand, replaces its automatic
// cost lines ('A') by its total split over the commitments and cost objects
// of the carried invoices' cost lines, in proportion to their amounts (the
// remainder on the last line). Any other invoice is left as it is. Commits
// nothing.
void GeraCustoNotaFrete(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double nota = call.ArgFloat(0);
    ne::data::Params chave = Parametros({{"NOTA", nota}});
    const std::vector<QVariant> frete = db.SelectRow(
        QStringLiteral("SELECT N.VALOR_TOTAL, (SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_CUSTO C "
                       "WHERE C.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND NVL(C.ORIGEM, 'M') = 'M') "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
        chave);
    if (frete.empty() || frete[1].toInt() > 0)
        return;
    const auto destinos = SelectRows(db,
                                     QStringLiteral("SELECT C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO, C.CODIGO_CONTA_CONTABIL, "
                                                    "C.CONTA, SUM(C.VALOR) FROM VORNA_MAT.FRETE_NOTA_ENTRADA F "
                                                    "JOIN VORNA_MAT.NOTA_ENTRADA_CUSTO C "
                                                    "ON C.SEQUENCIAL_NOTA_ENTRADA = F.SEQUENCIAL_NOTA_ENTRADA "
                                                    "WHERE F.SEQUENCIAL_NOTA_FRETE = :NOTA "
                                                    "GROUP BY C.CODIGO_EMPENHO, C.CODIGO_OBJETO_CUSTO, "
                                                    "C.CODIGO_CONTA_CONTABIL, C.CONTA ORDER BY 1, 2, 3, 4"),
                                     chave);
    std::vector<Decimal> pesos;
    for (const auto& d : destinos)
        pesos.push_back(DecimalOf(d[4]));
    const Decimal total = DecimalOf(frete[0]);
    Decimal somaPesos;
    for (const Decimal& p : pesos)
        somaPesos += p;
    if (destinos.empty() || somaPesos.Sign() <= 0 || total.Sign() <= 0)
        return;
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                              "AND ORIGEM = 'A'"),
               chave);
    const std::vector<Decimal> parcelas = Distribute(total, pesos, 2, RemainderTo::Last);
    for (size_t i = 0; i < destinos.size(); ++i) {
        ne::data::Params linha = Parametros({{"NOTA", nota}, {"EMPENHO", destinos[i][0]}, {"OBJETO", destinos[i][1]},
                                             {"CONTA_CONTABIL", destinos[i][2]}, {"CONTA", destinos[i][3]},
                                             {"VALOR", parcelas[i].ToDouble()}});
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, "
                                  "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_CONTA_CONTABIL, "
                                  "CONTA, VALOR, ORIGEM) VALUES (VORNA_MAT.SQ_NOTA_ENTRADA_CUSTO.NEXTVAL, :NOTA, "
                                  ":EMPENHO, :OBJETO, :CONTA_CONTABIL, :CONTA, :VALOR, 'A')"),
                   linha);
    }
}

const PackageRegistrar kDetailDialogsPackages([](ne::data::ServerRegistry& registry) {
    // Called with the invoice alone or with the invoice and one order.
    registry.AddProcedure(kGeraItemEntrada, GeraItemEntrada);
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM"), GeraTributacaoItem,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA"), ne::data::ftFloat, ne::data::ptInput}});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_NOTA_FRETE"), GeraCustoNotaFrete,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
