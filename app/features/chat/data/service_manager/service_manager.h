#pragma once
// The one place that names the client-to-server events of the chat channel: one operation per
// event, each handing the event name, the socket flag and the payload to the socket owner. It keeps
// no state of its own, so any number of façades over the same owner are interchangeable.
//
// Every operation takes, last, isMeeting (true: the meeting socket, false: the room socket), except
// enableMicForUser and ureconnect, which always use the room socket. A QJsonObject parameter is the
// caller's payload and is sent unchanged unless the operation says otherwise.

#include "features/chat/data/models/msg_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <memory>
#include <optional>

class RealChatRepo;

class ServiceManager {
public:
    // The owner must not be null; it is shared with every other user of the sockets.
    explicit ServiceManager(std::shared_ptr<RealChatRepo> repo);

    // Presence and status.
    void changeStatus(const QJsonObject& payload, bool isMeeting);  // "change-user" {"user", "type"}
    void oldStatus(const QJsonObject& payload, bool isMeeting);     // "oldStatus" {"status"}
    void privateStatus(const QJsonObject& payload, bool isMeeting); // "new-ps" {"ps"}
    void ignoreUser(const QJsonObject& payload, bool isMeeting);    // "ignore-user" {"userId", "myId"}

    // Messages. The two message events send the record's JSON form with the sender's passwords
    // removed (see messagePayload).
    void sendMsg(const MsgModel& msg, bool isMeeting);        // "send-msg"
    void sendMsgPrivate(const MsgModel& msg, bool isMeeting); // "send-msg-private"
    // "send-voice-private" {"key", "file", "style", "tempId"}; prints the chat key first.
    void sendVoicePrivate(const QJsonObject& payload, bool isMeeting);
    void publicMsg(const QJsonObject& payload, bool isMeeting); // "public-msg" {"text", "is_admins", "is_alert"}
    // "delete-img" {"key", "type"}; prints the payload first.
    void deleteImg(const QJsonObject& payload, bool isMeeting);
    void deletePrivateMsg(const QJsonObject& payload, bool isMeeting); // "delete-private-msg" {"chat_key", "msg_id"}

    // Entry requests and meetings.
    void acceptWaiting(const QString& userId, bool isMeeting);        // "accept-waiting" {"user": userId}
    void rejectWaiting(const QString& userId, bool isMeeting);        // "reject-waiting" {"user": userId}
    void inviteToMeeting(const QJsonObject& payload, bool isMeeting); // "invite-meeting" {"user_id"}
    void inviteResponse(const QJsonObject& payload, bool isMeeting);  // "invite-response" {"msg"} or {"value"}
    void removeJoker(const QJsonObject& payload, bool isMeeting);     // "remove-joker" {"userID"}
    void setUserGame(const QJsonObject& payload, bool isMeeting);     // "set-user-game"

    // Microphone administration, each {"userId"}.
    void renewMic(const QJsonObject& payload, bool isMeeting);           // "renew-mic-time"
    void shareMic(const QJsonObject& payload, bool isMeeting);           // "share-mic"
    void openMic(const QJsonObject& payload, bool isMeeting);            // "enable-open-mic"
    void enableMicForUser(const QJsonObject& payload);                   // "enable-mic-for-user", room socket
    void disableMic(const QJsonObject& payload, bool isMeeting);         // "disable-mic"
    void disableMicButUser(const QJsonObject& payload, bool isMeeting);  // "disable-mic-but-user"
    void removeFromMicQueue(const QJsonObject& payload, bool isMeeting); // "remove-from-mic-queue"
    void disableMicForAll(bool isMeeting);                               // "disable-mic-for-all", bare

    // Speaker sound, all bare.
    void muteSpeaker(bool isMeeting); // "mute-speaker"
    void muteAll(bool isMeeting);     // "mute-all"
    void unmuteAll(bool isMeeting);   // "unmute-all"

    // Shared media.
    void shareYoutubeLink(const QJsonObject& payload, bool isMeeting); // "share-youtube-link"
    void pauseYoutube(const QJsonObject& payload, bool isMeeting);     // "pause-youtube"
    void shareMusic(const QJsonObject& payload, bool isMeeting);       // "share-music"
    void pauseMusic(const QJsonObject& payload, bool isMeeting);       // "pause-music"
    // "spotify-track-shared" {"track": {"uri", "userId" (from "user_id"), "paused": false, and
    // "trackName", "artistName", "albumArtUrl", "durationMs" when given}}. Never throws: a failure
    // is printed and dropped.
    void shareSpotifyTrack(const QJsonObject& track, bool isMeeting);

    // Camera. Stop, pause and resume always carry an empty object.
    void cameraStart(const QJsonObject& payload, bool isMeeting); // "camera-start" {"producerId"}
    void cameraStop(bool isMeeting);                              // "camera-stop"
    void cameraPause(bool isMeeting);                             // "camera-pause"
    void cameraResume(bool isMeeting);                            // "camera-resume"
    void cameraViewRequest(const QJsonObject& payload, bool isMeeting);  // "camera-view-request"
    void cameraViewResponse(const QJsonObject& payload, bool isMeeting); // "camera-view-response"

    // Votes.
    void voteCreate(const QJsonObject& payload, bool isMeeting); // "vote:create" {"question"}
    void voteSubmit(const QJsonObject& payload, bool isMeeting); // "vote:submit" {"choice"}

    // Ludo.
    void ludoCreateGame(const QJsonObject& payload, bool isMeeting); // "ludo:create" {"maxPlayers", "layout"?}
    void ludoMovePiece(int pieceIndex, bool isMeeting);              // "ludo:move" {"pieceIndex"}
    void ludoGetState(bool isMeeting);                               // "ludo:get-state"
    void ludoJoinGame(bool isMeeting);                               // "ludo:join"
    void ludoLeaveGame(bool isMeeting);                              // "ludo:leave"
    void ludoRollDice(bool isMeeting);                               // "ludo:roll"
    void ludoDisableAutoMode(bool isMeeting);                        // "ludo:disable-auto-mode"
    void ludoViewerJoin(bool isMeeting);                             // "ludo:viewer-join"
    void ludoViewerLeave(bool isMeeting);                            // "ludo:viewer-leave"

    // Billiards.
    void billiardsShoot(const QJsonObject& payload, bool isMeeting);        // "billiards:shoot"
    void billiardsPlaceCueBall(const QJsonObject& payload, bool isMeeting); // "billiards:place-cue-ball"
    void billiardsNominatePocket(int pocketId, bool isMeeting);             // "billiards:nominate-pocket" {"pocketId"}
    void billiardsCreate(bool isMeeting);                                   // "billiards:create"
    void billiardsJoin(bool isMeeting);                                     // "billiards:join"
    void billiardsLeave(bool isMeeting);                                    // "billiards:leave"
    void billiardsGetState(bool isMeeting);                                 // "billiards:get-state"
    void billiardsViewerJoin(bool isMeeting);                               // "billiards:viewer-join"
    void billiardsViewerLeave(bool isMeeting);                              // "billiards:viewer-leave"

    // Connection.
    void ureconnect();                // "u-reconnect", bare, room socket
    void stopService(bool isMeeting); // explicit leave of that socket
    void onkick(bool isMeeting);      // explicit leave of that socket after a kick

    // The JSON form of a message as it goes out: the sender's record, and that of every quoted
    // message, without "password" and "room_password" (nor the member file's "password"), which
    // the server would otherwise pass on to the whole room.
    static QJsonObject messagePayload(const MsgModel& msg);

private:
    void send(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload = std::nullopt);

    std::shared_ptr<RealChatRepo> m_repo;
};
