#pragma once
// Rows of document models written by the tests of this folder.
#include "core/routine_query.h"
#include "platform/data/query.h"
#include "support/sql_values.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ne::test {

inline void Executa(const QString& sql, const ne::data::Params& valores = {})
{
    auto q = ne::core::ConsultaDataBase(sql);
    q->GetParams().AssignValues(valores);
    q->ExecSQL();
}

// Model `id`, described "Modelo <id>", in the document folder `pasta`.
inline void CriaModeloDocumento(int id, int pasta, const QString& tipo, const QString& nomeArquivo,
                                const QByteArray& arquivo) {
    auto q = ne::core::ConsultaDataBase(
        "INSERT INTO VORNA.MODELO_DOCUMENTO (ID_MODELO_DOCUMENTO, DESCRICAO, TIPO, NOME_ARQUIVO, MODELO, "
        "ID_GRUPO_DOCUMENTO_PASTA) VALUES (:ID, :DESCRICAO, :TIPO, :NOME, :MODELO, :PASTA)");
    q->ParamByName(u"ID").SetAsInteger(id);
    q->ParamByName(u"DESCRICAO").SetAsString(QStringLiteral("Modelo %1").arg(id));
    q->ParamByName(u"TIPO").SetAsString(tipo);
    q->ParamByName(u"NOME").SetAsString(nomeArquivo);
    q->ParamByName(u"MODELO").SetAsBlob(arquivo);
    q->ParamByName(u"PASTA").SetAsInteger(pasta);
    q->ExecSQL();
}

// The texts stored in the IN-list table under a key, in order.
inline QStringList LinhasClausulaIn(int chave) {
    auto q = ne::core::ConsultaDataBase("SELECT CARACTER FROM VORNA.CLAUSULA_IN WHERE CHAVE = :C ORDER BY CARACTER");
    q->ParamByName(u"C").SetAsInteger(chave);
    q->Open();
    QStringList linhas;
    for (; !q->Eof(); q->Next())
        linhas << q->Fields(0).AsString();
    return linhas;
}

} // namespace ne::test
