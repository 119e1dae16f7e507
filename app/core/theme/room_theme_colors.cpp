/*
 * Does the colour arithmetic on channel fractions from 0 to 1, without any state. shiftLightness
 * goes to HSL and back with hueToChannel as its return step, while isDark builds on
 * relativeLuminance.
 */
#include "core/theme/room_theme_colors.h"

#include <algorithm>
#include <cmath>

namespace room_theme_colors {

QColor mix(const QColor& a, const QColor& b, double t)
{
    // The clamp keeps a t outside 0..1, or a rounding error, from giving fromRgbF a channel out of
    // range. Black to white at t 0.25 gives 0.25 in each colour channel.
    auto lerp = [t](double x, double y) { return std::clamp(x + (y - x) * t, 0.0, 1.0); };
    return QColor::fromRgbF(float(lerp(a.redF(), b.redF())), float(lerp(a.greenF(), b.greenF())),
                            float(lerp(a.blueF(), b.blueF())), float(lerp(a.alphaF(), b.alphaF())));
}

QColor withAlpha(const QColor& color, double alpha)
{
    QColor c = color.toRgb();
    c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

namespace {

// Gives one channel from its position t on the hue circle: rising from p to q, flat at q, falling
// back, then flat at p. Callers pass hue plus or minus a third, hence the wrap into 0..1 first.
double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

} // namespace

QColor shiftLightness(const QColor& color, double delta)
{
    // Computed in doubles: QColor's own HSL keeps 16-bit steps, enough to shift a channel by one.
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    const double lightness = (maxC + minC) / 2;
    const double chroma = maxC - minC;
    double hue = 0, saturation = 0;
    if (chroma > 0) {
        // A chroma above 0 means lightness is strictly between 0 and 1, so the divisor cannot be
        // zero.
        saturation = chroma / (1 - std::abs(2 * lightness - 1));
        if (maxC == r)
            hue = std::fmod((g - b) / chroma, 6.0);
        else if (maxC == g)
            hue = (b - r) / chroma + 2;
        else
            hue = (r - g) / chroma + 4;
        hue /= 6;
        // fmod keeps the sign, so a red with more blue than green comes out negative: (1, 0, 0.5)
        // gives about -0.083, wrapped to 0.917.
        if (hue < 0)
            hue += 1;
    }
    const double l = std::clamp(lightness + delta, 0.0, 1.0);
    double nr = l, ng = l, nb = l;
    // Greys have no hue to restore; all three channels simply take the new lightness.
    if (saturation > 0) {
        const double q = l < 0.5 ? l * (1 + saturation) : l + saturation - l * saturation;
        const double p = 2 * l - q;
        nr = hueToChannel(p, q, hue + 1.0 / 3);
        ng = hueToChannel(p, q, hue);
        nb = hueToChannel(p, q, hue - 1.0 / 3);
    }
    return QColor::fromRgbF(float(std::clamp(nr, 0.0, 1.0)), float(std::clamp(ng, 0.0, 1.0)),
                            float(std::clamp(nb, 0.0, 1.0)), color.alphaF());
}

double relativeLuminance(const QColor& color)
{
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

bool isDark(const QColor& color)
{
    const double l = relativeLuminance(color) + 0.05;
    // Equivalent to a luminance of at most about 0.337. Grey 128 has about 0.216 and counts as
    // dark.
    return l * l <= 0.15;
}

} // namespace room_theme_colors
