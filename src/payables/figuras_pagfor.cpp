#include "payables/figuras_pagfor.h"

#include <QPainter>
#include <QPixmapCache>

namespace ne::payables {

namespace {

// A quiet grey ring for nothing pending, an amber disc with a clock's hands
// for a return still awaited.
QPixmap Desenha(bool retornoPendente)
{
    constexpr int kLado = 12;
    QPixmap figura(kLado, kLado);
    figura.fill(Qt::transparent);
    QPainter pintor(&figura);
    pintor.setRenderHint(QPainter::Antialiasing);
    const QRectF disco(0.5, 0.5, kLado - 1, kLado - 1);
    if (!retornoPendente) {
        pintor.setPen(QPen(QColor(150, 150, 150), 1.5));
        pintor.drawEllipse(disco.adjusted(1, 1, -1, -1));
        return figura;
    }
    pintor.setPen(QPen(QColor(170, 100, 0), 1));
    pintor.setBrush(QColor(245, 170, 30));
    pintor.drawEllipse(disco);
    pintor.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF centro = disco.center();
    pintor.drawLine(centro, centro + QPointF(0, -3.5));
    pintor.drawLine(centro, centro + QPointF(2.5, 0));
    return figura;
}

} // namespace

QPixmap FiguraPagFor(bool retornoPendente)
{
    // Every row of the list shows one of the two: drawn once each.
    const QString chave = retornoPendente ? QStringLiteral("ne_pagfor_pendente") : QStringLiteral("ne_pagfor_sem_retorno");
    QPixmap figura;
    if (!QPixmapCache::find(chave, &figura)) {
        figura = Desenha(retornoPendente);
        QPixmapCache::insert(chave, figura);
    }
    return figura;
}

} // namespace ne::payables
