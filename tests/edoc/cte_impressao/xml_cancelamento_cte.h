#pragma once
// The demo's cancelled CT-e 7761 with its cancellation XML, where the CT-e
// cancellation keeps it (the column is made when this database lacks it).
#include "platform/data/database.h"
#include "platform/data/params.h"

#include <stdexcept>

namespace ne::edoc::teste {

inline void CancelamentoDoCTe7761(data::Database& db)
{
    try {
        db.SelectRow(QStringLiteral("SELECT XML_CANCELAMENTO FROM VORNA_FIS.CTE WHERE ID_CTE = 0"), data::Params());
    } catch (const std::exception&) {
        db.ExecSQL(QStringLiteral("ALTER TABLE VORNA_FIS.CTE ADD XML_CANCELAMENTO CLOB"));
    }
    db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET XML_CANCELAMENTO = "
                              "'<procEventoCTe><eventoCTe Id=\"CTe7761\"/></procEventoCTe>' WHERE ID_CTE = 7761"));
}

} // namespace ne::edoc::teste
