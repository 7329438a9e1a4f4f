#include "platform/report/page_setup.h"

#include <QPageSize>

namespace ne::report {

QSizeF PageSetup::SizeMm() const
{
    if (orientation == Orientation::Landscape)
        return {paper.heightMm, paper.widthMm};
    return {paper.widthMm, paper.heightMm};
}

QPageLayout PageSetup::ToPageLayout() const
{
    // Qt takes the size portrait-wise and turns it by the orientation.
    const QPageSize size(QSizeF(paper.widthMm, paper.heightMm), QPageSize::Millimeter, paper.name,
                         QPageSize::ExactMatch);
    return QPageLayout(size,
                       orientation == Orientation::Landscape ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace ne::report
