// ChatBloc: room notices, supervisor commands, broadcasts and knocks.

#include "features/chat/presentation/bloc/chat_bloc.h"

#include "core/date_format/date_format.h"
#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "core/functions/display_text.h"
#include "core/functions/json_read.h"
#include "core/functions/saturating.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc_support.h"
#include "features/chat/presentation/controllers/broadcast_message_payload.h"
#include "features/chat/presentation/controllers/message_row_views.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <exception>

using chat_bloc::arabic;
using chat_bloc::jsonText;

namespace {

// Tells whether a sender matches a name on the ignored list. With exact set the two names must be
// equal; otherwise it is enough that the sender text contains the ignored name. For an ignored
// "Sam", the sender "Sam (guest)" matches in containing mode but not in exact mode. An empty list
// matches nobody.
bool ignoredNameIn(const QList<RemoteUser>& ignored, const QString& from, bool exact)
{
    for (const auto& u : ignored) {
        // A member without a name names no sender: every text "contains" the empty name.
        if (u.username.trimmed().isEmpty())
            continue;
        if (exact ? from == u.username : from.contains(u.username))
            return true;
    }
    return false;
}

void showAlert(const QString& text, const QColor& background, const QColor& font, const QString& title = {})
{
    customAlert(display_text::body(text), background, font, {}, display_text::line(title))->show();
}


} // namespace

// Appends one row to listRoomMsg and publishes the whole list, so the new row appears after the
// existing ones. Most notice types in roomCallBackHandler end here; type is handed to
// getInAndGetOutView together with the text, name and image.
void ChatBloc::addNotice(const QString& text, const QString& name, const QString& type,
                         const std::optional<QString>& imageUrl)
{
    // The row carries just a view: the three leading fields stay empty, so it has no data there
    // that later code could look it up by.
    listRoomMsg.append(HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(text, name, type, imageUrl)});
    publishRoomRows(listRoomMsg);
}

// Takes the rows as an argument rather than reading listRoomMsg, because _ensureSelfWelcomeNotice
// publishes a changed copy of the list.
void ChatBloc::publishRoomRows(const QList<HomeModel>& rows)
{
    // Handled at once: a queued copy would be applied after messages that arrive in the same
    // socket read and would drop their rows again.
    dispatch(ListRoomMsgUpdate{rows});
}

