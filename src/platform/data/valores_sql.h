#pragma once
// The values a routine binds to one statement, by name, written as the
// statement reads them:
//
//   ValoresSql v;
//   v.Num("PEDIDO", pedido).Txt("SITUACAO", "F");
//   db.SelectRows("SELECT ... WHERE SEQUENCIAL_PEDIDO = :PEDIDO AND SITUACAO = :SITUACAO", v.params);
#include "platform/data/params.h"

#include <QDateTime>
#include <QString>

namespace ne::data {

struct ValoresSql {
    Params params;
    ValoresSql& Num(const char* nome, double valor)
    {
        params.CreateParam(ftFloat, QString::fromLatin1(nome)).SetAsFloat(valor);
        return *this;
    }
    ValoresSql& Txt(const char* nome, const QString& valor)
    {
        params.CreateParam(ftString, QString::fromLatin1(nome)).SetAsString(valor);
        return *this;
    }
    // A large text (a stored document), bound whole.
    ValoresSql& Memo(const char* nome, const QString& valor)
    {
        params.CreateParam(ftMemo, QString::fromLatin1(nome)).SetAsMemo(valor);
        return *this;
    }
    ValoresSql& Data(const char* nome, const QDateTime& valor)
    {
        params.CreateParam(ftDateTime, QString::fromLatin1(nome)).SetAsDateTime(valor);
        return *this;
    }
};

} // namespace ne::data
