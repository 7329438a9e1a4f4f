// What the items, close and reopen of an incoming invoice read and write in
// the materials schema: the tax lines generated from the items
// (VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM), the return
// documents an invoice may be tied to, the users who may write divergences
// off, and the settings of the close road; with the configuration and
// finance settings it reads.
#include "server/schema_script.h"
#include "server/server_values.h"
#include "server/stand_in.h"

#include "platform/data/database.h"

namespace ne::server {
namespace {

const SchemaRegistrar kItemsCloseVornaMat({
    QStringLiteral("VORNA_MAT"),
    80,
    {
        // An invoice that enters goods a customer gave back is tied to the
        // return document, and through it to the exit invoice's NF-e.
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_SAIDA (
            SEQUENCIAL_NOTA_SAIDA NUMBER(10) NOT NULL,
            ID_NOTA_FISCAL NUMBER(10),
            SEQUENCIAL_PEDIDO NUMBER(10),
            PRIMARY KEY (SEQUENCIAL_NOTA_SAIDA)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.NOTA_DEVOLUCAO (
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_SAIDA NUMBER(10),
            PRIMARY KEY (ID_NOTA_DEVOLUCAO)))"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.ENTRADA_NOTA_DEVOLUCAO (
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            ID_NOTA_DEVOLUCAO NUMBER(10) NOT NULL,
            PRIMARY KEY (SEQUENCIAL_NOTA_ENTRADA, ID_NOTA_DEVOLUCAO)))"),
        // 1: writing divergences off needs the login of a user listed below.
        QStringLiteral("ALTER TABLE VORNA_MAT.PARAMETRO_MATERIAIS ADD PERMITE_BAIXAR_DIVERGENCIA_NE NUMBER(1)"),
        QStringLiteral(R"(CREATE TABLE VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (
            CODIGO_EMPRESA NUMBER(4) NOT NULL,
            USUARIO VARCHAR2(30) NOT NULL,
            PRIMARY KEY (CODIGO_EMPRESA, USUARIO)))"),
        // 1: the document's state at SEFAZ is queried before a close.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD VALIDA_SITUACAO_NE_FECHAMENTO NUMBER(1)"),
        // 2: divergences of the physical reception cannot be written off.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD VERSAO_CONTROLE_ESTOQUE NUMBER(1)"),
        // Payables past financial approval ('V' seen, 'A' approved; 'C' cancelled).
        QStringLiteral("ALTER TABLE VORNA_FIN.TITULO_PAGAR ADD SITUACAO_APROVACAO VARCHAR2(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.ESPECIE_TITULO ADD NECESSITA_APROVACAO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD APROVA_TITULO_FECHAMENTO_NOTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIN.PARAMETROS ADD PERMITE_APROVACAO_CRIADOR NUMBER(1)"),
        // An item's share of the invoice's accessory expenses, and whether the
        // invoice discount stays out of its ICMS base (1).
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ACRESCIMO_NOTA NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD NAO_CONSIDERA_DESCONTO NUMBER(1)"),
        // A reception's processing ends with the close of its invoice.
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD DATA_FIM_PROCESSO DATE"),
        QStringLiteral("ALTER TABLE VORNA_VEN.RECEPCAO_PRODUTO ADD USUARIO_FIM_PROCESSO VARCHAR2(30)"),
    },
    {
        QStringLiteral("UPDATE VORNA.CONFIG_VORNA SET VALIDA_SITUACAO_NE_FECHAMENTO = 0, VERSAO_CONTROLE_ESTOQUE = 1"),
    },
    {
        QStringLiteral("UPDATE VORNA_MAT.PARAMETRO_MATERIAIS SET PERMITE_BAIXAR_DIVERGENCIA_NE = 0"),
        QStringLiteral("INSERT INTO VORNA_MAT.PARAMETRO_MATERIAIS_USUARIO_CP (CODIGO_EMPRESA, USUARIO) VALUES (1, 'SUPERVISOR')"),
        QStringLiteral("UPDATE VORNA_FIN.PARAMETROS SET APROVA_TITULO_FECHAMENTO_NOTA = 1, PERMITE_APROVACAO_CRIADOR = 0"),
    },
});

// One generated line per tax, operation (CFOP), taxation class and rate of
// the invoice's items: ICMS (tax 1) and IPI (tax 2), with what the items
// credit. Lines are only added: the caller removes the generated ones first.
void GeraTributacaoItem(ne::data::ServerCall& call)
{
    ne::data::Database& db = call.Db();
    ne::data::Params nota;
    nota.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    struct Imposto {
        int codigo;
        const char* base;
        const char* aliquota;
        const char* valor;
        const char* credita;
    };
    for (const Imposto& imposto : {Imposto{1, "BASE_CALCULO_ICMS", "ICMS", "VALOR_ICMS_NFE", "CREDITA_ICMS"},
                                   Imposto{2, "BASE_CALCULO_IPI", "IPI", "VALOR_IPI_NFE", "CREDITA_IPI"}}) {
        // Column names come from the fixed table above, never from input.
        const QString sql =
            QStringLiteral("SELECT I.CODIGO_NATUREZA_OPERACAO, NVL(I.CODIGO_TIPO_TRIBUTACAO, 1), NVL(I.%2, 0), "
                           "SUM(NVL(I.%1, 0)), SUM(NVL(I.%3, 0)), "
                           "SUM(CASE WHEN NVL(I.%4, 0) = 1 THEN NVL(I.%3, 0) ELSE 0 END) "
                           "FROM VORNA_MAT.ITEM_ENTRADA I WHERE I.SEQUENCIAL_NOTA_ENTRADA = :NOTA "
                           "AND (NVL(I.%1, 0) <> 0 OR NVL(I.%3, 0) <> 0) "
                           "GROUP BY I.CODIGO_NATUREZA_OPERACAO, NVL(I.CODIGO_TIPO_TRIBUTACAO, 1), NVL(I.%2, 0) "
                           "ORDER BY 1, 2, 3")
                .arg(QLatin1String(imposto.base), QLatin1String(imposto.aliquota), QLatin1String(imposto.valor),
                     QLatin1String(imposto.credita));
        for (const auto& linha : SelectRows(db, sql, nota)) {
            ne::data::Params insert;
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
            insert.CreateParam(ne::data::ftInteger, QStringLiteral("IMPOSTO")).SetAsInteger(imposto.codigo);
            insert.CreateParam(ne::data::ftString, QStringLiteral("CFOP")).SetValue(linha[0]);
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("TRIBUTACAO")).SetValue(linha[1]);
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("ALIQUOTA")).SetValue(linha[2]);
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("BASE")).SetValue(linha[3]);
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("CALCULADO")).SetValue(linha[4]);
            insert.CreateParam(ne::data::ftFloat, QStringLiteral("CREDITADO")).SetValue(linha[5]);
            db.ExecSQL(QStringLiteral("INSERT INTO VORNA_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, "
                                      "SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, "
                                      "CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CALCULADO, "
                                      "IMPOSTO_CREDITADO, DESTACADO, ORIGEM) "
                                      "VALUES (VORNA_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL, :NOTA, :IMPOSTO, :TRIBUTACAO, "
                                      ":CFOP, :BASE, :ALIQUOTA, :CALCULADO, :CREDITADO, 1, 'A')"),
                       insert);
        }
    }
}

const PackageRegistrar kPkgTributacaoEntrada([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM"), GeraTributacaoItem,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
