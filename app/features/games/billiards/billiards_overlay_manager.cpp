/*
 * Keeps at most one floating button for a minimised billiards game, and places it within the
 * window. show replaces or keeps the current button and records its owner; the removal calls
 * compare that owner, so one channel's end does not take away the other's button. The guarded
 * pointers turn null if their items are destroyed elsewhere.
 */
#include "features/games/billiards/billiards_overlay_manager.h"

#include "features/games/common/floating_game_button.h"

#include <QtCore/QPointer>
#include <QtQuick/QQuickItem>

#include <algorithm>

namespace {

QPointer<QQuickItem> g_icon;
QPointer<QQuickItem> g_roomContext;
BilliardsButtonOwner g_owner;

} // namespace

bool BilliardsOverlayManager::show(QQuickItem* context, std::function<void()> reopen, bool replaceExisting,
                                   BilliardsButtonOwner owner)
{
    // The kept button retains its own reopen action and owner; the new ones are ignored.
    if (g_icon && !replaceExisting)
        return true;
    remove();
    if (!context)
        context = g_roomContext;
    auto* icon = qobject_cast<BilliardsFloatingIcon*>(floating_game_button::make(
        context, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Billiards/FloatingBilliardsIcon.qml"))));
    if (!icon)
        return false;
    QObject::connect(icon, &BilliardsFloatingIcon::tapped, icon, [run = std::move(reopen)] {
        // The button goes first, then the game opens again.
        remove();
        if (run)
            run();
    });
    g_icon = icon;
    g_owner = owner;
    return true;
}

void BilliardsOverlayManager::remove()
{
    floating_game_button::drop(g_icon);
    g_icon = nullptr;
}

void BilliardsOverlayManager::removeMeetingButton() { removeButtonOf(true); }

void BilliardsOverlayManager::removeButtonOf(bool meeting)
{
    if (g_icon && g_owner.meeting == meeting)
        remove();
}

void BilliardsOverlayManager::matchEnded(bool meeting)
{
    // A button of a game against the computer stays, as an online match's end does not concern it.
    if (g_icon && !g_owner.computer && g_owner.meeting == meeting)
        remove();
}

BilliardsButtonOwner BilliardsOverlayManager::owner() { return g_owner; }

QQuickItem* BilliardsOverlayManager::shown() { return g_icon; }

void BilliardsOverlayManager::setRoomContext(QQuickItem* context) { g_roomContext = context; }

QQuickItem* BilliardsOverlayManager::roomContext() { return g_roomContext; }

QPointF BilliardsFloatingIcon::startPosition(QSizeF window)
{
    return clampedPosition({window.width() - 80, (window.height() - 64) / 2}, window);
}

QPointF BilliardsFloatingIcon::clampedPosition(QPointF wanted, QSizeF window)
{
    // In a 400 wide window the left edge stays within 8 to 328. At 80 or less the limit becomes 8,
    // because std::clamp needs an upper bound no lower than its lower one.
    const double maxLeft = window.width() > 80 ? window.width() - 72 : 8;
    const double maxTop = window.height() > 80 ? window.height() - 72 : 8;
    return {std::clamp(wanted.x(), 8.0, maxLeft), std::clamp(wanted.y(), 8.0, maxTop)};
}
