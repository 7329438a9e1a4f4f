#pragma once
// The report font of these prints at a size, bold or not.
#include "platform/report/report_fonts.h"

#include <QFont>

namespace ne::edoc::cte_impressao {

inline QFont Fonte(double pontos, bool negrito = false)
{
    QFont f = report::ReportFont();
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    return f;
}

} // namespace ne::edoc::cte_impressao
