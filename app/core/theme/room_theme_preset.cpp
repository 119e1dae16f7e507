/*
 * Derives a preset's colours from its base: fontIsWhite chooses the ink, shiftLightness makes the
 * border, and mixes with white or the border give the canvas and shapes. Nothing is cached, so a
 * change to one formula reaches all colours built on it.
 */
#include "core/theme/room_theme_preset.h"

#include "core/theme/room_theme_colors.h"

using namespace room_theme_colors;

namespace {

const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kBlack = QColor::fromRgba(0xFF000000);

// Themes 5 and 18 have pale bases that need stronger tints to show their pattern.
double factor(int id, double general, double five, double eighteen)
{
    return id == 5 ? five : id == 18 ? eighteen : general;
}

} // namespace

bool RoomThemePreset::fontIsWhite() const
{
    // The catalogue bases of these two themes count as light under isDark, so without this
    // exception they would get black text.
    if (m_id == 2 || m_id == 23)
        return true;
    return isDark(baseColor());
}

QColor RoomThemePreset::fontColor() const { return fontIsWhite() ? kWhite : kBlack; }

// A base with lightness below 0.2 ends as black, because the shift is clamped.
QColor RoomThemePreset::borderColor() const { return shiftLightness(baseColor(), -0.2); }

QColor RoomThemePreset::welcomeColor() const { return fontIsWhite() ? kWhite : borderColor(); }

RoomThemeChromeColors RoomThemePreset::chromeColors() const
{
    return {baseColor(), baseColor(), borderColor(), fontColor(), welcomeColor()};
}

QColor RoomThemePreset::canvasTopColor() const { return mix(kWhite, baseColor(), factor(m_id, 0.28, 0.40, 0.46)); }

QColor RoomThemePreset::canvasBottomColor() const
{
    // Takes more of the base than the top does, 0.42 against 0.28 in general, so the canvas
    // deepens downwards.
    return mix(kWhite, baseColor(), factor(m_id, 0.42, 0.58, 0.62));
}

QColor RoomThemePreset::softShapeColor() const { return mix(kWhite, baseColor(), factor(m_id, 0.72, 0.84, 0.88)); }

QColor RoomThemePreset::accentShapeColor() const
{
    return mix(baseColor(), borderColor(), factor(m_id, 0.68, 0.82, 0.82));
}

QColor RoomThemePreset::notificationBackgroundColor() const { return mix(canvasTopColor(), canvasBottomColor(), 0.58); }

QColor RoomThemePreset::notificationBorderColor() const
{
    return mix(borderColor(), kWhite, fontIsWhite() ? 0.18 : 0.55);
}

QColor RoomThemePreset::notificationShadowColor() const
{
    // The white-ink shadow is black with alpha 0x42, about 26 percent.
    return fontIsWhite() ? QColor::fromRgba(0x42000000) : withAlpha(borderColor(), 0.18);
}

QColor RoomThemePreset::notificationSecondaryTextColor() const
{
    return withAlpha(fontColor(), fontIsWhite() ? 0.78 : 0.72);
}
