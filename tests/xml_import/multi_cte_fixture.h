/*
 * Prepares the database for importing the CT-e samples through to a stored invoice. The second
 * function registers the emitters and calls the first for the freight material and tax rules, then
 * adjusts the category and adds states and referenced invoices; a test that needs only the rules
 * calls the first without the rest. Neither creates category 90, so the test must insert it
 * beforehand. The unit PC and material 7101 are also written by MapeiaAmostras, so the two setups
 * are alternatives, not steps to combine.
 */
#pragma once
// What the multi CT-e import of the samples needs besides its rows: the
// freight of the entry category 90 and its rules, the samples' emitters,
// states and referenced invoices.
#include "mapeamento_fixture.h"

#include <tuple>

namespace ne::xml_import::testing {

// The freight of category 90 is material 7101; the automatic rules of the
// category for the samples' routes (Paraná and Santa Catarina into Santa
// Catarina), the ICMS rule only when asked.
inline void RegrasDoFrete(data::Database& db, bool icms)
{
    Executa(db, "INSERT INTO VORNA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('PC', 'PEÇA')");
    testing::Material(db, 7101, "FRETE SOBRE COMPRAS", "PC", 71, {{"PC", 1}});
    // Ties the description 'Frete' in category 90 to material 7101, which is therefore written
    // above.
    Executa(db,
            "INSERT INTO VORNA_MAT.PARAMETRO_IMPORT_XML_CTE (ID_PARAMETRO_IMPORT_XML_CTE, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "MATERIAL_DESCRICAO_DE, CODIGO_MATERIAL, UNIDADE_MEDIDA, CST_ICMS, ALIQUOTA_ICMS, CST_IPI, ALIQUOTA_IPI, "
            "CST_PIS_COFINS, ALIQUOTA_PIS, ALIQUOTA_COFINS) VALUES (1, :P0, 'Frete', 7101, 'PC', '090', 0, '49', 0, '70', "
            "0, 0)",
            {kCategoriaTeste});
    // The two CFOPs the ICMS rules below choose, added only where missing.
    for (const auto& [codigo, tipo] : {std::pair{"1353", "DE"}, std::pair{"2353", "FE"}})
        if (testing::Linha(db, "SELECT 1 FROM VORNA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :P0",
                           {QString::fromLatin1(codigo)})
                .empty())
            Executa(db,
                    "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, "
                    "TIPO_NATUREZA, OPERACAO) VALUES (:P0, 'AQUISIÇÃO DE SERVIÇO DE TRANSPORTE', "
                    "'AQUISIÇÃO DE SERVIÇO DE TRANSPORTE', :P1, 'E')",
                    {QString::fromLatin1(codigo), QString::fromLatin1(tipo)});
    // From Paraná the rule gives 2353 and from Santa Catarina 1353. The ids 9101 and 9102 are the
    // rules' own, not the suppliers'. Without these rows the import ends in the row's error that
    // no ICMS rule was found.
    if (icms)
        for (const auto& [id, origem, cfop] : {std::tuple{9101, "PR", "2353"}, std::tuple{9102, "SC", "1353"}})
            Executa(db,
                    "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_ICMS (ID_PARAMETRO_IMP_ENT_ICMS, "
                    "SEQUENCIAL_CATEGORIA_ENTRADA, UF_ORIGEM, UF_DESTINO, ID_CLASSIFICACAO_FISCAL, DATA_INICIAL, "
                    "CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA, ALIQUOTA_REDUCAO, "
                    "FORMATO_ICMS_ST_RETIDO) VALUES (:P0, :P1, :P2, 'SC', NULL, TO_DATE('01/01/2018', 'DD/MM/YYYY'), "
                    ":P3, '090', 0, 0, NULL)",
                    {id, kCategoriaTeste, QString::fromLatin1(origem), QString::fromLatin1(cfop)});
    // In force from January 2018, before the samples' emission dates in October 2018 and March
    // 2024.
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_IPI (ID_PARAMETRO_IMP_ENT_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
            "DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA) VALUES (9001, :P0, "
            "TO_DATE('01/01/2018', 'DD/MM/YYYY'), '49', 0)",
            {kCategoriaTeste});
    Executa(db,
            "INSERT INTO VORNA_FIS.PARAMETRO_IMP_ENT_PISCOFINS (ID_PARAMETRO_IMP_ENT_PISCOFINS, "
            "SEQUENCIAL_CATEGORIA_ENTRADA, DATA_INICIAL, CODIGO_SITUACAO_TRIBUTARIA, ALIQUOTA_PIS, ALIQUOTA_COFINS) "
            "VALUES (9001, :P0, TO_DATE('01/01/2018', 'DD/MM/YYYY'), '70', 0, 0)",
            {kCategoriaTeste});
}

// Everything the save and the close need besides the rows: the emitters,
// the freight's rules, the category's flags, the samples' states and their
// referenced invoices, closed.
inline void ProntoParaGravar(data::Database& db)
{
    // Comes first because the referenced invoices at the end are written for supplier 9101.
    testing::RegistraEmitentes(db);
    RegrasDoFrete(db, true);
    // An UPDATE, so it changes no row when the category has not been inserted yet.
    Executa(db, "UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET RELACIONAR_DOCUMENTOS = 1, "
                "PERMITIR_TRANSP_INTERESTADUAL = 1, CREDITA_ICMS = 0, CREDITA_IPI = 0, SERVICOS = 1 "
                "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :P0",
            {kCategoriaTeste});
    for (const auto& [uf, nome, orgao] : {std::tuple{"PR", "PARANÁ", 41}, std::tuple{"RS", "RIO GRANDE DO SUL", 43}})
        if (testing::Linha(db, "SELECT 1 FROM VORNA_MAT.ESTADO WHERE UF = :P0", {QString::fromLatin1(uf)}).empty())
            Executa(db,
                    "INSERT INTO VORNA_MAT.ESTADO (UF, NOME, FUSO_HORARIO, CODIGO_ORGAO_SEFAZ, CODIGO_REGIAO_UF) "
                    "VALUES (:P0, :P1, '-03:00', :P2, 4)",
                    {QString::fromLatin1(uf), QString::fromUtf8(nome), orgao});
    // Incremented before use, so the invoices get 990011 and 990012, each number serving as both
    // key and document number.
    int seq = 990010;
    for (const char* referida :
         {"41181022545265000108550270000004041610511676", "02394910232349239234934138491040891884149930"})
        Executa(db,
                "INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_EMPRESA, "
                "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, VALOR_TOTAL, SITUACAO, CHAVE_ACESSO_NFE, "
                "ORIGEM) VALUES (:P0, 9101, 1, :P0, '1', 'NFe', SYSDATE, SYSDATE, 100, 'F', :P1, 'M')",
                {++seq, QString::fromLatin1(referida)});
}

} // namespace ne::xml_import::testing
