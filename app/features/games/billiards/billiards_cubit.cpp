/*
 * Turns the server's billiards events into one published state, and the user's intents into
 * service calls. The constructor subscribes the same six handlers to the room and the meeting
 * socket, and room-created to the room socket alone. Game intents publish a started state before
 * they call the service, and the events that come back lower the flags again. Handlers copy
 * state(), change their own fields and publish the copy, so whatever they leave alone carries over
 * from the event before.
 */
#include "features/games/billiards/billiards_cubit.h"

#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

const QString BilliardsCubit::roomCreatedMessage = QStringLiteral("تم إنشاء مباراة بلياردو داخل الغرفة");

namespace {

// The payload's own text form, for an error or announcement that came without "message".
std::optional<QString> textForm(const QJsonValue& v)
{
    // Objects and arrays are walked recursively: {"b":[null,null]} becomes {b: [null, null]}. Only
    // a null or undefined payload gives no text at all.
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        QStringList pairs;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QJsonValue value = it.value();
            // The nested result can be dereferenced because an object or array always yields text;
            // a null member is written out by the next branch instead.
            const QString text = value.isObject() || value.isArray() ? *textForm(value)
                                 : value.isNull()                    ? QStringLiteral("null")
                                                                     : billiards_json::asText(value);
            pairs.append(it.key() + QStringLiteral(": ") + text);
        }
        return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue& e : v.toArray())
            items.append(textForm(e).value_or(QStringLiteral("null")));
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    default:
        return billiards_json::asText(v);
    }
}

// The object's "message" as text, or the payload's own text form when it has none.
std::optional<QString> messageOf(const QJsonValue& payload)
{
    if (payload.isObject()) {
        // An explicit null counts as no message, so {"message":null} falls through and reads as
        // {message: null}.
        const QJsonValue m = payload.toObject().value(QStringLiteral("message"));
        if (!m.isUndefined() && !m.isNull())
            return billiards_json::asText(m);
    }
    return textForm(payload);
}

} // namespace

BilliardsCubit::BilliardsCubit(std::shared_ptr<RealChatRepo> repo, std::shared_ptr<ServiceManager> services,
                               QObject* parent)
    : GameCubit<BilliardsState>(std::move(repo), std::move(services), parent)
{
    // False is the room socket and true the meeting one; every handler is told which of them its
    // event came from.
    registerChannel(false);
    registerChannel(true);
    listen(QStringLiteral("billiards-room-created"), false,
           [this](const QJsonValue& payload) { handleRoomCreated(payload); });
}

void BilliardsCubit::registerChannel(bool isMeeting)
{
    using Handler = void (BilliardsCubit::*)(const QJsonValue&, bool);
    const std::pair<const char*, Handler> handlers[] = {
        {"billiards:state", &BilliardsCubit::handleState},
        {"billiards:error", &BilliardsCubit::handleError},
        {"billiards:announcement", &BilliardsCubit::handleAnnouncement},
        {"billiards:shot-start", &BilliardsCubit::handleShotStart},
        {"billiards:snapshot", &BilliardsCubit::handleSnapshot},
        {"billiards:shot-end", &BilliardsCubit::handleShotEnd},
    };
    for (const auto& entry : handlers) {
        // Copied out of the table because the lambda outlives both the loop and the local array.
        const auto handler = entry.second;
        listen(QString::fromLatin1(entry.first), isMeeting,
               [this, handler, isMeeting](const QJsonValue& payload) { (this->*handler)(payload, isMeeting); });
    }
}

void BilliardsCubit::startAction(bool isMeeting)
{
    // Callers run this before the service call, so that a reply arriving during that call lands on
    // top of the started state and is not overwritten by it.
    BilliardsState next = actionStarted(isMeeting);
    next.errorCode.reset();
    publish(next);
}

void BilliardsCubit::requestState(bool isMeeting)
{
    BilliardsState next = state();
    // A query raises isLoading, not the action flag, and leaves the last game in place. The next
    // state or error event lowers it.
    next.isLoading = true;
    next.lastIsMeeting = isMeeting;
    next.errorCode.reset();
    next.errorMessage.reset();
    publish(next);
    m_services->billiardsGetState(isMeeting);
}

void BilliardsCubit::viewerJoin(bool isMeeting)
{
    // Joining or leaving as a viewer publishes nothing; the state changes only when the server
    // sends an event.
    m_services->billiardsViewerJoin(isMeeting);
}

void BilliardsCubit::viewerLeave(bool isMeeting)
{
    m_services->billiardsViewerLeave(isMeeting);
}

void BilliardsCubit::createOnlineGame(bool isMeeting)
{
    startAction(isMeeting);
    m_services->billiardsCreate(isMeeting);
}

void BilliardsCubit::joinOnlineGame(bool isMeeting)
{
    startAction(isMeeting);
    m_services->billiardsJoin(isMeeting);
}

void BilliardsCubit::leaveOnlineGame(bool isMeeting)
{
    startAction(isMeeting);
    m_services->billiardsLeave(isMeeting);
}

