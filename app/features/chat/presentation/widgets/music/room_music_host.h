#pragma once
// The shared music of the public room in the room window: follows the app-wide music holder and,
// while the public room has a link, keeps one floating player whose user, token, speakers and
// sockets are the room controller's own. A record of the meeting is left to the meeting window.

#include "features/chat/presentation/widgets/music/music_audio_player.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class ChatBloc;
class DesktopMusicLinkCubit;
class MusicFloatingModel;

class RoomMusicHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(MusicFloatingModel* model READ model NOTIFY shownChanged)
public:
    // Builds the audio player of each new floating player; libmpv unless a test puts its own.
    using PlayerFactory = std::function<std::unique_ptr<MusicAudioPlayer>()>;
    static PlayerFactory& playerFactory();

    explicit RoomMusicHost(QObject* parent = nullptr);
    ~RoomMusicHost() override;

    // Binds to a room controller and holder (tests); by default RoomContext::current() and the
    // app-wide holder, taken when the window builds the host.
    void bindTo(ChatBloc* bloc, std::shared_ptr<DesktopMusicLinkCubit> cubit);

    bool shown() const;
    MusicFloatingModel* model() const;

signals:
    void shownChanged();

private:
    void follow();

    QPointer<ChatBloc> m_bloc;
    std::shared_ptr<DesktopMusicLinkCubit> m_cubit;
    std::unique_ptr<MusicFloatingModel> m_model;
    QMetaObject::Connection m_stateConnection;
    bool m_bound = false;
};
