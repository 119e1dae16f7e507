/*
 * Turns method calls into named socket events for the chat channel. Apart from the two
 * disconnecting operations, they all pass through send(), which hands the event name, the socket
 * choice and an optional payload to the shared socket owner. The payload is the caller's object, a
 * small object built here from an id or track, or nothing at all. Chat messages take a detour
 * first: they are turned into JSON and lose their password fields at each quoting level.
 * Operations return nothing, so a caller learns of results by other means.
 */
#include "features/chat/data/service_manager/service_manager.h"

#include "core/functions/console.h"
#include "features/chat/data/socket/real_chat_repo.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>

#include <exception>
#include <stdexcept>
#include <vector>

namespace {

QString flagText(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

// Renders a JSON value for a console line. Strings come out without quotes, and objects and arrays
// as compact JSON on one line.
QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // QJsonDocument can hold only an object or an array as its root, which is why the scalar types
    // are formatted by hand.
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isBool())
        return flagText(value.toBool());
    // Writes the fewest digits that read back as the same double, so 12.0 prints as 12 and 0.1 as
    // 0.1.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Reached for both null and undefined, so a key that is absent from a payload also prints as
    // null.
    return QStringLiteral("null");
}

// Works on its own copy, so the object the caller holds keeps its fields. For example {"password":
// "a", "member": {"password": "b", "id": 1}} becomes {"member": {"id": 1}}.
QJsonObject withoutPasswords(QJsonObject user)
{
    // Removing a key that is not there does nothing, so no presence check is needed.
    user.remove(QStringLiteral("password"));
    user.remove(QStringLiteral("room_password"));
    const QString memberKey = QStringLiteral("member");
    // A member value that is not an object, such as null or a plain id, is left as it is.
    if (user.value(memberKey).isObject()) {
        // toObject() returns a copy, so the cleaned member takes effect only once it is inserted
        // back under the same key.
        QJsonObject member = user.value(memberKey).toObject();
        member.remove(QStringLiteral("password"));
        user.insert(memberKey, member);
    }
    return user;
}

// Quotes nest, and each quoted message carries its own sender record; the nesting is walked
// without recursion so that its depth never matters.
QJsonObject stripMessage(QJsonObject message)
{
    const QString userKey = QStringLiteral("user");
    const QString replayKey = QStringLiteral("replay");

    // Holds the message at index 0 and each deeper quote after it: A quoting B quoting C gives [A,
    // B, C].
    std::vector<QJsonObject> chain;
    chain.push_back(std::move(message));
    // Stops at the first message whose quote is missing, null or not an object. toObject()
    // produces a temporary before push_back grows the vector, so the reference from back() is no
    // longer needed when the elements move.
    while (chain.back().value(replayKey).isObject())
        chain.push_back(chain.back().value(replayKey).toObject());

    // Cleans the sender of each level separately. At this point every outer entry still embeds the
    // uncleaned copy of its quote, which the next loop replaces.
    for (QJsonObject& m : chain) {
        if (m.value(userKey).isObject())
            m.insert(userKey, withoutPasswords(m.value(userKey).toObject()));
    }
    // Runs from the innermost quote outwards: with [A, B, C], C goes into B first and then B into
    // A. The other direction would embed B in A before B had received the cleaned C. The chain
    // holds at least one entry, so size() - 1 cannot wrap, and a message without a quote skips the
    // loop.
    for (std::size_t i = chain.size() - 1; i > 0; --i)
        chain[i - 1].insert(replayKey, chain[i]);
    return chain.front();
}

} // namespace

// Takes a share in the socket owner, so the owner lives at least as long as this object.
ServiceManager::ServiceManager(std::shared_ptr<RealChatRepo> repo)
    : m_repo(std::move(repo))
{
    // Tests the member and not the parameter, which is empty after the move. Throwing here lets
    // the operations dereference m_repo without checking it again.
    if (!m_repo)
        throw std::invalid_argument("ServiceManager needs a chat socket owner");
}

// Common exit for the events. An empty optional means an event without payload, which differs from
// passing an empty JSON object; callers must keep the two apart.
void ServiceManager::send(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload)
{
    m_repo->emitEvent(event, isMeeting, payload);
}

