#include "features/chat/presentation/screens/chat/room_theme_background.h"

#include "core/theme/room_theme_catalog.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr double kPi = std::numbers::pi;

// Uniform draws in [0, 1) from a generator seeded anew for every paint.
class Draws {
public:
    explicit Draws(quint32 seed) : m_gen(seed) {}
    double next() { return double(m_gen() >> 8) / double(1u << 24); }

private:
    std::mt19937 m_gen;
};

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void fillCircle(QPainter& p, QPointF c, double r, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

void strokeCircle(QPainter& p, QPointF c, double r, double width, const QColor& color)
{
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

QPen roundPen(const QColor& color, double width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void fillPath(QPainter& p, const QPainterPath& path, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

void dotCluster(QPainter& p, double w, double h, double s, double ax, double ay, double k)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            fillCircle(p, {ax * w + (j - 2) * k * s, ay * h + (i - 2) * k * s}, 0.007 * s, alpha(Qt::white, 0.45));
}

QPainterPath diamond(QPointF c, double m)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - m);
    path.lineTo(c.x() + m, c.y());
    path.lineTo(c.x(), c.y() + m);
    path.lineTo(c.x() - m, c.y());
    path.closeSubpath();
    return path;
}

} // namespace

quint32 RoomThemePainter::seedFor(const RoomThemePreset& preset)
{
    if (!preset.pattern())
        return 0;
    int multiplier = 0;
    switch (*preset.pattern()) {
    case RoomThemePattern::bubbles: multiplier = 91; break;
    case RoomThemePattern::diamonds: multiplier = 73; break;
    case RoomThemePattern::constellation: multiplier = 47; break;
    case RoomThemePattern::sparkles: multiplier = 59; break;
    case RoomThemePattern::mosaic: multiplier = 67; break;
    case RoomThemePattern::lattice: multiplier = 37; break;
    default: return 0;
    }
    return quint32(preset.id() * multiplier);
}

void RoomThemePainter::paint(QPainter& p, const QSizeF& size) const
{
    if (!m_preset.hasPattern())
        return;
    const double w = size.width();
    const double h = size.height();
    const double s = std::min(std::abs(w), std::abs(h));
    if (s <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRectF(0, 0, w, h));
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, m_preset.canvasTopColor());
    gradient.setColorAt(0.5, mix(m_preset.canvasTopColor(), m_preset.canvasBottomColor(), 0.5));
    gradient.setColorAt(1, m_preset.canvasBottomColor());
    p.fillRect(QRectF(0, 0, w, h), gradient);
    paintAmbientGlow(p, w, h, s);
    paintPattern(p, w, h, s);
    p.restore();
}

void RoomThemePainter::paintAmbientGlow(QPainter& p, double w, double h, double s) const
{
    QRadialGradient glow(QPointF(0.78 * w, 0.82 * h), 0.72 * s);
    glow.setColorAt(0, alpha(Qt::white, 0.28));
    glow.setColorAt(1, alpha(Qt::white, 0));
    p.fillRect(QRectF(0, 0, w, h), glow);
}

