/*
 * Turns a room's bottom and top colours into opaque bar colours, then chooses icon brightness from
 * those final colours rather than from the inputs.
 */
#include "core/theme/room_system_ui_style.h"

#include "core/theme/room_theme_colors.h"

namespace {

QColor opaque(QColor color)
{
    color.setAlpha(255);
    return color;
}

// Icons must stand out: light ones on a dark bar, dark ones on a light bar.
SystemBarBrightness iconsOn(const QColor& bar)
{
    return room_theme_colors::isDark(bar) ? SystemBarBrightness::Light : SystemBarBrightness::Dark;
}

} // namespace

RoomSystemUiStyle RoomSystemUiStyle::fromColors(const QColor& bottom, const QColor& top)
{
    RoomSystemUiStyle style;
    // Only a fully transparent top becomes black; a partly transparent one keeps its channels and
    // loses its alpha.
    style.statusBarColor = top.alpha() == 0 ? QColor(Qt::black) : opaque(top);
    // A fully transparent bottom takes the finished status bar colour, so that colour must be set
    // first.
    style.navigationBarColor = bottom.alpha() == 0 ? style.statusBarColor : opaque(bottom);
    style.navigationBarDividerColor = style.navigationBarColor;
    const bool darkStatus = room_theme_colors::isDark(style.statusBarColor);
    style.statusBarBrightness = darkStatus ? SystemBarBrightness::Dark : SystemBarBrightness::Light;
    style.statusBarIconBrightness = iconsOn(style.statusBarColor);
    style.navigationBarIconBrightness = iconsOn(style.navigationBarColor);
    return style;
}