// Strips the JSON produced from the message, so the MsgModel itself keeps its fields. Being
// static, it can be called without a socket owner.
QJsonObject ServiceManager::messagePayload(const MsgModel& msg) { return stripMessage(msg.toJson()); }

// Presence and status.

void ServiceManager::changeStatus(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("change-user"), isMeeting, payload);
}

void ServiceManager::oldStatus(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("oldStatus"), isMeeting, payload);
}

void ServiceManager::privateStatus(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("new-ps"), isMeeting, payload);
}

void ServiceManager::ignoreUser(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("ignore-user"), isMeeting, payload);
}

// Messages.

void ServiceManager::sendMsg(const MsgModel& msg, bool isMeeting)
{
    send(QStringLiteral("send-msg"), isMeeting, messagePayload(msg));
}

// Builds its payload exactly as sendMsg does; only the event name tells the two apart.
void ServiceManager::sendMsgPrivate(const MsgModel& msg, bool isMeeting)
{
    send(QStringLiteral("send-msg-private"), isMeeting, messagePayload(msg));
}

void ServiceManager::sendVoicePrivate(const QJsonObject& payload, bool isMeeting)
{
    // Prints just the "key" entry, not the whole payload; if the entry is absent the line ends in
    // null.
    consolePrint(QStringLiteral("[VOICE NOTE] Sending voice message via socket: ") + jsonText(payload.value(QStringLiteral("key"))));
    send(QStringLiteral("send-voice-private"), isMeeting, payload);
}

void ServiceManager::publicMsg(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("public-msg"), isMeeting, payload);
}

void ServiceManager::deleteImg(const QJsonObject& payload, bool isMeeting)
{
    // Unlike the voice event, this prints the complete payload, so whatever a caller adds to it
    // also lands in the console.
    consolePrint(QStringLiteral("event: delete-img, data: ") + jsonText(payload) + QStringLiteral(", isMeeting: ") + flagText(isMeeting));
    send(QStringLiteral("delete-img"), isMeeting, payload);
}

void ServiceManager::deletePrivateMsg(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("delete-private-msg"), isMeeting, payload);
}

// Entry requests and meetings.

void ServiceManager::acceptWaiting(const QString& userId, bool isMeeting)
{
    // Wraps the bare id in an object: userId "42" goes out as {"user": "42"}, with the id kept as
    // a string.
    send(QStringLiteral("accept-waiting"), isMeeting, QJsonObject{{QStringLiteral("user"), userId}});
}

void ServiceManager::rejectWaiting(const QString& userId, bool isMeeting)
{
    send(QStringLiteral("reject-waiting"), isMeeting, QJsonObject{{QStringLiteral("user"), userId}});
}

void ServiceManager::inviteToMeeting(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("invite-meeting"), isMeeting, payload);
}

void ServiceManager::inviteResponse(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("invite-response"), isMeeting, payload);
}

void ServiceManager::removeJoker(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("remove-joker"), isMeeting, payload);
}

void ServiceManager::setUserGame(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("set-user-game"), isMeeting, payload);
}

// Microphone administration.

void ServiceManager::renewMic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("renew-mic-time"), isMeeting, payload);
}

void ServiceManager::shareMic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("share-mic"), isMeeting, payload);
}

void ServiceManager::openMic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("enable-open-mic"), isMeeting, payload);
}

void ServiceManager::enableMicForUser(const QJsonObject& payload)
{
    // Handing the microphone is a public-room action, even from the meeting's user menu.
    send(QStringLiteral("enable-mic-for-user"), false, payload);
}

void ServiceManager::disableMic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("disable-mic"), isMeeting, payload);
}

void ServiceManager::disableMicButUser(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("disable-mic-but-user"), isMeeting, payload);
}

void ServiceManager::removeFromMicQueue(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("remove-from-mic-queue"), isMeeting, payload);
}

// Leaves out the payload argument, so send() falls back to its default of no payload.
void ServiceManager::disableMicForAll(bool isMeeting) { send(QStringLiteral("disable-mic-for-all"), isMeeting); }

