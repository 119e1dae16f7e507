// Public messages with their optimistic rows and console traces, live private messages of the open
// chat, the pieces of a message text, image deletion and clearing the public text.

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"
#include "features/chat/presentation/bloc/message_store_bound.h"
#include "features/chat/presentation/bloc/message_text_pieces.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/text_fields.h"
#include "core/general_info/general_info.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>

#include <chrono>
#include <exception>

namespace {

// Start of the row id of a public message that has no server key yet. _replaceOrAppendRoomMessage
// searches for this form as well as for the key, so the prefix must be the same wherever such an
// id is built.
const QString kTempPrefix = QStringLiteral("temp_");
const QString kMessageLogArea = QStringLiteral("desktop-message");

// Wall-clock microseconds since the epoch, used for client ids and send times. The clock can be
// set back, so two readings are not guaranteed to grow.
qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// "2024-05-01 09:03:07.123" with three more digits of microseconds unless they are 000.
QString sendTimeText()
{
    // One reading feeds both parts, so the extra digits belong to the milliseconds printed before
    // them. A reading ending in 123456 prints .123 and then 456; one ending in 123007 has a rest
    // of 7, padded to 007; one ending in 123000 stops at .123.
    const qint64 micros = nowMicros();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const int rest = int(micros % 1000);
    if (rest != 0)
        text += QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    return text;
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// A flag that was not set counts as off, so the style string gets a digit in each of its three
// places.
QString flagDigit(const std::optional<bool>& value) { return value.value_or(false) ? QStringLiteral("1") : QStringLiteral("0"); }

// An empty sender id counts as foreign even if the own id is empty too; without that test two
// unknown users would be taken for the same person.
bool isOwn(const std::shared_ptr<RemoteUser>& me, const std::optional<RemoteUser>& sender)
{
    return me && sender && !sender->id.isEmpty() && sender->id == me->id;
}

QString mainChatIdOf(const std::optional<RoomModel>& room) { return room ? room->mainChat : QString(); }


// An absent value is logged as an explicit null instead of being left out, so a log entry has the
// same fields for public and private messages.
QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

QString keyListText(const QStringList& keys) { return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']'); }

// A quoted message as it is sent: only its type, text, style, time and sender, in the room's chat.
std::shared_ptr<const MsgModel> replyOf(const MsgModel& target, const QString& mainChatId)
{
    // The target's own replay is not copied, so answering a message that itself quotes another
    // does not build a chain of quotes. Its key, client id and token are left out as well.
    MsgModel reply;
    reply.type = target.type;
    reply.msg = target.msg;
    reply.style = target.style;
    reply.time = target.time;
    reply.user = target.user;
    reply.chat = mainChatId;
    return std::make_shared<const MsgModel>(std::move(reply));
}

} // namespace

// ---- sending --------------------------------------------------------------------------------

