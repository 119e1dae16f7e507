// Members entering, leaving and changing in the public room, the enter and leave notices, the
// private composer's switch, the entry effects, and the room sounds under the sound settings.

#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/localization/localization.h"
#include "features/chat/data/models/subscribe_user_model.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <algorithm>
#include <exception>

namespace {

const QString kRoomLogArea = QStringLiteral("desktop-room");


// Membership is decided by id alone. An empty id would match an entry that also lacks one, which
// is why callers rule out empty ids themselves.
bool hasMember(const QList<RemoteUser>& users, const QString& id)
{
    return std::any_of(users.cbegin(), users.cend(), [&](const RemoteUser& u) { return u.id == id; });
}

// Without a current localization the answer is false, so the caller falls back to English.
bool isArabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

// Builds a row that has a view but no id or key. Callers that must find the row again, or tie it
// to a private tab, set those themselves.
HomeModel noticeRow(const QString& name, const QString& type)
{
    HomeModel row;
    row.view = getInAndGetOutView(QString(), name, type);
    return row;
}

} // namespace

// ---- own welcome notice ------------------------------------------------------------------------

void ChatBloc::_ensureSelfWelcomeNotice()
{
    // Puts the welcome row for the own user at the top of the room. Nothing happens while there is
    // no user yet, or when the variant supplies no key for one.
    const auto own = ownUser();
    if (!own)
        return;
    const std::optional<QString> key = m_variant.selfWelcomeKey(own->id);
    if (!key)
        return;
    // Keyed by the user, so every later update (a reconnect, a status change) finds it; a clear of
    // the text removes it until the next one.
    if (std::any_of(listRoomMsg.cbegin(), listRoomMsg.cend(), [&](const HomeModel& r) { return r.key == *key; }))
        return;
    HomeModel row = noticeRow(own->username, QStringLiteral("myUser"));
    row.key = *key;
    // The welcome belongs above all other rows, so it is prepended to a copy and that copy is
    // published; this method does not change listRoomMsg directly.
    QList<HomeModel> rows = listRoomMsg;
    rows.prepend(row);
    publishRoomRows(rows);
}

// ---- sounds -----------------------------------------------------------------------------------

QString ChatBloc::_getSettingValue(const QString& key)
{
    // A setting that was never stored reads as "false". For KSN that means silent, while for ION
    // or RSMN it means the sound plays.
    return RoomSession::instance().generalSettingValue(key).value_or(QStringLiteral("false"));
}

// Decides whether the setting behind a sound lets it play. A sound without a setting passes. KSN
// must be exactly "true" and any other key exactly "false", so an unexpected value such as "yes"
// silences both kinds.
bool ChatBloc::_shouldPlaySound(const SoundConfig& config)
{
    if (!config.settingKey)
        return true;
    const QString value = _getSettingValue(*config.settingKey);
    // "KSN" switches a sound on; every other key mutes its sounds.
    if (*config.settingKey == QLatin1String("KSN"))
        return value == QLatin1String("true");
    return value == QLatin1String("false");
}

// Maps a sound name to its file, the setting that governs it and an optional extra condition. A
// name that is not listed has no entry, and playSound then stays silent.
std::optional<ChatBloc::SoundConfig> ChatBloc::_getSoundConfig(const QString& name) const
{
    const QString ksn = QStringLiteral("KSN");
    const QString ion = QStringLiteral("ION");
    if (name == QLatin1String("knockDoor"))
        return SoundConfig{knockDoorSoundsUri, std::nullopt, {}};
    if (name == QLatin1String("roomMsg"))
        return SoundConfig{msgSoundsUri, ksn, {}};
    if (name == QLatin1String("newUser"))
        return SoundConfig{addSoundsUri, ion, {}};
    if (name == QLatin1String("disUser"))
        return SoundConfig{leaveSoundsUri, ion, {}};
    if (name == QLatin1String("privateMsg"))
        return SoundConfig{privateMsgSoundsUri, QStringLiteral("RSMN"), {}};
    if (name == QLatin1String("Mention"))
        return SoundConfig{mentionSoundUri, std::nullopt, {}};
    if (name == QLatin1String("bump"))
        return SoundConfig{bumpSound, std::nullopt, {}};
    if (name == QLatin1String("join-mic"))
        return SoundConfig{talkSound, std::nullopt, {}};
    // Uses the same file and setting as roomMsg, with a condition on top: thereNewMsg must hold
    // for the private chats at the moment of playing, because the lambda is evaluated by playSound
    // and not here.
    if (name == QLatin1String("privateMsgInChat"))
        return SoundConfig{msgSoundsUri, ksn, [this] { return thereNewMsg(m_variant.privateChats().chats); }};
    return std::nullopt;
}

