/*
 * Builds the menus of a message row and carries out the entry chosen. A menu is a list of maps,
 * and the "value" string in each is what the matching choose method compares, so the two must
 * change together; the same string means different things in different menus. Sender and message
 * are decoded anew from the row at each call, and the rights come from the acting user's record.
 * Commands then go to the ChatBloc as events or through its service manager. User info is fetched
 * asynchronously, with a generation number that voids late answers.
 */
#include "message_actions.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/permissions.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/ban_duration_menu.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/room_actions.h"
#include "features/chat/presentation/controllers/stop_dialog_controller.h"
#include "features/chat/presentation/controllers/warning_dialog_controller.h"
#include "features/chat/domain/use_cases/get_user_info_use_case.h"
#include "message_rows.h"
#include "core/di/service_locator.h"

#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

namespace {

// The row keeps the sender and the message as separate maps in its source; a row without a "user"
// is decoded from an empty map.
RemoteUser senderOf(const QVariantMap& row)
{
    return RemoteUser::fromJson(QJsonObject::fromVariantMap(message_rows::source(row).value(QStringLiteral("user")).toMap()));
}

MsgModel messageOf(const QVariantMap& row)
{
    return MsgModel::fromJson(QJsonObject::fromVariantMap(message_rows::source(row).value(QStringLiteral("msg")).toMap()));
}

// translate tells whether the label is a key to look up or text to show as it is; user names and
// ready-made Arabic labels pass false.
QVariantMap entry(const QString& value, const QString& label, bool enabled, bool translate = true)
{
    return {{QStringLiteral("value"), value},
            {QStringLiteral("label"), label},
            {QStringLiteral("translate"), translate},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("separator"), false}};
}

QVariantMap separator()
{
    return {{QStringLiteral("value"), QString()}, {QStringLiteral("label"), QString()}, {QStringLiteral("translate"), false},
            {QStringLiteral("enabled"), false},  {QStringLiteral("separator"), true}};
}

// Compares ids alone, so a changed user name does not affect the match.
bool ignored(const QList<RemoteUser>& list, const RemoteUser& user)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const RemoteUser& u) { return u.id == user.id; });
}

// No bloc counts as the public room, so the helpers below can be called with null.
const RoomVariant& variantOf(const ChatBloc* b) { return b ? b->variant() : RoomVariant::publicRoom(); }

// The signed-in user of the room or meeting the controller serves.
RemoteUser actingUser(const ChatBloc* b)
{
    // With nobody signed in for this variant a default record stands in, and callers need no null
    // test.
    const auto own = variantOf(b).ownUser(MainUserSession::instance());
    return own ? *own : RemoteUser{};
}

// The room id that the controller's requests carry: the meeting's reference in a meeting.
QString requestRoomId(const ChatBloc* b)
{
    return variantOf(b).requestRoomId(RoomSession::instance());
}

// The common part of a moderation request: the target goes in userId, while room and token are
// those of the acting user. Callers add what their type needs, such as msg for "alert" or
// durationHours for "ban".
AdminCommands command(const ChatBloc* b, const QString& type, const RemoteUser& target)
{
    AdminCommands c;
    c.roomId = requestRoomId(b);
    c.token = actingUser(b).token;
    c.type = type;
    c.userId = target.id;
    c.privateChat = false;
    c.mic = false;
    c.camera = false;
    return c;
}

} // namespace

// Binds to the room current at construction; if there is none, the controller stays unbound and
// follows whichever room is current later.
MessageActions::MessageActions(QObject* parent) : QObject(parent)
{
    setChatBloc(RoomContext::current());
}

void MessageActions::setChatBloc(ChatBloc* bloc)
{
    m_bloc = bloc;
    // Recorded apart from the pointer so that bloc() can tell "never bound" from "bound, but now
    // null".
    m_bound = bloc != nullptr;
}

// Once bound, this does not go over to the current room even when m_bloc holds null; otherwise a
// menu left from one room could act on another.
ChatBloc* MessageActions::bloc() const { return m_bound ? m_bloc.data() : RoomContext::current(); }

const RoomVariant& MessageActions::variant() const
{
    ChatBloc* b = bloc();
    return b ? b->variant() : RoomVariant::publicRoom();
}

RemoteUser MessageActions::ownRecord() const
{
    const std::shared_ptr<RemoteUser> own = variant().ownUser(MainUserSession::instance());
    return own ? *own : RemoteUser{};
}