void ChatBloc::sendMsgBtn(int page)
{
    // Trimming comes first, so a text of spaces alone ends up empty and is dropped below. The
    // pattern is greedy and \s also matches line breaks: "a", three line breaks and "b" become
    // "a", one line break and "b", while the indent of the line after the gap is kept.
    static const QRegularExpression blankLines(QStringLiteral("\n\\s*\n"));
    QString text = msgController.text.trimmed();
    text.replace(blankLines, QStringLiteral("\n"));
    if (text.isEmpty())
        return;
    // The own user supplies the id inside the client id, the token and the sender, so nothing can
    // be built without one. This return, like the other early ones, comes before the input is
    // cleared, so the typed text stays in the field.
    const auto me = ownUser();
    if (!me) {
        consolePrint(QStringLiteral("message not sent: no own user in this room"));
        return;
    }

    // Page 0 is the public chat and any other number counts as a private page; which private chat
    // is meant comes from the session's open chat, not from the number.
    const bool isMainChat = page == 0;
    const bool isPrivateChat = !isMainChat;
    // A private page sends to the chat its tab shows, and only with that chat's reply target.
    const std::optional<PrivateChatModel> openChat = m_variant.privateChats().chat;
    // openChat is dereferenced further down for the message key, the row and the quote, and this
    // check is what makes that valid on a private page. It is a copy, so a change of the shown
    // chat during the send does not alter the target.
    if (isPrivateChat && !openChat) {
        consolePrint(QStringLiteral("message not sent: no private chat is shown"));
        return;
    }
    // The client id links the optimistic row, the traces and the server's echo of one message. For
    // user 7 at microsecond 5 it is local_5_7, and the public row then gets the id temp_local_5_7.
    const QString clientId = QStringLiteral("local_") + QString::number(nowMicros()) + QLatin1Char('_') + me->id;
    // The quote is looked up by chat key, so a quote picked in another private chat is not
    // attached here.
    const std::optional<MsgModel> privateReply =
        isPrivateChat && m_privateChatBloc ? m_privateChatBloc->replyFor(openChat->key) : std::nullopt;
    const bool privateReplySet = privateReply.has_value();

    ServerLog::desktopEvent(QStringLiteral("desktop-message-send-start"),
                            chat_bloc::withSnapshot(_desktopRoomState(), {{QStringLiteral("clientId"), clientId},
                                                               {QStringLiteral("page"), page},
                                                               {QStringLiteral("isMainChat"), isMainChat},
                                                               {QStringLiteral("isPrivateChat"), isPrivateChat},
                                                               {QStringLiteral("textLength"), int(text.size())},
                                                               {QStringLiteral("hasReplay"),
                                                                replayMsg.has_value() || privateReplySet}}),
                            kMessageLogArea);
    if (isMainChat)
        _startPublicMessageTrace(clientId, page, int(text.size()));

    // The style is size, three flag digits, red, green, blue and a last digit. Bold alone with
    // colour 255, 0, 10 gives 15|100|255|0|10|1, or a final 0 while isLeft is set. formatStyle
    // keeps the first five fields and rewrites the last one, so the order of the fields must not
    // change.
    const QColor color = GeneralInfo::textColor;
    const QString style = QStringLiteral("15|") + flagDigit(GeneralInfo::cachedBold) + flagDigit(GeneralInfo::cachedItalic)
                          + flagDigit(GeneralInfo::cachedUnderline) + QLatin1Char('|') + QString::number(color.red())
                          + QLatin1Char('|') + QString::number(color.green()) + QLatin1Char('|')
                          + QString::number(color.blue()) + QLatin1Char('|')
                          + (isLeft ? QStringLiteral("0") : QStringLiteral("1"));

    // Stays null when nothing is quoted. The public quote in replayMsg is ignored on a private
    // page, and a private quote is ignored on the public one.
    std::shared_ptr<const MsgModel> reply;
    if (isMainChat && replayMsg)
        reply = replyOf(*replayMsg, mainChatIdOf(roomRecord()));
    else if (isPrivateChat && privateReplySet)
        reply = replyOf(*privateReply, mainChatIdOf(roomRecord()));

    MsgModel msg;
    msg.type = QStringLiteral("msg");
    msg.msg = text;
    msg.style = style;
    msg.time = sendTimeText();
    // A public message carries the room's chat id and no key, which is why its first row lives
    // under a temporary id until the echo brings a key. A private message is the reverse: no chat
    // id, and the key of its chat.
    msg.chat = isMainChat ? std::optional<QString>(mainChatIdOf(roomRecord())) : std::nullopt;
    msg.key = isMainChat ? std::nullopt : std::optional<QString>(openChat->key);
    msg.clientId = clientId;
    msg.token = me->token;
    msg.user = *me;
    msg.replay = reply;

    // The public row is put into the lists directly, then the visible list is emitted. While the
    // text is stopped the row goes to the held list, so the emitted list is unchanged and carries
    // an empty change.
    if (isMainChat) {
        const RowListChange change = _replaceOrAppendRoomMessage(msg);
        roomMsgsController->add(listRoomMsg, change);
        ServerLog::desktopEvent(QStringLiteral("desktop-message-local-stream-updated"),
                                chat_bloc::withSnapshot(_desktopRoomState(),
                                             {{QStringLiteral("clientId"), clientId},
                                              {QStringLiteral("key"), optionalText(msg.key)},
                                              {QStringLiteral("visibleCount"), int(listRoomMsg.size())},
                                              {QStringLiteral("bufferCount"), int(hiddenRoomMsg.size())}}),
                                kMessageLogArea);
        _tracePublicMessage(QStringLiteral("LOCAL_STREAM_EMIT"), clientId,
                            {{QStringLiteral("visibleCount"), QString::number(listRoomMsg.size())},
                             {QStringLiteral("bufferCount"), QString::number(hiddenRoomMsg.size())}});
        // The quote was already copied into the message above, so it can be dropped here; left in
        // place it would be attached to the next public message too.
        replayMsg.reset();
        add(ReplayMsgUpdate{std::nullopt});
    } else {
        // The private row travels as an event with its chat key instead of going through the
        // public lists. Afterwards the quote of this one chat is removed, and quotes waiting in
        // other private chats stay.
        add(GotNewMessage{_buildHomeMessage(openChat->key, true, msg, *me)});
        if (m_privateChatBloc && privateReplySet) {
            m_privateChatBloc->replayMsgs.remove(openChat->key);
            m_privateChatBloc->add(ReplayPrivateMsgUpdate{openChat->key, std::nullopt});
        }
    }
    // Cleared after the message has taken its copy of the text and past all the early returns, so
    // a text that was refused is still there to send again.
    msgController.clear();

    _dispatchOutgoingMessageAfterFrame(isMainChat, msg);
}

// The socket send waits for the next frame, so that the optimistic row is drawn first.
void ChatBloc::_dispatchOutgoingMessageAfterFrame(bool isMainChat, const MsgModel& payload)
{
    // The log fields are built once and captured, so the scheduled and the executed entry describe
    // the same payload and can be paired by client id.
    const std::optional<QString> clientId = payload.clientId;
    const QVariantMap dispatch{{QStringLiteral("clientId"), optionalText(clientId)},
                               {QStringLiteral("key"), optionalText(payload.key)},
                               {QStringLiteral("isMainChat"), isMainChat},
                               {QStringLiteral("payload"), _messagePayloadSummary(ServiceManager::messagePayload(payload))}};
    ServerLog::desktopEvent(QStringLiteral("desktop-message-dispatch-scheduled"),
                            chat_bloc::withSnapshot(_desktopRoomState(), dispatch), kMessageLogArea);
    _tracePublicMessage(QStringLiteral("SOCKET_DISPATCH_SCHEDULED"), clientId,
                        {{QStringLiteral("isMainChat"), boolText(isMainChat)}}, payload.key);

    // A private message reaches a partner outside the meeting through the public room.
    const bool meeting = isMainChat ? onMeetingSocket()
                                    : m_variant.privateMessageOnMeetingSocket(_isPrivateChatPartnerFromMeeting());
    // The callback can run after the bloc is gone, so it holds a guarded pointer instead of a bare
    // this. The socket was chosen just before, at the time of sending, so switching the private
    // tab before the next frame does not redirect the message.
    QPointer<ChatBloc> self(this);
    const quint64 generation = m_roomGeneration;
    // A text typed in one room is never sent into the next one.
    auto send = [self, payload, dispatch, isMainChat, clientId, generation, meeting]() {
        // The null test must come first, as the other two call into the bloc. leaveRoom raises the
        // generation: a send captured at 4 finds 5 after a leave and returns. Nothing is logged
        // then, so a scheduled entry without an executed one marks a dropped send.
        if (!self || self->isClosed() || self->roomGeneration() != generation)
            return;
        ServerLog::desktopEvent(QStringLiteral("desktop-message-dispatch-executed"),
                                chat_bloc::withSnapshot(self->_desktopRoomState(), dispatch), kMessageLogArea);
        self->_tracePublicMessage(QStringLiteral("SOCKET_DISPATCH_EXECUTED"), clientId,
                                  {{QStringLiteral("isMainChat"), boolText(isMainChat)}}, payload.key);
        if (isMainChat)
            self->m_serviceManager->sendMsg(payload, meeting);
        else
            self->m_serviceManager->sendMsgPrivate(payload, meeting);
    };
    // Without a frame hook the send runs from a zero timer, once control is back in the event
    // loop. Passing this as the timer's context also cancels the call if the bloc is destroyed
    // first.
    if (afterNextFrame)
        afterNextFrame(std::move(send));
    else
        QTimer::singleShot(0, this, std::move(send));
}

