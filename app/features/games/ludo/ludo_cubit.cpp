/*
 * Keeps the state of a ludo game for its listeners, fed by socket events and by requests from the
 * views. A game action marks the state busy and sends its request through the service manager; the
 * answer arrives later as an event, whose handler copies the current state, changes the copy and
 * hands it to publish(). Room and meeting games share the handlers and this one state, and
 * lastIsMeeting tells which of them spoke last. States and movements that cannot be parsed leave
 * the last published state as it was.
 */
#include "features/games/ludo/ludo_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

} // namespace

LudoCubit::LudoCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services, QObject* parent)
    : Cubit<LudoState>(LudoState{}, parent), m_repo(std::move(repo)), m_services(std::move(services))
{
    // Subscribes with this cubit as the owner and passes it to the handler, so the handlers below
    // need no captures of their own.
    auto on = [this](const char* event, bool onMeetingSocket, auto handler) {
        m_repo->subscribe(this, s(event), [this, handler](const QJsonValue& payload) { handler(this, payload); },
                          onMeetingSocket);
    };
    // The room socket carries the plain names and the meeting names a relay forwards.
    on("ludo:state", false, [](LudoCubit* c, const QJsonValue& p) { c->handleState(p, false); });
    // This event does not tell which kind of game it concerns, so the flag from the latest request
    // or event is kept.
    on("ludo:error", false, [](LudoCubit* c, const QJsonValue& p) { c->handleError(p, c->state().lastIsMeeting); });
    on("ludo:announcement", false, [](LudoCubit* c, const QJsonValue& p) { c->handleAnnouncement(p, false); });
    on("ludo:movement", false, [](LudoCubit* c, const QJsonValue& p) { c->handleMovement(p, false); });
    on("meeting-ludo:state", false, [](LudoCubit* c, const QJsonValue& p) { c->handleState(p, true); });
    on("meeting-ludo:error", false, [](LudoCubit* c, const QJsonValue& p) { c->handleMeetingError(p); });
    on("meeting-ludo:announcement", false, [](LudoCubit* c, const QJsonValue& p) { c->handleAnnouncement(p, true); });
    on("meeting-ludo:movement", false, [](LudoCubit* c, const QJsonValue& p) { c->handleMovement(p, true); });
    on("ludo-room-created", false, [](LudoCubit* c, const QJsonValue& p) { c->handleGameCreated(p); });
    // A meeting's own socket answers under the plain names.
    on("ludo:state", true, [](LudoCubit* c, const QJsonValue& p) { c->handleState(p, true); });
    on("ludo:error", true, [](LudoCubit* c, const QJsonValue& p) { c->handleMeetingError(p); });
    on("ludo:announcement", true, [](LudoCubit* c, const QJsonValue& p) { c->handleAnnouncement(p, true); });
    on("ludo:movement", true, [](LudoCubit* c, const QJsonValue& p) { c->handleMovement(p, true); });
}

// A state equal to the current one is dropped, so repeated server messages do not wake the
// listeners.
void LudoCubit::publish(LudoState next)
{
    if (next == state())
        return;
    emitState(std::move(next));
}

// Runs before the request is sent, so an answer always finds the flag already set. A published
// state, an error or an announcement with text clears it again; a movement does not. The game
// itself stays visible meanwhile.
void LudoCubit::busy(bool isMeeting)
{
    LudoState next = state();
    next.isActionInProgress = true;
    next.errorMessage.reset();
    next.lastIsMeeting = isMeeting;
    next.infoMessage.reset();
    publish(next);
}

void LudoCubit::createGame(int maxPlayers, bool isMeeting, const QString& layout)
{
    busy(isMeeting);
    QJsonObject payload{{s("maxPlayers"), maxPlayers}};
    // The key is left out when no layout was chosen, instead of sending an empty name.
    if (!layout.isEmpty())
        payload.insert(s("layout"), layout);
    m_services->ludoCreateGame(payload, isMeeting);
}

void LudoCubit::joinGame(bool isMeeting)
{
    busy(isMeeting);
    m_services->ludoJoinGame(isMeeting);
}

void LudoCubit::leaveGame(bool isMeeting)
{
    busy(isMeeting);
    m_services->ludoLeaveGame(isMeeting);
}

void LudoCubit::rollDice(bool isMeeting)
{
    busy(isMeeting);
    m_services->ludoRollDice(isMeeting);
}

void LudoCubit::movePiece(int pieceIndex, bool isMeeting)
{
    busy(isMeeting);
    m_services->ludoMovePiece(pieceIndex, isMeeting);
}

// Like an action, but raises isLoading in place of the busy flag; a published state or an error
// lowers it, while an announcement leaves it up.
void LudoCubit::requestState(bool isMeeting)
{
    LudoState next = state();
    next.isLoading = true;
    next.errorMessage.reset();
    next.lastIsMeeting = isMeeting;
    next.infoMessage.reset();
    publish(next);
    m_services->ludoGetState(isMeeting);
}

// Refreshes in the background: the shown game stays and no loading flag is raised, though old
// error and info messages still go.
void LudoCubit::requestStateWithoutLoading(bool isMeeting)
{
    LudoState next = state();
    next.errorMessage.reset();
    next.lastIsMeeting = isMeeting;
    next.infoMessage.reset();
    publish(next);
    m_services->ludoGetState(isMeeting);
}

