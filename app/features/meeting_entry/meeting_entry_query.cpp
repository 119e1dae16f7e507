/*
 * Turns the state of the public room into the meeting socket's connection query, and the server's
 * refusal into text for the user. buildQuery() only arranges values collected beforehand;
 * privateStatusFlag() and currentPublicMemberId() work out two of them from settings and user
 * records. The functions keep no state, and absent input leads to null, a default or a generic
 * text instead of an error.
 */
#include "features/meeting_entry/meeting_entry_query.h"

#include "core/functions/json_read.h"

#include <QtCore/QJsonObject>

namespace meeting_entry {

namespace {

// An empty string counts as absent and is sent as null.
QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Here only a missing optional becomes null; one that holds an empty string is sent as "".
QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Local time with milliseconds and no zone offset: 30 ms after 9:05:07 ends in "T09:05:07.030".
QString entryTime(const QDateTime& now)
{
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

SocketQuery buildQuery(MeetingEntryKind kind, const MeetingEntryInputs& in)
{
    // Without a signed-in user, a default RemoteUser supplies the user fields and the query keeps
    // all its keys.
    const RemoteUser user = in.user.value_or(RemoteUser());
    const QJsonValue fp = in.publicAnswerMember ? QJsonValue(in.publicAnswerMember->password)
                                                : QJsonValue(QJsonValue::Null);
    // Compared with the dialog's list below, this one lacks "time" and "registeredUserId" (20 keys
    // less 2 is 18) and puts "device" after "status" and "key" instead of before them. A key added
    // to one list needs its own place in the other.
    if (kind == MeetingEntryKind::Invitation) {
        return SocketQuery{
            {QStringLiteral("name"), user.username},
            {QStringLiteral("icon"), QString()},
            {QStringLiteral("img"), orNull(user.imgKey)},
            {QStringLiteral("url"), in.restBase},
            {QStringLiteral("soundUrl"), in.soundUrl},
            {QStringLiteral("roomName"), kRoomName},
            {QStringLiteral("roomId"), orNull(in.publicMeetingRef)},
            {QStringLiteral("status"), QStringLiteral("0")},
            {QStringLiteral("key"), in.installId},
            {QStringLiteral("device"), orNull(in.device)},
            {QStringLiteral("rp"), orNull(user.roomPassword)},
            {QStringLiteral("fp"), fp},
            {QStringLiteral("member_id"), orNull(in.memberId)},
            {QStringLiteral("ps"), in.ps},
            {QStringLiteral("mp"), QString()},
            {QStringLiteral("inv"), 0},
            {QStringLiteral("version"), in.version},
            {QStringLiteral("os"), QStringLiteral("d")},
        };
    }
    return SocketQuery{
        {QStringLiteral("name"), user.username},
        {QStringLiteral("icon"), QString()},
        {QStringLiteral("img"), orNull(user.imgKey)},
        {QStringLiteral("url"), in.restBase},
        {QStringLiteral("time"), entryTime(in.now)},
        {QStringLiteral("soundUrl"), in.soundUrl},
        {QStringLiteral("roomName"), kRoomName},
        {QStringLiteral("registeredUserId"), orNull(user.regUserRef)},
        {QStringLiteral("roomId"), orNull(in.publicMeetingRef)},
        {QStringLiteral("device"), orNull(in.device)},
        {QStringLiteral("status"), QStringLiteral("0")},
        {QStringLiteral("key"), in.installId},
        {QStringLiteral("rp"), orNull(user.roomPassword)},
        {QStringLiteral("fp"), fp},
        {QStringLiteral("member_id"), orNull(in.memberId)},
        {QStringLiteral("ps"), in.ps},
        {QStringLiteral("mp"), in.meetingPassword},
        {QStringLiteral("inv"), 0},
        {QStringLiteral("version"), in.version},
        {QStringLiteral("os"), QStringLiteral("d")},
    };
}

int privateStatusFlag(const QList<SettingModel>& settings)
{
    // The first "RSM" row decides, even if another follows. The comparison is exact, so "True" or
    // "1" gives 1 just as "false" does.
    for (const SettingModel& row : settings) {
        if (row.key == QLatin1String("RSM"))
            return row.value == QLatin1String("true") ? 0 : 1;
    }
    return 1;
}

std::optional<QString> currentPublicMemberId(const std::optional<RemoteUser>& user,
                                             const std::optional<EnterModel>& publicAnswer,
                                             const QList<RemoteUser>& publicUsers)
{
    // No user means no id, even when the public answer holds a member record. In the steps below
    // an empty id counts as missing and the search moves on.
    if (!user)
        return std::nullopt;
    if (user->member && !user->member->id.isEmpty())
        return user->member->id;
    if (publicAnswer && publicAnswer->member && !publicAnswer->member->id.isEmpty())
        return publicAnswer->member->id;
    // Without a reference of its own the user matches nobody: an empty one would take the first
    // other visitor's file.
    if (user->userRef.isEmpty())
        return std::nullopt;
    for (const RemoteUser& other : publicUsers) {
        if (other.userRef == user->userRef) {
            if (other.member && !other.member->id.isEmpty())
                return other.member->id;
            // The first entry with the user's reference settles it; a later duplicate is not
            // looked at even if this one has no member id.
            break;
        }
    }
    return std::nullopt;
}

QString refusalText(const QJsonValue& payload, bool arabic)
{
    QJsonValue message = payload.toObject().value(QStringLiteral("message"));
    // The message may be an object or a string holding JSON. The string {"msg_en":"Closed"} gives
    // "Closed", while a string that does not parse becomes null and leads to the generic text.
    if (message.isString()) {
        bool ok = false;
        const QJsonObject parsed = json::parseObject(message.toString().toUtf8(), &ok);
        message = ok ? QJsonValue(parsed) : QJsonValue();
    }
    const QString text = message.toObject().value(arabic ? QStringLiteral("msg_ar") : QStringLiteral("msg_en")).toString();
    // Only the requested language is read: a missing or blank msg_ar gives the generic Arabic
    // text, not msg_en.
    if (!text.trimmed().isEmpty())
        return text;
    return arabic ? QStringLiteral("تعذر الدخول إلى غرفة الاجتماعات") : QStringLiteral("The meeting room could not be entered");
}

} // namespace meeting_entry