// Speaker sound.

void ServiceManager::muteSpeaker(bool isMeeting) { send(QStringLiteral("mute-speaker"), isMeeting); }

void ServiceManager::muteAll(bool isMeeting) { send(QStringLiteral("mute-all"), isMeeting); }

void ServiceManager::unmuteAll(bool isMeeting) { send(QStringLiteral("unmute-all"), isMeeting); }

// Shared media.

void ServiceManager::shareYoutubeLink(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("share-youtube-link"), isMeeting, payload);
}

void ServiceManager::pauseYoutube(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("pause-youtube"), isMeeting, payload);
}

void ServiceManager::shareMusic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("share-music"), isMeeting, payload);
}

void ServiceManager::pauseMusic(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("pause-music"), isMeeting, payload);
}

// Builds a new object from chosen keys instead of forwarding the track, so other entries are
// dropped. For example {"uri": "u1", "user_id": 7, "x": 1} goes out as {"track": {"uri": "u1",
// "userId": 7, "paused": false}}.
void ServiceManager::shareSpotifyTrack(const QJsonObject& track, bool isMeeting)
{
    // The try block covers both building and sending, so an exception thrown by the socket owner
    // is caught here as well.
    try {
        // A missing "uri" or "user_id" goes out as null (closing the player sends "userId" null);
        // inserting an undefined value would drop the key instead.
        const auto orNull = [&track](const QString& key) {
            // value() gives undefined for a missing key, while an explicit null is returned
            // unchanged, so both cases end up as null in the payload.
            const QJsonValue v = track.value(key);
            return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
        };
        // These three keys are present in every event; "user_id" is read under its incoming name
        // and written as "userId".
        QJsonObject out{
            {QStringLiteral("uri"), orNull(QStringLiteral("uri"))},
            {QStringLiteral("userId"), orNull(QStringLiteral("user_id"))},
            {QStringLiteral("paused"), false},
        };
        // Optional details are copied only if the key exists, so the receiver sees an absent key
        // rather than a null. A key that is present with a null value counts as existing and is
        // copied.
        for (const QString& key : {QStringLiteral("trackName"), QStringLiteral("artistName"), QStringLiteral("albumArtUrl"),
                                  QStringLiteral("durationMs")}) {
            if (track.contains(key))
                out.insert(key, track.value(key));
        }
        // The object is nested under "track" instead of being sent as the payload itself.
        send(QStringLiteral("spotify-track-shared"), isMeeting, QJsonObject{{QStringLiteral("track"), out}});
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Error sharing Spotify track: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        // Catches thrown values that do not derive from std::exception, which the handler above
        // would let through.
        consolePrint(QStringLiteral("Error sharing Spotify track: unknown error"));
    }
}

// Camera.

void ServiceManager::cameraStart(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("camera-start"), isMeeting, payload);
}

// Passes an empty object explicitly; dropping the argument would turn this into an event without
// payload, as in muteSpeaker.
void ServiceManager::cameraStop(bool isMeeting) { send(QStringLiteral("camera-stop"), isMeeting, QJsonObject{}); }

void ServiceManager::cameraPause(bool isMeeting) { send(QStringLiteral("camera-pause"), isMeeting, QJsonObject{}); }

void ServiceManager::cameraResume(bool isMeeting) { send(QStringLiteral("camera-resume"), isMeeting, QJsonObject{}); }

void ServiceManager::cameraViewRequest(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("camera-view-request"), isMeeting, payload);
}

void ServiceManager::cameraViewResponse(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("camera-view-response"), isMeeting, payload);
}

// Votes.

void ServiceManager::voteCreate(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("vote:create"), isMeeting, payload);
}

void ServiceManager::voteSubmit(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("vote:submit"), isMeeting, payload);
}

// Ludo.

void ServiceManager::ludoCreateGame(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("ludo:create"), isMeeting, payload);
}

