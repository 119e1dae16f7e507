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

    // Its user in the backend's meeting, once the meeting let it in.
    QString meetingId;
    QString meetingToken;

    // Enters the backend's meeting ("meeting-1") with the meeting password on its meeting socket;
    // false when "started" did not come.
    bool enterMeetingAs(const QString& name, const QString& password)
    {
        const SocketQuery query{{QStringLiteral("name"), name},
                                {QStringLiteral("roomId"), QStringLiteral("meeting-1")},
                                {QStringLiteral("roomName"), QStringLiteral("meeting")},
                                {QStringLiteral("device"), QStringLiteral("dev-") + name},
                                {QStringLiteral("key"), QStringLiteral("key-") + name},
                                {QStringLiteral("mp"), password},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(true, query, {});
        repo->onEvent(m_listener.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            const QJsonObject user = p.toObject().value(QStringLiteral("user")).toObject();
            meetingId = user.value(QStringLiteral("_id")).toString();
            meetingToken = user.value(QStringLiteral("token")).toString();
        }, true);
        return QTest::qWaitFor([this] { return !meetingId.isEmpty(); }, 20000);
    }

    // Records the payloads of an event on one of its sockets.
    void record(const QString& event, bool meeting, QList<QJsonValue>* into)
    {
        repo->onEvent(m_listener.get(), event, [into](const QJsonValue& p) { into->append(p); }, meeting);
    }

private:
    std::unique_ptr<QObject> m_listener = std::make_unique<QObject>();
};
