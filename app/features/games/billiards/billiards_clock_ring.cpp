/*
 * Draws an arc that shortens as progress rises. Both setters ignore an unchanged value and
 * otherwise signal and ask for a repaint, and paint turns the stored progress into an angle
 * through sweepDegrees.
 */
#include "features/games/billiards/billiards_clock_ring.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace {
constexpr double kStroke = 3;
}

BilliardsClockRing::BilliardsClockRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BilliardsClockRing::setProgress(double progress)
{
    progress = std::clamp(progress, 0.0, 1.0);
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
    update();
}

void BilliardsClockRing::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

double BilliardsClockRing::sweepDegrees(double progress)
{
    // Progress 0.25 gives 0.75 * 360 = 270 degrees. The value is clamped again because callers can
    // reach this static function without going through setProgress.
    return (1 - std::clamp(progress, 0.0, 1.0)) * 360;
}

void BilliardsClockRing::paint(QPainter* painter)
{
    const double sweep = sweepDegrees(m_progress);
    if (sweep <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen straddles the arc's line, so the circle is one stroke narrower than the item: width
    // 40 gives diameter 37, inset 1.5 at each side.
    const double diameter = width() - kStroke;
    const QRectF box((width() - diameter) / 2, (height() - diameter) / 2, diameter, diameter);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    painter->drawArc(box, 90 * 16, int(-sweep * 16));
}