// Tells whether the other side of the open private chat is among the meeting's members; with no
// chat open the answer is true. The partner is whichever user is not the own one: with own id 7
// and a chat between 7 and 9 it is 9. If the own user is unknown, the first user of the chat is
// checked.
bool ChatBloc::_isPrivateChatPartnerFromMeeting() const
{
    const std::optional<PrivateChatModel>& chat = m_variant.privateChats().chat;
    if (!chat)
        return true;
    const auto me = ownUser();
    const QString partnerId = me && chat->user1Ref.id == me->id ? chat->user2Ref.id : chat->user1Ref.id;
    const QList<RemoteUser>& members = RoomSession::instance().meetingJoinedUsers;
    return std::any_of(members.cbegin(), members.cend(), [&](const RemoteUser& u) { return u.id == partnerId; });
}

// Describes a payload for the log without its text: the msg field is reduced to its length and a
// quote to a yes or no. A missing field and a JSON null both become null, so the two cannot be
// told apart in the summary, except through the list of keys.
QVariantMap ChatBloc::_messagePayloadSummary(const QJsonObject& payload)
{
    auto entry = [&](const QString& name) {
        const QJsonValue v = payload.value(name);
        return v.isUndefined() || v.isNull() ? QVariant::fromValue(nullptr) : v.toVariant();
    };
    const QJsonValue msg = payload.value(QStringLiteral("msg"));
    const QJsonValue replay = payload.value(QStringLiteral("replay"));
    return {{QStringLiteral("keys"), QVariant(payload.keys())},
            {QStringLiteral("clientId"), entry(QStringLiteral("clientId"))},
            {QStringLiteral("key"), entry(QStringLiteral("key"))},
            {QStringLiteral("chat"), entry(QStringLiteral("chat"))},
            {QStringLiteral("messageKey"), entry(QStringLiteral("messageKey"))},
            {QStringLiteral("msgLength"), msg.isString() ? QVariant(int(msg.toString().size())) : QVariant::fromValue(nullptr)},
            {QStringLiteral("type"), entry(QStringLiteral("type"))},
            {QStringLiteral("hasReplay"), !replay.isUndefined() && !replay.isNull()}};
}

// ---- rows -----------------------------------------------------------------------------------

QString ChatBloc::_resolvePublicMessageKey(const MsgModel& msg)
{
    // The server key wins even when a client id is present, so the row's id changes from the
    // temporary form to the key once the echo replaces it.
    if (msg.key && !msg.key->isEmpty())
        return *msg.key;
    return kTempPrefix + msg.clientId.value_or(QString());
}

// Without a client id the current time takes its place, so the result cannot be worked out again
// later from the message; a caller has to keep it.
QString ChatBloc::_buildTempMessageKey(const std::optional<QString>& clientId)
{
    if (clientId && !clientId->isEmpty())
        return kTempPrefix + *clientId;
    return kTempPrefix + QString::number(nowMicros());
}

// Turns a message into the row the list shows. Trimming is done on a copy, so the stored record
// keeps the text as it arrived. A message without a sender gets an empty user and counts as
// foreign.
HomeModel ChatBloc::_buildPublicMessageView(const MsgModel& msg) const
{
    const RemoteUser sender = msg.user.value_or(RemoteUser());
    MsgModel shown = msg;
    shown.msg = msg.msg.trimmed();
    MsgControllerOptions options;
    options.itsImg = msg.type == QLatin1String("img");
    options.itsMe = isOwn(ownUser(), msg.user);
    options.msgKey = msg.key;
    options.replayMsg = msg.replay;

    HomeModel row;
    row.id = _resolvePublicMessageKey(msg);
    row.clientId = msg.clientId;
    row.message = msgControllerRecord(sender.img, shown, sender.username, sender, options);
    return row;
}

HomeModel ChatBloc::_buildHomeMessage(const QString& chatKey, bool own, const MsgModel& msg, const RemoteUser& user) const
{
    // One row builder for live and loaded private messages, so an echo finds its optimistic row.
    return PrivateChatBloc::privateMessageRow(chatKey, own, msg, user, m_variant);
}

// The indexes hold positions: two for publicChatMessages, one for the visible rows and one for the
// held rows. Call this after clearing a list or removing from its middle, since old positions
// would then point at other entries and the next message could replace the wrong one.
void ChatBloc::invalidateRowIndexes()
{
    m_msgByClientId.invalidate();
    m_msgByKey.invalidate();
    m_visibleRowById.invalidate();
    m_hiddenRowById.invalidate();
}

