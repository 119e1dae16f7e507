/*
 * Carries out the private-chat operations of a room. The constructor routes each event type to a
 * handler; those that need the server emit a loading state, start a use case and emit the outcome
 * from its continuation, while the others work on local data at once. The chat list, the shown
 * chat and the message rows live in the session reached through m_variant, and handlers update it
 * before they announce success, so a listener can read it on that state. Rows of all chats share
 * one list and are told apart by their chat key.
 */
#include "private_chat_bloc.h"

#include "message_row_views.h"

#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/functions/text_fields.h"
#include "core/localization/localization.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <algorithm>

namespace {

// Millisecond time scaled to microseconds, so the last three digits are zero: 1700000000123 gives
// "1700000000123000". Two calls within one millisecond give the same text.
QString nowMicros()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000);
}

// Empty when the variant has no own user; a caller must not take that for a match with a sender
// whose id is empty too.
QString ownUserId(const RoomVariant& variant)
{
    const auto own = variant.ownUser(MainUserSession::instance());
    return own ? own->id : QString();
}

bool isArabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

// The style keeps five fields and gets the own-message flag as its sixth; a shorter style is
// completed from the default style so that the flag always lands in the sixth field.
QString styleWithOwnFlag(const QString& style, bool isMe)
{
    QStringList fields;
    for (const QStringView field : text_fields::leading(style, u'|', 5))
        fields.append(field.toString());
    const QStringList defaults = MsgModel::defaultStyle().split(QLatin1Char('|'));
    // A style of two fields keeps them and takes the default's fields 2, 3 and 4 (counted from 0),
    // then the flag. value() gives an empty string past the end, so even a short default pads to
    // five.
    while (fields.size() < 5)
        fields.append(defaults.value(fields.size()));
    fields.append(isMe ? QStringLiteral("true") : QStringLiteral("false"));
    return fields.join(QLatin1Char('|'));
}

// The refusal's text in the current language, else in the other one, else the fetcher's error.
QString refusalText(const QJsonObject& answer)
{
    // The result is empty when none of the three texts is present, and the caller may then need a
    // text of its own.
    const QString ar = json::readString(answer, QStringLiteral("msg_ar"));
    const QString en = json::readString(answer, QStringLiteral("msg_en"));
    const QString preferred = isArabic() ? ar : en;
    if (!preferred.isEmpty())
        return preferred;
    const QString other = isArabic() ? en : ar;
    if (!other.isEmpty())
        return other;
    return json::readString(answer, QStringLiteral("error"));
}

HomeModel noticeRow(const QString& chatKey, const RemoteUser& partner, const QString& text, const QString& name,
                    const QString& type)
{
    HomeModel row;
    // The "system_" prefix marks the row as a notice. Loading a chat relies on it to leave old
    // notices behind, so the two must change together. The partner's id separates notices made for
    // different partners in the same millisecond.
    row.id = QStringLiteral("system_") + nowMicros() + QLatin1Char('_') + partner.id;
    row.key = chatKey;
    row.view = getInAndGetOutView(text, name, type);
    return row;
}

} // namespace

// Fixes the variant to the public room; the variant decides which session, own user, member list
// and text field flag the handlers work on.
PrivateChatBloc::PrivateChatBloc(CreatePrivateChatUSeCase createPrivateChat,
                                 DeleteUserPrivateChatUseCase deleteUserPrivateChat,
                                 GetPrivateChatUseCase getPrivateChat,
                                 GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                                 ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent)
    : PrivateChatBloc(RoomVariant::publicRoom(), std::move(createPrivateChat), std::move(deleteUserPrivateChat),
                      std::move(getPrivateChat), std::move(getUserPrivateChatMsg), std::move(readUserPrivateMessage), parent)
{
}

// Same handlers as the public room's bloc, run on the meeting's data.
MeetingPrivateChatBloc::MeetingPrivateChatBloc(CreatePrivateChatUSeCase createPrivateChat,
                                               DeleteUserPrivateChatUseCase deleteUserPrivateChat,
                                               GetPrivateChatUseCase getPrivateChat,
                                               GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                                               ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent)
    : PrivateChatBloc(RoomVariant::meeting(), std::move(createPrivateChat), std::move(deleteUserPrivateChat),
                      std::move(getPrivateChat), std::move(getUserPrivateChatMsg), std::move(readUserPrivateMessage), parent)
{
}

