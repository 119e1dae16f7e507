/*
 * Keeps the single floating button in file-level state: show() replaces it, and a tap or remove()
 * takes it away.
 */
#include "features/games/ludo/ludo_overlay_manager.h"

#include "features/games/common/floating_game_button.h"

#include <QtCore/QPointer>

namespace {

// Becomes null by itself when the item is destroyed elsewhere, so shown() never returns a dangling
// pointer.
QPointer<QQuickItem> g_icon;
bool g_meeting = false;

} // namespace

void LudoOverlayManager::show(QQuickItem* context, std::function<void()> reopen, bool meeting)
{
    remove();
    auto* icon = qobject_cast<LudoFloatingIcon*>(
        floating_game_button::make(context, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Ludo/FloatingLudoIcon.qml"))));
    if (!icon)
        return;
    QObject::connect(icon, &LudoFloatingIcon::tapped, icon, [run = std::move(reopen)] {
        // The button goes first, then the sheet opens again.
        remove();
        if (run)
            run();
    });
    g_icon = icon;
    g_meeting = meeting;
}

void LudoOverlayManager::remove()
{
    floating_game_button::drop(g_icon);
    g_icon = nullptr;
}

void LudoOverlayManager::removeMeetingButton()
{
    // g_meeting keeps its last value after a removal, so it means something only together with
    // g_icon.
    if (g_icon && g_meeting)
        remove();
}

QQuickItem* LudoOverlayManager::shown() { return g_icon; }

QPointF LudoFloatingIcon::startPosition(QSizeF window)
{
    // A 400 by 800 window gives (324, 370).
    return {window.width() - 60 - 16, (window.height() - 60) / 2};
}
