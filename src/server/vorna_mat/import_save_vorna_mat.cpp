// The columns the save of an imported invoice writes that the rest of the
// module never needed: the book date, the user and the sender's state of the
// header, the zeroed legacy totals, and the document's own rates and release
// flags of each item; and the model of a referenced document.
#include "server/schema_script.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportSaveVornaMat({
    QStringLiteral("VORNA_MAT"),
    95,
    {
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD DATA_LIVRO DATE"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD USUARIO VARCHAR2(30)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD UF VARCHAR2(2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD COMPLEMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD IMPRESSAO_BASE_ICMS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD BASE_ICMS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ALIQUOTA_ICMS NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD VALOR_ICMS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ISENTOS_ICMS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD OUTRAS_ICMS NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD BASE_IPI NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ALIQUOTA_IPI NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ISENTOS_IPI NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD OUTRAS_IPI NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD NECESSITA_AJUSTE_MANUAL NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD ACERTO_PESSOA_JURIDICA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD VALOR_TRANSFERIDO NUMBER(15,2)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA ADD SEQUENCIAL_CONDICAO_PAGAMENTO NUMBER(10)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ALIQUOTA_ICMS_NFE NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD ALIQUOTA_IPI_NFE NUMBER(7,4)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD SITUACAO_TRIBUTARIA_ICMS VARCHAR2(3)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD LIBERADO_VALOR_ICMS_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD LIBERADO_VALOR_IPI_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD LIBERADO_VALOR_ISS NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD LIBERADO_VALOR_PIS_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD LIBERADO_VALOR_COFINS_NFE NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD IMPOSTO_AUTOMATICO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_ENTRADA_DOCUMENTOS ADD MODELO VARCHAR2(5)"),
    },
    {},
    {},
});

} // namespace
} // namespace ne::server

#include "server/stand_in.h"
#include "platform/data/database.h"
#include "platform/data/params.h"

namespace ne::server {
namespace {

const SchemaRegistrar kImportSaveVorna({
    QStringLiteral("VORNA"),
    95,
    {
        // From this date on, purchase orders are written off when the
        // invoice is closed, not when it is saved.
        QStringLiteral("ALTER TABLE VORNA.CONFIG_VORNA ADD INICIO_BAIXA_OC_FECHAMENTO DATE"),
    },
    {},
    {},
});

const SchemaRegistrar kImportSaveVornaFis({
    QStringLiteral("VORNA_FIS"),
    95,
    {
        // A trip expense an imported invoice records: whether it is taken
        // from the driver's advance or commission, and where it came from
        // ('CI' = cost line of an entry invoice).
        QStringLiteral("CREATE SEQUENCE VORNA_FIS.SQ_CTE_VIAGEM_DESPESA START WITH 1000"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_DESPESA ADD DESCONTA_ADIANTAMENTO NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_DESPESA ADD DEDUZIR_COMISSAO_MOTORISTA NUMBER(1)"),
        QStringLiteral("ALTER TABLE VORNA_FIS.CTE_VIAGEM_DESPESA ADD ORIGEM VARCHAR2(2)"),
    },
    {},
    {},
});

const SchemaRegistrar kImportSaveVornaPcp({
    QStringLiteral("VORNA_PCP"),
    95,
    {
        // The transfer orders an incoming invoice receives, and the boxes its
        // items brought for each.
        QStringLiteral(R"(CREATE TABLE VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA (
            ID_ORDEM_TRANSFERENCIA NUMBER(10) NOT NULL,
            SEQUENCIAL_NOTA_ENTRADA NUMBER(10) NOT NULL,
            QUANTIDADE_CAIXA_NOTA NUMBER(10),
            PRIMARY KEY (ID_ORDEM_TRANSFERENCIA, SEQUENCIAL_NOTA_ENTRADA)))"),
    },
    {},
    {},
});

// The purchase orders an invoice delivered are written off on its entry
// date (DATA_BAIXA), unless already written off.
void AtualizaOrdemCompra(ne::data::ServerCall& call)
{
    ne::data::Params p;
    p.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_MAT.ORDEM_COMPRA SET DATA_BAIXA = (SELECT N.DATA_ENTRADA FROM "
                                     "VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :NOTA) WHERE DATA_BAIXA "
                                     "IS NULL AND EXISTS (SELECT 1 FROM VORNA_MAT.ORDEM_COMPRA_ENTREGUE E WHERE "
                                     "E.SEQUENCIAL_NOTA_ENTRADA = :NOTA AND E.ANO_ORDEM_COMPRA = "
                                     "VORNA_MAT.ORDEM_COMPRA.ANO_ORDEM_COMPRA AND E.NUMERO_ORDEM_COMPRA = "
                                     "VORNA_MAT.ORDEM_COMPRA.NUMERO_ORDEM_COMPRA)"),
                      p);
}

// The boxes of the invoice's items, recorded on each transfer order it receives.
void AtualizaQtdeCxNotaEntrada(ne::data::ServerCall& call)
{
    ne::data::Params p;
    p.CreateParam(ne::data::ftFloat, QStringLiteral("NOTA")).SetAsFloat(call.ArgFloat(0));
    call.Db().ExecSQL(QStringLiteral("UPDATE VORNA_PCP.ORDEM_TRANSFERENCIA_NOTA SET QUANTIDADE_CAIXA_NOTA = (SELECT "
                                     "NVL(SUM(I.QUANTIDADE_CAIXA), 0) FROM VORNA_MAT.ITEM_ENTRADA I WHERE "
                                     "I.SEQUENCIAL_NOTA_ENTRADA = :NOTA) WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"),
                      p);
}

const PackageRegistrar kImportSavePackages([](ne::data::ServerRegistry& registry) {
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_NOTA_ENTRADA.ATUALIZAORDEMCOMPRA"), AtualizaOrdemCompra,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
    registry.AddProcedure(QStringLiteral("VORNA_PCP.PKG_ORDEM_TRANSFERENCIA.ATUALIZA_QTDE_CX_NOTA_ENTRADA"),
                          AtualizaQtdeCxNotaEntrada,
                          {{QStringLiteral("P_SEQUENCIAL_NOTA_ENTRADA"), ne::data::ftFloat, ne::data::ptInput}});
});

} // namespace
} // namespace ne::server