PrivateChatBloc::PrivateChatBloc(const RoomVariant& variant, CreatePrivateChatUSeCase createPrivateChat,
                                 DeleteUserPrivateChatUseCase deleteUserPrivateChat,
                                 GetPrivateChatUseCase getPrivateChat,
                                 GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                                 ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent)
    : Bloc(PrivateChatInitial{}, parent), m_getPrivateChat(std::move(getPrivateChat)),
      m_deleteUserPrivateChat(std::move(deleteUserPrivateChat)),
      m_readUserPrivateMessage(std::move(readUserPrivateMessage)),
      m_getUserPrivateChatMsg(std::move(getUserPrivateChatMsg)), m_createPrivateChat(std::move(createPrivateChat)),
      m_variant(variant)
{
    // Handlers are registered by event type, so a new event needs its own line here to reach one.
    on<GetUserPrivateChatMsg>([this](const GetUserPrivateChatMsg& e) { onGetUserPrivateChatMsg(e); });
    on<DeleteUserPrivateChat>([this](const DeleteUserPrivateChat& e) { onDeleteUserPrivateChat(e); });
    on<CreateUserPrivateChat>([this](const CreateUserPrivateChat& e) { onCreateUserPrivateChat(e); });
    on<ReplayPrivateMsgUpdate>([this](const ReplayPrivateMsgUpdate& e) { onReplayPrivateMsgUpdate(e); });
    on<GetPrivateChat>([this](const GetPrivateChat& e) { onGetPrivateChat(e); });
    on<ClearUserPrivateMsg>([this](const ClearUserPrivateMsg& e) { onClearUserPrivateMsg(e); });
    on<UpdatePrivateChat>([this](const UpdatePrivateChat& e) { onUpdatePrivateChat(e); });
    on<DeletePrivateMessage>([this](const DeletePrivateMessage& e) { onDeletePrivateMessage(e); });
}

// The partner is the side that is not the own user. With no own user known, or when neither side
// equals it, the first user is returned.
RemoteUser PrivateChatBloc::getPartner(const PrivateChatModel& chat, const RoomVariant& variant)
{
    const auto own = variant.ownUser(MainUserSession::instance());
    if (own && chat.user1Ref == *own)
        return chat.user2Ref;
    return chat.user1Ref;
}

// Tells whether two rows stand for the same message: they must be in the same chat and share an id
// or a client id. A held row "temp_c1" with client id "c1" is thus replaced by an incoming row
// "42" with client id "c1", although their ids differ.
bool PrivateChatBloc::replacesRow(const HomeModel& held, const HomeModel& incoming)
{
    if (held.key.value_or(QString()) != incoming.key.value_or(QString()))
        return false;
    // Missing or empty ids do not count as equal, or unrelated rows without a client id would
    // replace each other.
    const auto sameText = [](const std::optional<QString>& a, const std::optional<QString>& b) {
        return a && b && !a->isEmpty() && *a == *b;
    };
    return sameText(held.id, incoming.id) || sameText(held.clientId, incoming.clientId);
}

HomeModel PrivateChatBloc::privateMessageRow(const QString& chatKey, bool isMe, const MsgModel& msg,
                                             const RemoteUser& sender, const RoomVariant& variant)
{
    HomeModel row;
    const QString msgId = msg.id.value_or(QString());
    // The message's own id is preferred. Without one, client id "c1" gives the row id "temp_c1",
    // and an empty client id gives "temp_" with a fresh UUID.
    if (!msgId.isEmpty())
        row.id = msgId;
    else
        // Without an id of its own a row must still be told apart from its neighbours: two
        // messages in one millisecond, or with empty client ids, are two rows.
        row.id = QStringLiteral("temp_") + (msg.clientId && !msg.clientId->isEmpty()
                                                ? *msg.clientId
                                                : QUuid::createUuid().toString(QUuid::WithoutBraces));
    row.key = chatKey;
    row.clientId = msg.clientId;

    const auto own = variant.ownUser(MainUserSession::instance());
    // An own message shows the current own user's record instead of the one stored with the
    // message; a message without a user gets an empty record. The picture and name passed below
    // still come from the sender argument.
    const RemoteUser shown = isMe && own ? *own : msg.user.value_or(RemoteUser());
    MsgControllerOptions options;
    // This is the message's own id and stays empty for a row that got a temporary one, so
    // options.id and row.id can differ.
    options.id = msgId;
    options.itsImg = msg.type == QLatin1String("img");
    options.itsPrivate = true;
    options.itsMe = isMe;
    options.msgKey = chatKey;
    options.replayMsg = msg.replay;
    row.message = msgControllerRecord(sender.img, msg, sender.name(), shown, options);
    return row;
}

