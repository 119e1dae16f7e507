#pragma once
// The system bar style derived from a room's two edge colours. Desktop windows have no status or
// navigation bar, so nothing draws it here; it is kept as the rule the other builds follow.

#include <QtGui/QColor>

enum class SystemBarBrightness { Light, Dark };

struct RoomSystemUiStyle {
    QColor statusBarColor;
    SystemBarBrightness statusBarBrightness = SystemBarBrightness::Light;
    SystemBarBrightness statusBarIconBrightness = SystemBarBrightness::Dark;
    QColor navigationBarColor;
    QColor navigationBarDividerColor;
    SystemBarBrightness navigationBarIconBrightness = SystemBarBrightness::Dark;
    bool enforceStatusBarContrast = false;
    bool enforceNavigationBarContrast = false;

    static RoomSystemUiStyle fromColors(const QColor& bottom, const QColor& top);
};