// Dispatches one room notice by its "type" text. Some types become rows through addNotice, some
// open a dialog through the RoomUi service, presence changes are delayed, and moderation types go
// to command. A type that matches no branch is logged and otherwise ignored.
void ChatBloc::roomCallBackHandler(const QJsonObject& notice)
{
    const QString type = json::readString(notice, QStringLiteral("type"));
    consoleDebug(QStringLiteral("room change type : ") + type);
    const QJsonValue dataValue = notice.value(QStringLiteral("data"));
    // toObject yields an empty object when "data" is missing or of another kind, so the reads
    // below work without a check. Branches that need to tell the difference look at dataValue
    // instead.
    const QJsonObject data = dataValue.toObject();
    const QString from = json::readString(data, QStringLiteral("from"));
    // Sender on the first line and message beneath it, such as "Sam", a line break, then "hello".
    // It is built once here because several row types below share it.
    const QString joined = display_text::line(from) + QLatin1Char('\n') + json::readString(data, QStringLiteral("text"));
    const auto own = ownUser();
    const std::optional<RoomModel>& room = roomRecord();
    // Empty while there is no room record. The admin-changes and profile-entry-effect branches use
    // it as the id of the current room.
    const QString roomId = room ? room->id : QString();

    if (type == QLatin1String("info-change")) {
        statusUser(notice);
    } else if (type == QLatin1String("public-msg")) {
        // Public messages use the containing match, while the alert and popup branches below
        // compare the whole name.
        if (ignoredNameIn(ignoredMembers(), from, false))
            return;
        // The "kind" inside the data picks the row type: "moment-published" gets its own type, and
        // other kinds are shown as a plain public message.
        addNotice(joined, QString(),
                  json::readString(data, QStringLiteral("kind")) == QLatin1String("moment-published")
                      ? QStringLiteral("moment-published-msg")
                      : QStringLiteral("public-msg"));
    } else if (type == QLatin1String("like-msg") || type == QLatin1String("gift-msg") ||
               type == QLatin1String("new-comment") || type == QLatin1String("view-msg")) {
        // These types need no translation; the notice type is passed on unchanged as the row type.
        addNotice(joined, QString(), type);
    } else if (type == QLatin1String("moment-msg")) {
        addNotice(joined, QString(),
                  json::readString(data, QStringLiteral("kind")) == QLatin1String("moment-like")
                      ? QStringLiteral("moment-like-msg")
                      : QStringLiteral("moment-msg"));
    } else if (type == QLatin1String("photo-request")) {
        // Only a registered member (with a member file) can approve pictures.
        if (!own || !own->member) {
            consolePrint(QStringLiteral("photo-request ignored: the own user has no member file"));
            return;
        }
        // The complete notice is handed over, not just its data, along with the own token and
        // member id. Both are read through own, which is why the check above has to come first.
        m_services.ui->getImgDialog(requestRoomId(), own->token, own->member->id, notice, background1Color, fontColor);
    } else if (type == QLatin1String("alert-msg")) {
        if (ignoredNameIn(ignoredMembers(), from, true))
            return;
        m_services.ui->messageDialog(display_text::line(from), display_text::body(json::readString(data, QStringLiteral("text"))),
                                     background1Color, background2Color, fontColor);
    } else if (type == QLatin1String("popup-msg")) {
        if (ignoredNameIn(ignoredMembers(), from, true))
            return;
        m_services.ui->messageShapeDialog(display_text::line(from),
                                          display_text::body(json::readString(data, QStringLiteral("text"))), background1Color,
                                          background2Color, fontColor);
    } else if (type == QLatin1String("admin-changes")) {
        // Outside a meeting the notice must name this room as its target. When it names another
        // one, no row is added and the current rows are published again unchanged. A meeting shows
        // the notice without looking at the target.
        if (!m_variant.isMeeting() && json::readString(notice, QStringLiteral("target")) != roomId) {
            publishRoomRows(listRoomMsg);
            return;
        }
        // The notice brings its text in both languages, and the current language decides which
        // field is read.
        addNotice(json::readString(data, arabic() ? QStringLiteral("ar") : QStringLiteral("en")), QString(),
                  QStringLiteral("warring-msg"));
    } else if (type == QLatin1String("room-update")) {
        consoleDebug(QStringLiteral("main user type: ") +
                     (own && own->type ? QString::number(*own->type) : QStringLiteral("null")));
        // Without this check a notice lacking an object would build a RoomModel from empty JSON
        // and hand that on as the new room.
        if (!dataValue.isObject())
            return;
        add(RoomModelUpdate{RoomModel::fromJson(data)});
    } else if (type == QLatin1String("profile-entry-effect")) {
        // Passes the raw value instead of the converted object, so the entry effect queue receives
        // the payload as it arrived.
        _enqueueProfileEntryEffect(dataValue, roomId);
    } else if (type == QLatin1String("new-user")) {
        // The lambda holds its own copy of the notice, since the reference given to this handler
        // may be gone when the delay ends. Leaving uses the same delay further down.
        runInRoomAfter(m_timings.presenceNoticeMs, [this, notice] { newUser(notice); });
    } else if (type == QLatin1String("ludo-room-created")) {
        if (!m_variant.features.gameNotices)
            return;
        consolePrint(QStringLiteral("Ludo room created event received: ") + jsonText(dataValue));
        addNotice(QString(), json::readString(data, QStringLiteral("creatorName")), QStringLiteral("ludo-room-created"));
        // Follows the row, so the notice is already in the list when listeners receive the join
        // request with the creator's id.
        emitState(LudoJoinRequest{json::readString(data, QStringLiteral("creatorId"))});
    } else if (type == QLatin1String("billiards-room-created")) {
        // The flag decides about the row alone; the overlay below is shown whether it is on or
        // off.
        if (m_variant.features.gameNotices)
            addNotice(QString(), json::readString(data, QStringLiteral("creatorName")),
                      QStringLiteral("billiards-room-created"));
        // The callback keeps a weak reference, so an overlay that is still open neither keeps the
        // RoomUi alive nor calls one that is gone. The meeting flag is copied as well, which
        // leaves the callback independent of this bloc.
        std::weak_ptr<RoomUi> ui = m_services.ui;
        m_services.ui->showBilliardsOverlay(m_variant.isMeeting(), [ui, meeting = m_variant.isMeeting()] {
            if (auto shown = ui.lock())
                shown->openBilliardsScreen(meeting);
        });
    } else if (type == QLatin1String("dis-user")) {
        runInRoomAfter(m_timings.presenceNoticeMs, [this, notice] { disUser(notice); });
    } else if (type == QLatin1String("responded-waiting")) {
        const QString id = json::readString(data, QStringLiteral("_id"));
        // Drops whoever has been answered from the waiting list. This also lets the same person
        // knock again, because knockRoomCallBackListener ignores ids that are still on it.
        waitingUsers.removeIf([&](const RemoteUser& u) { return u.id == id; });
    } else if (type == QLatin1String("delete-img")) {
        deleteImg(notice);
    } else if ((type == QLatin1String("kick-master") && m_variant.features.kickMasterNotice) ||
               type == QLatin1String("command-ban") || type == QLatin1String("command-kick")) {
        // The feature flag limits kick-master alone; bans and kicks get here regardless of it. The
        // user_id names the member concerned, and command compares it with the own user.
        command(from, type, QString(), std::nullopt, json::readString(data, QStringLiteral("user_id")));
    } else if (type == QLatin1String("command-stop")) {
        const QJsonValue user = data.value(QStringLiteral("user"));
        // The member is optional here: without a user object command receives no model and shows
        // no stop notice.
        command(from, type, QString(),
                user.isObject() ? std::optional<RemoteUser>(RemoteUser::fromJson(user.toObject())) : std::nullopt,
                json::readString(data, QStringLiteral("user_id")));
    } else if (type == QLatin1String("command-alert")) {
        command(from, type, json::readString(data, QStringLiteral("msg")), std::nullopt,
                json::readString(data, QStringLiteral("user_id")));
    } else if (type == QLatin1String("command-clear-all")) {
        // Sent without a user id because clearing the text concerns the whole room rather than one
        // member.
        command(from, type);
    }
}