void PrivateChatBloc::onGetPrivateChat(const GetPrivateChat& event)
{
    emitState(PrivateChatLoading{});
    // self turns null once the bloc is destroyed, and the continuation then leaves before touching
    // session or state.
    QPointer<PrivateChatBloc> self(this);
    m_getPrivateChat(event.roomId, event.token).then(this, [self](const Result<QList<PrivateChatModel>>& result) {
        if (!self)
            return;
        if (result.isFailure()) {
            self->emitState(PrivateChatFailure{});
            return;
        }
        // The list is replaced as a whole and only on success; a failed request keeps the chats
        // already held.
        self->m_variant.privateChats().chats = result.value();
        self->emitState(PrivateChatSuccess{});
    });
}

void PrivateChatBloc::onCreateUserPrivateChat(const CreateUserPrivateChat& event)
{
    emitState(CreateUserPrivateChatLoading{});
    QPointer<PrivateChatBloc> self(this);
    // Copied out of the event because the failure text needs it when the answer arrives later.
    const QString partnerId = event.model.userId;
    m_createPrivateChat(event.model).then(this, [self, partnerId](const Result<QJsonObject>& result) {
        if (!self)
            return;
        if (result.isFailure()) {
            self->emitState(CreateUserPrivateChatFailure{result.error()});
            return;
        }
        const QJsonObject& answer = result.value();
        // Only a JSON true passes: "ok" as 1 or as the text "true" is a refusal. An "error" key
        // refuses too, even beside a true "ok" and even if its value is null.
        const bool accepted = answer.value(QStringLiteral("ok")) == QJsonValue(true)
                              && !answer.contains(QStringLiteral("error"));
        if (!accepted) {
            self->emitState(CreateUserPrivateChatFailure{refusalText(answer)});
            return;
        }
        // An accepted answer without its chat has nothing to open: a failure, not an empty chat.
        const QJsonValue chatValue = answer.value(QStringLiteral("chat"));
        // The key is required because rows, replies and deletions are all matched to a chat by it.
        if (!chatValue.isObject() || json::readString(chatValue.toObject(), QStringLiteral("key")).isEmpty()) {
            const QString reason = refusalText(answer);
            self->emitState(CreateUserPrivateChatFailure{
                reason.isEmpty() ? QStringLiteral("error in creating new private chat with ") + partnerId : reason});
            return;
        }
        const PrivateChatModel chat = PrivateChatModel::fromJsonValue(chatValue);
        auto& session = self->m_variant.privateChats();
        // The new chat becomes the shown one first; the loop below swaps it for a stored chat if
        // the partner already has one.
        session.chat = chat;
        // The partner is worked out from the answered chat by the same rule as for the stored
        // chats, so both sides of the comparison are alike.
        const QString partnerId = getPartner(chat, self->m_variant).id;
        for (int i = 0; i < session.chats.size(); ++i) {
            if (getPartner(session.chats.at(i), self->m_variant).id == partnerId) {
                // The stored chat is the one its tab shows and sends to.
                session.chat = session.chats.at(i);
                // The state carries the position in session.chats, so listeners can find the
                // existing chat without another entry being added.
                self->emitState(CreateUserPrivateChatExists{i});
                return;
            }
        }
        // Reached only when no stored chat has this partner, which keeps this handler from adding
        // a second chat for the same one.
        session.chats.append(chat);
        self->emitState(CreateUserPrivateChatCreated{chat});
    });
}

