// What an incoming item's financial distribution, batches, fixed assets and
// CIAP credit keep in the materials schema, with the server routines the item
// form calls: the distribution rows of an item's material and warehouse, its
// batches with their validity, one row per asset unit with its serial number
// and plate, the CIAP parcels of the asset's ICMS credit; generating the
// assets and their units, the batches and the parcels, and applying an
// apportionment table to an item. None of the routines commits.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

using ne::data::ftFloat;
using ne::data::ftString;
using ne::data::ptInput;

// Columns, tables and sequences the routines below write to. The sequences start at 1000 and feed
// the keys through NEXTVAL inside the SQL text. ITEM_ENTRADA_BEM.ID_BEM accepts null because a
// unit row exists before its asset does: GERA_ITEM_ENTRADA_BEM inserts the row and INCLUIR_BEM
// fills the key later. No foreign key is declared between these tables, so the database does not
// enforce the order in which units, assets and parcels are written or removed; the routines have
// to keep it.
const SchemaRegistrar kItemDistributionVornaMat({
    QStringLiteral("VORNA_MAT"),
    91,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD CODIGO_MATERIAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD CODIGO_ALMOXARIFADO NUMBER(6)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD CODIGO_EMPENHO NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD NUM_OS_MANUTENCAO_INDUSTRIAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD QUANTIDADE_OS_MANUTENCAO NUMBER(15,3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD NUM_OS_FROTAS NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD ID_VIAGEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD VIAGEM_DESCONTAR_ADIANTAMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA ADD VIAGEM_DESCONTAR_COMISSAO NUMBER(1)"),
        QStringLiteral("CREATE INDEX VORNA_MAT.IX_OBJ_CUSTO_ITEM_NOTA ON VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL)"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.LOTE_VALIDADE (
            ID_LOTE_VALIDADE NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10),
            SEQUENCIAL_PRODUTO NUMBER(10),
            QUANTIDADE NUMBER(15,3),
            DATA_VALIDADE DATE,
            NUMERO_LOTE_FABRICA VARCHAR2(30),
            DOCUMENTO VARCHAR2(30),
            REFERENCIA VARCHAR2(30),
            REFERENCIA2 VARCHAR2(30),
            ID_ITEM_COMPRA NUMBER(10),
            ID_DEVOLUCAO_CLIENTE_ITEM NUMBER(10),
            ETIQUETA_IMPRESSA NUMBER(1),
            PRIMARY KEY (ID_LOTE_VALIDADE)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_LOTE_VALIDADE START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.LOTE_VALIDADE_TRANSFERENCIA (
            ID_LOTE_VALIDADE_TRANSFERENCIA NUMBER(10) NOT NULL,
            ID_LOTE_VALIDADE NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            QUANTIDADE NUMBER(15,3),
            PRIMARY KEY (ID_LOTE_VALIDADE_TRANSFERENCIA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_ENTRADA_BEM (
            ID_ITEM_ENTRADA_BEM NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            ID_BEM NUMBER(10),
            NUMERO_SERIE VARCHAR2(60),
            NUMERO_PLACA_REGISTRO VARCHAR2(30),
            PRIMARY KEY (ID_ITEM_ENTRADA_BEM)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_ITEM_ENTRADA_BEM START WITH 1000"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_ENTRADA_BEM_CIAP (
            ID_ITEM_ENTRADA_BEM_CIAP NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            NUMERO_PARCELA NUMBER(3) NOT NULL,
            VALOR NUMBER(15,4),
            PRIMARY KEY (ID_ITEM_ENTRADA_BEM_CIAP)))"),
        QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_ITEM_ENTRADA_BEM_CIAP START WITH 1000"),
        // The asset data an item carries for the assets it creates or names.
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_BEM_INICIAL NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD DESCRICAO_BEM VARCHAR2(200)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD COMPLEMENTO_BEM VARCHAR2(2000)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_CATEGORIA_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_MARCA_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_MODELO_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD NUMERO_SERIE_BEM VARCHAR2(60)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_BASE_DEPRECIACAO_BEM NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD TAXA_DEPRECIACAO_BEM NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VIDA_UTIL_BEM NUMBER(7,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_DEPRECIACAO_ACUMULADA NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD CODIGO_OBJETO_CUSTO_BEM NUMBER(8)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_LOCAL_BEM NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD RESPONSAVEL_BEM VARCHAR2(100)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD OBSERVACAO_LOCAL_BEM VARCHAR2(2000)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ID_AGREGADO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD GERAR_CIAP_BEM NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_BASE_CIAP_BEM NUMBER(15,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD NUMERO_PARCELA_CIAP_BEM NUMBER(3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD VALOR_ORIGINAL_CIAP_BEM NUMBER(15,4)"),
    },
    {},
    {},
});

// The two products seeded here share material 3001, so GERA_LOTE_VALIDADE called for that material
// inserts two batches, first for product 511 and then for 512. CODIGO_PRODUTO and QUANTIDADE_CAIXA
// must be added before those inserts, which name them.
const SchemaRegistrar kItemDistributionVornaVen({
    QStringLiteral("VORNA_VEN"),
    91,
    {
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD CODIGO_PRODUTO VARCHAR2(20)"),
        QStringLiteral("ALTER TABLE VORNA_VEN.PRODUTO ADD QUANTIDADE_CAIXA NUMBER(15,3)"),
        // Trip costs on accounts listed here are deducted from the driver's
        // commission; the users listed confirm a change of account first.
        QStringLiteral("ALTER TABLE VORNA_VEN.PARAMETROS ADD ATIVAR_DEDUCAO_COMISSAO NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.CONTAS_DEDUCAO_AUTOMATICA_COM (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            CODIGO_CONTA_CONTABIL NUMBER(10) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA, CODIGO_CONTA_CONTABIL)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_VEN.USUARIO_DEDUCAO_AUTOMATICA (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA, USUARIO)))"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_VEN.PARAMETROS SET ATIVAR_DEDUCAO_COMISSAO = 1 WHERE CODIGO_EMPRESA = 1"),
        QStringLiteral("INSERT INTO VORNA_VEN.CONTAS_DEDUCAO_AUTOMATICA_COM (CODIGO_EMPRESA, CODIGO_CONTA_CONTABIL) VALUES (1, 2)"),
        // The detergent's products: the litre and the gallon.
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO,
            CODIGO_PRODUTO, QUANTIDADE_CAIXA) VALUES (511, 3001, 'L', 'DETERGENTE ALCALINO CLORADO 1L', '3001-1', 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_MATERIAL, UNIDADE, DESCRICAO,
            CODIGO_PRODUTO, QUANTIDADE_CAIXA) VALUES (512, 3001, 'GL', 'DETERGENTE ALCALINO CLORADO GALÃO', '3001-5', 5))"),
    },
});

// CODIGO_OBJETO_CUSTO is a plain number with no foreign key, so the row of equipment 501 loads
// without cost object 20 having to exist first.
const SchemaRegistrar kItemDistributionVornaFro({
    QStringLiteral("VORNA_FRO"),
    91,
    {
        QStringLiteral(R"(CREATE TABLE VORNA_FRO.EQUIPAMENTO (
            CODIGO_EQUIPAMENTO NUMBER(10) NOT NULL,
            NUMERO_PLACA VARCHAR2(10),
            ATIVO_INATIVO VARCHAR2(1),
            CODIGO_OBJETO_CUSTO NUMBER(8),
            PRIMARY KEY (CODIGO_EQUIPAMENTO)))"),
    },
    {},
    {
        // The refrigerated truck of trips 71 and 72, coded as its asset.
        QStringLiteral("INSERT INTO VORNA_FRO.EQUIPAMENTO (CODIGO_EQUIPAMENTO, NUMERO_PLACA, ATIVO_INATIVO, CODIGO_OBJETO_CUSTO) VALUES (501, 'ABC1234', 'A', 20)"),
    },
});

// The UPDATE gives an account to an EMPENHO row 1 that has to be there already; with no such row
// it changes nothing. Rows 2 and 3 are inserted without an account and keep it null. Row 3 and
// cost object 40 carry ATIVO 0, so the data holds inactive entries beside the active ones.
const SchemaRegistrar kItemDistributionVornaGer({
    QStringLiteral("VORNA_GER"),
    92,
    {
        QStringLiteral("ALTER TABLE VORNA_GER.EMPENHO ADD CODIGO_CONTA_CONTABIL NUMBER(10)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_GER.EMPENHO SET CODIGO_CONTA_CONTABIL = 2 WHERE CODIGO_EMPENHO = 1"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) VALUES (2, 'MANUTENÇÃO DE FROTA', 1, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, ATIVO, TIPO_EMPENHO_FINANCEIRO) VALUES (3, 'EMPENHO ENCERRADO', 0, 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (30, 'EXPEDIÇÃO', 1)"),
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (40, 'CÂMARA FRIA (INATIVO)', 0)"),
        // The cost object of a written-off machine.
        QStringLiteral("INSERT INTO VORNA_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (50, 'COMPRESSORES', 1)"),
    },
});

// ---- assets ----------------------------------------------------------------

ne::data::Params Item(double sequencialItem)
{
    // Returned by value, so each caller owns its set and can add further parameters to it. The
    // name ITEM is only the marker in the SQL: INCLUIR_BEM passes an invoice number through the
    // same helper.
    ne::data::Params params;
    params.CreateParam(ftFloat, QStringLiteral("ITEM")).SetAsFloat(sequencialItem);
    return params;
}

// GERA_ITEM_ENTRADA_BEM(item, quantity): one unit row per asset of the item;
// a larger quantity adds rows at the end, a smaller one drops the last rows.
// The rows that stay keep their assets, serial numbers and plates.
void GeraItemEntradaBem(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double item = call.ArgFloat(0);
    // The cast drops the fraction, so a quantity of 2.9 asks for two units.
    const int quantidade = int(call.ArgFloat(1));
    // The order by key decides which rows count as the last ones. The keys come from a sequence,
    // so the rows added latest are normally the first to be dropped when the quantity falls.
    const auto unidades = SelectRows(db,
                                     QStringLiteral("SELECT ID_ITEM_ENTRADA_BEM FROM VORNA_MAT.ITEM_ENTRADA_BEM "
                                                    "WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY ID_ITEM_ENTRADA_BEM"),
                                     Item(item));
    // One set serves all the inserts, since the item is their only parameter and the key is drawn
    // in the statement itself.
    ne::data::Params doItem = Item(item);
    // Starts at the number of rows already there, so only the missing ones are added. With 2 rows
    // and a quantity of 5 it runs for 2, 3 and 4 and inserts three; the deleting loop then starts
    // at 5, past the 2 rows read, and does nothing.
    for (int i = int(unidades.size()); i < quantidade; ++i)
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA_BEM (ID_ITEM_ENTRADA_BEM, SEQUENCIAL_ITEM_ENTRADA) "
                                  "VALUES (VORNA_MAT.SQ_ITEM_ENTRADA_BEM.NEXTVAL, :ITEM)"),
                   doItem);
    // With 5 rows and a quantity of 2 this deletes the rows at positions 2, 3 and 4. The max keeps
    // a negative quantity from becoming a negative index: it counts as 0 and all the item's units
    // go. Only the unit row is deleted here; the asset it pointed to stays in VORNA_FIS.BEM until
    // EXCLUIR_BEM runs, so that call belongs after this one.
    for (int i = std::max(quantidade, 0); i < int(unidades.size()); ++i) {
        ne::data::Params linha;
        linha.CreateParam(ftFloat, QStringLiteral("ID")).SetValue(unidades[size_t(i)][0]);
        db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.ITEM_ENTRADA_BEM WHERE ID_ITEM_ENTRADA_BEM = :ID"), linha);
    }
}

// EXCLUIR_BEM(item): the item's assets that no unit row holds any more.
void ExcluirBem(ne::data::ServerCall& call)
{
    ne::data::Params doItem = Item(call.ArgFloat(0));
    // The IS NOT NULL test in the subquery is essential: NOT IN against a list that holds a null
    // is never true, so a single unit still without its asset would stop every deletion. With
    // units holding 10 and null, and assets 10 and 11 of the item, asset 11 is deleted. When the
    // item has no unit rows left, the list is empty and all its assets go.
    call.Db().ExecSQL(QStringLiteral("DELETE FROM VORNA_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM "
                                     "AND ID_BEM NOT IN (SELECT U.ID_BEM FROM VORNA_MAT.ITEM_ENTRADA_BEM U "
                                     "WHERE U.SEQUENCIAL_ITEM_ENTRADA = :ITEM AND U.ID_BEM IS NOT NULL)"),
                      doItem);
}

// The asset columns INCLUIR_BEM writes, by its argument positions.
struct ColunaBem {
    // Used both as the column name in the SQL text and as the parameter name, so it must be a
    // plain identifier that exists in VORNA_FIS.BEM.
    const char* coluna;
    // Zero-based position in the argument list that INCLUIR_BEM is registered with at the end of
    // the file. Moving an argument there means changing the number here.
    int argumento;
    // Type of the bound parameter, and what tells Valor whether to convert the argument to a
    // number.
    ne::data::FieldType tipo;
};
// Positions 0, 1, 2, 16 and 18 are absent because they do not map to a column copied this way: the
// invoice, the quantity, the item, the asset key and the first code. The UPDATE and the INSERT of
// IncluirBem are both built from this table, so a row added here reaches existing and new assets
// alike. Column and argument names may differ: VALOR_AQUISICAO is filled from argument 8,
// registered as VALOR_TOTAL.
const ColunaBem kColunasBem[] = {
    {"DESCRICAO", 3, ftString},        {"COMPLEMENTO", 4, ftString},
    {"ID_CATEGORIA", 5, ftFloat},      {"ID_MARCA_BEM", 6, ftFloat},
    {"ID_MODELO_BEM", 7, ftFloat},     {"VALOR_AQUISICAO", 8, ftFloat},
    {"VALOR_BASE_DEPRECIACAO", 9, ftFloat}, {"VIDA_UTIL", 10, ftFloat},
    {"TAXA_DEPRECIACAO", 11, ftFloat}, {"VALOR_DEPRECIACAO_ACUMULADA", 12, ftFloat},
    {"CODIGO_OBJETO_CUSTO", 13, ftFloat}, {"ID_LOCAL", 14, ftFloat},
    {"RESPONSAVEL", 15, ftString},     {"OBSERVACAO_LOCAL", 17, ftString},
    {"VALOR_BASE_CIAP", 19, ftFloat},  {"CREDITA_PIS", 20, ftFloat},
    {"ALIQUOTA_PIS", 21, ftFloat},     {"CREDITA_COFINS", 22, ftFloat},
    {"ALIQUOTA_COFINS", 23, ftFloat},  {"ID_AGREGADO", 24, ftFloat},
    {"NUMERO_PARCELA_CIAP", 25, ftFloat}, {"VALOR_ORIGINAL_CIAP", 26, ftFloat},
};

// Reads one argument for its column and settles its type here, because INCLUIR_BEM's arguments are
// registered with the type Unknown.
QVariant Valor(const ne::data::ServerCall& call, const ColunaBem& c)
{
    const QVariant valor = call.Arg(c.argumento);
    // A null, an empty text and a text of spaces all become an empty value, so a field left blank
    // does not turn into 0 in a numeric column. A typed 0 is not blank and is kept as 0.
    if (valor.isNull() || valor.toString().trimmed().isEmpty())
        return {};
    return c.tipo == ftFloat ? QVariant(valor.toDouble()) : valor;
}

// INCLUIR_BEM(nota, quantidade, item, descrição, ..., código inicial, ...):
// every unit row of the item gets its asset. A unit that has one keeps it,
// with its key and code, and takes the item's current data; a unit without
// one gets a new asset coded from the first code on, skipping codes in use.
void IncluirBem(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double item = call.ArgFloat(2);
    // The invoice number travels under the marker :ITEM, the name the helper gives; the query
    // below compares it with SEQUENCIAL_NOTA_ENTRADA.
    ne::data::Params daNota = Item(call.ArgFloat(0));
    // Read once, as all the assets of the call belong to the same invoice. If the invoice is not
    // found the row is empty, and new assets are inserted with no company.
    const auto empresa = db.SelectRow(QStringLiteral("SELECT N.CODIGO_EMPRESA FROM VORNA_MAT.NOTA_ENTRADA N "
                                                     "WHERE N.SEQUENCIAL_NOTA_ENTRADA = :ITEM"),
                                      daNota);
    // Both %1 are replaced by the same name, giving pairs such as "DESCRICAO = :DESCRICAO". The
    // asset's key, code, company and item are not in the column table, which is why an update
    // leaves them as they were.
    QStringList atribuicoes;
    for (const ColunaBem& c : kColunasBem)
        atribuicoes << QStringLiteral("%1 = :%1").arg(QString::fromLatin1(c.coluna));
    // Binds the data columns under their own names, so the same call serves the UPDATE and the
    // INSERT. Each adds only its own extra parameters afterwards.
    auto valores = [&](ne::data::Params& params) {
        for (const ColunaBem& c : kColunasBem)
            params.CreateParam(c.tipo, QString::fromLatin1(c.coluna)).SetValue(Valor(call, c));
    };
    // Next code to try, kept across the units of the call so that each new asset carries on from
    // the previous one.
    double codigo = call.ArgFloat(18);
    // Takes the asset key from the joined BEM row, not from the unit. A unit whose ID_BEM points
    // to an asset that no longer exists therefore reads as null and gets a new asset. The number
    // of assets follows from these rows, not from the quantity argument, so GERA_ITEM_ENTRADA_BEM
    // has to run first; with no unit rows nothing is written.
    const auto unidades = SelectRows(db,
                                     QStringLiteral("SELECT U.ID_ITEM_ENTRADA_BEM, B.ID_BEM FROM VORNA_MAT.ITEM_ENTRADA_BEM U "
                                                    "LEFT JOIN VORNA_FIS.BEM B ON B.ID_BEM = U.ID_BEM "
                                                    "WHERE U.SEQUENCIAL_ITEM_ENTRADA = :ITEM ORDER BY U.ID_ITEM_ENTRADA_BEM"),
                                     Item(item));
    for (const auto& unidade : unidades) {
        ne::data::Params params;
        valores(params);
        // The unit already has a living asset: refresh its data and go on, without using up a
        // code.
        if (!unidade[1].isNull()) {
            params.CreateParam(ftFloat, QStringLiteral("ID_BEM")).SetValue(unidade[1]);
            db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.BEM SET ") + atribuicoes.join(QStringLiteral(", ")) +
                           QStringLiteral(" WHERE ID_BEM = :ID_BEM"),
                       params);
            continue;
        }
        ne::data::Params livre;
        livre.CreateParam(ftFloat, QStringLiteral("CODIGO")).SetAsFloat(codigo);
        // Looks for the code in the whole BEM table, whatever the company or item. Starting at 100
        // with 100 and 102 in use, the first new asset gets 101; the second tries 102, finds it
        // taken and gets 103. The parameter has to be set again at each step, or the query would
        // keep testing the first code.
        while (!db.SelectRow(QStringLiteral("SELECT 1 FROM VORNA_FIS.BEM WHERE CODIGO_BEM = :CODIGO"), livre).empty())
            livre.ParamByName(u"CODIGO").SetAsFloat(++codigo);
        // The key is drawn before the insert, not inside it, because it is needed twice: in the
        // asset and in the unit row that points to it.
        const double idBem = DecimalOf(db.SelectRow(QStringLiteral("SELECT VORNA_FIS.SQ_BEM.NEXTVAL FROM DUAL"), livre)[0])
                                 .ToDouble();
        params.CreateParam(ftFloat, QStringLiteral("ID_BEM")).SetAsFloat(idBem);
        // Moves past the code just used, so the next unit starts its search one higher.
        params.CreateParam(ftFloat, QStringLiteral("CODIGO_BEM")).SetAsFloat(codigo++);
        params.CreateParam(ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa.empty() ? QVariant() : empresa[0]);
        params.CreateParam(ftFloat, QStringLiteral("ITEM")).SetAsFloat(item);
        // Columns and markers are two parallel lists: entry n of one must match entry n of the
        // other, here and in the loop below. The markers repeat the column names except for the
        // item, which is bound as :ITEM.
        QStringList colunas{QStringLiteral("ID_BEM"), QStringLiteral("CODIGO_BEM"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")};
        QStringList marcas{QStringLiteral(":ID_BEM"), QStringLiteral(":CODIGO_BEM"), QStringLiteral(":CODIGO_EMPRESA"),
                           QStringLiteral(":ITEM")};
        for (const ColunaBem& c : kColunasBem) {
            colunas << QString::fromLatin1(c.coluna);
            marcas << QStringLiteral(":") + QString::fromLatin1(c.coluna);
        }
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.BEM (") + colunas.join(QStringLiteral(", ")) +
                       QStringLiteral(") VALUES (") + marcas.join(QStringLiteral(", ")) + QStringLiteral(")"),
                   params);
        // Ties the unit to its new asset. Without this step the next INCLUIR_BEM would see the
        // unit as having none and create another, and EXCLUIR_BEM would delete the one just
        // inserted.
        ne::data::Params liga;
        liga.CreateParam(ftFloat, QStringLiteral("ID_BEM")).SetAsFloat(idBem);
        liga.CreateParam(ftFloat, QStringLiteral("ID")).SetValue(unidade[0]);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.ITEM_ENTRADA_BEM SET ID_BEM = :ID_BEM WHERE ID_ITEM_ENTRADA_BEM = :ID"),
                   liga);
    }
}

// ---- CIAP --------------------------------------------------------------------

// GERAR_PARCELA_ITEM_ENTRADA(item, parcelas, crédito, valor da parcela): the
// item's parcels anew, each of the given value at 4 decimals but the last,
// which takes what is left, so that they add up to the credit.
void GerarParcelaItemEntrada(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    const double item = call.ArgFloat(0);
    const int parcelas = int(call.ArgFloat(1));
    const Decimal credito = DecimalOf(call.Arg(2));
    // Rounded to the 4 decimals of the VALOR column, so the sum kept in the loop is the sum of
    // what is stored.
    Decimal parcela = DecimalOf(call.Arg(3)).Round(4);
    // A parcel value of zero, or one that rounds to zero, is worked out from the credit instead.
    // The test on the count avoids dividing by zero.
    if (parcela.IsZero() && parcelas > 0)
        parcela = (credito / Decimal(parcelas)).Round(4);
    ne::data::Params doItem = Item(item);
    // Clears the old parcels before the loop, so a repeated call replaces them. With a count of 0
    // or less the loop does not run and the item is simply left without parcels.
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM"),
               doItem);
    Decimal lancado;
    for (int numero = 1; numero <= parcelas; ++numero) {
        // A credit of 100 in 48 parcels with no value given makes 2.0833 each; the first 47 add up
        // to 97.9151 and the last takes 2.0849. With a single parcel, it takes the whole credit
        // whatever parcel value was passed.
        const Decimal valor = numero == parcelas ? credito - lancado : parcela;
        lancado += valor;
        ne::data::Params params = Item(item);
        params.CreateParam(ftFloat, QStringLiteral("NUMERO")).SetAsInteger(numero);
        params.CreateParam(ftFloat, QStringLiteral("VALOR")).SetAsFloat(valor.ToDouble());
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, "
                                  "SEQUENCIAL_ITEM_ENTRADA, NUMERO_PARCELA, VALOR) VALUES "
                                  "(VORNA_MAT.SQ_ITEM_ENTRADA_BEM_CIAP.NEXTVAL, :ITEM, :NUMERO, :VALOR)"),
                   params);
    }
}

