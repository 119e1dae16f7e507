#include "wave_dots_item.h"

#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

namespace {

// A dot of one colour and size, drawn once and then copied: up to 30 dots move at every step of a
// wave, and rasterising a small antialiased circle costs several times more than copying it.
// Sizes are kept to quarter pixels. Per thread, as the painting may run on a render thread.
const QImage& dotSprite(const QColor& color, qreal size, qreal dpr)
{
    thread_local QHash<quint64, QImage> sprites;
    const quint64 quarters = quint64(qBound(0, qRound(size * 4), 0xFFFF));
    const quint64 scale = quint64(qBound(1, qRound(dpr * 4), 0xFF));
    const quint64 key = (quint64(color.rgba()) << 24) | (quarters << 8) | scale;
    auto it = sprites.constFind(key);
    if (it != sprites.constEnd())
        return *it;
    if (sprites.size() > 256)
        sprites.clear();
    const qreal side = qreal(quarters) / 4;
    const qreal ratio = qreal(scale) / 4;
    QImage sprite(int(std::ceil(side * ratio)) + 1, int(std::ceil(side * ratio)) + 1, QImage::Format_ARGB32_Premultiplied);
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    return *sprites.insert(key, sprite);
}

// A dot's top-left corner at the wave's progress t, from the counter's corner: on a ring of
// radius 20 around (20, 20) at the start, up to 30 further out at the end.
QPointF dotCorner(const WaveDotModel::Dot& dot, qreal t)
{
    const qreal r = 30 * t * dot.distance + 20;
    return {std::cos(dot.angle) * r + 20, std::sin(dot.angle) * r + 20};
}

} // namespace

void WaveDotsItem::setDots(WaveDotModel* dots)
{
    if (m_dots == dots)
        return;
    if (m_dots)
        disconnect(m_dots, nullptr, this, nullptr);
    m_dots = dots;
    // The model announces every burst added and every clearing as a change of its count.
    if (dots)
        connect(dots, &WaveDotModel::countChanged, this, [this] { update(); });
    update();
    emit dotsChanged();
}

void WaveDotsItem::setWave(qreal wave)
{
    if (qFuzzyCompare(m_wave, wave))
        return;
    const bool stepped = steppedWave(wave) != steppedWave(m_wave);
    m_wave = wave;
    if (stepped && m_dots && !m_dots->dots().isEmpty())
        update();
    emit waveChanged();
}

qreal WaveDotsItem::steppedWave(qreal wave)
{
    return std::floor(qBound<qreal>(0, wave, 1) * kWaveSteps) / kWaveSteps;
}

void WaveDotsItem::setOrigin(QPointF origin)
{
    if (m_origin == origin)
        return;
    m_origin = origin;
    update();
    emit originChanged();
}

void WaveDotsItem::paint(QPainter* painter)
{
    if (!m_dots || m_dots->dots().isEmpty())
        return;
    const qreal wave = steppedWave(m_wave);
    const qreal opacity = (1 - wave) * 0.8;
    if (opacity <= 0)
        return;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->setOpacity(opacity);
    for (const WaveDotModel::Dot& dot : m_dots->dots())
        painter->drawImage(m_origin + dotCorner(dot, wave), dotSprite(dot.color, dot.size, dpr));
}
