#include "features/games/common/floating_game_button.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace {

// The engine of the nearest object above that QML made: a pop-up's content item is made by the
// pop-up itself, so it has none of its own.
QQmlEngine* engineAbove(QObject* object)
{
    for (; object; object = object->parent()) {
        if (QQmlEngine* engine = qmlEngine(object))
            return engine;
    }
    return nullptr;
}

} // namespace

namespace floating_game_button {

QQuickItem* make(QQuickItem* context, const QUrl& qml)
{
    QQmlEngine* engine = engineAbove(context);
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window)
        return nullptr;
    QQmlComponent component(engine, qml);
    QObject* made = component.create();
    auto* button = qobject_cast<QQuickItem*>(made);
    if (!button) {
        qWarning() << "floating game button:" << component.errorString();
        delete made;
        return nullptr;
    }
    // A child of the window's root, not of the page that made it.
    button->setParent(window->contentItem());
    button->setParentItem(window->contentItem());
    button->setZ(1000);
    return button;
}

void drop(QQuickItem* button)
{
    if (!button)
        return;
    button->setVisible(false);
    button->setParentItem(nullptr);
    // The tap that asked for this may still be running inside the button.
    button->deleteLater();
}

} // namespace floating_game_button