// Carries out a supervisor command on this client. Clearing the text is handled first and applies
// to everyone; the remaining commands take effect only for the user whose id they carry.
void ChatBloc::command(const QString& from, const QString& type, const QString& msg,
                       const std::optional<RemoteUser>& userModel, const QString& userId)
{
    consoleDebug(QStringLiteral("myMsg ") + type);
    if (type == QLatin1String("command-clear-all")) {
        // The room state is captured before clearText runs, so the log entry describes the room as
        // it was when the command arrived.
        QVariantMap data = _desktopRoomState();
        data.insert(QStringLiteral("fromName"), from);
        data.insert(QStringLiteral("userId"), userId);
        ServerLog::desktopEvent(QStringLiteral("desktop-room-clear-text-command-received"), data,
                                QStringLiteral("desktop-room"));
        clearText();
        return;
    }
    const auto own = ownUser();
    // Without this check one member's ban or kick would throw out every client that receives the
    // notice.
    if (!own || userId != own->id)
        return;

    if (type == QLatin1String("command-ban")) {
        forcedExit(type, QStringLiteral("تم حظرك من الغرفة من قبل ") + from);
    } else if (type == QLatin1String("command-kick")) {
        forcedExit(type, arabic() ? QStringLiteral("تم فصلك من الغرفة من قبل ") + from
                                  : QStringLiteral("You have been knocked from ") + from);
    } else if (type == QLatin1String("kick-master")) {
        forcedExit(type, arabic() ? QStringLiteral(" تم فصلك من الغرفة من قبل MASTER")
                                  : QStringLiteral("You have been knocked By Master"));
    } else if (type == QLatin1String("command-alert")) {
        if (m_variant.features.commandDialogs)
            showAlert(msg, background1Color, fontColor, QStringLiteral("رسالة تحذير من ") + from);
    } else if (type == QLatin1String("command-stop")) {
        if (userModel)
            stopNotice(from, *userModel);
    }
}

// Takes the user out of the room after a ban or kick: tell the service manager, dispose of the
// room window, go back, leave the room, run the follow-up, open the home page, then show the alert
// that explains why.
void ChatBloc::forcedExit(const QString& type, const QString& alertText)
{
    // Every step is guarded on its own, so that the room is always left clean and the home page
    // always shown, whatever fails on the way.
    auto guarded = [&type](const char* step, const std::function<void()>& run) {
        // Failures are caught here so that the next step still runs. A standard exception is also
        // sent to the server log with the name of its step; anything else thrown has no text to
        // report and goes to the console.
        try {
            run();
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("ex message  ") + QString::fromUtf8(e.what()));
            ServerLog::desktopWarn(QStringLiteral("desktop-room-forced-exit-step-failed"),
                                   {{QStringLiteral("type"), type}, {QStringLiteral("step"), QString::fromLatin1(step)},
                                    {QStringLiteral("error"), QString::fromUtf8(e.what())}},
                                   QStringLiteral("desktop-room"));
        } catch (...) {
            consolePrint(QStringLiteral("ex message  unknown error"));
        }
    };
    // Set before the first step, so code reached from any of them already sees that this exit was
    // forced.
    m_leftByForce = true;
    guarded("onkick", [this] { m_serviceManager->onkick(onMeetingSocket()); });
    guarded("disposeRoom", [this] {
        // The pointer is copied to a local before the member is cleared, so a nested call arriving
        // during disposeRoom finds no window and cannot dispose of it twice.
        if (DisposeRoom* window = roomWindow) {
            // The window goes away with the room; it must not be called again.
            roomWindow = nullptr;
            window->disposeRoom();
        }
    });
    guarded("back", [] { NavigationService::instance().pop(); });
    leaveRoom();
    if (onForcedExit)
        guarded("follow-up", [this] { onForcedExit(); });
    guarded("home", [] { NavigationService::instance().resetTo(QStringLiteral("/main")); });
    // Last, so the alert is raised after the change to the home page has been requested.
    guarded("alert", [this, &alertText] { showAlert(alertText, background1Color, fontColor); });
}