// The viewer notices and the auto mode request are only sent; they touch neither the state nor the
// busy flag.
void LudoCubit::notifyViewerJoined(bool isMeeting)
{
    m_services->ludoViewerJoin(isMeeting);
}

void LudoCubit::notifyViewerLeft(bool isMeeting)
{
    m_services->ludoViewerLeave(isMeeting);
}

void LudoCubit::disableAutoMode(bool isMeeting)
{
    m_services->ludoDisableAutoMode(isMeeting);
}

void LudoCubit::clearError()
{
    if (!state().errorMessage)
        return;
    LudoState next = state();
    next.errorMessage.reset();
    publish(next);
}

void LudoCubit::resetLocalState(bool isMeeting)
{
    // Starts from a default state and not from a copy, so the game, the movement, the messages and
    // the created game all go at once.
    LudoState next;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

// Takes the first key that gives text, so an empty "message" falls through to "message_en". A
// number is turned into text, 5 into "5"; anything else counts as no announcement.
std::optional<QString> LudoCubit::extractAnnouncement(const QJsonValue& value)
{
    if (value.isObject()) {
        for (const char* key : {"message", "message_en"}) {
            const QJsonValue v = value.toObject().value(s(key));
            const QString text = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toDouble()) : QString();
            if (!text.isEmpty())
                return text;
        }
        return std::nullopt;
    }
    if (value.isString() && !value.toString().isEmpty())
        return value.toString();
    return std::nullopt;
}

void LudoCubit::handleState(const QJsonValue& payload, bool isMeeting)
{
    LudoState next = state();
    next.isLoading = false;
    next.isActionInProgress = false;
    next.errorMessage.reset();
    next.lastIsMeeting = isMeeting;
    // A movement belongs to the time between two states; left in place, it would be offered for
    // playing again with each new state.
    next.movement.reset();
    // A payload that is no object means there is no game, which differs from an object that fails
    // to parse: that one keeps the old game.
    if (!payload.isObject()) {
        next.game.reset();
        publish(next);
        return;
    }
    const QJsonObject map = payload.toObject();
    // An empty object or the status "idle" also means no game, but an announcement sent with the
    // idle status is still read below.
    if (map.isEmpty() || map.value(s("status")) == QJsonValue(s("idle"))) {
        next.game.reset();
    } else {
        QString error;
        auto game = LudoGameModel::fromJson(map, &error);
        if (!game) {
            // A state that breaks a strict field changes nothing: the last good game stays.
            qWarning("ludo: state refused: %s", qPrintable(error));
            return;
        }
        next.game = std::move(game);
    }
    // Without a new announcement the earlier info message stays; the next request clears it.
    if (auto info = extractAnnouncement(map.value(s("announcement"))))
        next.infoMessage = info;
    publish(next);
}

// Ends both loading and the running action but leaves the game and its movement alone. An object
// without a message, or a payload of another kind, clears the error text.
void LudoCubit::handleError(const QJsonValue& payload, bool isMeeting)
{
    LudoState next = state();
    if (payload.isObject()) {
        const QJsonValue m = payload.toObject().value(s("message"));
        if (m.isUndefined() || m.isNull())
            next.errorMessage.reset();
        else
            next.errorMessage = m.isString() ? m.toString() : QString::number(m.toDouble());
    } else if (payload.isString()) {
        next.errorMessage = payload.toString();
    } else {
        next.errorMessage.reset();
    }
    next.isLoading = false;
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void LudoCubit::handleMeetingError(const QJsonValue& payload)
{
    // Publishes in two steps: the first ends loading and carries the error text to the listeners,
    // the second takes the text away and marks the meeting. The lasting state therefore holds no
    // error, and only those who listen to each change see it.
    handleError(payload, state().lastIsMeeting);
    LudoState next = state();
    next.errorMessage.reset();
    next.lastIsMeeting = true;
    publish(next);
}

void LudoCubit::handleAnnouncement(const QJsonValue& payload, bool isMeeting)
{
    const auto text = extractAnnouncement(payload);
    // An announcement without text changes nothing, not even the busy flag.
    if (!text)
        return;
    LudoState next = state();
    next.errorMessage.reset();
    next.infoMessage = text;
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void LudoCubit::handleMovement(const QJsonValue& payload, bool isMeeting)
{
    if (!payload.isObject())
        return;
    QString error;
    auto movement = LudoMovementModel::fromJson(payload.toObject(), &error);
    if (!movement) {
        qWarning("ludo: movement dropped: %s", qPrintable(error));
        return;
    }
    LudoState next = state();
    next.errorMessage.reset();
    // Replaces a movement that is still held; the game keeps its old positions until the next
    // state arrives and clears the movement.
    next.movement = std::move(movement);
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void LudoCubit::handleGameCreated(const QJsonValue& payload)
{
    if (!payload.isObject())
        return;
    LudoState next = state();
    next.errorMessage.reset();
    // Kept as the raw object, unread here. Later events copy it along with the rest of the state,
    // so it stays until another game is created or resetLocalState() is called.
    next.gameCreated = payload.toObject();
    publish(next);
}
