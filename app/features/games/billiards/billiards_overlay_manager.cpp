#include "features/games/billiards/billiards_overlay_manager.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace {

QPointer<QQuickItem> g_icon;

} // namespace

bool BilliardsOverlayManager::show(QQuickItem* context, std::function<void()> reopen, bool replaceExisting)
{
    if (g_icon && !replaceExisting)
        return true;
    remove();
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window)
        return false;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Billiards/FloatingBilliardsIcon.qml")));
    QObject* made = component.create();
    auto* icon = qobject_cast<BilliardsFloatingIcon*>(made);
    if (!icon) {
        qWarning() << "floating billiards button:" << component.errorString();
        delete made;
        return false;
    }
    // Floats above every page: a child of the window's root, not of the page that made it.
    icon->setParent(window->contentItem());
    icon->setParentItem(window->contentItem());
    icon->setZ(1000);
    QObject::connect(icon, &BilliardsFloatingIcon::tapped, icon, [run = std::move(reopen)] {
        // The button goes first, then the game opens again.
        remove();
        if (run)
            run();
    });
    g_icon = icon;
    return true;
}

void BilliardsOverlayManager::remove()
{
    if (g_icon) {
        g_icon->setVisible(false);
        g_icon->setParentItem(nullptr);
        g_icon->deleteLater();
    }
    g_icon = nullptr;
}

QQuickItem* BilliardsOverlayManager::shown() { return g_icon; }

QPointF BilliardsFloatingIcon::startPosition(QSizeF window)
{
    return clampedPosition({window.width() - 80, (window.height() - 64) / 2}, window);
}

QPointF BilliardsFloatingIcon::clampedPosition(QPointF wanted, QSizeF window)
{
    const double maxLeft = window.width() > 80 ? window.width() - 72 : 8;
    const double maxTop = window.height() > 80 ? window.height() - 72 : 8;
    return {std::clamp(wanted.x(), 8.0, maxLeft), std::clamp(wanted.y(), 8.0, maxTop)};
}