void RoomThemePainter::paintPattern(QPainter& p, double w, double h, double s) const
{
    const QColor soft = m_preset.softShapeColor();
    const QColor accent = m_preset.accentShapeColor();
    const QColor border = m_preset.borderColor();
    const auto softOrAccent = [&](int i) { return i % 2 == 0 ? soft : accent; };
    Draws r(seedFor(m_preset));

    switch (*m_preset.pattern()) {
    case RoomThemePattern::bubbles:
        for (int i = 0; i < 9; ++i) {
            const double r1 = r.next(), r2 = r.next(), r3 = r.next(), r4 = r.next();
            const QPointF c((1.18 * r1 - 0.08) * w, (0.98 * r2 + 0.04) * h);
            const double radius = (0.07 + 0.11 * r3) * s;
            fillCircle(p, c, radius, alpha(soft, 0.2 + 0.1 * r4));
            if (i % 2 == 0) {
                const double r5 = r.next();
                strokeCircle(p, c, (0.55 + 0.25 * r5) * radius, 0.007 * s, alpha(accent, 0.18));
            }
        }
        dotCluster(p, w, h, s, 0.18, 0.83, 0.018);
        dotCluster(p, w, h, s, 0.73, 0.28, 0.018);
        dotCluster(p, w, h, s, 0.62, 0.90, 0.018);
        break;
    case RoomThemePattern::arcs: {
        struct Arc { double cx, cy, radius, start, sweep, stroke; QColor color; };
        const Arc arcs[] = {
            {-0.22 * w, 0.12 * h, 0.88 * w, 0.16, 1.75, 0.032 * s, alpha(soft, 0.23)},
            {1.08 * w, 0.26 * h, 0.94 * w, 2.55, 1.90, 0.028 * s, alpha(accent, 0.16)},
            {0.12 * w, 1.08 * h, 1.05 * w, 4.15, 1.70, 0.024 * s, alpha(soft, 0.16)},
            {0.84 * w, 0.94 * h, 0.72 * w, 3.70, 1.25, 0.020 * s, alpha(accent, 0.16)},
        };
        for (const Arc& a : arcs) {
            const QRectF box(a.cx - a.radius, a.cy - a.radius, 2 * a.radius, 2 * a.radius);
            // Qt counts degrees counter-clockwise; these angles turn clockwise on screen.
            QPainterPath path;
            path.arcMoveTo(box, -a.start * 180 / kPi);
            path.arcTo(box, -a.start * 180 / kPi, -a.sweep * 180 / kPi);
            p.setPen(roundPen(a.color, a.stroke));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        fillCircle(p, {0.14 * w, 0.74 * h}, 0.08 * s, alpha(soft, 0.18));
        fillCircle(p, {0.82 * w, 0.60 * h}, 0.05 * s, alpha(soft, 0.18));
        break;
    }
    case RoomThemePattern::diamonds:
        for (int i = 0; i < 8; ++i) {
            const double r1 = r.next(), r2 = r.next(), r3 = r.next();
            const QPointF c((0.8 * r1 + 0.1) * w, (0.84 * r2 + 0.08) * h);
            const double m = (0.045 + 0.045 * r3) * s;
            fillPath(p, diamond(c, m), alpha(softOrAccent(i), 0.2));
            p.setPen(QPen(alpha(accent, 0.18), 0.005 * s));
            p.setBrush(Qt::NoBrush);
            p.drawPath(diamond(c, 1.35 * m));
        }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j)
                fillCircle(p, {(0.12 + 0.18 * j + (i % 2 ? 0.05 : 0)) * w, (0.18 + 0.18 * i) * h}, 0.011 * s,
                           alpha(soft, 0.13));
        break;
    case RoomThemePattern::ribbons: {
        struct Ribbon { double y0, d1, d2; QColor color; };
        const Ribbon ribbons[] = {{0.10, 0.15, 0.16, alpha(soft, 0.18)},
                                  {0.34, -0.05, 0.14, alpha(accent, 0.15)},
                                  {0.61, 0.08, 0.13, alpha(soft, 0.18)},
                                  {0.82, -0.10, 0.17, alpha(accent, 0.18)}};
        for (const Ribbon& b : ribbons) {
            QPainterPath path;
            path.moveTo(-0.2 * w, b.y0 * h);
            path.lineTo(0.22 * w, (b.y0 + b.d1) * h);
            path.lineTo(1.2 * w, (b.y0 + b.d1 + b.d2) * h);
            path.lineTo(0.72 * w, (b.y0 + b.d2) * h);
            path.closeSubpath();
            fillPath(p, path, b.color);
        }
        fillCircle(p, {0.18 * w, 0.82 * h}, 0.06 * s, alpha(soft, 0.15));
        fillCircle(p, {0.86 * w, 0.16 * h}, 0.08 * s, alpha(soft, 0.15));
        break;
    }
    case RoomThemePattern::constellation: {
        QPointF pts[11];
        for (QPointF& pt : pts) {
            const double r1 = r.next(), r2 = r.next();
            pt = QPointF((0.8 * r1 + 0.1) * w, (0.84 * r2 + 0.08) * h);
        }
        p.setPen(QPen(alpha(accent, 0.18), 0.0045 * s));
        for (int i = 0; i < 10; ++i) {
            p.drawLine(pts[i], pts[i + 1]);
            if (i % 2 == 0 && i + 3 <= 10)
                p.drawLine(pts[i], pts[i + 3]);
        }
        for (const QPointF& pt : pts)
            fillCircle(p, pt, 0.012 * s, alpha(soft, 0.25));
        dotCluster(p, w, h, s, 0.74, 0.78, 0.016);
        break;
    }
    case RoomThemePattern::sparkles:
        p.setPen(roundPen(alpha(accent, 0.24), 0.004 * s));
        for (int i = 0; i < 14; ++i) {
            const double r1 = r.next(), r2 = r.next(), r3 = r.next();
            const double x = (0.88 * r1 + 0.06) * w, y = (0.88 * r2 + 0.06) * h;
            const double a = (0.018 + 0.04 * r3) * s, d = 0.72 * a;
            p.drawLine(QPointF(x - a, y), QPointF(x + a, y));
            p.drawLine(QPointF(x, y - a), QPointF(x, y + a));
            p.drawLine(QPointF(x - d, y - d), QPointF(x + d, y + d));
            p.drawLine(QPointF(x - d, y + d), QPointF(x + d, y - d));
        }
        for (const QPointF f : {QPointF(0.16, 0.16), QPointF(0.82, 0.25), QPointF(0.75, 0.72), QPointF(0.22, 0.84)})
            fillCircle(p, {f.x() * w, f.y() * h}, 0.075 * s, alpha(soft, 0.18));
        break;
    case RoomThemePattern::panels: {
        struct Panel { QRectF rect; double turn; QColor fill; };
        const Panel panels[] = {{{0.08 * w, 0.12 * h, 0.52 * w, 0.16 * h}, -0.10, alpha(soft, 0.26)},
                                {{0.46 * w, 0.30 * h, 0.42 * w, 0.14 * h}, 0.08, alpha(accent, 0.18)},
                                {{0.14 * w, 0.56 * h, 0.56 * w, 0.17 * h}, 0.06, alpha(soft, 0.20)},
                                {{0.54 * w, 0.78 * h, 0.34 * w, 0.11 * h}, -0.08, alpha(accent, 0.14)}};
        for (const Panel& panel : panels) {
            p.save();
            p.translate(panel.rect.center());
            p.rotate(panel.turn * 180 / kPi);
            const QRectF local(-panel.rect.width() / 2, -panel.rect.height() / 2, panel.rect.width(), panel.rect.height());
            p.setPen(Qt::NoPen);
            p.setBrush(panel.fill);
            p.drawRoundedRect(local, 28, 28);
            p.setPen(QPen(alpha(border, 0.1), 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(local, 28, 28);
            p.restore();
        }
        strokeCircle(p, {0.26 * w, 0.84 * h}, 0.12 * s, 0.009 * s, alpha(accent, 0.17));
        strokeCircle(p, {0.78 * w, 0.18 * h}, 0.09 * s, 0.009 * s, alpha(accent, 0.17));
        dotCluster(p, w, h, s, 0.76, 0.68, 0.018);
        break;
    }
    case RoomThemePattern::waves: {
        struct Band { double y, t, a; QColor color; };
        const Band bands[] = {{0.16 * h, 0.11 * h, 0.06 * h, alpha(soft, 0.22)},
                              {0.42 * h, 0.13 * h, -0.05 * h, alpha(accent, 0.16)},
                              {0.71 * h, 0.12 * h, 0.07 * h, alpha(soft, 0.18)}};
        for (const Band& b : bands) {
            QPainterPath path;
            path.moveTo(-0.1 * w, b.y);
            path.quadTo(0.18 * w, b.y - b.a, 0.46 * w, b.y);
            path.quadTo(0.74 * w, b.y + b.a, 1.12 * w, b.y - 0.02 * h);
            path.lineTo(1.12 * w, b.y + b.t);
            path.quadTo(0.74 * w, b.y + b.t + b.a, 0.46 * w, b.y + b.t);
            path.quadTo(0.18 * w, b.y + b.t - b.a, -0.1 * w, b.y + b.t);
            path.closeSubpath();
            fillPath(p, path, b.color);
        }
        fillCircle(p, {0.18 * w, 0.62 * h}, 0.08 * s, alpha(Qt::white, 0.18));
        fillCircle(p, {0.82 * w, 0.24 * h}, 0.06 * s, alpha(Qt::white, 0.18));
        strokeCircle(p, {0.72 * w, 0.82 * h}, 0.11 * s, 0.007 * s, alpha(accent, 0.14));
        dotCluster(p, w, h, s, 0.78, 0.72, 0.017);
        break;
    }
    case RoomThemePattern::mosaic:
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 4; ++j) {
                const QPointF c((0.3 * j - 0.02 + (i % 2 ? 0.08 : 0)) * w, (0.17 * i + 0.08) * h);
                const double r1 = r.next(), r2 = r.next();
                const double hw = 0.24 * w * (0.72 + 0.22 * r1) / 2, hh = 0.13 * h * (0.64 + 0.22 * r2) / 2;
                const double r3 = r.next();
                const QColor color = alpha((i + j) % 2 == 0 ? soft : accent, 0.12 + 0.12 * r3);
                const double r4 = r.next();
                p.save();
                p.translate(c);
                p.rotate((r4 - 0.5) * 0.2 * 180 / kPi);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRoundedRect(QRectF(-hw, -hh, 2 * hw, 2 * hh), 10, 10);
                p.restore();
            }
        }
        dotCluster(p, w, h, s, 0.78, 0.22, 0.017);
        break;
    case RoomThemePattern::petals: {
        const QPointF centres[] = {{0.20 * w, 0.22 * h}, {0.78 * w, 0.36 * h}, {0.34 * w, 0.76 * h}};
        for (int i = 0; i < 3; ++i) {
            const double d = (0.09 + 0.018 * i) * s;
            for (int k = 0; k < 6; ++k) {
                p.save();
                p.translate(centres[i]);
                p.rotate(k * 60.0);
                p.setPen(Qt::NoPen);
                p.setBrush(alpha(softOrAccent(i), 0.19));
                p.drawEllipse(QPointF(0, -0.54 * d), 1.24 * d / 2, 0.56 * d / 2);
                p.restore();
            }
            strokeCircle(p, centres[i], 0.34 * d, 0.006 * s, alpha(accent, 0.14));
        }
        fillCircle(p, {0.82 * w, 0.82 * h}, 0.11 * s, alpha(Qt::white, 0.16));
        break;
    }
    case RoomThemePattern::chevrons:
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 4; ++j) {
                const double x = (0.12 + 0.28 * j + (i % 2 ? 0.1 : 0)) * w, y = (0.12 + 0.2 * i) * h;
                const double c = (0.055 + 0.004 * i) * s;
                QPainterPath v;
                v.moveTo(x - c, y - 0.45 * c);
                v.lineTo(x, y + 0.45 * c);
                v.lineTo(x + c, y - 0.45 * c);
                p.setPen(roundPen(alpha((i + j) % 2 == 0 ? soft : accent, 0.15), 0.01 * s));
                p.setBrush(Qt::NoBrush);
                p.drawPath(v);
            }
        }
        fillCircle(p, {0.15 * w, 0.78 * h}, 0.08 * s, alpha(soft, 0.16));
        fillCircle(p, {0.86 * w, 0.18 * h}, 0.06 * s, alpha(soft, 0.16));
        break;
    case RoomThemePattern::lattice:
        p.setPen(QPen(alpha(accent, 0.14), 0.006 * s));
        for (int i = -3; i <= 7; ++i) {
            const double b = 0.18 * i;
            p.drawLine(QPointF(b * w, -0.08 * h), QPointF((b + 0.82) * w, 1.08 * h));
            p.drawLine(QPointF((b + 0.86) * w, -0.08 * h), QPointF(b * w, 1.08 * h));
        }
        for (int i = 0; i < 10; ++i) {
            const double r1 = r.next(), r2 = r.next(), r3 = r.next();
            const QPointF c((0.84 * r1 + 0.08) * w, (0.84 * r2 + 0.08) * h);
            const double radius = (0.025 + 0.028 * r3) * s;
            QPainterPath hex;
            for (int k = 0; k < 6; ++k) {
                const double a = k * kPi / 3 + kPi / 6;
                const QPointF corner = c + QPointF(radius * std::cos(a), radius * std::sin(a));
                k == 0 ? hex.moveTo(corner) : hex.lineTo(corner);
            }
            hex.closeSubpath();
            fillPath(p, hex, alpha(softOrAccent(i), 0.18));
        }
        break;
    case RoomThemePattern::orbit:
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(0.5 * w, 0.48 * h);
            p.rotate((0.46 * k - 0.7) * 180 / kPi);
            p.setPen(QPen(alpha(accent, 0.16), 0.008 * s));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(0, 0), (0.44 + 0.12 * k) * w / 2, (0.18 + 0.07 * k) * h / 2);
            p.restore();
        }
        fillCircle(p, {0.5 * w, 0.48 * h}, 0.075 * s, alpha(soft, 0.24));
        fillCircle(p, {0.2 * w, 0.26 * h}, 0.04 * s, alpha(accent, 0.2));
        fillCircle(p, {0.8 * w, 0.73 * h}, 0.05 * s, alpha(soft, 0.24));
        dotCluster(p, w, h, s, 0.22, 0.76, 0.016);
        break;
    }
}