// Stores a public message and its row, replacing an earlier version if there is one, and returns
// what changed in the visible list. A sent message local_5_7 first gets the row temp_local_5_7.
// Its echo with key k1 is matched by client id, finds that row by the temporary id and turns it
// into k1 in place, so the message keeps its position. The caller must emit the list afterwards.
RowListChange ChatBloc::_replaceOrAppendRoomMessage(MsgModel msg)
{
    // New rows go to the held list while the text is stopped, otherwise to the visible one. The
    // record store is shared by both cases, so a message is stored once wherever its row is.
    QList<HomeModel>& target = isTextStopped ? hiddenRoomMsg : listRoomMsg;
    FirstPositionIndex<HomeModel>& targetIndex = isTextStopped ? m_hiddenRowById : m_visibleRowById;
    const HomeModel row = _buildPublicMessageView(msg);
    const QString clientId = msg.clientId.value_or(QString());
    const QString key = msg.key.value_or(QString());

    // The first message with that client id, else the first with that key.
    qsizetype msgIndex = m_msgByClientId.find(publicChatMessages, clientId);
    // The key is the fallback for a message whose client id finds nothing, such as a repeated
    // server event about a message from someone else.
    if (msgIndex < 0)
        msgIndex = m_msgByKey.find(publicChatMessages, key);
    const bool msgFound = msgIndex >= 0;
    if (msgFound) {
        // old refers to the entry inside the list, so both indexes must be told of the old and new
        // ids before the assignment below; afterwards old would already show the new values.
        const MsgModel& old = publicChatMessages.at(msgIndex);
        m_msgByClientId.replaced(msgIndex, msgClientIdOf(old), clientId);
        m_msgByKey.replaced(msgIndex, msgKeyOf(old), key);
        publicChatMessages[msgIndex] = msg;
    } else {
        // A long stay would otherwise keep every record for the room's life; the rows keep their
        // own copy of what they show.
        if (message_store::trimOldest(publicChatMessages) > 0) {
            // Dropping the oldest records moves the remaining ones forward, so both record indexes
            // are out of date. The row indexes stay valid because the row lists are not touched
            // here. Trimming runs before the append, so the new record is not a candidate.
            m_msgByClientId.invalidate();
            m_msgByKey.invalidate();
        }
        publicChatMessages.append(msg);
        msgIndex = publicChatMessages.size() - 1;
    }

    // The first row with the message's key or with its temporary key.
    const QString rowKey = *row.id;
    // Without a client id there is no temporary id to look for; searching for the bare prefix
    // could hit an unrelated row.
    const QString tempKey = clientId.isEmpty() ? QString() : kTempPrefix + clientId;
    auto findRow = [&](QList<HomeModel>& list, FirstPositionIndex<HomeModel>& index) {
        qsizetype at = index.find(list, rowKey);
        if (!tempKey.isEmpty() && tempKey != rowKey) {
            const qsizetype tempIndex = index.find(list, tempKey);
            // The earlier of the two hits wins: with the key at row 12 and the temporary id at row
            // 8, row 8 is replaced. The second search is skipped when the message has no key, as
            // both ids are then the same.
            if (tempIndex >= 0 && (at < 0 || tempIndex < at))
                at = tempIndex;
        }
        return at;
    };
    // A row sent or received before the text was stopped (or held before it resumed) sits in the
    // other list; replacing it there keeps one row per message once the held rows are shown.
    QList<HomeModel>* rows = &target;
    FirstPositionIndex<HomeModel>* rowsIndex = &targetIndex;
    qsizetype viewIndex = findRow(target, targetIndex);
    if (viewIndex < 0) {
        // Example: a message is sent, the text is stopped, then the echo arrives. The target is
        // now the held list, but the row is found in the visible one and replaced there, so no
        // second copy is added to the held rows.
        QList<HomeModel>& other = isTextStopped ? listRoomMsg : hiddenRoomMsg;
        FirstPositionIndex<HomeModel>& otherIndex = isTextStopped ? m_visibleRowById : m_hiddenRowById;
        const qsizetype otherAt = findRow(other, otherIndex);
        if (otherAt >= 0) {
            rows = &other;
            rowsIndex = &otherIndex;
            viewIndex = otherAt;
        }
    }
    RowListChange change;
    if (viewIndex >= 0) {
        // The index needs the old id, for instance temp_local_5_7, so it must be told before the
        // row is overwritten with the one carrying the new id.
        rowsIndex->replaced(viewIndex, rowIdOf(rows->at(viewIndex)), rowKey);
        (*rows)[viewIndex] = row;
        change = RowListChange::replaced(viewIndex);
    } else {
        target.append(row);
        rows = &target;
        change = RowListChange::appended(target.size() - 1);
        // Trimming shifts the remaining rows, so the position taken one line earlier no longer
        // fits and an empty change is returned instead. Held rows are not trimmed here.
        if (&target == &listRoomMsg && message_store::trimShownRows(listRoomMsg, m_visibleRowById))
            change = RowListChange{}; // the list view finds the dropped rows itself
    }
    // Compared by address, since either list may have been chosen above. A position in the held
    // list would point at an unrelated row of the visible list, so it must not reach the view.
    const bool inVisible = rows == &listRoomMsg;
    if (!inVisible)
        change = RowListChange{};  // the visible list did not change

    // Messages of other users are left out of the trace unless their client id is being traced. In
    // the output a viewIndex of -1 means that a new row was added, and APPENDED is reported when
    // both the record and the row were new.
    if (_shouldTracePublicMessage(msg.clientId) || isOwn(ownUser(), msg.user)) {
        const bool appended = !msgFound && viewIndex < 0;
        _tracePublicMessage(appended ? QStringLiteral("ROOM_MESSAGE_APPENDED") : QStringLiteral("ROOM_MESSAGE_REPLACED"),
                            msg.clientId,
                            {{QStringLiteral("target"),
                              inVisible ? QStringLiteral("visible_list") : QStringLiteral("buffered_hidden_list")},
                             {QStringLiteral("msgIndex"), QString::number(msgIndex)},
                             {QStringLiteral("viewIndex"), QString::number(viewIndex)},
                             {QStringLiteral("visibleCount"), QString::number(listRoomMsg.size())},
                             {QStringLiteral("bufferCount"), QString::number(hiddenRoomMsg.size())},
                             {QStringLiteral("publicStoreCount"), QString::number(publicChatMessages.size())},
                             {QStringLiteral("isTextStopped"), boolText(isTextStopped)}},
                            msg.key);
    }
    return change;
}