void PrivateChatBloc::onGetUserPrivateChatMsg(const GetUserPrivateChatMsg& event)
{
    // Loading a chat's rows never changes which chat is shown: that is the tab row's choice.
    emitState(GetUserPrivateChatMsgLoading{});
    QPointer<PrivateChatBloc> self(this);
    // Copied, since the continuation outlives the event.
    const PrivateChatModel chat = event.chat;
    m_getUserPrivateChatMsg(event.model).then(this, [self, chat](const Result<QJsonObject>& result) {
        if (!self)
            return;
        if (result.isFailure()) {
            consolePrint(QStringLiteral("error in get user private chat msgs : ") + result.error() + QStringLiteral("}"));
            self->emitState(GetUserPrivateChatMsgFailure{});
            return;
        }
        const RoomVariant& variant = self->m_variant;
        auto& session = variant.privateChats();

        const QString chatKey = chat.key;
        const QString ownId = ownUserId(variant);
        QList<HomeModel> rows;
        const QJsonArray msgs = json::readArray(result.value(), QStringLiteral("msgs"));
        for (const QJsonValue& value : msgs) {
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            QJsonObject body = json::readObject(entry, QStringLiteral("body"));
            // The order of these two steps matters: the key falls back to the body's id, which may
            // itself have just come from the entry. An entry with "_id" "7" and a body with
            // neither value ends with both "_id" and "key" set to "7".
            if (json::isNullish(body.value(QStringLiteral("_id"))))
                body.insert(QStringLiteral("_id"), entry.value(QStringLiteral("_id")));
            if (json::isNullish(body.value(QStringLiteral("key"))))
                body.insert(QStringLiteral("key"), body.value(QStringLiteral("_id")));
            const MsgModel msg = MsgModel::fromJson(body);
            const RemoteUser sender = RemoteUser::fromJsonValue(body.value(QStringLiteral("user")));
            // The check for an empty own id keeps a sender without an id from passing as the own
            // user.
            const bool isMe = !ownId.isEmpty() && sender.id == ownId;
            MsgModel::Changes changes;
            // The flag goes into the style of a copy made by copyWith, so the row's message itself
            // says whose it is.
            changes.style = styleWithOwnFlag(msg.style, isMe);
            rows.append(privateMessageRow(chatKey, isMe, msg.copyWith(changes), sender, variant));
        }

        // Live rows of this chat that came while the answer was on its way stay, after the loaded ones.
        for (const HomeModel& live : std::as_const(session.messages)) {
            // Old notices are left out because a current one is made below if needed. A live row
            // that matches a loaded one by replacesRow is dropped in favour of the loaded row. The
            // search also covers live rows appended earlier in this loop, so duplicates among them
            // are kept once.
            if (live.key.value_or(QString()) == chatKey && !live.id.value_or(QString()).startsWith(QLatin1String("system_"))
                && std::none_of(rows.cbegin(), rows.cend(), [&](const HomeModel& r) { return replacesRow(r, live); }))
                rows.append(live);
        }

        // The text field flag belongs to the shown chat; another tab's answer only gets its notice.
        const bool shown = session.chat && session.chat->key == chatKey;
        bool& field = variant.privateTextFieldEnabled(RoomSession::instance());
        // Saved because applyPartnerPresence writes the flag for whichever chat it is given. If
        // chat A is shown with its field enabled and the answer for chat B finds B's partner gone,
        // the flag turns false and is put back to true below.
        const bool fieldFlag = field;
        if (const std::optional<HomeModel> notice = applyPartnerPresence(chat, variant))
            rows.append(*notice);
        if (!shown)
            field = fieldFlag;

        // Must come after the loop over live rows, which still reads this list. This chat's rows
        // are replaced as one block at the end, and rows of other chats keep their order.
        session.messages.removeIf([&](const HomeModel& r) { return r.key.value_or(QString()) == chatKey; });
        session.messages.append(rows);
        self->emitState(PrivateChatMessagesState{rows, chatKey});
    });
}

// Sets the text field flag from the partner's presence and rights, and returns the notice that
// explains a disabled field. The flag is written on each path, so a caller asking about a chat
// that is not shown has to restore it.
std::optional<HomeModel> PrivateChatBloc::applyPartnerPresence(const PrivateChatModel& chat, const RoomVariant& variant)
{
    const RemoteUser partner = getPartner(chat, variant);
    auto& room = RoomSession::instance();
    const QList<RemoteUser>& members = variant.joinedUsers(room);
    bool& field = variant.privateTextFieldEnabled(room);
    const auto joined = std::find_if(members.cbegin(), members.cend(),
                                     [&](const RemoteUser& u) { return u.id == partner.id; });
    // A partner who is not among the joined users disables the field; the notice carries the name
    // and leaves the text empty.
    if (joined == members.cend()) {
        field = false;
        return noticeRow(chat.key, partner, QString(), partner.name(), QStringLiteral("dis-user"));
    }
    // Both flags must hold. If either is false the field is disabled, even though the partner is
    // in the room.
    if (joined->serverCanPrivateChat && joined->canPrivateChat) {
        field = true;
        return std::nullopt;
    }
    field = false;
    // Unlike the notice for an absent partner, this one carries a fixed text and no name.
    return noticeRow(chat.key, partner, kBlockedPrivateNotice, QString(), QStringLiteral("warring-msg"));
}

