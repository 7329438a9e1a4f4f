// The item's tax groups that came last to the item form: the IBS/CBS of the
// tax reform with their release switches, the social-security retention with
// its legal processes, the value-added tax of a foreign company, the
// remittance note and the key of the additions of an import declaration.
//
// VORNA_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA (the stand-in's
// rule): principal = base x rate / 100; additional = the sum over the 15, 20
// and 25 years' bases of base x rate / 100; each rounded half away from zero
// to the cent.
#include "server/schema_script.h"
#include "server/stand_in.h"

#include "platform/util/decimal.h"

namespace ne::server {
namespace {

using ne::data::ftFloat;
using ne::data::ptInput;
using ne::data::ptInputOutput;

std::vector<QString> Colunas()
{
    std::vector<QString> ddl;
    const auto adiciona = [&ddl](const char* coluna, const char* tipo) {
        ddl.push_back(QStringLiteral("ALTER TABLE VORNA_MAT.ITEM_ENTRADA ADD %1 %2")
                          .arg(QString::fromLatin1(coluna), QString::fromLatin1(tipo)));
    };
    adiciona("CST_IBS_CBS", "VARCHAR2(3)");
    adiciona("DESCRICAO_ST_IBSCBS", "VARCHAR2(200)");
    adiciona("ID_CCLASSTRIB_IBS_CBS", "NUMBER(10)");
    adiciona("CCLASS_TRIB", "VARCHAR2(6)");
    adiciona("NOME_CCLASS_TRIB", "VARCHAR2(400)");
    adiciona("BASE_CALCULO_IBS_CBS", "NUMBER(15,2)");
    for (const char* sufixo : {"_UF", "_MUN"}) {
        const QByteArray s(sufixo);
        for (auto [nome, tipo] : {std::pair{"ALIQUOTA_IBS", "NUMBER(7,4)"}, {"PERC_DIFERIMENTO_IBS", "NUMBER(7,4)"},
                                  {"VALOR_DIFERIMENTO_IBS", "NUMBER(15,2)"}, {"ALIQUOTA_REDUCAO_IBS", "NUMBER(7,4)"},
                                  {"ALIQUOTA_EFETIVA_IBS", "NUMBER(7,4)"}, {"VALOR_IBS", "NUMBER(15,2)"}})
            adiciona((QByteArray(nome) + s).constData(), tipo);
        adiciona((QByteArray("VALOR_IBS") + s + "_DEVOLVIDO").constData(), "NUMBER(15,2)");
        adiciona((QByteArray("ALIQUOTA_IBS") + s + "_GOV").constData(), "NUMBER(7,4)");
        adiciona((QByteArray("VALOR_IBS") + s + "_GOV").constData(), "NUMBER(15,2)");
    }
    adiciona("VALOR_IBS", "NUMBER(15,2)");
    for (auto [nome, tipo] : {std::pair{"ALIQUOTA_CBS", "NUMBER(7,4)"}, {"PERC_DIFERIMENTO_CBS", "NUMBER(7,4)"},
                              {"VALOR_DIFERIMENTO_CBS", "NUMBER(15,2)"}, {"VALOR_CBS_DEVOLVIDO", "NUMBER(15,2)"},
                              {"ALIQUOTA_REDUCAO_CBS", "NUMBER(7,4)"}, {"ALIQUOTA_EFETIVA_CBS", "NUMBER(7,4)"},
                              {"VALOR_CBS", "NUMBER(15,2)"}, {"ALIQUOTA_CBS_GOV", "NUMBER(7,4)"},
                              {"VALOR_CBS_GOV", "NUMBER(15,2)"}})
        adiciona(nome, tipo);
    for (const char* liberacao :
         {"LIBERADO_BASE_CALCULO_IBS_CBS", "LIBERADO_VALOR_IBS_UF", "LIBERADO_DIFERIMENTO_IBS_UF",
          "LIBERADO_VALOR_IBS_MUN", "LIBERADO_DIFERIMENTO_IBS_MUN", "LIBERADO_VALOR_CBS", "LIBERADO_DIFERIMENTO_CBS"})
        adiciona(liberacao, "NUMBER(1)");

    // Social-security retention.
    for (const char* flag : {"PREV_POSSUI_CONTRIBUICAO", "LIBERA_RETENCAO_PRINCIPAL", "LIBERA_RETENCAO_ADICIONAL",
                             "PERMITIR_ALIQUOTAS_DIVERSAS"})
        adiciona(flag, "NUMBER(1)");
    adiciona("CODIGO_TIPO_IMPOSTO", "NUMBER(4)");
    adiciona("DESCRICAO_TIPO_IMPOSTO", "VARCHAR2(60)");
    adiciona("CODIGO_TIPO_SERVICO", "NUMBER(10)");
    adiciona("DESCRICAO_TIPO_SERVICO", "VARCHAR2(200)");
    for (const char* aliquota : {"PREV_ALIQUOTA", "PREV_ALIQUOTA_15_ANOS", "PREV_ALIQUOTA_20_ANOS",
                                 "PREV_ALIQUOTA_25_ANOS"})
        adiciona(aliquota, "NUMBER(7,4)");
    for (const char* valor : {"PREV_BASE_CALCULO", "PREV_RETENCAO_PRINCIPAL", "PREV_RETENCAO_SUBCONTRATADO",
                              "PREV_VALOR_PROCESSO_PRINCIPAL", "PREV_TOTAL_PRINCIPAL", "PREV_BASE_15_ANOS",
                              "PREV_BASE_20_ANOS", "PREV_BASE_25_ANOS", "PREV_RETENCAO_ADICIONAL",
                              "PREV_VALOR_PROCESSO_ADICIONAL", "PREV_TOTAL_ADICIONAL", "PREV_TOTAL_GERAL"})
        adiciona(valor, "NUMBER(15,2)");

    // Value-added tax abroad and the storage remittance the item refers to.
    adiciona("IVA_INCISO", "VARCHAR2(20)");
    adiciona("IVA_CAIXA", "VARCHAR2(20)");
    adiciona("NOTA_REMESSA", "NUMBER(10)");

    ddl.push_back(QStringLiteral(R"(CREATE TABLE VORNA_MAT.ITEM_ENTRADA_PROCESSO (
            ID_ITEM_ENTRADA_PROCESSO NUMBER(10) NOT NULL,
            SEQUENCIAL_ITEM_ENTRADA NUMBER(10) NOT NULL,
            TIPO VARCHAR2(1) NOT NULL,
            ID_REINF_PROCESSO_SUSPENSAO NUMBER(10),
            VALOR NUMBER(15,2),
            PRIMARY KEY (ID_ITEM_ENTRADA_PROCESSO)))"));
    ddl.push_back(QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_ITEM_ENTRADA_PROCESSO START WITH 1"));
    // The additions' table comes with the item checks; their keys from here.
    ddl.push_back(QStringLiteral("CREATE SEQUENCE VORNA_MAT.SQ_ITEM_ENTRADA_ADICAO START WITH 1"));
    // Suppliers that pay their social security on gross revenue (CPRB).
    ddl.push_back(QStringLiteral("ALTER TABLE VORNA_MAT.FORNECEDOR ADD PREVIDENCIA_SOBRE_RECEITA_BRU NUMBER(1)"));
    // The exit invoices an item may return from storage.
    ddl.push_back(QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD DATA_SAIDA DATE"));
    ddl.push_back(QStringLiteral("ALTER TABLE VORNA_MAT.NOTA_SAIDA ADD SEQUENCIAL_CATEGORIA_PEDIDO NUMBER(6)"));
    return ddl;
}

const SchemaRegistrar kItemTaxGroupsVornaMat({
    QStringLiteral("VORNA_MAT"),
    137,
    Colunas(),
    {},
    {
        // A storage remittance of company 1 to the supplier of invoice 1 (as a client), of the detergent.
        QStringLiteral(R"(INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, ID_ENTIDADE)
            SELECT 601, F.RAZAO_SOCIAL, F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F
             WHERE F.CODIGO_FORNECEDOR = (SELECT N.CODIGO_FORNECEDOR FROM VORNA_MAT.NOTA_ENTRADA N
                                           WHERE N.SEQUENCIAL_NOTA_ENTRADA = 1))"),
        QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SERIE,
            CODIGO_CLIENTE, SITUACAO, DATA_SAIDA, SEQUENCIAL_CATEGORIA_PEDIDO)
            VALUES (7001, 1, 88001, '1', 601, 'I', TRUNC(SYSDATE) - 30, 2))"),
        QStringLiteral(R"(INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA,
            SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (1, 7001, 503, 100))"),
    },
    {},
});

Decimal Retencao(ne::data::ServerCall& call, int base, int aliquota)
{
    return (Decimal::FromDouble(call.ArgFloat(base)) * Decimal::FromDouble(call.ArgFloat(aliquota)) / Decimal(100))
        .Round(2, RoundingMode::HalfUp);
}

void CalcularImpostosPrevidencia(ne::data::ServerCall& call)
{
    call.SetOut(2, Retencao(call, 0, 1).ToDouble());
    call.SetOut(9, (Retencao(call, 3, 4) + Retencao(call, 5, 6) + Retencao(call, 7, 8)).ToDouble());
}

const PackageRegistrar kPkgItemEntradaPrevidencia([](ne::data::ServerRegistry& registry) {
    std::vector<ne::data::ArgSpec> argumentos;
    for (const char* nome : {"P_PREV_BASE_CALCULO", "P_PREV_ALIQUOTA", "P_VALOR_PRINCIPAL", "P_PREV_BASE_15_ANOS",
                             "P_PREV_ALIQUOTA_15_ANOS", "P_PREV_BASE_20_ANOS", "P_PREV_ALIQUOTA_20_ANOS",
                             "P_PREV_BASE_25_ANOS", "P_PREV_ALIQUOTA_25_ANOS", "P_VALOR_ADICIONAL"}) {
        const QString n = QString::fromLatin1(nome);
        argumentos.push_back({n, ftFloat, n.startsWith(u"P_VALOR") ? ptInputOutput : ptInput});
    }
    registry.AddProcedure(QStringLiteral("VORNA_MAT.PKG_ITEM_ENTRADA.CALCULAR_IMPOSTOS_PREVIDENCIA"),
                          CalcularImpostosPrevidencia, argumentos);
});

} // namespace
} // namespace ne::server