// ---- receiving ------------------------------------------------------------------------------

void ChatBloc::mainChatCallBackHandler(const QJsonValue& payload)
{
    // Handles one public message from the server: checks it, filters ignored users, plays the
    // sound, then stores and emits it. The order of the last steps matters, because the sound step
    // may also rewrite the text that the row is built from.
    if (!payload.isObject()) {
        consolePrint(QStringLiteral("public message dropped: the payload is not a map"));
        return;
    }
    // The sender is required: a row without one could not say who wrote it.
    if (!payload.toObject().value(QStringLiteral("user")).isObject()) {
        consolePrint(QStringLiteral("public message dropped: no sender"));
        return;
    }
    MsgModel msg = MsgModel::fromJson(payload.toObject());
    const bool isMyMessage = isOwn(ownUser(), msg.user);
    const bool traced = isMyMessage || _shouldTracePublicMessage(msg.clientId);
    const auto& ignored = ignoredMembers();
    // A sender with an empty id cannot be matched against the ignore list, so such a message is
    // let through.
    const bool isIgnored = msg.user && !msg.user->id.isEmpty() && ignored.contains(*msg.user);

    // Logged before the ignore filter, so a message that is then dropped still leaves a received
    // entry with its reason next to it.
    if (traced) {
        ServerLog::desktopEvent(QStringLiteral("desktop-message-server-event-received"),
                                chat_bloc::withSnapshot(_desktopRoomState(), {{QStringLiteral("clientId"), optionalText(msg.clientId)},
                                                                   {QStringLiteral("key"), optionalText(msg.key)},
                                                                   {QStringLiteral("isMyMessage"), isMyMessage},
                                                                   {QStringLiteral("eventType"), msg.type},
                                                                   {QStringLiteral("ignored"), isIgnored}}),
                                kMessageLogArea);
        _tracePublicMessage(QStringLiteral("SERVER_EVENT_RECEIVED"), msg.clientId,
                            {{QStringLiteral("isMyMessage"), boolText(isMyMessage)},
                             {QStringLiteral("ignored"), boolText(isIgnored)},
                             {QStringLiteral("eventType"), msg.type}},
                            msg.key);
    }
    // Returning here keeps an ignored user's message out of the record store as well as the rows,
    // so it does not turn up later when the held rows are shown, and it makes no sound.
    if (isIgnored) {
        if (traced) {
            _tracePublicMessage(QStringLiteral("SERVER_EVENT_IGNORED"), msg.clientId,
                                {{QStringLiteral("reason"), QStringLiteral("user_ignore_list")}}, msg.key);
        }
        return;
    }
    // The call changes msg itself: a mention of the own name gets its brackets here. It must stay
    // ahead of the row building, or the row and the stored record would lack them. Own messages
    // skip it and keep their text as sent.
    if (!isMyMessage)
        _playPublicMessageSound(msg);

    const RowListChange change = _replaceOrAppendRoomMessage(msg);
    roomMsgsController->add(listRoomMsg, change);

    if (traced) {
        ServerLog::desktopEvent(QStringLiteral("desktop-message-server-stream-updated"),
                                chat_bloc::withSnapshot(_desktopRoomState(), {{QStringLiteral("clientId"), optionalText(msg.clientId)},
                                                                   {QStringLiteral("key"), optionalText(msg.key)},
                                                                   {QStringLiteral("visibleCount"), int(listRoomMsg.size())},
                                                                   {QStringLiteral("bufferCount"), int(hiddenRoomMsg.size())}}),
                                kMessageLogArea);
        _tracePublicMessage(QStringLiteral("SERVER_STREAM_EMIT"), msg.clientId,
                            {{QStringLiteral("visibleCount"), QString::number(listRoomMsg.size())},
                             {QStringLiteral("bufferCount"), QString::number(hiddenRoomMsg.size())}},
                            msg.key);
    }
}

// The second user is tested first, and the first user is the fallback. A sender that matches
// neither is therefore shown as the first user, with a warning in the console.
RemoteUser ChatBloc::_determineMessageSender(const PrivateChatModel& chat, const LastMsgModel& msg)
{
    if (chat.user2Ref.id == msg.userRef)
        return chat.user2Ref;
    if (chat.user1Ref.id != msg.userRef)
        consolePrint(QStringLiteral("Warning: Message sender not found in chat participants"));
    return chat.user1Ref;
}

