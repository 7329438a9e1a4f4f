// What the payables of an incoming invoice take from the materials schema:
// the species and numbering of the company's invoice payables, the routine
// that charges a payable to the invoice's cost objects, and a carrier's
// freight invoice whose payables follow the carrier's instalment plan.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kPayablesVornaMat({
    QStringLiteral("VORNA_MAT"),
    105,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD SEQUENCIAL_ESPECIE_DEFAULT NUMBER(6)"),
        // 1: an invoice's payables are numbered with its complement number.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD COMPLEMENTO_TITULO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.CATEGORIA_NOTA_ENTRADA ADD SEQUENCIAL_ESPECIE_TITULO NUMBER(6)"),
        // The commitment a supplier's payables are charged to by default.
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD CODIGO_EMPENHO NUMBER(8)"),
        // 1: purchasing blocked the supplier; nothing is paid to it.
        QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD BLOQUEADO NUMBER(1)"),
    },
    {},
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET SEQUENCIAL_ESPECIE_DEFAULT = 1, COMPLEMENTO_TITULO = 0"),
        QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET SEQUENCIAL_ESPECIE_TITULO = 3 "
                       "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2"),
        // A freight bill of 1000.00 of the carrier with an instalment plan
        // (entered three months ago, out of the workbench's default period),
        // its cost charged 60/40 to slaughter and maintenance.
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
            CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, TOTAL_PRODUTOS,
            ORIGEM, CONFERIDA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, TIPO_FRETE,
            ID_MODELO_DOCUMENTO_EFD, IMPORTADA, TIPO_DOCUMENTOS_RELACIONADOS)
            VALUES (10501, 112, 1, 8830, '1', 'CT', TRUNC(SYSDATE) - 92, TRUNC(SYSDATE) - 90, 1000.00, 1000.00,
            'M', 'N', 'D', 2, 1, 'C', 1, 0, 'NE'))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA,
            SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR)
            VALUES (10501, 1, 10501, 10, 600.00))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA,
            SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR)
            VALUES (10502, 1, 10501, 20, 400.00))"),
    },
});

// Replaces the invoice-made cost rows ('N') of a payable: its amount over
// the cost objects of the invoice's items, in proportion to what each
// carries, the last object taking the cents of the rounding. The payable's
// due date (third argument) is the server's to use; the split here does not
// depend on it.
void GeraCustoTituloPagar(ne::data::ServerCall& call)
{
    ne::data::Params chaves;
    chaves.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    chaves.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(call.ArgFloat(1));
    ne::data::Database& db = call.Db();
    db.ExecSQL(QStringLiteral("DELETE FROM VORNA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO "
                              "AND ORIGEM = 'N' AND :NOTA IS NOT NULL"),
               chaves);
    const std::vector<QVariant> titulo = db.SelectRow(
        QStringLiteral("SELECT VALOR FROM VORNA_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :TITULO"), chaves);
    if (titulo.empty())
        return;
    const auto objetos = SelectRows(db,
                                    QStringLiteral("SELECT CODIGO_OBJETO_CUSTO, SUM(VALOR) FROM "
                                                   "VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                                                   "AND :TITULO IS NOT NULL GROUP BY CODIGO_OBJETO_CUSTO "
                                                   "HAVING SUM(VALOR) > 0 ORDER BY CODIGO_OBJETO_CUSTO"),
                                    chaves);
    if (objetos.empty())
        return;
    std::vector<Decimal> pesos;
    for (const auto& objeto : objetos)
        pesos.push_back(DecimalOf(objeto[1]));
    const std::vector<Decimal> partes = Distribute(DecimalOf(titulo[0]), pesos, 2, RemainderTo::Last);
    for (std::size_t i = 0; i < objetos.size(); ++i) {
        ne::data::Params linha;
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("TITULO")).SetAsFloat(call.ArgFloat(1));
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("OBJETO")).SetValue(objetos[i][0]);
        linha.CreateParam(ne::data::ftFloat, QStringLiteral("VALOR")).SetValue(ParamValue(partes[i]));
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, "
                                  "SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES "
                                  "(VORNA_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, :TITULO, :OBJETO, :VALOR, 'N')"),
                   linha);
    }
}

const PackageRegistrar kPkgNotaEntradaCusto([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR"),
                          GeraCustoTituloPagar,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_SEQUENCIAL_TITULO_PAGAR"), ne::data::ftFloat, ne::data::ptInput},
                           {QStringLiteral("P_DATA_VENCIMENTO"), ne::data::ftDateTime, ne::data::ptInput}});
});

// The supplier's situation as purchasing sees it: 'B' blocked, else its
// register's own situation.
const PackageRegistrar kSituacaoFornecedor([](ne::data::ServerRegistry& registry) {
    registry.AddMacro(QStringLiteral("VORNA_MAT.SITUACAO_FORNECEDOR"),
                      QStringLiteral("(SELECT CASE WHEN NVL(FSF.BLOQUEADO, 0) = 1 THEN 'B' ELSE FSF.SITUACAO END "
                                     "FROM VORNA_MAT.FORNECEDOR FSF WHERE FSF.CODIGO_FORNECEDOR = ($1))"),
                      ne::data::ftString);
});

} // namespace
} // namespace ne::server
