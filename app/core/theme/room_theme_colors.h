#pragma once
// Colour arithmetic of the room themes, shared by the catalogue and the background painter.

#include <QtGui/QColor>

namespace room_theme_colors {

// Each channel (alpha, red, green, blue as fractions) moves from a towards b by t.
QColor mix(const QColor& a, const QColor& b, double t);
// The same colour with its alpha set to the fraction alpha.
QColor withAlpha(const QColor& color, double alpha);
// HSL lightness moved by delta and clamped to 0..1; hue, saturation and alpha kept.
QColor shiftLightness(const QColor& color, double delta);
// Relative luminance L of the sRGB colour; dark when (L + 0.05)^2 <= 0.15.
double relativeLuminance(const QColor& color);
bool isDark(const QColor& color);

} // namespace room_theme_colors
