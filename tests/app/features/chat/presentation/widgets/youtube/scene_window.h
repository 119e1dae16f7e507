#pragma once
// A small QML scene in a window of its own, for the video view tests. The scene is made inside its
// window, so that a popup that opens on completion finds it.

#include <QtCore/QVariantMap>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

inline std::unique_ptr<QQuickWindow> showScene(QQmlEngine& engine, const QByteArray& scene, const QVariantMap& properties)
{
    QQmlComponent component(&engine);
    component.setData(scene, QUrl(QStringLiteral("qrc:/scene.qml")));
    if (!component.isReady()) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    QObject* made = component.beginCreate(engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        qWarning() << component.errors();
        delete made;
        return nullptr;
    }
    component.setInitialProperties(made, properties);
    item->setParentItem(window->contentItem());
    item->setParent(window.get());
    component.completeCreate();
    window->resize(int(item->width()), int(item->height()));
    window->show();
    return window;
}