// Applies a changed set of permissions to the own user and explains it. Every permission has two
// flags, and both must be true for it to count. With canUseMic false and the other seven true, the
// text lists just the microphone.
void ChatBloc::stopNotice(const QString& from, const RemoteUser& user)
{
    try {
        // All eight flags true means nothing is blocked any more, so the command is treated as a
        // lifted stop and there are no restrictions to apply.
        if (user.serverCanUseCamera && user.serverCanPrivateChat && user.serverCanPublicChat && user.serverCanUseMic &&
            user.canUseCamera && user.canPublicChat && user.canPrivateChat && user.canUseMic) {
            if (m_variant.features.commandDialogs)
                showAlert(QStringLiteral("تم الغاء ايقافك من قبل ") + from, background1Color, fontColor);
            return;
        }
        QString body = QStringLiteral(" انت الان محظور من استخدام :");
        if (!(user.canPublicChat && user.serverCanPublicChat))
            body += QStringLiteral("\n الرسائل العامة ");
        if (!(user.canPrivateChat && user.serverCanPrivateChat)) {
            body += QStringLiteral("\n الرسائل الخاصة ");
            // Losing private chat has an effect beyond the text: the private chats are emptied and
            // CommandStop is added. This happens before the dialog check, so it also applies where
            // dialogs are off.
            m_variant.privateChats().chats.clear();
            add(CommandStop{});
        }
        if (!(user.canUseMic && user.serverCanUseMic))
            body += QStringLiteral("\n التحدث");
        if (!(user.canUseCamera && user.serverCanUseCamera)) {
            body += QStringLiteral("\n الكاميرا");
            // The registration test has to come first, since the broadcasting question is about
            // the registered camera.
            if (m_services.cameras->isRegistered() && m_services.cameras->registeredIsBroadcasting())
                m_services.cameras->stopBroadcasting();
        }
        // The meeting applies the stop without a dialog.
        if (!m_variant.features.commandDialogs)
            return;
        // A missing or negative remaining time gives no end moment, so -1 adds no time to the
        // text, while 0 still counts as a time. The end is worked out from the server's own clock
        // value, not the local one.
        const std::optional<qint64> until = user.serverStopRemaining && *user.serverStopRemaining >= 0
                                                ? serverMomentAfter(user.serverNow, *user.serverStopRemaining)
                                                : std::nullopt;
        if (until)
            body += QStringLiteral("\n ") + timerFormat(*until) + QStringLiteral(" حتى");
        showAlert(body, background1Color, fontColor, QStringLiteral("تم ايقافك من قبل ") + from);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("ex message  ") + QString::fromUtf8(e.what()));
    }
}

// Shows a broadcast in the room. The row is added in every case, and a popup broadcast opens a
// dialog as well. Unlike public messages, broadcasts are not checked against the ignored list.
void ChatBloc::broadCastCallBackHandler(const QJsonValue& payload)
{
    const BroadcastMessagePayload p = BroadcastMessagePayload::fromSocket(payload);
    if (p.isPopup())
        m_services.ui->messageShapeDialog(display_text::line(p.title), display_text::body(p.body), background1Color,
                                          background2Color, fontColor, p.image);
    // The title takes the place of the name, so the row shows it where other notices show a
    // member.
    listRoomMsg.append(
        HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(p.body, p.title, QStringLiteral("broadcast-msg"), p.image)});
    publishRoomRows(listRoomMsg);
}

// Adds a knocking person to the waiting list, once per id. A second knock with an id already on
// the list makes no sound and causes no update.
void ChatBloc::knockRoomCallBackListener(const QJsonValue& payload)
{
    const QJsonValue data = payload.toObject().value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QString id = json::readString(data.toObject(), QStringLiteral("_id"));
    const bool waiting = std::any_of(waitingUsers.cbegin(), waitingUsers.cend(),
                                     [&](const RemoteUser& u) { return u.id == id; });
    if (waiting)
        return;
    waitingUsers.append(RemoteUser::fromJson(data.toObject()));
    playSound(QStringLiteral("knockDoor"));
    // Added after the append, so the update already includes the new person.
    add(WaitingUsersListUpdate{waitingUsers});
}