void BilliardsCubit::shoot(const QString& gameId, bool isMeeting, const QString& shotId, double angleRadians,
                           double power)
{
    startAction(isMeeting);
    m_services->billiardsShoot({{QStringLiteral("gameId"), gameId},
                                {QStringLiteral("shotId"), shotId},
                                {QStringLiteral("angleRadians"), angleRadians},
                                {QStringLiteral("power"), power}},
                               isMeeting);
}

void BilliardsCubit::placeCueBall(bool isMeeting, double x, double y)
{
    startAction(isMeeting);
    m_services->billiardsPlaceCueBall({{QStringLiteral("x"), x}, {QStringLiteral("y"), y}}, isMeeting);
}

void BilliardsCubit::nominatePocket(int pocketId, bool isMeeting)
{
    startAction(isMeeting);
    m_services->billiardsNominatePocket(pocketId, isMeeting);
}

void BilliardsCubit::clearMessages()
{
    BilliardsState next = state();
    // Only the texts and the code go; the game, the snapshot and both flags stay as they are.
    next.errorCode.reset();
    next.errorMessage.reset();
    next.infoMessage.reset();
    publish(next);
}

void BilliardsCubit::resetLocalState()
{
    // Starting from a default state drops the game, the shot events, the messages and the flags at
    // once. Nothing is sent, so the server's game goes on.
    BilliardsState next;
    next.lastIsMeeting = state().lastIsMeeting;
    publish(next);
}

void BilliardsCubit::handleState(const QJsonValue& payload, bool isMeeting)
{
    std::optional<BilliardsGameModel> game;
    // An idle object is never parsed, so it means "no game" even if its other fields are
    // malformed. A payload that is no object, such as null, means the same.
    if (payload.isObject() && payload.toObject().value(QStringLiteral("status")) != QJsonValue(QStringLiteral("idle"))) {
        const auto read = BilliardsGameModel::fromJson(payload.toObject());
        if (read.isFailure()) {
            // A malformed state changes nothing.
            return;
        }
        // An object without "status" reads as "idle" and so as no game.
        if (read.value().status != QLatin1String("idle"))
            game = read.value();
    }
    // Emitted before the publish, so a directly connected slot that reads state() still finds the
    // previous game. It is emitted for each such event, even when no game was held before.
    if (!game || game->isFinished())
        emit minimizedGameEnded(isMeeting);
    BilliardsState next = state();
    next.game = game;
    next.isLoading = false;
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    next.errorCode.reset();
    next.errorMessage.reset();
    // A snapshot survives only while the new game reports moving balls; otherwise positions from
    // the middle of a shot would outlive the shot.
    if (!game || !game->ballsMoving())
        next.snapshot.reset();
    publish(next);
}

void BilliardsCubit::handleError(const QJsonValue& payload, bool isMeeting)
{
    std::optional<QString> code;
    if (payload.isObject())
        code = billiards_json::asOptionalText(payload.toObject().value(QStringLiteral("code")));
    const std::optional<QString> message = messageOf(payload);
    BilliardsState next = state();
    // An error without a code keeps an earlier code until errors are cleared.
    if (code)
        next.errorCode = code;
    // Only a null or undefined payload gives no message, and then the earlier text stays.
    if (message)
        next.errorMessage = message;
    // Both flags fall here, since a refused query or action may get no state event that would
    // lower them.
    next.isLoading = false;
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void BilliardsCubit::handleAnnouncement(const QJsonValue& payload, bool isMeeting)
{
    const std::optional<QString> message = messageOf(payload);
    // An announcement does not answer an intent, so the loading and action flags are left as they
    // are.
    if (!message || message->isEmpty())
        return;
    BilliardsState next = state();
    next.infoMessage = message;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void BilliardsCubit::handleShotStart(const QJsonValue& payload, bool isMeeting)
{
    if (!payload.isObject())
        return;
    BilliardsState next = state();
    // shotEnded still holds the previous shot's object, so its presence alone does not mean that
    // this shot is over. The old snapshot is dropped because it belongs to the time before this
    // shot.
    next.shotStarted = payload.toObject();
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    next.snapshot.reset();
    publish(next);
}

void BilliardsCubit::handleSnapshot(const QJsonValue& payload, bool isMeeting)
{
    if (!payload.isObject())
        return;
    const auto read = BilliardsSnapshotModel::fromJson(payload.toObject());
    // A malformed snapshot is ignored and the one before it stays in use.
    if (read.isFailure())
        return;
    BilliardsState next = state();
    next.snapshot = read.value();
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    publish(next);
}

void BilliardsCubit::handleShotEnd(const QJsonValue& payload, bool isMeeting)
{
    if (!payload.isObject())
        return;
    BilliardsState next = state();
    // The game itself is not changed here; it keeps its last received form until the next state
    // event.
    next.shotEnded = payload.toObject();
    next.isActionInProgress = false;
    next.lastIsMeeting = isMeeting;
    next.snapshot.reset();
    publish(next);
}

void BilliardsCubit::handleRoomCreated(const QJsonValue& payload)
{
    if (!payload.isObject())
        return;
    BilliardsState next = state();
    // The payload only has to be an object: its fields are not read, and lastIsMeeting keeps its
    // value.
    next.infoMessage = roomCreatedMessage;
    publish(next);
}
