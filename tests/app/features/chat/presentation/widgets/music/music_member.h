#pragma once
// A second member of the test backend's room for the music tests: its own sockets, its own music
// holder and, once shown, a floating player over libmpv that follows that holder as a room window
// would.

#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo_impl.h"
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QTest>

#include <memory>

// One member: its sockets, its music holder and who it is.
struct Member {
    std::shared_ptr<RealChatRepoImpl> repo = std::make_shared<RealChatRepoImpl>();
    std::shared_ptr<ServiceManager> services = std::make_shared<ServiceManager>(repo);
    std::shared_ptr<DesktopMusicLinkCubit> cubit;
    QString id;
    QString token;
    std::unique_ptr<MusicFloatingController> player;

    bool enter(const QString& name)
    {
        cubit = std::make_shared<DesktopMusicLinkCubit>(repo, services);
        const SocketQuery query{{QStringLiteral("name"), name},
                                {QStringLiteral("roomId"), QStringLiteral("room-1")},
                                {QStringLiteral("roomName"), QStringLiteral("room")},
                                {QStringLiteral("device"), QStringLiteral("dev-") + name},
                                {QStringLiteral("rp"), QString()},
                                {QStringLiteral("version"), QStringLiteral("1.0.0")},
                                {QStringLiteral("os"), QStringLiteral("linux")}};
        repo->connect(false, query, {});
        repo->onEvent(cubit.get(), QStringLiteral("started"), [this](const QJsonValue& p) {
            const QJsonObject user = p.toObject().value(QStringLiteral("user")).toObject();
            id = user.value(QStringLiteral("_id")).toString();
            token = user.value(QStringLiteral("token")).toString();
        }, false);
        return QTest::qWaitFor([this] { return !id.isEmpty(); }, 20000);
    }

    // The floating player of this member, following its holder as the room window would.
    void showPlayer(const QUrl& base)
    {
        MusicFloatingController::Hooks h = MusicFloatingController::Hooks::desktop(qApp);
        h.currentUserId = [this](bool) { return std::optional<QString>(id); };
        h.currentUsername = [this](bool) { return std::optional<QString>(id); };
        h.currentToken = [this](bool) { return std::optional<QString>(token); };
        h.upload = [](const QString& path, const QString& tok, const QVariantMap& context,
                      MusicFloatingController::UploadDone done) {
            auto fetcher = std::make_shared<ChatFetcherImpl>();
            fetcher->uploadMusic(context, {}, path, tok).then(qApp, [fetcher, done](const Result<QString>& r) { done(r); });
        };
        h.shareMusic = [this](const QJsonObject& payload, bool isMeeting) { services->shareMusic(payload, isMeeting); };
        player = std::make_unique<MusicFloatingController>(
            std::make_unique<MpvMusicAudioPlayer>(QStringLiteral("null"), base), cubit, std::move(h),
            cubit->widgetMusicState(), false);
        QObject::connect(cubit.get(), &DesktopMusicLinkCubit::stateChanged, player.get(),
                         [this] { player->update(cubit->widgetMusicState()); });
    }
};
