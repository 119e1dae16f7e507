/*
 * Paints one segment of the thread lines per list row, as a stem or as a branch, and repaints
 * whenever a setter really changes the shape.
 */
#include "features/moments/moment_thread_line.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

MomentThreadLine::MomentThreadLine(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MomentThreadLine::setBranch(bool v) { if (v != m_branch) { m_branch = v; emit shapeChanged(); update(); } }
void MomentThreadLine::setLast(bool v) { if (v != m_last) { m_last = v; emit shapeChanged(); update(); } }
void MomentThreadLine::setRightToLeft(bool v) { if (v != m_rtl) { m_rtl = v; emit shapeChanged(); update(); } }

void MomentThreadLine::paint(QPainter* painter)
{
    QPen pen(QColor(0xCB, 0xD5, 0xE1), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Mirrors the drawing, so x = 20 lands at width - 20 and the path below needs only
    // left-to-right coordinates.
    if (m_rtl) {
        painter->translate(width(), 0);
        painter->scale(-1, 1);
    }
    QPainterPath path;
    if (!m_branch) {
        if (height() > 40) {
            path.moveTo(20, 40);
            path.lineTo(20, height());
        }
    } else {
        // An item with others after it gets the full-height line as well, so the line runs on into
        // the next row.
        if (!m_last) {
            path.moveTo(20, 0);
            path.lineTo(20, height());
        }
        path.moveTo(20, 0);
        path.lineTo(20, 9);
        path.quadTo(20, 17, 28, 17);
        path.lineTo(38, 17);
    }
    painter->drawPath(path);
}
