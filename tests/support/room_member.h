#pragma once
// A further member of the test backend's room for the shared-media tests: its own sockets and,
// once the room let it in, who it is. A test's holders subscribe to its socket before it enters.

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"

#include <QtCore/QObject>
#include <QtTest/QTest>

#include <memory>

struct RoomMember {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::shared_ptr<ServiceManager> services = std::make_shared<ServiceManager>(repo);
    QString id;
    QString token;

    // Enters the backend's room under that name; false when "started" did not come.
    bool enterAs(const QString& name)
    {
        const SocketQuery query{{QStringLiteral("name"), name},
                                {QStringLiteral("roomId"), QStringLiteral("room-1")},
                                {QStringLiteral("roomName"), QStringLiteral("room")},
                                {QStringLiteral("device"), QStringLiteral("dev-") + name},
                                {QStringLiteral("rp"), QString()},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(false, query, {});
        repo->onEvent(m_listener.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            const QJsonObject user = p.toObject().value(QStringLiteral("user")).toObject();
            id = user.value(QStringLiteral("_id")).toString();
            token = user.value(QStringLiteral("token")).toString();
        }, false);
        return QTest::qWaitFor([this] { return !id.isEmpty(); }, 20000);
    }

private:
    std::unique_ptr<QObject> m_listener = std::make_unique<QObject>();
};
