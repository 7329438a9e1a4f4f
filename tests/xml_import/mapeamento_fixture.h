/*
 * Fills the test database so that the sample documents find their suppliers, materials and learned
 * codes. All the SQL goes through two helpers, one that executes and one that reads a single row,
 * which bind their values by position; the rest build on them. The closing function makes the
 * emitters, the entry category and the materials first, then the supplier products and learned
 * codes that point at them. Of the rows written, only cities and postcodes are looked up before
 * being inserted, so a second call on the same database would try to insert the others again.
 */
#pragma once
// The samples' parties and products as the company knows them: each
// sample's emitter registered as a supplier, the products of the NF-e
// samples mapped to materials of the company (with their units and
// classifications), and an entry category of the test's own (90) with the
// CFOP and situations learned for it.
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>
#include <vector>

namespace ne::xml_import::testing {

inline constexpr int kCategoriaTeste = 90;

// Values are bound in list order as P0, P1 and so on, and a statement may use one of them twice,
// as the entity insert does with :P0. The text is read as UTF-8 because statements carry accented
// literals.
inline void Executa(data::Database& db, const char* sql, std::initializer_list<QVariant> valores = {})
{
    data::Params p;
    int i = 0;
    for (const QVariant& v : valores)
        p.CreateParam(data::ftUnknown, QStringLiteral("P%1").arg(i++)).SetValue(v);
    db.ExecSQL(QString::fromUtf8(sql), p);
}

// The first row of a SELECT with its values bound (empty when none).
inline std::vector<QVariant> Linha(data::Database& db, const char* sql, std::initializer_list<QVariant> valores = {})
{
    // Callers test the result with empty() to see whether a row exists; front() is only valid when
    // the SELECT is sure to give a row, as COUNT(*) is.
    data::Params p;
    int i = 0;
    for (const QVariant& v : valores)
        p.CreateParam(data::ftUnknown, QStringLiteral("P%1").arg(i++)).SetValue(v);
    return db.SelectRow(QString::fromUtf8(sql), p);
}

// The emitters of the samples (suppliers 9101 to 9104).
inline void RegistraEmitentes(data::Database& db)
{
    struct Emitente {
        int id;
        const char* cnpj;
        const char* nome;
        const char* cep;
        int cidade;
        const char* uf;
    };
    const Emitente emitentes[] = {
        {9101, "75277525000178", "Eletro Componentes Sul Ltda", "89120-000", 4202404, "SC"},
        {9102, "00127786000102", "Contribuinte A", "68501-535", 1504208, "PA"},
        {9103, "92382301841312", "Transportes Rodovia Ltda", "88010-000", 4205407, "SC"},
        {9104, "28796029000140", "Transportadora Homologação", "80010-001", 4106902, "PR"},
    };
    for (const Emitente& e : emitentes) {
        const QString uf = QString::fromLatin1(e.uf), cep = QString::fromLatin1(e.cep);
        // The city goes in before the postcode that carries its code, and each only if missing.
        if (Linha(db, "SELECT 1 FROM VORNA_FIN.CIDADE WHERE CODIGO_CIDADE = :P0", {e.cidade}).empty())
            Executa(db, "INSERT INTO VORNA_FIN.CIDADE (CODIGO_CIDADE, NOME, UF) VALUES (:P0, 'Cidade', :P1)",
                    {e.cidade, uf});
        if (Linha(db, "SELECT 1 FROM VORNA_FIN.CEP WHERE CEP = :P0", {cep}).empty())
            Executa(db, "INSERT INTO VORNA_FIN.CEP (CEP, CODIGO_CIDADE) VALUES (:P0, :P1)", {cep, e.cidade});
        Executa(db,
                "INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
                "SIMPLES_NACIONAL, CPF_CNPJ, CEP, UF) VALUES (:P0, :P0, :P1, 'J', 1, 0, :P2, :P3, :P4)",
                {e.id, QString::fromUtf8(e.nome), QString::fromLatin1(e.cnpj), cep, uf});
        // The supplier reuses the entity's number: 9101 is both ID_ENTIDADE and CODIGO_FORNECEDOR,
        // and the entity is written first because the supplier row points to it.
        Executa(db,
                "INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, CEP, ID_ENTIDADE, "
                "SITUACAO) VALUES (:P0, :P1, :P2, :P3, :P4, :P0, 'A')",
                {e.id, QString::fromUtf8(e.nome), QString::fromLatin1(e.cnpj), uf, cep});
    }
}

// A material of the company: code, name, stock unit, classification, and
// its conversions (unit, factor).
inline void Material(data::Database& db, int codigo, const char* nome, const char* unidade, int classificacao,
                     std::initializer_list<std::pair<const char*, double>> conversoes, const char* situacao = "D")
{
    Executa(db,
            "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, UNIDADE, ATIVO, SITUACAO, APLICACAO_DIRETA, "
            "CODIGO_ALMOXARIFADO, ID_CLASSIFICACAO_FISCAL) VALUES (:P0, :P1, :P2, 1, :P3, 0, 1, :P4)",
            {codigo, QString::fromUtf8(nome), QString::fromLatin1(unidade), QString::fromLatin1(situacao),
             classificacao});
    // Stock in warehouse 1, the one the material row names. Without this row the save of an
    // imported document is refused with a text about the warehouse.
    Executa(db, "INSERT INTO VORNA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ATIVO) VALUES (:P0, 1, '1')",
            {codigo});
    // One row per pair: material 7103 gets PC with factor 1 and CX with factor 12; an empty list
    // writes none.
    for (const auto& [un, fator] : conversoes)
        Executa(db,
                "INSERT INTO VORNA_MAT.CONVERSAO_UNIDADE (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO, FATOR_CONVERSAO, "
                "UNIDADE_DEFAULT) VALUES (:P0, :P1, :P2, 0)",
                {codigo, QString::fromLatin1(un), fator});
}

// Ties the code a supplier gives a product to a material of the company. The code is bound as
// text, which keeps leading zeros such as those of 0141400002.
inline void ProdutoDoFornecedor(data::Database& db, int fornecedor, const char* produto, int material)
{
    Executa(db,
            "INSERT INTO VORNA_MAT.MATERIAL_FORNECEDOR (SEQUENCIAL_MATERIAL_FORNECEDOR, CODIGO_FORNECEDOR, "
            "CODIGO_MATERIAL_FORNECEDOR, CODIGO_MATERIAL) VALUES (VORNA_MAT.SQ_MATERIAL_FORNECEDOR.NEXTVAL, :P0, :P1, :P2)",
            {fornecedor, QString::fromLatin1(produto), material});
}

// What category 90 learned: CFOP, ICMS, IPI and PIS/COFINS "De" to "Para".
inline void Aprende(data::Database& db, const char* tabela, const char* de, const char* para)
{
    const QString t = QString::fromLatin1(tabela);
    // Each text stops at its sequence's name and the statement below completes it with .NEXTVAL
    // and the three values, so all four tables must list category, De and Para in that order. Any
    // tabela other than NAT, ICMS or IPI, PIS among them, goes to the PIS/COFINS table.
    const char* colunas = t == u"NAT" ? "DEPARA_NATUREZA_OPERACAO (ID_DEPARA_NATUREZA_OPERACAO, "
                                        "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_NATUREZA_OPERACAO_DE, "
                                        "CODIGO_NATUREZA_OPERACAO_PARA) VALUES (VORNA_MAT.SQ_DEPARA_NATUREZA_OPERACAO"
                          : t == u"ICMS" ? "DEPARA_SITUACAO_TRIBUTARIA (ID_DEPARA_ST, SEQUENCIAL_CATEGORIA_ENTRADA, "
                                           "CODIGO_ST_DE, CODIGO_ST_PARA) VALUES (VORNA_MAT.SQ_DEPARA_SITUACAO_TRIBUTARIA"
                          : t == u"IPI" ? "DEPARA_SITUACAO_TRIBUTARIA_IPI (ID_DEPARA_ST_IPI, SEQUENCIAL_CATEGORIA_ENTRADA, "
                                          "CODIGO_SITUACAO_IPI_DE, CODIGO_SITUACAO_IPI_PARA) VALUES "
                                          "(VORNA_MAT.SQ_DEPARA_ST_IPI"
                                        : "DEPARA_ST_PIS_COFINS (ID_DEPARA_ST_PIS_COFINS, SEQUENCIAL_CATEGORIA_ENTRADA, "
                                          "CODIGO_ST_PIS_COFINS_DE, CODIGO_ST_PIS_COFINS_PARA) VALUES "
                                          "(VORNA_MAT.SQ_DEPARA_ST_PIS_COFINS";
    // The UTF-8 bytes are a temporary that lives until Executa returns, long enough for it to make
    // its own text from them.
    Executa(db, (QStringLiteral("INSERT INTO VORNA_MAT.") + QString::fromLatin1(colunas) +
                 QStringLiteral(".NEXTVAL, :P0, :P1, :P2)"))
                    .toUtf8()
                    .constData(),
            {kCategoriaTeste, QString::fromLatin1(de), QString::fromLatin1(para)});
}

// Category 90, its learned codes and the samples' products (materials 7101 to 7104).
inline void MapeiaAmostras(data::Database& db)
{
    RegistraEmitentes(db);
    Executa(db,
            "INSERT INTO VORNA_MAT.CATEGORIA_NOTA_ENTRADA (SEQUENCIAL_CATEGORIA_ENTRADA, DESCRICAO, DEVOLUCAO, FRETE, "
            "NOTA_COMPLEMENTO, ATIVA, CREDITA_ICMS, CREDITA_IPI, SERVICOS, PERMITIR_TRANSP_INTERESTADUAL, "
            "OBRIGATORIO_ORDEM_COMPRA) VALUES (:P0, 'COMPRA IMPORTADA', 0, 0, 0, 1, 1, 1, 0, 0, 0)",
            {kCategoriaTeste});
    Executa(db, "INSERT INTO VORNA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('PC', 'PEÇA')");
    // The first digit picks the type: 1403 is written as DE and 2403 as FE.
    for (const auto& [codigo, nome] : {std::pair{"1403", "COMPRA PARA COMERCIALIZAÇÃO EM ST"},
                                       std::pair{"2403", "COMPRA PARA COMERCIALIZAÇÃO EM ST - FORA DO ESTADO"}})
        Executa(db,
                "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, TIPO_NATUREZA, "
                "OPERACAO) VALUES (:P0, :P1, :P1, :P2, 'E')",
                {QString::fromLatin1(codigo), QString::fromUtf8(nome),
                 QString::fromLatin1(codigo[0] == '1' ? "DE" : "FE")});
    Material(db, 7101, "RESISTÊNCIA 1800 W", "PC", 71, {{"PC", 1}});
    Material(db, 7102, "RESISTÊNCIA 1200 W", "PC", 72, {{"PC", 1}});
    Material(db, 7103, "CHAVE SELETORA", "PC", 71, {{"PC", 1}, {"CX", 12}});
    Material(db, 7104, "POLPA DE ACEROLA", "UN", 73, {{"UN", 1}});
    // The product of the first sample item, which the synthetic documents swap for their own
    // codes.
    ProdutoDoFornecedor(db, 9101, "0141400002", 7101);
    ProdutoDoFornecedor(db, 9101, "0141400001", 7102);
    ProdutoDoFornecedor(db, 9101, "0149000059", 7103);
    ProdutoDoFornecedor(db, 9102, "98007", 7104);
    Aprende(db, "NAT", "3101", "1101");
    Aprende(db, "NAT", "5405", "1403");
    // The De code starts with the item's origin: 200 for origin 2 and 000 for origin 0, both of
    // which the synthetic documents use.
    Aprende(db, "ICMS", "200", "000");
    Aprende(db, "ICMS", "000", "000");
    Aprende(db, "IPI", "000", "49");
    Aprende(db, "PIS", "02", "50");
}

} // namespace ne::xml_import::testing