// Only sets the enabled flag: an entry without the right is still listed.
bool MessageActions::entriesEnabled(const RemoteUser& own) const
{
    return variant().features.allMenuItemsEnabled || own.serverCanPublicChat;
}

bool MessageActions::publicPage() const
{
    ChatBloc* b = bloc();
    // Without a bloc or a page cubit the page counts as public; otherwise index 0 is the public
    // one.
    return !b || !b->currentPageCubit() || b->currentPageCubit()->currentIndex == 0;
}

// Text rows offer copy "1" and reply "4"; an image offers neither, and its deletion "5" appears
// only on one's own. On the public page "2" clears the list and "3" puts the sender's name into
// the input.
QVariantList MessageActions::contentMenu(const QVariantMap& row) const
{
    const QVariantMap source = message_rows::source(row);
    const bool itsImg = source.value(QStringLiteral("itsImg")).toBool();
    const bool itsMe = source.value(QStringLiteral("itsMe")).toBool();
    const RemoteUser own = ownRecord();
    const bool enabled = entriesEnabled(own);
    QVariantList items;
    if (!itsImg) {
        items << entry(QStringLiteral("1"), QStringLiteral(" نسخ النص"), enabled, false);
        items << entry(QStringLiteral("4"), QStringLiteral(" رد"), enabled, false);
    }
    if (itsImg && itsMe)
        items << entry(QStringLiteral("5"), QStringLiteral("حذف الصورة للجميع"), enabled, false);
    if (publicPage() || own.canPublicChat || own.serverCanPublicChat)
        items << entry(QStringLiteral("2"), QStringLiteral(" مسح النص"), enabled, false);
    // The label is the same padded name that chooseContent() appends to the input.
    if (publicPage())
        items << entry(QStringLiteral("3"), QLatin1Char(' ') + row.value(QStringLiteral("name")).toString() + QLatin1Char(' '),
                       enabled, false);
    return items;
}

QVariantList MessageActions::senderMenu(const QVariantMap& row) const
{
    const RemoteUser sender = senderOf(row);
    const RemoteUser own = ownRecord();
    // The test for an empty id keeps a row without a sender from matching an own record without an
    // id.
    const bool isMe = !sender.id.isEmpty() && sender.id == own.id;
    const bool enabled = entriesEnabled(own);
    // Only type 0 makes this false; a missing type reads as -1 and passes.
    const bool roleNotZero = own.type.value_or(-1) != 0;
    const bool isIgnored = ignored(variant().ignoredUsers(RoomSession::instance()), sender);
    QVariantList items;
    // Both forms share their values, so chooseSender() need not know which was shown; the labels
    // differ, and "10", the profile, exists only in the member form.
    if (row.value(QStringLiteral("memberForm")).toBool()) {
        if (!isMe)
            items << entry(QStringLiteral("5"), QStringLiteral("PrivateChat"), enabled) << separator();
        items << entry(QStringLiteral("10"), isMe ? QStringLiteral("ShowPersonalFile") : QStringLiteral("ShowFile"), enabled);
        items << entry(QStringLiteral("2"), sender.username, enabled, false);
        if (!isMe || roleNotZero)
            items << separator();
        if (!isMe)
            items << entry(QStringLiteral("3"), isIgnored ? QStringLiteral("IgnoreModeDisabled") : QStringLiteral("IgnoreModeEnabled"), enabled);
        if (!isMe && (roleNotZero || own.isSpy))
            items << separator();
        // In the member form a rank or spy status is not enough: both public chat rights are
        // needed too.
        if ((roleNotZero || own.isSpy) && own.serverCanPublicChat && own.canPublicChat)
            items << entry(QStringLiteral("4"), QStringLiteral("SupervisorOptions"), enabled);
    } else {
        if (!isMe)
            items << entry(QStringLiteral("5"), QStringLiteral("PrivateChat"), enabled) << separator();
        items << entry(QStringLiteral("2"), sender.username, enabled, false);
        if (!isMe || roleNotZero)
            items << separator();
        // Ignoring stays enabled for a user who may not chat, whereas removing the ignore follows
        // the common flag.
        if (!isMe)
            items << (isIgnored ? entry(QStringLiteral("3"), QStringLiteral("RemoveIgnore"), enabled)
                                : entry(QStringLiteral("3"), QStringLiteral("Ignore"), true));
        if (!isMe && (roleNotZero || own.isSpy))
            items << separator();
        // A user of type 0 who is no spy gets this entry only where the variant does not reserve
        // it for ranked users.
        if (roleNotZero || own.isSpy || !variant().features.plainSenderSupervisorItemRankedOnly)
            items << entry(QStringLiteral("4"), QStringLiteral("SupervisorOptions"), enabled);
    }
    if (!isMe)
        items << separator() << entry(QStringLiteral("6"), QStringLiteral("Report"), enabled);
    return items;
}

