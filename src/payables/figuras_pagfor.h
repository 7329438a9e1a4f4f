#pragma once
// The two small pictures of the payables list's "PagFor" column: a payable
// whose electronic payment still waits for the bank's return, and one that
// does not.
#include <QPixmap>

namespace ne::payables {

QPixmap FiguraPagFor(bool retornoPendente);

} // namespace ne::payables
