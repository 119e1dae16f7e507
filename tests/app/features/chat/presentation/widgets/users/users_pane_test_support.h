#pragma once
// What the users pane's tests share: user records from JSON over a fully allowed base, a bubble row
// of a sender as the messages model hands it to the menus, and the pane shown in a window whose
// direction follows the language.

#include "features/chat/data/models/remote_user.h"
#include "features/chat/presentation/widgets/users/users_pane_controller.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

#include <memory>

namespace users_test {

inline QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

inline RemoteUser user(const QJsonObject& fields)
{
    QJsonObject base{{"_id", "u-1"}, {"username", "Nour"}, {"type", 0}, {"strong", 0}, {"status", 0},
                     {"can_public_chat", true}, {"server_can_public_chat", true}, {"can_private_chat", true},
                     {"server_can_private_chat", true}, {"can_use_mic", true}, {"server_can_use_mic", true},
                     {"can_use_camera", true}, {"server_can_use_camera", true}, {"permissions", "00000000000000000"}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        base.insert(it.key(), it.value());
    return RemoteUser::fromJson(base);
}

// A public bubble of that sender, as the messages model hands it to the bubble's menus.
inline QVariantMap bubbleRow(const RemoteUser& sender, bool memberForm = false)
{
    return {{"memberForm", memberForm},
            {"name", sender.username},
            {"source", QVariantMap{{"user", sender.toJson().toVariantMap()},
                                   {"msg", QVariantMap{{"msg", "hello"}, {"key", "m-1"}}}}}};
}

// The users pane in a white window, mirrored for a right-to-left language.
struct ShownPane {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    std::unique_ptr<QQuickItem> pane;
    QString error;

    ~ShownPane()
    {
        pane.reset();
        root.reset();
    }

    // False with the reason in error when the pane could not be made or shown.
    bool show(const QSize& size)
    {
        engine.addImportPath("qrc:/qt/qml");
        window.resize(size);
        window.setColor(Qt::white);
        QQmlComponent frame(&engine);
        frame.setData(QStringLiteral("import QtQuick\nimport Morvex.Localization\nItem { width: %1; height: %2\n"
                                     "  LayoutMirroring.enabled: Loc.rightToLeft\n  LayoutMirroring.childrenInherit: true }")
                          .arg(size.width())
                          .arg(size.height())
                          .toUtf8(),
                      QUrl());
        root.reset(qobject_cast<QQuickItem*>(frame.create()));
        if (!root)
            return (error = frame.errorString()), false;
        root->setParentItem(window.contentItem());
        QQmlComponent component(&engine, QUrl("qrc:/qt/qml/Morvex/RoomUsers/UsersPane.qml"));
        pane.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!pane)
            return (error = component.errorString()), false;
        pane->setParentItem(root.get());
        pane->setSize(QSizeF(size));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return (error = QStringLiteral("window not exposed")), false;
        if (!controller())
            return (error = QStringLiteral("no controller")), false;
        controller()->refresh();
        return true;
    }

    UsersPaneController* controller() const
    {
        return pane ? pane->property("controller").value<UsersPaneController*>() : nullptr;
    }
};

} // namespace users_test