// ---- batches -----------------------------------------------------------------

// GERA_LOTE_VALIDADE(item, material): one empty batch per product of the
// material, for the user to fill; the close drops those left at zero.
void GeraLoteValidade(ne::data::ServerCall& call)
{
    ne::data::Params params = Item(call.ArgFloat(0));
    params.CreateParam(ftFloat, QStringLiteral("MATERIAL")).SetAsFloat(call.ArgFloat(1));
    ne::data::Database& db = call.Db();
    // The products of the material, in key order, which is also the order the batches get their
    // numbers in. A material with no products gives no batches.
    const auto produtos = SelectRows(db,
                                     QStringLiteral("SELECT P.SEQUENCIAL_PRODUTO FROM VORNA_VEN.PRODUTO P "
                                                    "WHERE P.CODIGO_MATERIAL = :MATERIAL ORDER BY P.SEQUENCIAL_PRODUTO"),
                                     params);
    // Each call adds its own set of rows beside the batches the item already has; none is looked
    // up or replaced.
    for (const auto& produto : produtos) {
        ne::data::Params lote = Item(call.ArgFloat(0));
        lote.CreateParam(ftFloat, QStringLiteral("PRODUTO")).SetValue(produto[0]);
        // Validity, factory batch number and the other fields stay null; the quantity is written
        // as 0, not null.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, "
                                  "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (VORNA_MAT.SQ_LOTE_VALIDADE.NEXTVAL, :ITEM, "
                                  ":PRODUTO, 0)"),
                   lote);
    }
}