// Plays a room sound by name if every check lets it through, from the shared video down to the
// setting of the sound itself. Any check that fails ends the call silently.
void ChatBloc::playSound(const QString& name)
{
    // A shared video is heard by everyone: room sounds would talk over it.
    if (m_youtubeLinkCubit) {
        const auto link = m_youtubeLinkCubit->link();
        if (link && !link->isEmpty())
            return;
    }
    // Only the two presence sounds ask the variant, which takes into account whether a meeting is
    // open. Other names pass straight through.
    if ((name == QLatin1String("newUser") || name == QLatin1String("disUser")) &&
        m_variant.joinLeaveSoundSilenced(_hasActiveMeetingRoom()))
        return;
    // The meeting is silent once its user or room record is gone.
    if (m_variant.isMeeting() && (!ownUser() || !roomRecord()))
        return;
    consoleDebug(QStringLiteral("current page in play sound: ")
                 + QString::number(m_currentPageCubit ? m_currentPageCubit->currentIndex : 0));
    // RSN mutes room sounds whenever it is anything but "false". The name privateMsg is exempt and
    // depends on RSMN instead; privateMsgInChat is not exempt.
    if (_getSettingValue(QStringLiteral("RSN")) != QLatin1String("false") && name != QLatin1String("privateMsg"))
        return;
    const auto config = _getSoundConfig(name);
    // An empty condition counts as no condition. It is tested before the call, since calling an
    // empty std::function would throw.
    if (!config || (config->condition && !config->condition()))
        return;
    if (!_shouldPlaySound(*config) || config->path.isEmpty())
        return;
    // KSN sounds need the variant's consent in addition to the setting. A sound without a setting
    // key compares unequal here and skips the test.
    if (config->settingKey == QStringLiteral("KSN") && !m_variant.ksnSoundAllowed(_getSettingValue(*config->settingKey)))
        return;
    // A failure in the player is logged and goes no further, so the member or message event that
    // asked for the sound carries on.
    try {
        player().play(config->path);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("error playing sound ") + QString::fromUtf8(e.what()));
    }
}

// Read from the shared RoomSession, so the public room can tell that a meeting window is open.
// Both the sounds and the entry effects depend on it.
bool ChatBloc::_hasActiveMeetingRoom() const { return RoomSession::instance().meetingUiActive; }

// ---- members entering and leaving -------------------------------------------------------------

bool ChatBloc::memberComesFirst(const RemoteUser& a, const RemoteUser& b) const
{
    // Ranks members by joker first, then place in speakerQueue, then place in micQueue, then
    // order. With speakerQueue [c], micQueue [a, b] and no jokers, members a (order 5), b (1), c
    // (9) and d (0) come out as c, a, b, d.
    if (a.isJoker != b.isJoker)
        return a.isJoker;
    for (const QStringList* list : {&speakerQueue, &micQueue}) {
        // Each member event compares the whole room at least once; most rooms queue nobody.
        if (list->isEmpty())
            continue;
        // indexOf gives -1 for a member who is not queued. Plain comparison would put -1 ahead of
        // 0, so the missing cases are settled separately and a queued member wins.
        const int ra = int(list->indexOf(a.id));
        const int rb = int(list->indexOf(b.id));
        if (ra >= 0 || rb >= 0) {
            if (ra < 0)
                return false;
            if (rb < 0)
                return true;
            // Equal positions mean both sides have the same id, so this queue decides nothing and
            // the comparison moves on.
            if (ra != rb)
                return ra < rb;
        }
    }
    // Equal orders give false in both directions, which is_sorted and upper_bound rely on to treat
    // the two members as equals.
    return a.order < b.order;
}