RoomThemeBackground::RoomThemeBackground(QQuickItem* parent)
    : QQuickPaintedItem(parent), m_preset(RoomThemeCatalog::defaultPreset())
{
    // Pointer input passes through to the message list above.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
    holdPictureOnlyWhileShown();
}

void RoomThemeBackground::setThemeId(int id)
{
    const RoomThemePreset& next = RoomThemeCatalog::byId(id);
    const bool changed = RoomThemePainter(next).shouldRepaint(RoomThemePainter(m_preset));
    if (!changed)
        return;
    m_preset = next;
    emit themeIdChanged();
    holdPictureOnlyWhileShown();
    if (flags() & ItemHasContents)
        update();
}

void RoomThemeBackground::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged)
        holdPictureOnlyWhileShown();
}

// The picture is as large as the message area and its node keeps two copies of it: a hidden area
// or the default theme, which shows nothing, keeps none (the node goes with the contents flag).
void RoomThemeBackground::holdPictureOnlyWhileShown()
{
    const bool shown = isVisible() && painting();
    if (shown == bool(flags() & ItemHasContents))
        return;
    if (shown) {
        setFlag(ItemHasContents, true);
        update();
    } else {
        update(); // marks the node for the window's next sync, which drops it once the flag is off
        setFlag(ItemHasContents, false);
    }
}

void RoomThemeBackground::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size() && (flags() & ItemHasContents))
        update();
}

void RoomThemeBackground::paint(QPainter* painter)
{
    RoomThemePainter(m_preset).paint(*painter, size());
    ++m_paintCount;
    emit painted();
}