// Gives a copy of the message being answered in this chat and leaves the entry in place, so asking
// twice gives the same reply. An empty key has no reply.
std::optional<MsgModel> PrivateChatBloc::replyFor(const QString& chatKey) const
{
    const auto it = replayMsgs.constFind(chatKey);
    if (chatKey.isEmpty() || it == replayMsgs.cend())
        return std::nullopt;
    return *it;
}

void PrivateChatBloc::onDeleteUserPrivateChat(const DeleteUserPrivateChat& event)
{
    emitState(DeleteUserPrivateChatLoading{});
    // The chat goes away locally whatever the server answers; the other chats and the shown
    // one (when it is another) stay as they are.
    auto& session = m_variant.privateChats();
    // Copied because it is needed again when the answer arrives.
    const QString key = event.key;
    session.chats.removeIf([&](const PrivateChatModel& c) { return c.key == key; });
    session.messages.removeIf([&](const HomeModel& r) { return r.key.value_or(QString()) == key; });
    // Only a shown chat with this key is cleared; without this the session would go on naming a
    // chat that is no longer in the list.
    if (session.chat && session.chat->key == key)
        session.chat.reset();
    // The reply is kept per chat key outside the session, so it has to be dropped separately.
    replayMsgs.remove(key);

    QPointer<PrivateChatBloc> self(this);
    // The answer decides only which state is emitted; a failure does not bring back the chat or
    // its rows.
    m_deleteUserPrivateChat(key, event.token, event.roomId).then(this, [self, key](const Result<QJsonObject>& result) {
        if (!self)
            return;
        if (result.isFailure())
            self->emitState(DeleteUserPrivateChatFailure{});
        else
            self->emitState(DeleteUserPrivateChatSuccess{key});
    });
}

void PrivateChatBloc::onReplayPrivateMsgUpdate(const ReplayPrivateMsgUpdate& event)
{
    // Each chat holds at most one reply, and a later message takes the earlier one's place. An
    // event without a message clears the chat's reply, so key "k" with no message leaves
    // replyFor("k") empty.
    if (event.msg && !event.chatKey.isEmpty())
        replayMsgs.insert(event.chatKey, *event.msg);
    else
        replayMsgs.remove(event.chatKey);
    emitState(ReplayPrivateMsgUpdateSuccess{event.chatKey});
}

void PrivateChatBloc::onClearUserPrivateMsg(const ClearUserPrivateMsg&)
{
    // Drops the pending messages of all chats at once. The session's rows stay, and no state is
    // emitted.
    pendingMsgs.clear();
}

void PrivateChatBloc::onUpdatePrivateChat(const UpdatePrivateChat& event)
{
    // This choice also decides whose answer may change the text field flag when messages are
    // loaded.
    m_variant.privateChats().chat = event.chat;
    emitState(UpdatePrivateChatSuccess{});
}

void PrivateChatBloc::onDeletePrivateMessage(const DeletePrivateMessage& event)
{
    const QJsonObject payload = json::toObject(event.payload);
    // Text forms only: a missing, null or structured value counts as missing.
    const QString chatKey = json::readString(payload, QStringLiteral("chat_key"));
    const QString msgId = json::readString(payload, QStringLiteral("msg_id"));
    // A payload that lacks either id is dropped without a state, so listeners see nothing.
    if (chatKey.isEmpty() || msgId.isEmpty())
        return;
    // Every open tab shows its own chat, so a deletion applies to whichever chat it names.
    auto& session = m_variant.privateChats();
    // Compares the row's id only, so a row still under a "temp_" id is not removed by the
    // message's own id.
    const auto hasId = [&](const HomeModel& row) { return row.id && *row.id == msgId; };
    const auto inChat = [&](const HomeModel& row) { return row.key.value_or(QString()) == chatKey && hasId(row); };
    // The message may be held in either list or in both, so the same test runs on each. The chat
    // key is part of it, which leaves an equal id in another chat alone.
    pendingMsgs.removeIf(inChat);
    session.messages.removeIf(inChat);
    // Emitted even when no row matched, so a listener that keeps its own rows can still remove the
    // message.
    emitState(DeletePrivateMessageSuccess{chatKey, msgId});
}