// Places a new member where memberComesFirst wants it, without re-sorting the people already
// listed.
void ChatBloc::insertJoinedMember(RemoteUser user)
{
    QList<RemoteUser>& joined = joinedMembers();
    const auto before = [this](const RemoteUser& a, const RemoteUser& b) { return memberComesFirst(a, b); };
    // The binary search below is only valid on a list sorted by this same comparison. When the
    // present order does not follow it, for example after a queue changed, the member goes to the
    // end and the existing order is left alone.
    if (!std::is_sorted(joined.cbegin(), joined.cend(), before)) {
        joined.append(std::move(user));
        return;
    }
    // upper_bound lands behind equal members, so those with equal rank stay in order of arrival.
    // With orders 1, 2, 2, 3 and a new 2, the position is 3, right before the last one.
    const auto at = std::upper_bound(joined.cbegin(), joined.cend(), user, before);
    joined.insert(at - joined.cbegin(), std::move(user));
}

// Handles a member entering, called from roomCallBackHandler after its delay. A repeated notice
// for someone already listed is logged but causes no sound, row or second entry.
void ChatBloc::newUser(const QJsonObject& notice)
{
    const QJsonObject data = json::readObject(notice, QStringLiteral("data"));
    const QString id = json::readString(data, QStringLiteral("_id"));
    if (id.isEmpty()) {
        consolePrint(QStringLiteral("new-user without a member id ignored"));
        return;
    }
    const auto me = ownUser();
    const bool isMe = me && id == me->id;
    // Logged before the list changes, so the count is the one from before this member was added.
    ServerLog::desktopEvent(QStringLiteral("desktop-room-user-enter-event"),
                            chat_bloc::withSnapshot(_desktopRoomState(), {{QStringLiteral("eventUserId"), id},
                                                               {QStringLiteral("isMe"), isMe},
                                                               {QStringLiteral("beforeUsersCount"),
                                                                int(joinedMembers().size())}}),
                            kRoomLogArea);
    const bool wasAlreadyInList = hasMember(joinedMembers(), id);
    if (!wasAlreadyInList) {
        // The own arrival makes no sound; the row and the list update still follow.
        if (!isMe)
            playSound(QStringLiteral("newUser"));
        // Must come before userInAndOut, which adds the enter row only for members it finds in the
        // list.
        insertJoinedMember(RemoteUser::fromJson(data));
        userInAndOut(notice);
        add(JoinedUsersListUpdate{});
    }
    // Written for repeated notices too; wasAlreadyInList tells the two cases apart.
    ServerLog::desktopEvent(QStringLiteral("desktop-room-user-enter-applied"),
                            {{QStringLiteral("eventUserId"), id},
                             {QStringLiteral("isMe"), isMe},
                             {QStringLiteral("wasAlreadyInList"), wasAlreadyInList}},
                            kRoomLogArea);
}

