// The entry-tax rules of the demo's other kinds of entry. Each category that
// takes the automatic rules (a customer return does not) gets the rules of
// the purchase of materials, so every demo material from every demo supplier
// finds its ICMS, IPI and PIS/COFINS there too; freight takes the transport
// CFOPs and an import from abroad the import CFOP, with the PIS/COFINS credit
// bases and types those CFOPs allow.
#include "server/schema_script.h"

#include <utility>

namespace ne::server {
namespace {

// The categories of the demo that take the automatic rules, besides 1.
const int kCategorias[] = {2, 4, 5, 20, 22, 23, 24, 25, 26, 27};

struct TabelaDeRegras {
    const char* tabela;
    const char* chave;
    const char* colunas;  // every column after the key and the category
};

const TabelaDeRegras kTabelas[] = {
    {"VORNA_FIS.PARAMETRO_IMP_ENT_ICMS", "ID_PARAMETRO_IMP_ENT_ICMS",
     "UF_ORIGEM, UF_DESTINO, NATUREZA_ESTABELECIMENTO, ENQUADRAMENTO_ESTABELECIMENTO, ID_CLASSIFICACAO_FISCAL, "
     "DATA_INICIAL, DATA_FINAL, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, "
     "PERC_ST_INTERNO, PERC_ST_MVA, PERC_ST_REDUCAO, ALIQUOTA_DIFERIMENTO, ALIQUOTA_DIFERENCIAL, CREDITA_ICMS, "
     "CREDITA_ICMS_ST, CREDITA_DIFERENCIAL_ALIQUOTA, FORMATO_ICMS_ST_RETIDO, ALIQUOTA_ORIGEM, ALIQUOTA_ICMS_INTERNO, "
     "MOTIVO_REDUCAO_AD_REM, ALIQUOTA_AD_REM_ICMS_RET_ANT, ALIQUOTA_DESTINO, DIFAL_FORMA_CALCULO, USUARIO_CRIACAO, "
     "DATA_CRIACAO"},
    {"VORNA_FIS.PARAMETRO_IMP_ENT_IPI", "ID_PARAMETRO_IMP_ENT_IPI",
     "ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, DATA_FINAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, "
     "CREDITA_IPI, DEBITA_IPI, USUARIO_CRIACAO, DATA_CRIACAO"},
    {"VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS", "ID_PARAMETRO_IMP_ENT_PISCOFINS",
     "ENQUADRAMENTO_ESTABELECIMENTO, ID_ENTIDADE, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, DATA_FINAL, "
     "CODIGO_BASE_CREDITO, CODIGO_TIPO_CREDITO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS, "
     "CREDITO_PRESUMIDO, CREDITA_PIS, CREDITA_COFINS, USUARIO_CRIACAO, DATA_CRIACAO"},
};

std::vector<QString> Regras()
{
    std::vector<QString> regras;
    // A copy's key is the rule's own plus a hundred times its category.
    for (const int categoria : kCategorias)
        for (const TabelaDeRegras& t : kTabelas)
            regras.push_back(QStringLiteral("INSERT INTO %1 (%2, SEQUENCIAL_CATEGORIA_ENTRADA, %3) SELECT %2 + %4, %5, %3 "
                                            "FROM %1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1")
                                 .arg(QString::fromLatin1(t.tabela), QString::fromLatin1(t.chave),
                                      QString::fromLatin1(t.colunas))
                                 .arg(100 * categoria)
                                 .arg(categoria));
    // Freight bought inside the state and from outside it.
    regras.push_back(QStringLiteral("UPDATE VORNA_FIS.PARAMETRO_IMP_ENT_ICMS SET CODIGO_NATUREZA_OPERACAO = "
                                    "DECODE(UF_ORIGEM, UF_DESTINO, '1352', '2352') WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 2"));
    // Goods imported into Santa Catarina: the ICMS of the clearance is
    // credited; what is bought for the industry (packaging, cleaning of the
    // plant) enters on 3101, goods for resale on 3102.
    regras.push_back(QStringLiteral(
        "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, SEQUENCIAL_CATEGORIA_ENTRADA, "
        "UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, CODIGO_NATUREZA_OPERACAO, "
        "CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, CREDITA_ICMS, CREDITA_ICMS_ST, "
        "CREDITA_DIFERENCIAL_ALIQUOTA, MOTIVO_REDUCAO_AD_REM, USUARIO_CRIACAO, DATA_CRIACAO) "
        "VALUES (2390, 23, 'EX', 'SC', NULL, TO_DATE('01/01/2024', 'DD/MM/YYYY'), '3101', '000', 17, 0, 1, 0, 0, 9, "
        "'FISCAL', TO_DATE('02/01/2024', 'DD/MM/YYYY'))"));
    // The import and the freight of a purchase take the PIS/COFINS credit of
    // the goods bought: bases 1 and 2 with their credit types.
    for (const char* cfop : {"3101", "3102", "1352", "2352"})
        for (const auto& [base, tipo] : {std::pair{1, 101}, std::pair{2, 106}}) {
            regras.push_back(QStringLiteral("INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, "
                                            "CODIGO_NATUREZA_OPERACAO) VALUES (%1, '%2')")
                                 .arg(base)
                                 .arg(QLatin1String(cfop)));
            regras.push_back(QStringLiteral("INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, "
                                            "CODIGO_NATUREZA_OPERACAO) VALUES (%1, '%2')")
                                 .arg(tipo)
                                 .arg(QLatin1String(cfop)));
        }
    return regras;
}

// After the purchase's own rules.
const SchemaRegistrar kEntryCategoriesVornaFis({QStringLiteral("VORNA_FIS"), 80, {}, {}, Regras()});

} // namespace
} // namespace ne::server