// Each entry has its own mix of conditions: rank over the sender, a permission position, the
// warning right or the role number. chooseSupervisor() rebuilds this list to check a choice, so a
// condition changed here also changes what may be run.
QVariantList MessageActions::supervisorMenu(const QVariantMap& row) const
{
    const RemoteUser sender = senderOf(row);
    const RoomVariant::Features& features = variantOf(bloc()).features;
    const RemoteUser own = actingUser(bloc());
    const QJsonObject senderJson = sender.toJson(), ownJson = own.toJson();
    const bool isMe = !sender.id.isEmpty() && sender.id == own.id;
    const bool enabled = own.serverCanPublicChat || features.allMenuItemsEnabled;
    // The target goes first and the acting user second, here and in the warning check below.
    const bool outrank = isStronger(senderJson, ownJson);
    // Positions as used below: 1 for the ban, 2 for the stop, 3 for the kick and 5 for deleting
    // the texts.
    auto may = [&](int position) { return can(position, own.permissions); };
    const bool warn = canSendWarningMessage(senderJson, ownJson);
    // A missing type becomes -1, which matches none of the role numbers compared below.
    const qint64 role = own.type.value_or(-1);
    // The invitation is the public room's, and only while no meeting runs beside it.
    const bool invite = features.meetingInvitationItem && !RoomSession::instance().isMeeting() && role == 100 && !isMe;
    QVariantList items;
    items << entry(QStringLiteral("1"), QStringLiteral("UserInfo"), enabled);
    if (outrank && may(3))
        items << separator() << entry(QStringLiteral("2"), QStringLiteral("Knock"), enabled);
    if (outrank)
        items << separator();
    // Apart from the listed roles, a joker gets the entry on his own row, so that he can give the
    // status up.
    const bool joker = role == 1 || role == 5 || role == 100 || role == 200 || role == 300 || (isMe && own.isJoker);
    if (joker)
        items << entry(QStringLiteral("88"), sender.isJoker ? QStringLiteral("DeleteJoker") : QStringLiteral("MakeJoker"), enabled)
              << separator();
    if (outrank && may(1))
        items << entry(QStringLiteral("3"), QStringLiteral("Block"), enabled);
    // Added only when Block and StopSwitcher both appear, so it does not stand in for a missing
    // entry.
    if (outrank && may(1) && may(2))
        items << separator();
    if (outrank && may(2))
        items << entry(QStringLiteral("4"), QStringLiteral("StopSwitcher"), enabled);
    if (outrank && may(2) && warn)
        items << separator();
    if (warn)
        items << entry(QStringLiteral("5"), QStringLiteral("SendWorrying"), enabled);
    if (warn && may(5))
        items << separator();
    if (outrank && may(5) && own.canPublicChat && own.serverCanPublicChat)
        items << entry(QStringLiteral("10"), QStringLiteral("DeleteTextForAll"), enabled);
    if (outrank && may(5) && invite)
        items << separator();
    if (invite)
        items << entry(QStringLiteral("12"), QStringLiteral("InviteMeeting"), enabled);
    return items;
}

// True only if the menu built now holds the value and has it enabled, since rights can change
// while a menu is open. Separators carry an empty value, so an empty choice is turned away first.
bool MessageActions::supervisorOffers(const QString& value, const QVariantMap& row) const
{
    const QVariantList items = supervisorMenu(row);
    return !value.isEmpty() && std::any_of(items.cbegin(), items.cend(), [&](const QVariant& item) {
        const QVariantMap e = item.toMap();
        return e.value(QStringLiteral("value")).toString() == value && e.value(QStringLiteral("enabled")).toBool();
    });
}