QString ChatBloc::formatStyle(const QString& style, bool own)
{
    // A style with fewer than five fields is returned unchanged, since there is no complete size,
    // flags and colour to keep.
    const QList<QStringView> parts = text_fields::leading(style, u'|', 5);
    if (parts.size() < 5)
        return style;
    // The first five fields are the style's start, up to the end of the fifth.
    const qsizetype fiveFields = parts.at(4).data() - style.constData() + parts.at(4).size();
    // The fields are views into style, so subtracting the data pointers gives an offset; this
    // would break if they were copies. In 15|100|255|0|10|0 the fifth field starts at 13 and is 2
    // long, so the first 15 characters stay. For an own message the result is 15|100|255|0|10|1,
    // and anything after the fifth field is dropped.
    return style.left(fiveFields) + QLatin1Char('|') + (own ? QStringLiteral("1") : QStringLiteral("0"));
}

// Turns a live private message into a row for its chat and, where due, reports it as read. The
// future is ready at once unless a receipt is sent; in that case it ends with the receipt. A
// failed receipt is only written to the console, since the row is already on its way.
QFuture<void> ChatBloc::newPrivateMsgHandler(const PrivateMsgModel& message, const ReadUserPrivateMessageModel& read)
{
    try {
        if (!message.msg || message.chat.key.isEmpty())
            return QtFuture::makeReadyFuture();
        // Every open tab shows its own chat's messages, not only the shown one: the row goes out
        // with its chat key and each view takes its own. The stored chat knows its users best.
        const auto& session = m_variant.privateChats();
        // The lookup goes by chat key. A chat that is not in the session's list, for example one
        // not opened yet, falls back to the copy that came with the message.
        const auto stored = std::find_if(session.chats.cbegin(), session.chats.cend(),
                                         [&](const PrivateChatModel& c) { return c.key == message.chat.key; });
        const PrivateChatModel chat = stored != session.chats.cend() ? *stored : message.chat;

        const LastMsgModel& last = *message.msg;
        const RemoteUser sender = _determineMessageSender(chat, last);
        const auto me = ownUser();
        const bool own = me && sender.id == me->id;

        MsgModel::Changes changes;
        // The id prefers the outer record and falls back to the body, while the key prefers the
        // body and falls back to the outer id. The client id is carried over so that an echo can
        // be matched with the row drawn at sending.
        changes.id = last.id.isEmpty() ? last.body.id : std::optional<QString>(last.id);
        changes.key = last.body.key && !last.body.key->isEmpty() ? last.body.key : std::optional<QString>(last.id);
        changes.clientId = last.body.clientId;
        if (!last.body.style.isEmpty())
            changes.style = formatStyle(last.body.style, own);
        const MsgModel copy = last.body.copyWith(changes);

        // The row goes out before the receipt test below, so own echoes and messages for tabs in
        // the background still reach their chats.
        add(GotNewMessage{_buildHomeMessage(chat.key, own, copy, sender)});

        // Read receipts only for the chat the user is looking at.
        const bool shown = session.chat && session.chat->key == chat.key;
        if (own || !shown || !m_privateChatBloc)
            return QtFuture::makeReadyFuture();
        // Passing this makes the continuation run in the bloc's thread rather than in the one that
        // finished the request.
        return m_privateChatBloc->readUserPrivateMessageUseCase()(read).then(
            this, [](const Result<QJsonObject>& result) {
                if (result.isFailure())
                    consolePrint(QStringLiteral("fail at private message"));
            });
    } catch (const std::exception&) {
        consolePrint(QStringLiteral("fail at private message"));
    }
    return QtFuture::makeReadyFuture();
}

// The mention rule: every occurrence of the own name is put in round brackets; the mention sound
// plays unless the user muted it. An empty own name never counts as a mention.
void ChatBloc::_playPublicMessageSound(MsgModel& msg)
{
    const auto me = ownUser();
    const QString name = me ? me->username : QString();
    if (!name.isEmpty() && msg.msg.contains(name)) {
        // With the name Ana, "hi Ana, Ana" becomes "hi (Ana), (Ana)". The match is case-sensitive
        // and also hits inside longer words. The brackets are added whatever the sound setting
        // says.
        msg.msg.replace(name, QLatin1Char('(') + name + QLatin1Char(')'));
        // The mention sound needs the value "false" exactly. Any other value, an empty one
        // included, falls through to the ordinary message sound.
        if (_getSettingValue(QStringLiteral("RRN")) == QLatin1String("false")) {
            playSound(QStringLiteral("Mention"));
            return;
        }
    }
    playSound(QStringLiteral("roomMsg"));
}

// True as soon as one chat has a count other than zero; an empty list gives false.
bool ChatBloc::thereNewMsg(const QList<PrivateChatModel>& chats)
{
    return std::any_of(chats.cbegin(), chats.cend(), [](const PrivateChatModel& c) { return c.newMsgs != 0; });
}

// ---- deleting and clearing --------------------------------------------------------------------

