/*
 * Holds one shared track record for the room and its meeting together, and updates it from chat
 * socket events. Share and pause events pass through apply, which checks their types, and end in
 * write, which fills the record and emits stateChanged. Mic-off events go to closePlayer, which
 * either clears the record locally or asks the server to do so. Both room kinds write the same
 * record, so the latest event wins and isMeeting tells whose it is.
 */
#include "features/chat/presentation/widgets/music/spotify_link_cubit.h"

#include "core/functions/console.h"
#include "features/chat/presentation/widgets/music/music_link_cubit.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonObject>

SpotifyLinkCubit::SpotifyLinkCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                                   QObject* parent)
    : QObject(parent)
    , m_repo(std::move(repo))
    , m_services(std::move(services))
{
    // Without a repo no event arrives, but the object still works as a holder that is filled
    // through its setters.
    if (!m_repo)
        return;
    const auto on = [this](const QString& event, std::function<void(const QJsonValue&)> handler) {
        m_repo->subscribe(this, event, std::move(handler), false);
    };
    on(QStringLiteral("spotify-track-shared"), [this](const QJsonValue& p) { apply(p, false, Kind::SpotifyLinkInitial); });
    on(QStringLiteral("spotify-paused"), [this](const QJsonValue& p) { apply(p, false, Kind::SpotifyPaused); });
    on(QStringLiteral("mic-off"), [this](const QJsonValue&) { closePlayer(false); });
    on(QStringLiteral("meeting-spotify-track-shared"),
       [this](const QJsonValue& p) { apply(p, true, Kind::SpotifyLinkInitial); });
    on(QStringLiteral("meeting-spotify-paused"), [this](const QJsonValue& p) { apply(p, true, Kind::SpotifyPaused); });
    on(QStringLiteral("meeting-mic-off"), [this](const QJsonValue&) { closePlayer(true); });
}

namespace {

// A static inside a function is built on first use, so instance and setInstance share it whatever
// the order of static initialisation.
std::shared_ptr<SpotifyLinkCubit>& spotifyInstanceSlot()
{
    static std::shared_ptr<SpotifyLinkCubit> slot;
    return slot;
}

} // namespace

std::shared_ptr<SpotifyLinkCubit> SpotifyLinkCubit::instance()
{
    auto& slot = spotifyInstanceSlot();
    // Built on demand, so setInstance with null makes the next call create a new cubit. Without a
    // repo there is no service manager either.
    if (!slot) {
        const std::shared_ptr<RealChatRepo> repo = sharedMediaChatRepo(QStringLiteral("The shared track"));
        slot = std::make_shared<SpotifyLinkCubit>(repo, repo ? std::make_shared<ServiceManager>(repo) : nullptr);
    }
    return slot;
}

void SpotifyLinkCubit::setInstance(std::shared_ptr<SpotifyLinkCubit> cubit)
{
    spotifyInstanceSlot() = std::move(cubit);
}

void SpotifyLinkCubit::apply(const QJsonValue& payload, bool isMeeting, Kind kind)
{
    const QJsonObject track = payload.toObject().value(QStringLiteral("track")).toObject();
    const QJsonValue uri = track.value(QStringLiteral("uri"));
    const QJsonValue user = track.value(QStringLiteral("userId"));
    const QJsonValue paused = track.value(QStringLiteral("paused"));
    // A payload or track that is no object reads as an empty one and is dropped here too. A userId
    // of 5 fails because it is a number. An empty uri passes, and isActiveIn then reports no
    // track.
    if (!uri.isString() || !user.isString() || !paused.isBool()) {
        consolePrint(QStringLiteral("[spotify] track event dropped: uri, userId or paused missing or of another type"));
        return;
    }
    if (kind == Kind::SpotifyPaused)
        isPaused(uri.toString(), user.toString(), paused.toBool(), isMeeting);
    else
        setSpotifyTrack(uri.toString(), user.toString(), paused.toBool(), isMeeting);
}

// Marks whatever it stores as the server's. The signal comes last, so listeners see the record and
// its kind already matching, and it is emitted even when nothing changed.
void SpotifyLinkCubit::write(const QString& uri, const QString& userId, bool paused, bool isMeeting, Kind kind)
{
    m_state.uri = uri;
    m_state.userId = userId;
    m_state.paused = paused;
    m_state.isServer = true;
    m_state.isMeeting = isMeeting;
    m_kind = kind;
    emit stateChanged();
}

void SpotifyLinkCubit::setSpotifyTrack(const QString& uri, const QString& userId, bool paused, bool isMeeting)
{
    write(uri, userId, paused, isMeeting, Kind::SpotifyLinkInitial);
}

void SpotifyLinkCubit::isPaused(const QString& uri, const QString& userId, bool paused, bool isMeeting)
{
    write(uri, userId, paused, isMeeting, Kind::SpotifyPaused);
}

void SpotifyLinkCubit::closePlayer(bool isMeeting)
{
    // A record the server never announced can be cleared here at once. An announced one stays
    // untouched while a share with an empty uri is sent, so this client changes only when the
    // answer arrives.
    if (!m_state.isServer) {
        m_state.uri = QString();
        m_state.userId = QString();
        m_state.paused = false;
        m_kind = Kind::SpotifyLinkInitial;
        emit stateChanged();
        return;
    }
    // The server's answer brings the new state.
    if (m_services)
        m_services->shareSpotifyTrack(QJsonObject{{QStringLiteral("uri"), QString()}}, isMeeting);
}

bool SpotifyLinkCubit::isActiveIn(bool isMeeting) const
{
    // A paused track still counts as active. After a meeting event with a filled uri,
    // isActiveIn(true) holds and isActiveIn(false) does not.
    return m_state.isServer && m_state.isMeeting == isMeeting && m_state.uri && !m_state.uri->isEmpty();
}
