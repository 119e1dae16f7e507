/*
 * Measures contrast between two colours and picks an ink for one or more grounds. inkOn scores a
 * colour by its worst ground through worstRatio, which rests on contrastRatio and the luminance
 * from room_theme_colors.
 */
#include "core/theme/readable_colors.h"

#include "core/theme/room_theme_colors.h"

#include <algorithm>
#include <limits>

namespace readable_colors {

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = room_theme_colors::relativeLuminance(a.toRgb());
    const double lb = room_theme_colors::relativeLuminance(b.toRgb());
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composite(const QColor& over, const QColor& under)
{
    QColor opaqueOver = over.toRgb();
    const double alpha = opaqueOver.alphaF();
    // Both colours are made opaque and alpha serves only as the mixing fraction, so the result is
    // opaque: white at alpha 0.5 over black gives mid grey.
    opaqueOver.setAlphaF(1);
    QColor base = under.toRgb();
    base.setAlphaF(1);
    return room_theme_colors::mix(base, opaqueOver, alpha);
}

namespace {

double worstRatio(const QList<QColor>& grounds, const QColor& ink)
{
    double worst = std::numeric_limits<double>::max();
    for (const QColor& ground : grounds)
        worst = std::min(worst, contrastRatio(ink, ground));
    return worst;
}

} // namespace

QColor inkOn(const QList<QColor>& grounds, const QColor& preferred, double ratio)
{
    if (grounds.isEmpty())
        return preferred;
    // A translucent ink is rejected too, since its ratio would ignore what shows through it.
    if (preferred.isValid() && preferred.alpha() == 255 && worstRatio(grounds, preferred) >= ratio)
        return preferred;
    const QColor black(Qt::black), white(Qt::white);
    return worstRatio(grounds, white) >= worstRatio(grounds, black) ? white : black;
}

} // namespace readable_colors