void MessageActions::chooseContent(const QString& value, const QVariantMap& row)
{
    ChatBloc* b = bloc();
    const QVariantMap source = message_rows::source(row);
    // A copy that can be changed, as a reply in the public list adds the sender to it.
    MsgModel msg = messageOf(row);
    if (value == QLatin1String("1")) {
        // A writer that has been set replaces the system clipboard; without either, nothing is
        // copied but the toast still appears.
        if (clipboardWriter)
            clipboardWriter(msg.msg);
        else if (QClipboard* clip = QGuiApplication::clipboard())
            clip->setText(msg.msg);
        const Localization* loc = Localization::current();
        NavigationService::instance().showToast(loc ? loc->translate(QStringLiteral("AddToWallet")) : QStringLiteral("AddToWallet"),
                                                1500, QColor(110, 110, 110).name());
    } else if (value == QLatin1String("4") && b) {
        // A private reply is identified by its chat key and goes to the private bloc; a room reply
        // is kept on the ChatBloc itself.
        if (source.value(QStringLiteral("itsPrivate")).toBool()) {
            // The reply belongs to the chat of the bubble it was chosen on.
            if (PrivateChatBloc* p = b->privateChatBloc())
                p->add(ReplayPrivateMsgUpdate{source.value(QStringLiteral("msg_key")).toString(), msg});
        } else {
            // The decoded message comes from the "msg" map alone, so the sender is filled in from
            // "user" before the reply is stored and announced.
            msg.user = senderOf(row);
            b->replayMsg = msg;
            b->add(ReplayMsgUpdate{msg});
        }
        // The event is sent only when the keyboard is hidden, as a reply should leave it open.
        if (!KeyboardEmojiSession::instance().keyboardVisible)
            b->add(KeyboardVisibilitySwitcher{true});
    } else if (value == QLatin1String("5") && b) {
        // The deletion goes to the room the bubble belongs to.
        const bool meeting = b->variant().socketIsMeeting;
        // The same field names the chat for a private message, where the message id goes with it,
        // and the image itself in the room.
        const QString msgKey = source.value(QStringLiteral("msg_key")).toString();
        if (source.value(QStringLiteral("itsPrivate")).toBool())
            b->serviceManager().deletePrivateMsg({{QStringLiteral("chat_key"), msgKey},
                                                  {QStringLiteral("msg_id"), source.value(QStringLiteral("id")).toString()}},
                                                 meeting);
        else
            b->serviceManager().deleteImg({{QStringLiteral("key"), msgKey}, {QStringLiteral("type"), QStringLiteral("delete-img")}},
                                          meeting);
    } else if (value == QLatin1String("2") && b) {
        // A private chat has no desktop clearing of its own; only the public list is cleared.
        if (publicPage())
            b->clearText();
    } else if (value == QLatin1String("3") && b) {
        // The spaces around the name keep it apart from text already typed and from what follows.
        b->msgController.append(QLatin1Char(' ') + row.value(QStringLiteral("name")).toString() + QLatin1Char(' '));
    }
}

void MessageActions::menuClosed()
{
    if (ChatBloc* b = bloc())
        b->msgFocusNode.unfocus();
}

void MessageActions::chooseSender(const QString& value, const QVariantMap& row)
{
    ChatBloc* b = bloc();
    if (!b)
        return;
    const RemoteUser sender = senderOf(row);
    const RemoteUser own = ownRecord();
    // The record may be absent; the profile page then gets an empty room id and the report an
    // empty room name.
    const std::optional<RoomModel>& room = b->roomRecord();
    if (value == QLatin1String("5")) {
        b->loadingFunction();
        if (PrivateChatBloc* p = b->privateChatBloc())
            p->add(CreateUserPrivateChat{CreatePrivateChatModel{own.token, b->requestRoomId(), sender.id}});
    } else if (value == QLatin1String("2")) {
        b->msgController.append(sender.username);
        b->drawerController.open = false;
    } else if (value == QLatin1String("10")) {
        // A page of its own over the room: its back pops that page, never the room.
        NavigationService::instance().push(QStringLiteral("/user_profile"),
                                           {{QStringLiteral("user"), sender.toJson().toVariantMap()},
                                            {QStringLiteral("roomId"), room ? room->id : QString()}});
    } else if (value == QLatin1String("3")) {
        // Ignoring and removing the ignore arrive as the same value, so the choice does not say
        // which was meant. The resulting list comes back through the callback as an event.
        ignoreUser(b->roomClientRepository.get(), sender, b->serviceManager(),
                   [b](const QList<RemoteUser>& users) { b->add(IgnoreUsersListUpdate{users}); }, b->variant());
    } else if (value == QLatin1String("4")) {
        // The row travels with the signal, because chooseSupervisor() needs it again to decode the
        // sender and check the rights.
        emit supervisorMenuRequested(row);
    } else if (value == QLatin1String("6")) {
        const QString roomName = room ? room->name : QString();
        // Both forms name the sender: his user id, and his member file when he has one.
        reportDialog(b->requestRoomId(), roomName, own.token, sender.member ? sender.member->id : QString(), sender.username,
                     sender.id);
    }
}

