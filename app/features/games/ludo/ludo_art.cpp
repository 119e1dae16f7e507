/*
 * Builds picture paths for pawns and dice, supplies the millisecond clock for animations, and
 * paints the countdown ring and the pointer. The ring stores only a start time and a duration and
 * works out its progress from the clock at every reading, so a late or missed frame never shifts
 * the countdown. A frame timer merely asks for repaints until the time is up.
 */
#include "features/games/ludo/ludo_art.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {

// Returned by reference so that setClock() writes the very object now() reads; a function-local
// static also exists before its first use, whatever the start-up order.
std::function<qint64()>& clockOverride()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

qint64 ludo_art::now()
{
    if (clockOverride())
        return clockOverride()();
    // The timer starts at the first call that gets here, so readings count from about 0 and only
    // differences between them mean anything.
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void ludo_art::setClock(std::function<qint64()> clock)
{
    clockOverride() = std::move(clock);
}

QString ludo_art::pawnAsset(const QString& color, int pieceIndex)
{
    const QString c = color.toLower();
    const bool known = c == QLatin1String("green") || c == QLatin1String("yellow") || c == QLatin1String("blue");
    const QString base = known ? c + QStringLiteral("_pawn") : QStringLiteral("Red_pawn");
    // The second modulo keeps negative indexes in range: -1 gives 3 and so the suffix 4, while 0
    // gives no suffix.
    const int n = ((pieceIndex % 4) + 4) % 4;
    return QStringLiteral("assets/images/ludo/") + base + (n == 0 ? QString() : QString::number(n + 1))
           + QStringLiteral(".png");
}

QString ludo_art::diceFaceAsset(int value)
{
    return QStringLiteral("assets/images/ludo/dice/Die_face_%1b.svg").arg(std::clamp(value, 1, 6));
}

QUrl LudoArt::avatarUrl(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host is checked too, since an address such as "http:" alone has a scheme but names no
    // server.
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
               ? url
               : QUrl();
}

LudoTurnRing::LudoTurnRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        if (progress() >= 1)
            m_frames.stop();
        // Also runs on the tick that stops the timer, so the last frame is painted with nothing
        // left of the pie.
        update();
    });
}

void LudoTurnRing::setDuration(int ms)
{
    // Compared with the last accepted duration, not with the time left: after 30000, a value of
    // 29600 is ignored and 29400 restarts the countdown.
    if (m_started && std::abs(ms - m_duration) <= kRestartBeyondMs)
        return;
    m_started = true;
    m_duration = ms;
    m_startedAt = ludo_art::now();
    m_frames.start();
    emit durationChanged();
    update();
}

void LudoTurnRing::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

double LudoTurnRing::progress() const
{
    // A ring not yet started counts as finished and paints nothing; this also keeps a zero
    // duration out of the division below.
    if (!m_started || m_duration <= 0)
        return 1;
    return std::clamp(double(ludo_art::now() - m_startedAt) / m_duration, 0.0, 1.0);
}

void LudoTurnRing::paint(QPainter* painter)
{
    const double sweep = sweepDegrees();
    if (sweep <= 0)
        return;
    QColor fill = m_color;
    fill.setAlphaF(0.6f);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    const double side = std::min(width(), height());
    // drawPie takes sixteenths of a degree: at progress 0.25 the sweep is 270 degrees, passed as
    // -4320.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
    // Qt counts angles anticlockwise from three o'clock: start at the top, sweep clockwise.
    painter->drawPie(circle, 90 * 16, -int(std::lround(sweep * 16)));
}

LudoPointer::LudoPointer(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &LudoPointer::changed, this, [this] { update(); });
}

void LudoPointer::paint(QPainter* painter)
{
    const double w = width();
    const double h = height();
    const QPointF tip = m_pointsLeft ? QPointF(0, h / 2) : QPointF(w, h / 2);
    const QPointF top = m_pointsLeft ? QPointF(w, 0) : QPointF(0, 0);
    const QPointF bottom = m_pointsLeft ? QPointF(w, h) : QPointF(0, h);
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(top);
    triangle.lineTo(tip);
    triangle.lineTo(bottom);
    triangle.closeSubpath();
    painter->fillPath(triangle, m_color);
    // Only the two slanted edges are outlined, not the base.
    painter->setPen(QPen(m_edge, 1.5));
    painter->drawPolyline(QList<QPointF>{top, tip, bottom});
}
