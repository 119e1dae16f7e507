#include "wave_dots_item.h"

#include <QtGui/QPainter>

#include <cmath>

WaveDotsItem::WaveDotsItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WaveDotsItem::setDots(WaveDotModel* dots)
{
    if (m_dots == dots)
        return;
    disconnect(m_reset);
    disconnect(m_inserted);
    disconnect(m_removed);
    m_dots = dots;
    if (dots) {
        const auto redraw = [this] { update(); };
        m_reset = connect(dots, &QAbstractItemModel::modelReset, this, redraw);
        m_inserted = connect(dots, &QAbstractItemModel::rowsInserted, this, redraw);
        m_removed = connect(dots, &QAbstractItemModel::rowsRemoved, this, redraw);
    }
    update();
    emit dotsChanged();
}

void WaveDotsItem::setWave(qreal wave)
{
    if (qFuzzyCompare(m_wave, wave))
        return;
    m_wave = wave;
    if (m_dots && !m_dots->dots().isEmpty())
        update();
    emit waveChanged();
}

void WaveDotsItem::setOrigin(QPointF origin)
{
    if (m_origin == origin)
        return;
    m_origin = origin;
    update();
    emit originChanged();
}

QPointF WaveDotsItem::dotCorner(const WaveDotModel::Dot& dot, qreal t)
{
    const qreal r = 30 * t * dot.distance + 20;
    return {std::cos(dot.angle) * r + 20, std::sin(dot.angle) * r + 20};
}

void WaveDotsItem::paint(QPainter* painter)
{
    if (!m_dots || m_dots->dots().isEmpty())
        return;
    const qreal opacity = dotOpacity(m_wave);
    if (opacity <= 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, antialiasing());
    painter->setOpacity(opacity);
    for (const WaveDotModel::Dot& dot : m_dots->dots()) {
        painter->setBrush(dot.color);
        painter->drawEllipse(QRectF(m_origin + dotCorner(dot, m_wave), QSizeF(dot.size, dot.size)));
    }
}
