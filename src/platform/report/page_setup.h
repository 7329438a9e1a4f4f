#pragma once
// Paper and margins of a report. Every position of the engine is in
// millimetres from the paper's top-left corner, so pre-printed forms and fiscal
// layouts can be drawn where their boxes are.
#include <QPageLayout>
#include <QSizeF>
#include <QString>

namespace ne::report {

enum class Orientation { Portrait, Landscape };

struct PaperSize {
    QString name;
    double widthMm = 210;   // portrait: the shorter side
    double heightMm = 297;

    static PaperSize A4() { return {QStringLiteral("A4"), 210, 297}; }
    static PaperSize Letter() { return {QStringLiteral("Letter"), 215.9, 279.4}; }
    static PaperSize Custom(double widthMm, double heightMm)
    {
        return {QStringLiteral("Custom"), widthMm, heightMm};
    }
};

struct Margins {
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct PageSetup {
    PaperSize paper = PaperSize::A4();
    Orientation orientation = Orientation::Portrait;
    Margins margins;

    // Paper size as oriented.
    QSizeF SizeMm() const;
    double PrintableWidth() const { return SizeMm().width() - margins.left - margins.right; }
    double PrintableHeight() const { return SizeMm().height() - margins.top - margins.bottom; }
    // For QPdfWriter and QPrinter: the whole paper, no device margins (the
    // engine places everything itself).
    QPageLayout ToPageLayout() const;
};

} // namespace ne::report
