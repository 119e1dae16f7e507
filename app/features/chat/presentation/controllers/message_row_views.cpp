#include "message_row_views.h"

#include "core/functions/display_text.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

#include <tuple>

namespace {

// Every field of a user record, in its order: records with equal fields write the same JSON, and
// comparing them costs no JSON.
auto fieldsOf(const RemoteUser& u)
{
    return std::tie(u.showCountry, u.isTyping, u.isSpy, u.isVisible, u.invitedToMeeting, u.canPublicChat,
                    u.canPrivateChat, u.canUseMic, u.canUseCamera, u.preventPrivateScreenshot, u.serverCanPrivateChat,
                    u.serverCanUseCamera, u.serverCanPublicChat, u.serverCanUseMic, u.isJoker, u.isLocked, u.status,
                    u.privateStatus, u.stopStrongPublicChat, u.stopStrongPrivateChat, u.stopStrongUseMic,
                    u.stopStrongUseCamera, u.serverNow, u.version, u.type, u.serverStopRemaining, u.strong, u.order,
                    u.gameNumberColor, u.gameNumber, u.img, u.roomRef, u.userRef, u.memberRef, u.regUserRef,
                    u.countryCode, u.country, u.flag, u.imgKey, u.userColor, u.os, u.location, u.roomPassword,
                    u.socketId, u.token, u.id, u.ip, u.permissions, u.enterDate, u.username, u.password, u.member);
}

bool sameRecord(const RemoteUser& a, const RemoteUser& b) { return fieldsOf(a) == fieldsOf(b); }

// The message as a row draws it: the body cut to what a bubble holds.
QVariantMap shownMessage(const MsgModel& msg)
{
    QJsonObject json = msg.toJson();
    json.insert(QStringLiteral("msg"), display_text::body(msg.msg));
    if (msg.replay)
        json.insert(QStringLiteral("replay"), QJsonObject::fromVariantMap(shownMessage(*msg.replay)));
    return json.toVariantMap();
}

// A sender's record shared by every row of that sender while the record stays the same: a busy
// room repeats a few hundred senders over thousands of rows, and each record holds some seventy
// fields. Per thread, and forgotten in bulk so that a room with many passing senders keeps few.
std::shared_ptr<const RemoteUser> sharedUser(const RemoteUser& user)
{
    thread_local QHash<QString, std::shared_ptr<const RemoteUser>> recent;
    if (user.id.isEmpty())
        return std::make_shared<const RemoteUser>(user);
    const auto it = recent.constFind(user.id);
    if (it != recent.cend() && sameRecord(**it, user))
        return *it;
    if (recent.size() >= 1024)
        recent.clear();
    auto shared = std::make_shared<const RemoteUser>(user);
    recent.insert(user.id, shared);
    return shared;
}

} // namespace

std::shared_ptr<const MessageRowRecord> msgControllerRecord(const QString& img, const MsgModel& msg, const QString& name,
                                                            const RemoteUser& user, const MsgControllerOptions& options)
{
    auto record = std::make_shared<MessageRowRecord>();
    record->img = img;
    record->name = display_text::line(name);
    record->msg = MessageFields(msg);
    record->msg.msg = display_text::body(msg.msg);
    record->user = sharedUser(user);
    if (msg.user)
        record->msgUser = sharedUser(*msg.user);
    record->options = options;
    return record;
}

QVariantMap msgControllerView(const MessageRowRecord& record)
{
    const MsgControllerOptions& options = record.options;
    QVariantMap view;
    view.insert(row_view::kKind, row_view::kMsgController);
    view.insert(QStringLiteral("img"), record.img);
    view.insert(QStringLiteral("msg"), shownMessage(record.message()));
    view.insert(QStringLiteral("name"), record.name);
    view.insert(QStringLiteral("user"), record.shownUser().toJson().toVariantMap());
    view.insert(QStringLiteral("id"), options.id);
    view.insert(QStringLiteral("isLeft"), options.isLeft);
    view.insert(QStringLiteral("itsImg"), options.itsImg);
    view.insert(QStringLiteral("itsMe"), options.itsMe);
    view.insert(QStringLiteral("itsPrivate"), options.itsPrivate);
    view.insert(QStringLiteral("itsReplay"), options.itsReplay);
    view.insert(QStringLiteral("onReplay"), options.onReplay);
    view.insert(QStringLiteral("msg_key"), options.msgKey ? QVariant(*options.msgKey) : QVariant::fromValue(nullptr));
    view.insert(QStringLiteral("replayMsg"), options.replayMsg ? QVariant(shownMessage(*options.replayMsg))
                                                               : QVariant::fromValue(nullptr));
    return view;
}

QVariantMap rowView(const HomeModel& row) { return row.message ? msgControllerView(*row.message) : row.view; }

QString noticeTime(const QTime& time)
{
    // 12-hour clock without the AM/PM marker; QTime's "h" alone would give 0-23.
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QString::number(hour) + QLatin1Char(':') + QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
}

QVariantMap getInAndGetOutView(const QString& text, const QString& name, const QString& type,
                               const std::optional<QString>& imageUrl, const QTime& now)
{
    QVariantMap view;
    view.insert(row_view::kKind, row_view::kGetInAndGetOut);
    view.insert(QStringLiteral("text"), display_text::body(text));
    view.insert(QStringLiteral("name"), display_text::line(name));
    view.insert(QStringLiteral("type"), type);
    view.insert(QStringLiteral("imageUrl"), imageUrl ? QVariant(*imageUrl) : QVariant::fromValue(nullptr));
    view.insert(QStringLiteral("time"), noticeTime(now));
    return view;
}