void ChatBloc::deleteImg(const QJsonObject& notice)
{
    const QString key = json::toString(json::readObject(notice, QStringLiteral("data")).value(QStringLiteral("key")));
    consoleDebug(QStringLiteral("Deleting img with key: ") + key);
    // A notice without a key would otherwise match every message that has none yet.
    if (key.isEmpty())
        return;

    // Both helpers read the lists at the time of the call, so the same pair serves the logs before
    // and after the removal. An absent id is printed as null so that the entry still shows up in
    // the log.
    auto messageKeys = [this] {
        QStringList keys;
        for (const MsgModel& m : publicChatMessages)
            keys << m.key.value_or(QStringLiteral("null"));
        return keys;
    };
    auto rowKeys = [this] {
        QStringList keys;
        for (const HomeModel& r : listRoomMsg)
            keys << r.id.value_or(QStringLiteral("null"));
        return keys;
    };
    consoleDebug(QStringLiteral("Before deletion - publicChatMessages keys: ") + keyListText(messageKeys()));
    consoleDebug(QStringLiteral("Before deletion - listRoomMsg keys: ") + keyListText(rowKeys()));
    // The record is matched by its key and the row by its id. They agree because a public row
    // takes the message's key as its id once there is one.
    publicChatMessages.removeIf([&](const MsgModel& m) { return m.key && *m.key == key; });
    listRoomMsg.removeIf([&](const HomeModel& r) { return r.id && *r.id == key; });
    // Removing from the middle moves later entries forward, so this must run before the next
    // message is looked up.
    invalidateRowIndexes();
    consoleDebug(QStringLiteral("After deletion - publicChatMessages keys: ") + keyListText(messageKeys()));
    consoleDebug(QStringLiteral("After deletion - listRoomMsg keys: ") + keyListText(rowKeys()));
    // Emitted without a change record, as a removal is neither an append nor a replacement at one
    // position.
    roomMsgsController->add(listRoomMsg);
}

// Empties the stored public messages and the visible rows, then emits the empty list so the view
// follows. The indexes are dropped in the same step, as their positions no longer exist. With a
// room present, its unchanged record is sent through an update event as well.
void ChatBloc::clearText()
{
    const QString area = QStringLiteral("desktop-room");
    ServerLog::desktopEvent(QStringLiteral("desktop-room-clear-text-start"), _desktopRoomState(), area);
    publicChatMessages.clear();
    listRoomMsg.clear();
    invalidateRowIndexes();
    roomMsgsController->add(listRoomMsg);
    if (const auto& room = roomRecord())
        add(RoomModelUpdate{*room});
    ServerLog::desktopEvent(QStringLiteral("desktop-room-clear-text-finished"), _desktopRoomState(), area);
}

// Must be called again whenever roomMsgsController is replaced, as leaveRoom does. The stream is
// handed a plain pointer while the bloc owns the controller, so without a new binding it would
// stay tied to the destroyed one.
void ChatBloc::_bindMessageStreams()
{
    msgsStream->bind(roomMsgsController.get());
    consolePrint(QStringLiteral("[CHAT_PUBLIC_TRACE] stage=STREAM_REBOUND ts=")
                 + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" controllerHash=")
                 + QString::number(quintptr(roomMsgsController.get())));
}

// ---- traces -----------------------------------------------------------------------------------

void ChatBloc::_startPublicMessageTrace(const QString& clientId, int page, int textLength)
{
    // Remembered apart from the map, so _shouldTracePublicMessage still accepts the latest message
    // even if its start time has been dropped.
    _lastTracedClientId = clientId;
    // Bounded: the oldest traces go first, so a long stay cannot grow the map without end.
    while (_publicMessageTraceStartedAt.size() >= kMaxTracedMessages) {
        // The map is not ordered by time, so the oldest entry is found by a full scan. The loop
        // stops one below the limit, and the insert after it brings the map back to the limit at
        // most.
        auto oldest = _publicMessageTraceStartedAt.begin();
        for (auto it = _publicMessageTraceStartedAt.begin(); it != _publicMessageTraceStartedAt.end(); ++it) {
            if (it.value() < oldest.value())
                oldest = it;
        }
        _publicMessageTraceStartedAt.erase(oldest);
    }
    _publicMessageTraceStartedAt.insert(clientId, QDateTime::currentDateTime());
    _tracePublicMessage(QStringLiteral("SEND_TAP"), clientId,
                        {{QStringLiteral("page"), QString::number(page)},
                         {QStringLiteral("isMainChat"), QStringLiteral("true")},
                         {QStringLiteral("textLength"), QString::number(textLength)},
                         {QStringLiteral("isTextStopped"), boolText(isTextStopped)}});
}

bool ChatBloc::_shouldTracePublicMessage(const std::optional<QString>& clientId) const
{
    if (!clientId || clientId->isEmpty())
        return false;
    return _publicMessageTraceStartedAt.contains(*clientId) || clientId == _lastTracedClientId;
}

// No result means that no start time is held for this id, and the trace line then leaves the field
// out. The difference is taken from the wall clock, so setting the clock back can make it
// negative.
std::optional<qint64> ChatBloc::_publicMessageElapsedMs(const std::optional<QString>& clientId) const
{
    if (!clientId || clientId->isEmpty())
        return std::nullopt;
    const auto it = _publicMessageTraceStartedAt.constFind(*clientId);
    if (it == _publicMessageTraceStartedAt.cend())
        return std::nullopt;
    return it.value().msecsTo(QDateTime::currentDateTime());
}

// Writes one console line of name=value parts, with a dash for an empty client id or key, for
// example: stage=SEND_TAP ... clientId=local_5_7 key=- elapsedMs=0 page=0. The extra fields come
// as a list of pairs, not a map, so they are printed in the order given.
void ChatBloc::_tracePublicMessage(const QString& stage, const std::optional<QString>& clientId,
                                   const QList<QPair<QString, QString>>& fields, const std::optional<QString>& key) const
{
    const auto orDash = [](const std::optional<QString>& v) {
        return v && !v->isEmpty() ? *v : QStringLiteral("-");
    };
    QString line = QStringLiteral("[CHAT_PUBLIC_TRACE] stage=") + stage + QStringLiteral(" ts=")
                   + QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" clientId=")
                   + orDash(clientId) + QStringLiteral(" key=") + orDash(key);
    if (const auto elapsed = _publicMessageElapsedMs(clientId))
        line += QStringLiteral(" elapsedMs=") + QString::number(*elapsed);
    for (const auto& [name, value] : fields)
        line += QLatin1Char(' ') + name + QLatin1Char('=') + value;
    consoleDebug(line);
}

