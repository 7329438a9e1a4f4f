/*
 * Creates a tab's query as a child of the given owner and returns it unopened, so the caller binds
 * parameters and opens it.
 */
#include "entry_invoice/item/consultas_abas.h"

#include "platform/data/database.h"
#include "platform/data/query.h"

namespace ne::entry_invoice {

data::Query* ConsultaDaAba(QObject* owner, const QString& nome, const QString& sql)
{
    auto* query = new data::Query(owner);
    query->setObjectName(nome);
    query->SetDatabaseName(QStringLiteral("Data_Base"));
    query->SQL().SetText(sql);
    return query;
}


} // namespace ne::entry_invoice
