#pragma once
// The camera views' tests show a QML snippet in a window of its own (offscreen in tests).

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

// The snippet's root item fills a window of that size on the room's slate colour; null when the
// snippet does not load or the window is not exposed.
inline std::unique_ptr<QQuickWindow> showQml(QQmlEngine& engine, const QByteArray& qml, int width, int height)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
    if (component.isError()) {
        qWarning() << component.errors();
        return nullptr;
    }
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root)
        return nullptr;
    auto window = std::make_unique<QQuickWindow>();
    window->setColor(QColor(QStringLiteral("#455A64")));
    root->setParentItem(window->contentItem());
    root->setParent(window.get());
    root->setSize(QSizeF(width, height));
    window->resize(width, height);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}
