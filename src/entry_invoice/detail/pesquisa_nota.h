#pragma once
// The older lookup dialog as the detail form's fields open it: its SQL with
// every value bound by name, the column it answers, word search or not.
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace ne::entry_invoice {

// The value of column `resultado` (1-based) of the row chosen; null when cancelled.
QVariant PesquisaGlobal(const QStringList& sql, std::initializer_list<std::pair<const char16_t*, QVariant>> parametros,
                        int resultado, bool palavra);

} // namespace ne::entry_invoice
