// The server validation of an incoming invoice: which divergences each rule
// records on an invoice built to break it, the state the invoice window
// derives from them, that a new run replaces the open ones and keeps the
// resolved ones, and that nothing of a run stays behind when it fails or when
// the caller rolls back.
#include "support/stand_in_db.h"

#include "platform/data/database.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using ne::data::Params;

// Runs VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA and reads back the rows it leaves in
// NOTA_ENTRADA_DIVERGENCIA. Before each test the ValidarNota fixture inserts a matching invoice;
// the test then spoils some values, calls Validar and compares the result through Abertas,
// Contagem and Estado. One test works through the kCasos table, while the others follow repeated,
// rolled-back and failing runs. The last test uses the demo invoices without the fixture's rows.
// The SQL texts spell out 8701 themselves, so this constant and those literals have to change
// together.
constexpr int kNota = 8701;

// An invoice that matches its item, order and reception in every respect:
// 500 kg of boxes at 2,00 (1.000,00, ICMS 12% = 120,00) against an order of
// 600 at 2,00, received at 500 kg, in a category that moves stock and
// requires an order.
const char* const kNotaConferida[] = {
    "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, ATIVA, ESTOQUE, "
    "OBRIGATORIO_ORDEM_COMPRA) VALUES (8701, 'COMPRA PARA TESTE', 1, 1, 1)",
    "INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, PESO_LIQUIDO) VALUES (8701, 1, 500)",
    "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, NOTA_ENTRADA, "
    "SERIE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, TOTAL_PRODUTOS, VALOR_TOTAL, PESO_LIQUIDO, ID_RECEPCAO_PRODUTO) "
    "VALUES (8701, 1, 102, 77001, '1', 'A', 8701, 1000.00, 1000.00, 500, 8701)",
    "INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
    "QUANTIDADE, VALOR_TOTAL, BASE_CALCULO_ICMS, ICMS, VALOR_ICMS_NFE) VALUES (87011, 8701, 2001, 500, 1000.00, "
    "1000.00, 12, 120.00)",
    "INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_FORNECEDOR) "
    "VALUES (2026, 8701, 102)",
    "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
    "QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO) VALUES (8701, 2026, 8701, 2001, 600, 0, 2.00)",
    "INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
    "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (8701, 8701, 2026, 8701)",
};

using Achado = std::pair<QString, QString>;  // rule code, kind
using Achados = std::set<Achado>;

// GoogleTest builds a new fixture object for each test, so each test gets its own StandInDb and
// its own run of SetUp.
class ValidarNota : public ::testing::Test {
protected:
    // The rows go in parents first: category and reception before the invoice that names them,
    // then its item, the order and the link between the two. No transaction is open here, so the
    // rows outlast the Rollback calls the tests make later.
    void SetUp() override
    {
        for (const char* sql : kNotaConferida)
            Exec(sql);
    }

    void Exec(const QString& sql) { db.ExecSQL(sql); }

    // Calls the procedure in an anonymous block and opens no transaction, so a test decides
    // whether the run stands alone or inside one. Errors reach the caller as exceptions.
    void Validar(int nota = kNota)
    {
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(nota);
        db.ExecSQL(QStringLiteral("BEGIN\n VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA);\nEND;"), params);
    }

