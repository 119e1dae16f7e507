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
        return enter(false, name, {{QStringLiteral("roomId"), QStringLiteral("room-1")},
                                   {QStringLiteral("roomName"), QStringLiteral("room")},
                                   {QStringLiteral("rp"), QString()}}, id, token);
    }

    // Its user in the backend's meeting, once the meeting let it in.
    QString meetingId;
    QString meetingToken;

    // Enters the backend's meeting ("meeting-1") with the meeting password on its meeting socket;
    // false when "started" did not come.
    bool enterMeetingAs(const QString& name, const QString& password)
    {
        return enter(true, name, {{QStringLiteral("roomId"), QStringLiteral("meeting-1")},
                                  {QStringLiteral("roomName"), QStringLiteral("meeting")},
                                  {QStringLiteral("key"), QStringLiteral("key-") + name},
                                  {QStringLiteral("mp"), password}}, meetingId, meetingToken);
    }

    // Records the payloads of an event on one of its sockets.
    void record(const QString& event, bool meeting, QList<QJsonValue>* into)
    {
        repo->onEvent(m_listener.get(), event, [into](const QJsonValue& p) { into->append(p); }, meeting);
    }

private:
    bool enter(bool meeting, const QString& name, SocketQuery query, QString& userId, QString& userToken)
    {
        query.prepend(qMakePair(QStringLiteral("name"), QJsonValue(name)));
        query.append(qMakePair(QStringLiteral("device"), QJsonValue(QStringLiteral("dev-") + name)));
        query.append(qMakePair(QStringLiteral("version"), QJsonValue(QStringLiteral("1.0.0"))));
        query.append(qMakePair(QStringLiteral("os"), QJsonValue(QStringLiteral("linux"))));
        repo->connect(meeting, query, {});
        repo->onEvent(m_listener.get(), QStringLiteral("started"), [&userId, &userToken](const QJsonValue& p) {
            const QJsonObject user = p.toObject().value(QStringLiteral("user")).toObject();
            userId = user.value(QStringLiteral("_id")).toString();
            userToken = user.value(QStringLiteral("token")).toString();
        }, meeting);
        return QTest::qWaitFor([&userId] { return !userId.isEmpty(); }, 20000);
    }

    std::unique_ptr<QObject> m_listener = std::make_unique<QObject>();
};