void MessageActions::chooseSupervisor(const QString& value, const QVariantMap& row)
{
    ChatBloc* b = bloc();
    // Only what the menu offers the acting user now, with his rank and rights, is run.
    if (!b || !supervisorOffers(value, row))
        return;
    const RemoteUser sender = senderOf(row);
    const RemoteUser own = actingUser(b);
    const RoomVariant& variant = b->variant();
    if (value == QLatin1String("1")) {
        // The request comes first: it sets the state to "loading" and clears the old lines, so a
        // dialog opened at once does not show the previous user. Other variants get the signal
        // from the answer's handler.
        requestUserInfo(row);
        if (variant.features.userInfoShownWhilePending)
            emit userInfoRequested();
    } else if (value == QLatin1String("2")) {
        // The entry labelled Knock sends the "kick" command.
        b->add(AdminCommandsEvent{command(b, QStringLiteral("kick"), sender)});
    } else if (value == QLatin1String("3")) {
        // Nothing is sent yet: a ban needs a duration, which the second menu supplies through
        // chooseBan().
        emit banMenuRequested(row);
    } else if (value == QLatin1String("4")) {
        // The stop names the room or meeting of this controller, with the acting user's token there.
        QPointer<ChatBloc> guard(b);
        // Room and token are captured when the dialog opens and overwrite whatever the command
        // carries, so entering another room meanwhile does not redirect the stop. The guard drops
        // the command if the bloc has gone by then.
        stopDialog(sender, [guard, roomId = requestRoomId(b), token = own.token](AdminCommands c) {
            c.roomId = roomId;
            c.token = token;
            if (guard)
                guard->add(AdminCommandsEvent{c});
        }, b->variant(), {b->background1Color, b->fontColor});
    } else if (value == QLatin1String("5")) {
        QPointer<ChatBloc> guard(b);
        warningDialog(
            [guard, sender](WarningDialogController& dialog) {
                // An empty text sends nothing and leaves the dialog open for typing.
                if (!guard || dialog.text().isEmpty())
                    return;
                // Unlike the stop, room and token are read at the moment of sending.
                AdminCommands c = command(guard, QStringLiteral("alert"), sender);
                c.msg = dialog.text();
                dialog.close();
                guard->add(AdminCommandsEvent{c});
            },
            b->fontColor, b->background1Color);
    } else if (value == QLatin1String("10")) {
        b->add(AdminCommandsEvent{command(b, QStringLiteral("clear-all"), sender)});
    } else if (value == QLatin1String("12")) {
        b->serviceManager().inviteToMeeting({{QStringLiteral("userID"), sender.id}}, false);
    } else if (value == QLatin1String("88")) {
        // Giving up one's own joker status goes straight to the service. Every other case sends
        // "set-joker", whether the label was MakeJoker or DeleteJoker.
        if (own.isJoker && sender.id == own.id)
            b->serviceManager().removeJoker({{QStringLiteral("userID"), sender.id}}, variant.socketIsMeeting);
        else
            b->add(AdminCommandsEvent{command(b, QStringLiteral("set-joker"), sender)});
    }
}

QVariantList MessageActions::banMenu() const
{
    const Localization* loc = Localization::current();
    // Without a localization the labels are asked for in the non-Arabic form.
    const bool arabic = loc && loc->locale() == QLatin1String("ar");
    QVariantList items;
    // The labels are already in the chosen language, so they are not translated again. All are
    // enabled, as the right to ban is checked in chooseBan().
    for (const BanDuration& d : banDurations(arabic))
        items << entry(d.value, d.label, true, false);
    return items;
}

// Checks the right to ban again under its menu value "3", since the acting user's rank may have
// changed since the duration menu opened. An unknown duration value sends nothing.
void MessageActions::chooseBan(const QString& value, const QVariantMap& row)
{
    ChatBloc* b = bloc();
    const std::optional<BanDuration> chosen = banDurationFor(value);
    if (!b || !chosen || !supervisorOffers(QStringLiteral("3"), row))
        return;
    AdminCommands c = command(b, QStringLiteral("ban"), senderOf(row));
    c.durationHours = chosen->hours;
    b->add(AdminCommandsEvent{c});
}

