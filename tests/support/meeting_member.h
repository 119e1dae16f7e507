#pragma once
// A further member of the test backend's room who also enters the meeting beside it, each on its
// own socket, as a second program would: who it is in the room and in the meeting.

#include "room_member.h"

struct MeetingMember : RoomMember {
    QString meetingId;

    // Enters the room, then the meeting with that password; false when either "started" did not come.
    bool enterMeetingAs(const QString& name, const QString& password = {})
    {
        if (!enterAs(name))
            return false;
        const SocketQuery query{{QStringLiteral("name"), name},
                                {QStringLiteral("roomId"), QStringLiteral("meeting-1")},
                                {QStringLiteral("roomName"), QStringLiteral("room")},
                                {QStringLiteral("device"), QStringLiteral("dev-") + name},
                                {QStringLiteral("rp"), QString()},
                                {QStringLiteral("mp"), password},
                                {QStringLiteral("inv"), 0},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(true, query, {});
        repo->onEvent(m_meetingListener.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            meetingId = p.toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString();
        }, true);
        return QTest::qWaitFor([this] { return !meetingId.isEmpty(); }, 20000);
    }

private:
    std::unique_ptr<QObject> m_meetingListener = std::make_unique<QObject>();
};
