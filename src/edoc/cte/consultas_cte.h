#pragma once
// What the CT-e's writers share: the database, the CT-e id as a query's
// parameter, and the rows of a query by column name.
#include "core/data_module.h"
#include "edoc/tx2.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"

#include <QHash>
#include <QVariant>

namespace ne::edoc::cte {

inline data::Database& BancoCTe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("CT-e"));
}

inline data::Params ParametroCTe(double idCte)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID_CTE")).SetAsFloat(idCte);
    return params;
}

// The rows of a query over one CT-e (parameter :ID_CTE), values as the TX2
// writes them.
inline std::vector<tx2::LinhaTX2> LinhasCTe(const QString& sql, double idCte)
{
    return tx2::LinhasDaConsulta(BancoCTe(), sql, ParametroCTe(idCte));
}

// A row's columns by name in any case; an empty text is null, as the
// database keeps it.
class ColunasCTe {
public:
    explicit ColunasCTe(const tx2::LinhaTX2& linha)
    {
        for (const auto& [nome, valor] : linha)
            valores_.insert(nome.toLower(), valor);
    }
    QVariant operator()(const char* coluna) const
    {
        const QVariant valor = valores_.value(QString::fromLatin1(coluna).toLower());
        return valor.isNull() || valor.toString().isEmpty() ? QVariant() : valor;
    }
    QString Texto(const char* coluna) const { return (*this)(coluna).toString().trimmed(); }
    int Inteiro(const char* coluna) const { return (*this)(coluna).toInt(); }
    // A rate stored with a point or a comma.
    double Numero(const char* coluna) const { return Texto(coluna).replace(u',', u'.').toDouble(); }

private:
    QHash<QString, QVariant> valores_;
};

// The value where the layout's condition holds, else null (no line).
inline QVariant SeCTe(bool condicao, const QVariant& valor)
{
    return condicao ? valor : QVariant();
}

} // namespace ne::edoc::cte