// ---- apportionment table --------------------------------------------------------

[[noreturn]] void RecusaRateio(const QString& mensagem)
{
    // Raised in the form of an Oracle application error, whose numbers run from 20000 to 20999,
    // with the routine named as its source. The name must stay equal to the one registered below.
    // As the function never returns, the code after each refusal can rely on the condition it
    // tested.
    throw ne::data::DatabaseError(QStringLiteral("ORA-20011: GER2102_0001 - ") + mensagem,
                                  QStringLiteral("VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_DISTRIBUICAO_ENTRADA"));
}

// INCLUIR_DISTRIBUICAO_ENTRADA(tabela, almoxarifado, material, nota): what
// the item of that material and warehouse has not distributed yet, over the
// table's shares, each rounded to the cent with the remainder on the last, so
// that the rows add up to the item. A table that does not make 100 %, an
// unknown item or one with nothing left is refused and nothing is written.
void IncluirDistribuicaoEntrada(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    // Shared by both queries and then copied for each inserted row, so the invoice, material and
    // warehouse are bound only once.
    ne::data::Params params;
    params.CreateParam(ftFloat, QStringLiteral("TABELA")).SetAsFloat(call.ArgFloat(0));
    params.CreateParam(ftFloat, QStringLiteral("ALMOXARIFADO")).SetAsFloat(call.ArgFloat(1));
    params.CreateParam(ftFloat, QStringLiteral("MATERIAL")).SetAsFloat(call.ArgFloat(2));
    params.CreateParam(ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(3));
    // The order by key is more than cosmetic: it decides which share comes last and so takes the
    // rounding remainder.
    const auto partes = SelectRows(db,
                                   QStringLiteral("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, PERCENTUAL "
                                                  "FROM VORNA_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = :TABELA "
                                                  "ORDER BY ID_TABELA_RATEIO_ITEM"),
                                   params);
    // Kept in the order of the rows read, since the amounts worked out from these weights are
    // matched to them by index.
    std::vector<Decimal> pesos;
    Decimal soma;
    for (const auto& parte : partes) {
        pesos.push_back(DecimalOf(parte[2]));
        soma += pesos.back();
    }
    // The comparison is exact, with no tolerance. Three shares of 33.33 make 99.99 and are
    // refused; 33.33, 33.33 and 33.34 pass. An unknown table has no rows and is refused with the
    // same message.
    if (partes.empty() || soma != Decimal(100))
        RecusaRateio(QStringLiteral("A tabela de rateio %1 não soma 100%.").arg(call.ArgFloat(0)));
    // Gives the item's key, its full value (total, expenses and freight) and what is already
    // distributed. Several lines of the same material and warehouse on the invoice are added
    // together, and the new rows hang on the one with the lowest key. The distributed sum is
    // matched by invoice, material and warehouse, so it covers the rows of all those lines.
    const auto item = db.SelectRow(
        QStringLiteral("SELECT MIN(I.SEQUENCIAL_ITEM_ENTRADA), SUM(NVL(I.VALOR_TOTAL, 0) + NVL(I.DESPESAS_ACESSORIAS, 0) "
                       "+ NVL(I.VALOR_FRETE, 0)), (SELECT SUM(O.VALOR) FROM VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA O "
                       "WHERE O.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND O.CODIGO_MATERIAL = :MATERIAL "
                       "AND O.CODIGO_ALMOXARIFADO = :ALMOXARIFADO) FROM VORNA_MAT.ITEM_ENTRADA I "
                       "WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND I.CODIGO_MATERIAL = :MATERIAL "
                       "AND I.CODIGO_ALMOXARIFADO = :ALMOXARIFADO"),
        params);
    // An aggregate with no GROUP BY returns a row even when nothing matches, so a missing item
    // shows up as a null MIN and not as an empty result.
    if (item.empty() || item[0].isNull())
        RecusaRateio(QStringLiteral("Item da nota de entrada não cadastrado."));
    // An item of 1000 with 50 of expenses and 30 of freight, of which 500 is distributed, leaves
    // 580 to share out.
    const Decimal restante = (DecimalOf(item[1]) - DecimalOf(item[2])).Round(2);
    // Refuses a zero remainder and also a negative one, where more has been distributed than the
    // item is worth.
    if (restante.Sign() <= 0)
        RecusaRateio(QStringLiteral("O item já está totalmente distribuído."));
    // With 100.01 left and shares of 33.33, 33.33 and 33.34, the first two get 33.33 each and the
    // last gets 33.35, which makes 100.01 again.
    const std::vector<Decimal> valores = Distribute(restante, pesos, 2, RemainderTo::Last);
    for (size_t i = 0; i < partes.size(); ++i) {
        // A fresh copy for each row, since parameters are added to it below and the shared set
        // must stay as it was.
        ne::data::Params linha = params;
        linha.CreateParam(ftFloat, QStringLiteral("ITEM")).SetValue(item[0]);
        linha.CreateParam(ftFloat, QStringLiteral("EMPENHO")).SetValue(partes[i][0]);
        linha.CreateParam(ftFloat, QStringLiteral("OBJETO")).SetValue(partes[i][1]);
        linha.CreateParam(ftFloat, QStringLiteral("VALOR")).SetAsFloat(valores[i].ToDouble());
        // Material and warehouse are stored on the row because the query above finds the
        // distributed amount by them; without them a second call would not see these rows and
        // would distribute the item again. As it is, a repeated call finds nothing left and is
        // refused. The two trip flags are written as 0, not left null.
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                                  "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, "
                                  "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, VALOR, VIAGEM_DESCONTAR_ADIANTAMENTO, "
                                  "VIAGEM_DESCONTAR_COMISSAO) VALUES (VORNA_MAT.SQ_OBJETO_CUSTO_ITEM_ENTRADA.NEXTVAL, "
                                  ":ITEM, :NOTA, :MATERIAL, :ALMOXARIFADO, :EMPENHO, :OBJETO, :VALOR, 0, 0)"),
                   linha);
    }
}