    // Collects the code and kind of each row that is not resolved ('R'). Being a set, the result
    // hides order and duplicates: two equal divergences look like one, which is why some tests
    // also check Contagem.
    Achados Abertas()
    {
        Achados achados;
        auto cursor = db.OpenQuery(QStringLiteral("SELECT CODIGO_DIVERGENCIA, TIPO FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                                  "WHERE SEQUENCIAL_NOTA_ENTRADA = 8701 AND SITUACAO <> 'R'"),
                                   {});
        std::vector<QVariant> row;
        while (cursor->Fetch(row))
            achados.insert({row[0].toString(), row[1].toString()});
        return achados;
    }

    // The condition is pasted after an AND, so it must be complete by itself; "1 = 1" counts rows
    // in whatever state. A condition with OR needs its own brackets, or its second half would
    // count rows of other invoices.
    int Contagem(const QString& where)
    {
        return db.SelectRow(QStringLiteral("SELECT COUNT(*) FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 8701 AND ")
                                + where,
                            {})
            .front()
            .toInt();
    }

    // The state the invoice window derives from the open divergences.
    QString Estado()
    {
        // The order of the two checks is the rule: one open 'O' gives D however many 'A' rows
        // there are, an open 'A' alone gives V, and with nothing open the result is F.
        if (Contagem(QStringLiteral("TIPO = 'O' AND SITUACAO <> 'R'")) > 0)
            return QStringLiteral("D");
        if (Contagem(QStringLiteral("TIPO = 'A' AND SITUACAO <> 'R'")) > 0)
            return QStringLiteral("V");
        return QStringLiteral("F");
    }

    // Must stay above db, whose initialiser calls standIn.Db(); members are initialised in the
    // order they are declared.
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
};

// One row of the case table: a name for failure messages, the statements that spoil the invoice,
// run in the order given, the exact set of open divergences expected, and the state that Estado
// must derive from them.
struct Caso {
    const char* nome;
    std::vector<const char*> alteracoes;
    Achados esperados;
    const char* estado;
};

// The items must equal products plus services to the cent: 1000.00 against 1000.01 is recorded,
// against 600.00 + 400.00 it is not. With ESPECIE 'CTe' the items are held against VALOR_TOTAL
// instead, so 999.99 is recorded even though TOTAL_PRODUTOS says 1000.00.
const Achado kSomaItens{"SOMA_ITENS", "O"};
// Recorded when the category has ESTOQUE = 1 and the invoice has no items. It then stands alone:
// the missing 1000.00 is not reported as a sum difference too, and with ESTOQUE = 0 an invoice
// without items gives nothing at all.
const Achado kEstoqueSemItens{"ESTOQUE_SEM_ITENS", "O"};
// Recorded when no order is linked to the invoice, unless OBRIGATORIO_ORDEM_COMPRA is 0. NULL
// counts the same as 1.
const Achado kOrdemAusente{"ORDEM_COMPRA_AUSENTE", "O"};
// A one-sided check on the unit price, here 1000.00 / 500 = 2.00. An order at 1.99 is exceeded and
// recorded, while one at 2.10 is not. A material that the linked orders do not contain is not
// compared, even if the order's price is 0.01.
const Achado kPreco{"PRECO_ORDEM_COMPRA", "O"};
// Compares the item with what is still due on the linked orders. With 200 of 600 already received,
// 400 remain for an item of 500, so it is recorded. A second order of 100 brings the balance to
// exactly 500, which is enough; its received quantity is left out of the insert and does not
// reduce the balance.
const Achado kQuantidade{"QUANTIDADE_ORDEM_COMPRA", "A"};
// A reception of 499.5 against an invoice of 500 is recorded. An invoice without a weight also
// differs from a weighed reception, but a reception without a weight gives nothing to compare and
// is passed over.
const Achado kPeso{"PESO_RECEPCAO", "A"};
// Expected tax is base times rate: 1000.00 x 12% = 120.00. One cent of rounding is accepted, so
// 119.99 passes and 119.98 does not. Tax stated without a base is recorded too.
const Achado kIcms{"ICMS_ITEM", "O"};

// Each case starts from the fixture's matching invoice and lists only what it changes. Several
// updates have no WHERE and so touch the demo invoices as well, which is harmless only because the
// test rolls each case back. The last case breaks two rules at once: 1.50 is below the price of
// 2.00, and 600 - 550 leaves 50 for an item of 500; the 'O' row then outweighs the 'A' row and the
// state is D.
const Caso kCasos[] = {
    {"conferida", {}, {}, "F"},
    {"produtos um centavo acima dos itens", {"UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1000.01"}, {kSomaItens}, "D"},
    {"produtos e serviços somados",
     {"UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 600.00, VALOR_SERVICO = 400.00"}, {}, "F"},
    {"serviços além dos itens", {"UPDATE VORNA_MAT.NOTA_ENTRADA SET VALOR_SERVICO = 0.01"}, {kSomaItens}, "D"},
    {"CT-e: itens somam o valor total",
     {"UPDATE VORNA_MAT.NOTA_ENTRADA SET ESPECIE = 'CTe', TOTAL_PRODUTOS = 0, VALOR_SERVICO = 0"}, {}, "F"},
    {"CT-e: total diferente dos itens",
     {"UPDATE VORNA_MAT.NOTA_ENTRADA SET ESPECIE = 'CTe', TOTAL_PRODUTOS = 1000.00, VALOR_TOTAL = 999.99"},
     {kSomaItens}, "D"},
    {"estoque sem itens", {"DELETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8701"},
     {kEstoqueSemItens}, "D"},
    {"sem estoque e sem itens",
     {"DELETE FROM VORNA_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8701",
      "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ESTOQUE = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 8701"},
     {}, "F"},
    {"ordem obrigatória ausente", {"DELETE FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 8701"},
     {kOrdemAusente}, "D"},
    {"obrigatoriedade não informada vale como obrigatória",
     {"DELETE FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 8701",
      "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBRIGATORIO_ORDEM_COMPRA = NULL WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 8701"},
     {kOrdemAusente}, "D"},
    {"categoria sem ordem obrigatória",
     {"DELETE FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE WHERE SEQUENCIAL_NOTA_ENTRADA = 8701",
      "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET OBRIGATORIO_ORDEM_COMPRA = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 8701"},
     {}, "F"},
    {"preço acima da ordem", {"UPDATE VORNA_MAT.ITEM_COMPRA SET VALOR_UNITARIO = 1.99 WHERE ID_ITEM_COMPRA = 8701"},
     {kPreco}, "D"},
    {"preço abaixo da ordem", {"UPDATE VORNA_MAT.ITEM_COMPRA SET VALOR_UNITARIO = 2.10 WHERE ID_ITEM_COMPRA = 8701"}, {},
     "F"},
    {"material fora das ordens",
     {"UPDATE VORNA_MAT.ITEM_COMPRA SET CODIGO_MATERIAL = 2002, VALOR_UNITARIO = 0.01, QUANTIDADE = 1 "
      "WHERE ID_ITEM_COMPRA = 8701"},
     {}, "F"},
    {"quantidade acima do saldo da ordem",
     {"UPDATE VORNA_MAT.ITEM_COMPRA SET QUANTIDADE_RECEBIDA = 200 WHERE ID_ITEM_COMPRA = 8701"}, {kQuantidade}, "V"},
    {"saldo somado de duas ordens",
     {"UPDATE VORNA_MAT.ITEM_COMPRA SET QUANTIDADE_RECEBIDA = 200 WHERE ID_ITEM_COMPRA = 8701",
      "INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (2026, 8702)",
      "INSERT INTO VORNA_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL, "
      "QUANTIDADE, VALOR_UNITARIO) VALUES (8702, 2026, 8702, 2001, 100, 2.00)",
      "INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, SEQUENCIAL_NOTA_ENTRADA, "
      "ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (8702, 8701, 2026, 8702)"},
     {}, "F"},
    {"peso diferente da recepção", {"UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET PESO_LIQUIDO = 499.5 WHERE ID_RECEPCAO_PRODUTO = 8701"},
     {kPeso}, "V"},
    {"nota sem peso e recepção pesada", {"UPDATE VORNA_MAT.NOTA_ENTRADA SET PESO_LIQUIDO = NULL"}, {kPeso}, "V"},
    {"recepção sem peso", {"UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET PESO_LIQUIDO = NULL WHERE ID_RECEPCAO_PRODUTO = 8701"},
     {}, "F"},
    {"ICMS dois centavos abaixo", {"UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 119.98"}, {kIcms}, "D"},
    {"ICMS no centavo de arredondamento", {"UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 119.99"}, {}, "F"},
    {"ICMS informado sem base", {"UPDATE VORNA_MAT.ITEM_ENTRADA SET BASE_CALCULO_ICMS = NULL"}, {kIcms}, "D"},
    {"advertência e divergência juntas",
     {"UPDATE VORNA_MAT.ITEM_COMPRA SET VALOR_UNITARIO = 1.50, QUANTIDADE_RECEBIDA = 550 WHERE ID_ITEM_COMPRA = 8701"},
     {kPreco, kQuantidade}, "D"},
};

TEST_F(ValidarNota, EachRuleRecordsItsDivergenceAndTheStateFollows)
{
    for (const Caso& caso : kCasos) {
        // The EXPECTs let the loop go on after a failure, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(caso.nome);
        // Opened before the changes so that one Rollback removes both them and the divergences
        // recorded. Otherwise a case that deletes the item or the order link would spoil the ones
        // after it.
        db.StartTransaction();
        for (const char* sql : caso.alteracoes)
            Exec(sql);
        Validar();
        EXPECT_EQ(Abertas(), caso.esperados);
        EXPECT_EQ(Estado(), QString::fromUtf8(caso.estado));
        db.Rollback();
    }
}

TEST_F(ValidarNota, ARowSaysWhatDiffersInPortugueseWithBothValues)
{
    // Two separate rules are broken: the products no longer equal the items' 1000.00, and the
    // item's tax of 100 is not the 120.00 that base and rate give.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1234.56");
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 100");
    Validar();
    const std::vector<QVariant> soma = db.SelectRow(
        "SELECT DESCRICAO, VALOR_A, VALOR_B, SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
        "WHERE CODIGO_DIVERGENCIA = 'SOMA_ITENS'",
        {});
    // A fatal check, because the lines below index into the row and an empty vector has no
    // elements.
    ASSERT_FALSE(soma.empty());
    EXPECT_EQ(soma[0].toString(),
              QStringLiteral("A soma dos itens (R$ 1.000,00) difere do valor dos produtos da nota (R$ 1.234,56)."));
    // VALOR_A holds the invoice's figure and VALOR_B the sum of the items, the reverse of the
    // order in which the sentence names them.
    EXPECT_DOUBLE_EQ(soma[1].toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(soma[2].toDouble(), 1000.00);
    EXPECT_TRUE(soma[3].isNull()) << "an invoice-wide divergence names no item";

    const std::vector<QVariant> icms = db.SelectRow(
        "SELECT DESCRICAO, VALOR_A, VALOR_B, SEQUENCIAL_ITEM_ENTRADA FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
        "WHERE CODIGO_DIVERGENCIA = 'ICMS_ITEM'",
        {});
    ASSERT_FALSE(icms.empty());
    EXPECT_EQ(icms[0].toString(), QStringLiteral("Material 2001: ICMS do item (R$ 100,00) difere da base x alíquota (R$ 120,00)."));
    // Here VALOR_A is the computed tax and VALOR_B the one on the item, again the reverse of the
    // text. Unlike the sum, this divergence carries the key of its item.
    EXPECT_DOUBLE_EQ(icms[1].toDouble(), 120.00);
    EXPECT_DOUBLE_EQ(icms[2].toDouble(), 100.00);
    EXPECT_EQ(icms[3].toInt(), 87011);
}

TEST_F(ValidarNota, ARunReplacesTheOpenDivergencesAndKeepsTheResolvedOnes)
{
    // 119.00 is a full 1.00 below the expected 120.00, well past the accepted cent, and 480
    // differs from the invoice's 500, so the run finds one 'O' and one 'A'.
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 119.00");
    Exec("UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET PESO_LIQUIDO = 480 WHERE ID_RECEPCAO_PRODUTO = 8701");
    Validar();
    Validar();
    EXPECT_EQ(Abertas(), (Achados{kIcms, kPeso}));
    // Abertas could not show a duplicate, so the rows are counted across all states.
    EXPECT_EQ(Contagem("1 = 1"), 2) << "a second run must not add the same divergences again";

    // The user resolves the ICMS difference: it stays resolved while the
    // values are the same, and the weight warning alone makes the state.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA SET SITUACAO = 'R' WHERE CODIGO_DIVERGENCIA = 'ICMS_ITEM'");
    // The tax is still 119.00, so this run finds the same difference again and must recognise it
    // as the resolved one instead of opening another row.
    Validar();
    EXPECT_EQ(Abertas(), (Achados{kPeso}));
    EXPECT_EQ(Contagem("SITUACAO = 'R'"), 1);
    EXPECT_EQ(Estado(), QStringLiteral("V"));

    // The weight is put right: its warning goes, the resolution stays.
    Exec("UPDATE VORNA_VEN.RECEPCAO_PRODUTO SET PESO_LIQUIDO = 500 WHERE ID_RECEPCAO_PRODUTO = 8701");
    // The tax is still wrong at this point. The state is F only because its resolution still
    // covers it.
    Validar();
    EXPECT_EQ(Abertas(), Achados{});
    EXPECT_EQ(Contagem("SITUACAO = 'R'"), 1);
    EXPECT_EQ(Estado(), QStringLiteral("F"));

    // A new ICMS value is a new divergence; the old resolution is kept.
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 110.00");
    // 110.00 is not the value that was resolved, so an open row appears beside the resolved one
    // and the state returns to D.
    Validar();
    EXPECT_EQ(Abertas(), (Achados{kIcms}));
    EXPECT_EQ(Contagem("SITUACAO = 'R'"), 1);
    EXPECT_EQ(Estado(), QStringLiteral("D"));
}

TEST_F(ValidarNota, DivergencesTheConsoleTurnedIntoOccurrencesAreLeftAlone)
{
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 119.00");
    Validar();
    // The occurrence row stores the divergence's key. A run that deleted and re-inserted that row
    // would leave the reference pointing at nothing or fail on it.
    Exec("INSERT INTO VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM (ID_NOTA_ENTRADA_OCORR_ITEM, ID_NOTA_ENTRADA_DIVERGENCIA, "
         "SEQUENCIAL_ITEM_ENTRADA) SELECT 1, ID_NOTA_ENTRADA_DIVERGENCIA, 87011 "
         "FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE CODIGO_DIVERGENCIA = 'ICMS_ITEM'");
    const QVariant id = db.SelectRow("SELECT ID_NOTA_ENTRADA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA_OCORR_ITEM", {})
                            .front();
    Validar();
    // A single row means the difference was not recorded a second time beside the kept one. The
    // key comparison that follows shows it is the same row and not a replacement.
    EXPECT_EQ(Contagem("1 = 1"), 1);
    EXPECT_EQ(db.SelectRow("SELECT ID_NOTA_ENTRADA_DIVERGENCIA FROM VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                           "WHERE SEQUENCIAL_NOTA_ENTRADA = 8701",
                           {})
                  .front()
                  .toLongLong(),
              id.toLongLong());
}

TEST_F(ValidarNota, TheCallersRollBackTakesTheRunWithIt)
{
    // Done before the transaction opens, so the Rollback below takes back only the validation's
    // own rows.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 900");
    db.StartTransaction();
    Validar();
    // Fatal on purpose: had the run recorded nothing, the count of 0 after the rollback would
    // prove nothing.
    ASSERT_EQ(Abertas(), (Achados{kSomaItens}));
    db.Rollback();
    EXPECT_EQ(Contagem("1 = 1"), 0) << "the validation committed on its own";
}

TEST_F(ValidarNota, AFailedRunLeavesTheDivergencesAsTheyWere)
{
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 900");
    Validar();
    ASSERT_EQ(Abertas(), (Achados{kSomaItens}));
    // New findings that cannot be recorded: the run fails after it has
    // cleared the open rows.
    Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = 1000.00");
    // The total is right again, so a finished run would drop SOMA_ITENS, while a tax of 1 against
    // 120.00 calls for a new row. Success and failure therefore leave different sets behind.
    Exec("UPDATE VORNA_MAT.ITEM_ENTRADA SET VALOR_ICMS_NFE = 1");
    // New divergences need a number from this sequence. It is dropped before any transaction is
    // opened because DDL in Oracle commits the current one.
    Exec("DROP SEQUENCE VORNA_MAT.SQ_NOTA_ENTRADA_DIVERGENCIA");

    // The same failure is tried twice. On its own, the run has to undo its partial work; inside a
    // transaction it must undo just that part and leave the caller's earlier update in place.
    for (const bool comTransacao : {false, true}) {
        SCOPED_TRACE(comTransacao ? "inside the caller's transaction" : "on its own");
        if (comTransacao) {
            db.StartTransaction();
            Exec("UPDATE VORNA_MAT.NOTA_ENTRADA SET OBSERVACOES = 'salva antes' WHERE SEQUENCIAL_NOTA_ENTRADA = 8701");
        }
        EXPECT_THROW(Validar(), ne::data::DataError);
        // SOMA_ITENS is still open although the invoice no longer breaks that rule, which shows
        // that the clearing was taken back.
        EXPECT_EQ(Abertas(), (Achados{kSomaItens}));
        if (comTransacao) {
            // In PostgreSQL an error blocks the transaction until a rollback, at least to a
            // savepoint, so this query also shows that the caller can go on working in it.
            EXPECT_EQ(db.SelectRow("SELECT OBSERVACOES FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 8701",
                                   {})
                          .front()
                          .toString(),
                      QStringLiteral("salva antes"))
                << "the caller's own work in the transaction survives";
            db.Rollback();
        }
    }
}

TEST_F(ValidarNota, AnUnknownInvoiceIsRefused)
{
    // Written as try and catch because the message is checked, not only the type. FAIL returns
    // from the test without throwing, so it never lands in the catch.
    try {
        Validar(424242);
        FAIL() << "validated an invoice that does not exist";
    } catch (const ne::data::DatabaseError& error) {
        // Only part of the text is compared, as the database may put its own words around it. The
        // number must appear as 424242, without decimals, although it was passed as a float.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("Nota de entrada 424242 não cadastrada")))
            << error.what();
    }
}

// The demo data agree with the rules: the full purchase closes, the
// divergent workbench invoice stays divergent for the reason it shows.
TEST(ValidarNotaDemo, DemoInvoicesKeepTheStateTheyShow)
{
    ne::test::StandInDb standIn;
    ne::data::Database& db = standIn.Db();
    // The same parameter set serves both statements, since both name :SEQUENCIAL_NOTA. The result
    // is a list and not a set, so the ORDER BY is needed for a stable comparison and a duplicate
    // would show.
    const auto divergencias = [&db](int nota) {
        Params params;
        params.CreateParam(ne::data::ftFloat, QStringLiteral("SEQUENCIAL_NOTA")).SetAsFloat(nota);
        db.ExecSQL(QStringLiteral("BEGIN VORNA_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA); END;"), params);
        QStringList codigos;
        auto cursor = db.OpenQuery(QStringLiteral("SELECT CODIGO_DIVERGENCIA || ' ' || TIPO FROM "
                                                  "VORNA_MAT.NOTA_ENTRADA_DIVERGENCIA "
                                                  "WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA AND SITUACAO <> 'R' "
                                                  "ORDER BY CODIGO_DIVERGENCIA"),
                                   params);
        std::vector<QVariant> row;
        while (cursor->Fetch(row))
            codigos << row[0].toString();
        return codigos;
    };
    EXPECT_EQ(divergencias(21), QStringList{});
    // Code and kind arrive joined by a space, so this one string checks both.
    EXPECT_EQ(divergencias(3), QStringList{"ESTOQUE_SEM_ITENS O"});
    EXPECT_EQ(divergencias(22), QStringList{}) << "a freight CT-e moves no stock";
}

} // namespace