// Handles a member leaving. The camera viewer is removed, then the list entry, and after that the
// private tabs and text field are brought up to date, also when the member was not in the list.
void ChatBloc::disUser(const QJsonObject& notice)
{
    const QJsonObject data = json::readObject(notice, QStringLiteral("data"));
    const QString id = json::readString(data, QStringLiteral("_id"));
    const auto me = ownUser();
    ServerLog::desktopEvent(QStringLiteral("desktop-room-user-leave-event"),
                            chat_bloc::withSnapshot(_desktopRoomState(), {{QStringLiteral("eventUserId"), id},
                                                               {QStringLiteral("isMe"), me && id == me->id},
                                                               {QStringLiteral("beforeUsersCount"),
                                                                int(joinedMembers().size())}}),
                            kRoomLogArea);
    if (!id.isEmpty() && m_services.cameras) {
        try {
            // Does not depend on the member list, so a viewer is removed even if the member is not
            // listed. An exception is logged and the rest of the departure still runs.
            m_services.cameras->removeViewerSilent(id, m_variant.isMeeting());
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("removing a camera viewer failed: ") + QString::fromUtf8(e.what()));
        }
    }
    const auto first = std::find_if(joinedMembers().cbegin(), joinedMembers().cend(),
                                    [&](const RemoteUser& u) { return u.id == id; });
    if (!id.isEmpty() && first != joinedMembers().cend()) {
        // The name is copied before the removal, because the iterator points into the list that is
        // about to change.
        const QString name = first->username;
        // Removes each entry with this id, not just the first, so a duplicate cannot leave the
        // member behind.
        joinedMembers().removeIf([&](const RemoteUser& u) { return u.id == id; });
        listRoomMsg.append(noticeRow(name, QStringLiteral("dis-user")));
        // The member is gone from the list, so the notice below adds nothing: publish this one now.
        dispatch(ListRoomMsgUpdate{listRoomMsg});
    }
    playSound(QStringLiteral("disUser"));
    // Called after the removal on purpose: the member now counts as absent, so a private composer
    // open with that person is switched off.
    userInAndOut(notice);
    add(JoinedUsersListUpdate{});
    ServerLog::desktopEvent(QStringLiteral("desktop-room-user-leave-applied"), {{QStringLiteral("eventUserId"), id}},
                            kRoomLogArea);
}

// Shared by entering and leaving. It adds the public row if the member is in the list, sends a
// notice to the private tabs with that member, and sets the private text field from the member's
// presence.
void ChatBloc::userInAndOut(const QJsonObject& notice)
{
    const SubscribeUserModel subscribe = SubscribeUserModel::fromJson(notice);
    const RemoteUser& member = subscribe.data;
    const bool present = !member.id.isEmpty() && hasMember(joinedMembers(), member.id);
    if (present) {
        listRoomMsg.append(noticeRow(member.username, subscribe.type));
        // Applied at once: a queued copy of the list would drop any row appended before it is
        // handled (a public message or the next leave notice).
        dispatch(ListRoomMsgUpdate{listRoomMsg});
    }

    // Every private tab with this member gets the notice; the text field follows the shown one.
    const auto& privateChats = m_variant.privateChats();
    // A copy of the tabs, extended by the open chat if no tab has its key. This way the open chat
    // is covered even when it is not among the tabs, and gets no double notice when it is.
    QList<PrivateChatModel> withTabs = privateChats.chats;
    if (privateChats.chat && std::none_of(withTabs.cbegin(), withTabs.cend(),
                                          [&](const PrivateChatModel& c) { return c.key == privateChats.chat->key; }))
        withTabs.append(*privateChats.chat);
    for (const PrivateChatModel& chat : std::as_const(withTabs)) {
        const RemoteUser partner = PrivateChatBloc::getPartner(chat, m_variant);
        if (member.id.isEmpty() || member.id != partner.id)
            continue;
        HomeModel row = noticeRow(member.username, subscribe.type);
        // The id joins a fixed prefix, the time and the partner. At 1700000000000 ms with partner
        // 42 it reads "system_1700000000000000_42".
        row.id = QStringLiteral("system_") + QString::number(QDateTime::currentMSecsSinceEpoch() * 1000)
                 + QLatin1Char('_') + partner.id;
        // The chat's key ties the row to its tab, as one member can be the partner in more than
        // one.
        row.key = chat.key;
        add(ChatUserInOut{row});
    }
    const auto& chat = privateChats.chat;
    if (chat) {
        const RemoteUser partner = PrivateChatBloc::getPartner(*chat, m_variant);
        if (!member.id.isEmpty() && member.id == partner.id) {
            // Three cases: a partner who is gone closes the field, a present one opens it outside
            // a meeting, and in a meeting the partner's two private chat flags must both be true.
            if (!hasMember(joinedMembers(), partner.id))
                privateTextFieldEnabled() = false;
            else if (!m_variant.isMeeting())
                privateTextFieldEnabled() = true;
            else
                privateTextFieldEnabled() = partner.serverCanPrivateChat && partner.canPrivateChat;
        }
    }
    if (const auto me = ownUser())
        add(MainUserUpdate{*me});
}

