#pragma once
// A second member of the test backend's room for the music tests: its own sockets, its own music
// holder and, once shown, a floating player over libmpv that follows that holder as a room window
// would.

#include "room_member.h"

#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/presentation/widgets/music/mpv_music_audio_player.h"
#include "features/chat/presentation/widgets/music/music_floating_controller.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"

#include <QtCore/QCoreApplication>

#include <memory>

// One member: its sockets, its music holder and who it is.
struct Member : RoomMember {
    std::shared_ptr<DesktopMusicLinkCubit> cubit;
    std::unique_ptr<MusicFloatingController> player;

    bool enter(const QString& name)
    {
        cubit = std::make_shared<DesktopMusicLinkCubit>(repo, services);
        return enterAs(name);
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