void ServiceManager::ludoMovePiece(int pieceIndex, bool isMeeting)
{
    // The index is sent as a JSON number inside an object: 2 becomes {"pieceIndex": 2}.
    send(QStringLiteral("ludo:move"), isMeeting, QJsonObject{{QStringLiteral("pieceIndex"), pieceIndex}});
}

void ServiceManager::ludoGetState(bool isMeeting) { send(QStringLiteral("ludo:get-state"), isMeeting); }

void ServiceManager::ludoJoinGame(bool isMeeting) { send(QStringLiteral("ludo:join"), isMeeting); }

void ServiceManager::ludoLeaveGame(bool isMeeting) { send(QStringLiteral("ludo:leave"), isMeeting); }

void ServiceManager::ludoRollDice(bool isMeeting) { send(QStringLiteral("ludo:roll"), isMeeting); }

void ServiceManager::ludoDisableAutoMode(bool isMeeting) { send(QStringLiteral("ludo:disable-auto-mode"), isMeeting); }

void ServiceManager::ludoViewerJoin(bool isMeeting)
{
    consolePrint(QStringLiteral("[LUDO DEBUG] Sending viewer-join event, isMeeting: ") + flagText(isMeeting));
    send(QStringLiteral("ludo:viewer-join"), isMeeting);
}

void ServiceManager::ludoViewerLeave(bool isMeeting)
{
    consolePrint(QStringLiteral("[LUDO DEBUG] ludoViewerLeave called with isMeeting: ") + flagText(isMeeting));
    consolePrint(QStringLiteral("[LUDO DEBUG] Will emit event: ludo:viewer-leave"));
    send(QStringLiteral("ludo:viewer-leave"), isMeeting);
    // Printed once send() has returned without throwing. send() reports no outcome, so the line
    // does not show that the server received the event.
    consolePrint(QStringLiteral("[LUDO DEBUG] Event emitted successfully"));
}

// Billiards.

void ServiceManager::billiardsShoot(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("billiards:shoot"), isMeeting, payload);
}

void ServiceManager::billiardsPlaceCueBall(const QJsonObject& payload, bool isMeeting)
{
    send(QStringLiteral("billiards:place-cue-ball"), isMeeting, payload);
}

void ServiceManager::billiardsNominatePocket(int pocketId, bool isMeeting)
{
    // Wrapped in the same way as a Ludo move: pocket 3 becomes {"pocketId": 3}.
    send(QStringLiteral("billiards:nominate-pocket"), isMeeting, QJsonObject{{QStringLiteral("pocketId"), pocketId}});
}

void ServiceManager::billiardsCreate(bool isMeeting) { send(QStringLiteral("billiards:create"), isMeeting); }

void ServiceManager::billiardsJoin(bool isMeeting) { send(QStringLiteral("billiards:join"), isMeeting); }

void ServiceManager::billiardsLeave(bool isMeeting) { send(QStringLiteral("billiards:leave"), isMeeting); }

void ServiceManager::billiardsGetState(bool isMeeting) { send(QStringLiteral("billiards:get-state"), isMeeting); }

void ServiceManager::billiardsViewerJoin(bool isMeeting) { send(QStringLiteral("billiards:viewer-join"), isMeeting); }

void ServiceManager::billiardsViewerLeave(bool isMeeting) { send(QStringLiteral("billiards:viewer-leave"), isMeeting); }

// Connection.

void ServiceManager::ureconnect()
{
    // The server re-attaches the user to the public room, whichever window asked.
    send(QStringLiteral("u-reconnect"), false);
}

void ServiceManager::stopService(bool isMeeting)
{
    consolePrint(QStringLiteral("stop services called: ") + flagText(isMeeting));
    consolePrint(QStringLiteral("disconnect from stop server 1"));
    // Goes to the owner directly instead of through send(), so no event is emitted from here. The
    // owner is shared, so other holders of it are affected by the disconnect too.
    m_repo->disconnect(isMeeting);
}

// Ends in the same disconnect call as stopService; only the printed text shows which of the two
// led to it.
void ServiceManager::onkick(bool isMeeting)
{
    consolePrint(QStringLiteral("kick user ") + flagText(isMeeting));
    m_repo->disconnect(isMeeting);
}
