#pragma once
// A member of the test backend's room with an online billiards holder of its own, for the tests
// that play online billiards end to end.

#include "features/games/billiards/billiards_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"

#include <QtTest/QtTest>

#include <memory>

namespace billiards_test {

inline QString q(const char* s) { return QString::fromUtf8(s); }

inline SocketQuery entryQuery(const QString& name, const QString& registeredUserId = {})
{
    SocketQuery query{{q("name"), name},        {q("icon"), q("icon-1")},   {q("time"), 1712345678},
            {q("img"), QJsonValue::Null}, {q("roomName"), q("غرفة")}, {q("roomId"), q("room-1")},
            {q("status"), 0},         {q("device"), q("dev-") + name}, {q("key"), q("key-") + name},
            {q("rp"), q("s3cret-room")}, {q("fp"), q("")},       {q("ps"), false},
            {q("mp"), QJsonValue::Null}, {q("inv"), false},      {q("version"), q("1.0.0")},
            {q("os"), q("windows")}};
    // A signed-in member keeps the same user id over a new socket.
    if (!registeredUserId.isEmpty())
        query.append({q("registeredUserId"), registeredUserId});
    return query;
}

// One member in the room with the online billiards holder.
struct Member {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::shared_ptr<BilliardsCubit> cubit;
    QString userId;

    bool enter(const QString& name, const QString& registeredUserId = {})
    {
        cubit = std::make_shared<BilliardsCubit>(repo, std::make_shared<ServiceManager>(repo));
        return connect(name, registeredUserId);
    }
    // A new room socket, as after a reconnection; the holder stays.
    bool connect(const QString& name, const QString& registeredUserId = {})
    {
        userId.clear();
        repo->connect(false, entryQuery(name, registeredUserId), {});
        repo->onEvent(nullptr, q("started"), [this](const QJsonValue& payload) {
            userId = payload.toObject().value(q("user")).toObject().value(q("_id")).toString();
        });
        return QTest::qWaitFor([this] { return !userId.isEmpty(); }, 10000);
    }
    const BilliardsState& state() const { return cubit->state(); }
};

} // namespace billiards_test
