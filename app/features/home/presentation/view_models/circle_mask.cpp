/*
 * Fills the area between the item's bounds and the largest centred circle that fits, leaving the
 * circle unpainted. A setter given a new value schedules a repaint and emits the one signal that
 * the three properties share.
 */
#include "features/home/presentation/view_models/circle_mask.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace lobby {

CircleMask::CircleMask(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void CircleMask::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit changed();
}

void CircleMask::setOutlineColor(const QColor& color)
{
    if (color == m_outlineColor)
        return;
    m_outlineColor = color;
    update();
    emit changed();
}

void CircleMask::setOutlineWidth(qreal width)
{
    if (qFuzzyCompare(width, m_outlineWidth))
        return;
    m_outlineWidth = width;
    update();
    emit changed();
}

void CircleMask::paint(QPainter* painter)
{
    const QRectF box(0, 0, width(), height());
    const qreal side = qMin(box.width(), box.height());
    // A 100 by 60 item has a side of 60, so the circle's box starts at x 20, y 0.
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    // The circle lies inside both shapes, an even count, and stays empty; the corners lie in one
    // and are filled.
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(box);
    corners.addEllipse(circle);
    painter->fillPath(corners, m_color);
    if (m_outlineWidth > 0 && m_outlineColor.alpha() > 0) {
        painter->setPen(QPen(m_outlineColor, m_outlineWidth));
        painter->setBrush(Qt::NoBrush);
        // A pen draws half of its width on either side of the path, so a width of 4 moves the
        // ellipse in by 2 to keep the stroke within the circle.
        const qreal inset = m_outlineWidth / 2;
        painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace lobby
