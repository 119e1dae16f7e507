#pragma once
// A member of the test backend's room for the video tests: its own socket and its own video holder.

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/widgets/youtube/youtube_link_cubit.h"

#include <QtTest/QTest>

#include <memory>

struct YoutubeMember {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::shared_ptr<ServiceManager> services = std::make_shared<ServiceManager>(repo);
    std::shared_ptr<DesktopYoutubeLinkCubit> cubit;
    QString id;

    bool enter(const QString& name)
    {
        cubit = std::make_shared<DesktopYoutubeLinkCubit>(repo, services);
        const SocketQuery query{{QStringLiteral("name"), name},
                                {QStringLiteral("roomId"), QStringLiteral("room-1")},
                                {QStringLiteral("roomName"), QStringLiteral("room")},
                                {QStringLiteral("device"), QStringLiteral("dev-") + name},
                                {QStringLiteral("rp"), QString()},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(false, query, {});
        repo->onEvent(cubit.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            id = p.toObject().value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString();
        }, false);
        return QTest::qWaitFor([this] { return !id.isEmpty(); }, 20000);
    }
};