// Binds each routine to the qualified name it is called by. The routines read their arguments by
// position, so the order of each list below is part of their contract, while the names can be
// changed without touching the functions.
const PackageRegistrar kPkgItemDistribution([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM"), GeraItemEntradaBem,
                          {{QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), ftFloat, ptInput},
                           {QStringLiteral("QUANTIDADE_NEW"), ftFloat, ptInput}});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM"), ExcluirBem,
                          {{QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), ftFloat, ptInput}});
    std::vector<ne::data::ArgSpec> argumentos;
    // The index of a name in this list is the argument number used in kColunasBem and in
    // IncluirBem: SEQUENCIAL_ITEM_ENTRADA is 2 and CODIGO_BEM_INICIAL is 18. Inserting a name in
    // the middle shifts all those after it, so a new argument is simplest to add at the end.
    for (const char* nome :
         {"SEQUENCIAL_NOTA_ENTRADA", "QUANTIDADE", "SEQUENCIAL_ITEM_ENTRADA", "DESCRICAO_BEM", "COMPLEMENTO_BEM",
          "ID_CATEGORIA_BEM", "ID_MARCA_BEM", "ID_MODELO_BEM", "VALOR_TOTAL", "VALOR_BASE_DEPRECIACAO_BEM",
          "VIDA_UTIL_BEM", "TAXA_DEPRECIACAO_BEM", "VALOR_DEPRECIACAO_ACUMULADA", "CODIGO_OBJETO_CUSTO_BEM",
          "ID_LOCAL_BEM", "RESPONSAVEL_BEM", "ID_BEM", "OBSERVACAO_LOCAL_BEM", "CODIGO_BEM_INICIAL", "VALOR_BASE_CIAP",
          "CREDITA_PIS", "ALIQUOTA_PIS", "CREDITA_COFINS", "ALIQUOTA_COFINS", "ID_AGREGADO",
          "NUMERO_PARCELA_CIAP_BEM", "VALOR_ORIGINAL_CIAP_BEM"})
        argumentos.push_back({QString::fromLatin1(nome), ne::data::FieldType::Unknown, ptInput});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM"), IncluirBem, argumentos);
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA"),
                          GerarParcelaItemEntrada,
                          {{QStringLiteral("SEQUENCIAL_ITEM_ENTRADA"), ftFloat, ptInput},
                           {QStringLiteral("NUMERO_PARCELAS"), ftFloat, ptInput},
                           {QStringLiteral("VALOR_CREDITO"), ftFloat, ptInput},
                           {QStringLiteral("VALOR_PARCELA"), ftFloat, ptInput}});
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE"), GeraLoteValidade,
                          {{QStringLiteral("P_SEQUENCIAL_ITEM_ENTRADA"), ftFloat, ptInput},
                           {QStringLiteral("P_CODIGO_MATERIAL"), ftFloat, ptInput}});
    // Registered under the VORNA_GER package, where the apportionment tables are, although the
    // rows it writes go to VORNA_MAT.
    registry.AddProcedure(QStringLiteral("VORNA_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_DISTRIBUICAO_ENTRADA"),
                          IncluirDistribuicaoEntrada,
                          {{QStringLiteral("P_ID_TABELA_RATEIO"), ftFloat, ptInput},
                           {QStringLiteral("P_CODIGO_ALMOXARIFADO"), ftFloat, ptInput},
                           {QStringLiteral("P_CODIGO_MATERIAL"), ftFloat, ptInput},
                           {QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ftFloat, ptInput}});
    // A batch's quantity in the item's unit: the stand-in's products count in it.
    registry.AddMacro(QStringLiteral("VORNA_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA"), QStringLiteral("($2)"),
                      ftFloat);
});

} // namespace
} // namespace ne::server
