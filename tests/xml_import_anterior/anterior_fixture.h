#pragma once
// What the earlier layouts' tests share: the hand-written documents of the
// folder's fixtures and the samples' emitters registered as suppliers.
#include "../xml_import/mapeamento_fixture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace ne::xml_import::testing {

inline QByteArray FixtureAnterior(const QString& nome)
{
    QFile f(QStringLiteral(NE_FISCAL_XML_FIXTURES "/../../xml_import_anterior/fixtures/") + nome);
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

} // namespace ne::xml_import::testing
