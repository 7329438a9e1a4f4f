#pragma once
// What the earlier layouts' tests share: the hand-written documents of the
// folder's fixtures and the samples' emitters registered as suppliers.
#include "../xml_import/mapeamento_fixture.h"

#include "xml_import/nota_entrada_de_para_v3.h"

#include "platform/data/memtable.h"
#include "support/test_paths.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <map>

namespace ne::xml_import::testing {

inline QByteArray FixtureAnterior(const QString& nome)
{
    QFile f(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/xml_import_anterior/fixtures/") + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return f.readAll();
}

// An active entity of São Paulo that is a supplier of the same code.
inline void FornecedorAnterior(data::Database& db, int id, const char* cnpj, const char* nome)
{
    Executa(db,
            "INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA, "
            "SIMPLES_NACIONAL, CPF_CNPJ, UF) VALUES (:P0, :P0, :P1, 'J', 1, 0, :P2, 'SP')",
            {id, QString::fromUtf8(nome), QString::fromLatin1(cnpj)});
    Executa(db,
            "INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, CGC, UF, ID_ENTIDADE, SITUACAO) "
            "VALUES (:P0, :P1, :P2, 'SP', :P0, 'A')",
            {id, QString::fromUtf8(nome), QString::fromLatin1(cnpj)});
}

// What the samples of the earlier layouts need to be saved in category 90:
// their products as materials, the entry CFOPs with their credits and the
// codes the category learned. The suppliers are the caller's.
inline void PreparaGravacaoAnterior(data::Database& db)
{
    Material(db, 7105, "ALGODÃO EM PLUMA", "KG", 73, {{"KG", 1}});
    Material(db, 7106, "FRETE SOBRE COMPRAS", "UN", 73, {{"UN", 1}});
    ProdutoDoFornecedor(db, 9201, "11231412300", 7101);
    ProdutoDoFornecedor(db, 9201, "41161957200", 7102);
    ProdutoDoFornecedor(db, 9201, "11191602002", 7103);
    ProdutoDoFornecedor(db, 9202, "2517BCB01", 7105);
    for (const auto& [codigo, nome] : {std::pair{"1101", "COMPRA PARA INDUSTRIALIZAÇÃO"},
                                       std::pair{"1353", "AQUISIÇÃO DE SERVIÇO DE TRANSPORTE"},
                                       std::pair{"2353", "AQUISIÇÃO DE SERVIÇO DE TRANSPORTE - FORA"},
                                       std::pair{"123", "CÓDIGO INCOMPLETO"}})
        if (Linha(db, "SELECT 1 FROM VORNA_MAT.NATUREZA_OPERACAO WHERE CODIGO_NATUREZA_OPERACAO = :P0",
                  {QString::fromLatin1(codigo)})
                .empty())
            Executa(db,
                    "INSERT INTO VORNA_MAT.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, NOME, "
                    "TIPO_NATUREZA, OPERACAO) VALUES (:P0, :P1, :P1, :P2, 'E')",
                    {QString::fromLatin1(codigo), QString::fromUtf8(nome),
                     QString::fromLatin1(codigo[0] == '1' ? "DE" : "FE")});
    // The credits the entry CFOPs give.
    for (const char* cfop : {"2403", "1101", "1353", "2353", "123"}) {
        const QString c = QString::fromLatin1(cfop);
        if (Linha(db, "SELECT 1 FROM VORNA_FIS.TIPO_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :P0", {c}).empty())
            Executa(db, "INSERT INTO VORNA_FIS.TIPO_CREDITO_CFOP (CODIGO_TIPO_CREDITO, CODIGO_NATUREZA_OPERACAO) "
                        "VALUES (101, :P0)",
                    {c});
        if (Linha(db, "SELECT 1 FROM VORNA_FIS.BASE_CREDITO_CFOP WHERE CODIGO_NATUREZA_OPERACAO = :P0", {c}).empty())
            Executa(db, "INSERT INTO VORNA_FIS.BASE_CREDITO_CFOP (CODIGO_BASE_CREDITO, CODIGO_NATUREZA_OPERACAO) "
                        "VALUES (2, :P0)",
                    {c});
    }
    Aprende(db, "NAT", "6101", "2403");
    Aprende(db, "NAT", "6401", "2403");
    Aprende(db, "NAT", "5101", "1101");
    Aprende(db, "NAT", "5353", "2353");
    // The carriers: one from another state, one from the company's.
    Aprende(db, "NAT", "6353", "1353");
    // A CT-e component without parameters is taken as IPI 053.
    Aprende(db, "IPI", "053", "49");
    for (const char* icms : {"500", "100", "00"})
        Aprende(db, "ICMS", icms, "000");
    Aprende(db, "IPI", "050", "49");
    Aprende(db, "IPI", "055", "49");
    Aprende(db, "PIS", "01", "50");
}

// What the clerk types into each row's empty "Para" columns.
inline void Completa(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& form, const std::map<QString, QString>& valores)
{
    data::MemTable& t = *form.RxMemoryData;
    for (t.First(); !t.Eof(); t.Next())
        for (const auto& [campo, valor] : valores)
            if (t.FieldByName(campo).AsString().isEmpty()) {
                t.Edit();
                t.FieldByName(campo).SetAsString(valor);
                t.Post();
            }
}

} // namespace ne::xml_import::testing