// ---- message text pieces ------------------------------------------------------------------------
//
// Every piece is a map with "kind":
//   "text":     "text", "style" (see below), "lineHeight", "align" ("start"/"end" or absent),
//               "direction" ("ltr"/"rtl" or absent), "maxLines" (0: unlimited), "elide"
//   "richText": "spans" (each {"text", "link": bool, "url" when a link}), "style", "linkStyle",
//               "align" and "direction" (absent inside a run between emoji)
//   "emoji":    "url", "size" (60 or 30), "decodeSize" (twice the size), "cacheKey", "cacheDays" (30)
//   "asset":    "source" (the local placeholder picture), "scale", "height"
// A style is {"color" ("#rrggbb" or absent), "fontSize", "bold", "italic", "underline"}.

namespace {

QVariantMap messageStyle(const QList<int>& color, const QString& flags)
{
    // Brings a number outside 0 to 255 back into range by wrapping: 300 becomes 44 and -1 becomes
    // 255. The second addition is needed because % keeps the sign of a negative number. A missing
    // channel is 0, so an empty list gives black.
    auto channel = [&](int i) { return i < color.size() ? ((color.at(i) % 256) + 256) % 256 : 0; };
    // The flags are read by position and each place is checked against the length first, so 101
    // means bold and underline, and a string of one digit leaves the other two off.
    return {{QStringLiteral("color"), QColor(channel(0), channel(1), channel(2)).name()},
            {QStringLiteral("fontSize"), GeneralInfo::fontSize},
            {QStringLiteral("bold"), flags.size() > 0 && flags.at(0) == QLatin1Char('1')},
            {QStringLiteral("italic"), flags.size() > 1 && flags.at(1) == QLatin1Char('1')},
            {QStringLiteral("underline"), flags.size() > 2 && flags.at(2) == QLatin1Char('1')}};
}

// Links ignore the message's colour and flags and share just its font size, so they look the same
// in any message.
QVariantMap linkStyle()
{
    return {{QStringLiteral("color"), QStringLiteral("#0000ff")},
            {QStringLiteral("fontSize"), GeneralInfo::fontSize},
            {QStringLiteral("bold"), false},
            {QStringLiteral("italic"), false},
            {QStringLiteral("underline"), true}};
}

} // namespace

// Splits a message text into the pieces described above. This method prepares the styles and the
// emoji lookup, while splitIntoPieces does the cutting and calls back for each emoji code.
QVariantList ChatBloc::putEmojiInText(const QString& text, const QString& styleFlags, const QList<int>& color,
                                      const QString& alignment, bool compact, const EmojiCubit* emojiCubit)
{
    // The value "0" means left to right, aligned to the start. Any other value, an empty one
    // included, gives right to left, aligned to the end.
    const bool leftToRight = alignment == QLatin1String("0");
    message_text::PieceStyles styles;
    styles.message = messageStyle(color, styleFlags);
    styles.link = linkStyle();
    // The tail style has no colour entry, unlike the message and link styles, so code that reads
    // it must cope with the missing key.
    styles.tail = {{QStringLiteral("fontSize"), GeneralInfo::fontSize},
                   {QStringLiteral("bold"), false},
                   {QStringLiteral("italic"), false},
                   {QStringLiteral("underline"), false}};
    styles.align = leftToRight ? QStringLiteral("start") : QStringLiteral("end");
    styles.direction = leftToRight ? QStringLiteral("ltr") : QStringLiteral("rtl");
    styles.compact = compact;

    // Built once per text that has a code, not searched once per code (most texts have none): the
    // first emoji of a name in page order wins.
    QHash<QString, const EmojiModel*> byName;
    // Kept apart from the map because the map can stay empty after a scan; testing for an empty
    // map would repeat the scan for each code.
    bool indexed = false;
    const auto emojiPiece = [&byName, &indexed, emojiCubit](const QString& code, int size) -> QVariantMap {
        if (!indexed && emojiCubit) {
            // The map stores addresses of the models, so both loops must run over references; with
            // copies the pointers would dangle. The pages must also stay unchanged until the
            // pieces are built.
            for (const QList<EmojiModel>& group : emojiCubit->emojiPages) {
                for (const EmojiModel& e : group) {
                    if (!byName.contains(e.emojiName))
                        byName.insert(e.emojiName, &e);
                }
            }
        }
        indexed = true;
        // An unknown code gives a null pointer, as does any code when there is no emojiCubit, and
        // both end in the placeholder picture below.
        if (const EmojiModel* found = byName.value(code)) {
            // The cache key is the part of the name after its last slash, so a name such as
            // a/b.png is cached as b.png, and a name without a slash is used whole.
            return {{QStringLiteral("kind"), QStringLiteral("emoji")},
                    {QStringLiteral("url"), EmojiCubit::pictureUrl(found->emojiExt)},
                    {QStringLiteral("size"), size},
                    {QStringLiteral("decodeSize"), size * 2},
                    {QStringLiteral("cacheKey"), found->emojiName.section(QLatin1Char('/'), -1)},
                    {QStringLiteral("cacheDays"), 30}};
        }
        return {{QStringLiteral("kind"), QStringLiteral("asset")},
                {QStringLiteral("source"), QStringLiteral("assets/images/emoji/1/1.png")},
                {QStringLiteral("scale"), 0.7},
                {QStringLiteral("height"), 40}};
    };
    return message_text::splitIntoPieces(text, styles, emojiPiece);
}