// Returns true only if the row's tapText went into the input and the keyboard was asked for; a row
// not marked tappable, a missing bloc or a missing right leaves the input as it was.
bool MessageActions::tapNotice(const QVariantMap& row)
{
    ChatBloc* b = bloc();
    const RemoteUser own = ownRecord();
    if (!b || !row.value(QStringLiteral("tappable")).toBool())
        return false;
    // Where the variant demands it, both chat flags must be set; one alone is not enough.
    if (variant().features.noticeTapNeedsPublicChat && !(own.canPublicChat && own.serverCanPublicChat))
        return false;
    b->msgController.append(row.value(QStringLiteral("tapText")).toString());
    b->add(KeyboardVisibilitySwitcher{true});
    return true;
}

bool MessageActions::openLink(const QString& link)
{
    // Only web and mail addresses reach the system; anything else in a message stays text.
    const QString address = message_rows::openableLink(link);
    const QUrl url(address);
    // An address that was turned away comes back empty and is tested first, so neither opener is
    // called with it. A urlOpener that has been set replaces the desktop service.
    const bool opened = !address.isEmpty() && (urlOpener ? urlOpener(url) : QDesktopServices::openUrl(url));
    if (!opened)
        consolePrint(QStringLiteral("Could not launch ") + (address.isEmpty() ? link.left(200) : address));
    return opened;
}

// Moves the state from "loading" to "done" or "failed" and signals each step. Lines and error are
// cleared before the first signal, so the view does not mix two users.
void MessageActions::requestUserInfo(const QVariantMap& row)
{
    const RemoteUser sender = senderOf(row);
    // If request 4 is still running when this makes the number 5, the answer to 4 finds a mismatch
    // and is dropped.
    const int generation = ++m_userInfoGeneration;
    m_userInfoState = QStringLiteral("loading");
    m_userInfoError.clear();
    m_userInfoLines.clear();
    emit userInfoChanged();
    std::shared_ptr<GetUserInfoUseCase> useCase;
    // An unregistered use case ends in the failed state at once, without a request.
    if (appServiceLocator().isRegistered<GetUserInfoUseCase>())
        useCase = appServiceLocator().get<GetUserInfoUseCase>();
    if (!useCase) {
        m_userInfoState = QStringLiteral("failed");
        m_userInfoError = QStringLiteral("Error in get user info: ") + QStringLiteral("unavailable");
        emit userInfoChanged();
        return;
    }
    ChatBloc* b = bloc();
    // Where the dialog waits for the answer, it opens only once the answer is there.
    const bool openWhenDone = !variantOf(b).features.userInfoShownWhilePending;
    (*useCase)(GetUserInfoModel{sender.id, requestRoomId(b), actingUser(b).token})
        .then(this, [this, generation, openWhenDone](const Result<QJsonObject>& result) {
            // Also true after closeUserInfo(), so a late answer cannot refill a closed dialog.
            if (generation != m_userInfoGeneration)
                return;
            result.fold(
                [this](const QString& error) {
                    m_userInfoState = QStringLiteral("failed");
                    m_userInfoError = QStringLiteral("Error in get user info: ") + error;
                },
                [this](const QJsonObject& answer) {
                    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
                    auto text = [&](const char* key) {
                        const QJsonValue v = data.value(QLatin1String(key));
                        // toString() gives an empty string for a JSON number, so numbers are
                        // converted separately: 42 becomes "42". A missing field leaves only its
                        // label.
                        return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
                    };
                    m_userInfoLines = {QStringLiteral("اسم المستخدم: ") + text("name"),
                                       QStringLiteral("رقم الاي بي: ") + text("ip"),
                                       QStringLiteral("الدولة: ") + text("country"),
                                       QStringLiteral("المدة: ") + Constants::timeFormatter(data.value(QStringLiteral("stayTime")).toDouble(0)),
                                       QStringLiteral("نوع الجهاز: ") + text("device")};
                    m_userInfoState = QStringLiteral("done");
                });
            // One signal serves both outcomes, sent after the lines or the error are in place.
            emit userInfoChanged();
            // In a variant that waits, a failure changes the state but does not open the dialog.
            if (openWhenDone && m_userInfoState == QLatin1String("done"))
                emit userInfoRequested();
        });
}

void MessageActions::closeUserInfo()
{
    // Voids a request still running. The lines and the error stay until the next request clears
    // them; only the state is emptied.
    ++m_userInfoGeneration;
    m_userInfoState.clear();
    emit userInfoChanged();
}