// Applies a member's changed status to the private text field, the member list and, if it concerns
// the own user, to the composer, the camera and the user record.
void ChatBloc::statusUser(const QJsonObject& notice)
{
    try {
        const RemoteUser update = RemoteUser::fromJson(json::readObject(notice, QStringLiteral("data")));
        const bool matched = !update.id.isEmpty() && hasMember(joinedMembers(), update.id);

        const auto& chat = m_variant.privateChats().chat;
        // Without an open private chat the field is left enabled. With one, it changes only if the
        // update is about the partner and that partner is in the room; otherwise it keeps its
        // state.
        if (!chat)
            privateTextFieldEnabled() = true;
        else if (matched && update.id == PrivateChatBloc::getPartner(*chat, m_variant).id)
            privateTextFieldEnabled() = update.serverCanPrivateChat && update.canPrivateChat;

        const auto me = ownUser();
        const bool isMe = me && !update.id.isEmpty() && update.id == me->id;
        if (isMe) {
            const bool mayWritePrivately = update.serverCanPrivateChat && update.canPrivateChat;
            const bool mayWritePublicly = update.serverCanPublicChat && update.canPublicChat;
            // Losing either kind of writing is enough to close the keyboard and emoji panel and
            // discard the text typed so far.
            if (!mayWritePrivately || !mayWritePublicly) {
                KeyboardEmojiSession::instance().keyboardVisible = false;
                KeyboardEmojiSession::instance().emojiPanelVisible = false;
                msgController.clear();
            }
        }
        if (matched) {
            // Goes through the whole list instead of stopping at the first hit, so duplicate
            // entries do not drift apart.
            for (RemoteUser& user : joinedMembers()) {
                if (user.id == update.id)
                    user.modify(update);
            }
        }
        if (isMe) {
            // The own record is kept apart from the list and needs its own change. It comes before
            // MainUserUpdate, which carries a copy of the updated values.
            me->modify(update);
            const auto& cameras = m_services.cameras;
            // A running broadcast is ended as soon as either camera flag is false. The service and
            // its registration are checked before asking about broadcasting.
            if (!(update.canUseCamera && update.serverCanUseCamera) && cameras && cameras->isRegistered()
                && cameras->registeredIsBroadcasting())
                cameras->stopBroadcasting();
            const QJsonValue toast = notice.value(QStringLiteral("toast"));
            if (toast.isObject()) {
                add(NewToast{json::readString(toast.toObject(), isArabic() ? QStringLiteral("ar") : QStringLiteral("en"))});
            }
            add(MainUserUpdate{*me});
        }
        // Sent for any update that gets this far, including one for a member who is not in the
        // list.
        add(JoinedUsersListUpdate{});
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Error ") + QString::fromUtf8(e.what()));
    }
}

// ---- entry effects ----------------------------------------------------------------------------

void ChatBloc::_enqueueProfileEntryEffect(const QJsonValue& payload, const QString& roomId, bool isInitialEntry)
{
    // The public room shows no entry effects under an open meeting window; the meeting always does.
    if (!isInitialEntry && !m_variant.isMeeting() && _hasActiveMeetingRoom())
        return;
    if (!m_services.ui)
        return;
    if (!isInitialEntry) {
        // Effects of other arrivals are queued without delay; the last argument marks them as not
        // being the own entry.
        m_services.ui->enqueueEntryEffect(payload, roomId, false);
        return;
    }
    // The own effect waits a moment so that the room window is up to show it.
    runInRoomAfter(m_timings.ownEntryEffectMs, [this, payload, roomId] {
        // Checked again because the delay lies in between, and the service may have been released
        // by then. The payload and room id are copies held by the lambda, so they stay valid until
        // it runs.
        if (m_services.ui)
            m_services.ui->enqueueEntryEffect(payload, roomId, true);
    });
}
