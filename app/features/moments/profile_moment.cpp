/*
 * Turns decoded moments answers into moment, owner and comment records, tolerating fields that are
 * missing, null or of the wrong type. A body first passes through decodeBody, which rewrites some
 * number literals before Qt parses them; the record readers then pull single fields out of the
 * resulting object with asText, toInt and isTrue. That order matters, because toInt relies on
 * decodeBody having left only integer literals as JSON numbers. The readers report no errors: what
 * cannot be read becomes an empty text, zero, false or a stated fallback. Nothing here keeps state
 * between calls.
 */
#include "features/moments/profile_moment.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstring>

namespace moments_read {

namespace {

// Qt's parser reads 3.0 as the integer 3; the server's numbers with a fraction or an exponent are
// kept apart by turning each such literal into the text it was written as, so that counts read
// only true integers and ids keep their written form.
QByteArray quoteFractionalNumbers(const QByteArray& in)
{
    // One pass over the bytes: {"a":3.0,"b":12} becomes {"a":"3.0","b":12}. Each quoted literal
    // adds two bytes, so the spare 16 cover eight of them before the buffer has to grow.
    QByteArray out;
    out.reserve(in.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (inString) {
            // Digits inside a string must stay untouched. An escape is copied together with the
            // byte after it, so that \" does not end the string early.
            out += c;
            if (c == '\\' && i + 1 < in.size())
                out += in.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        // strchr also matches the terminating zero of its list, hence the separate test that stops
        // a NUL byte from being taken as part of a number.
        if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = i;
            while (end < in.size() && in.at(end) != '\0' && std::strchr("+-0123456789.eE", in.at(end)))
                ++end;
            const QByteArray token = in.mid(i, end - i);
            const bool fractional = token.contains('.') || token.contains('e') || token.contains('E');
            out += fractional ? '"' + token + '"' : token;
            // The loop's own ++i then lands on the first byte after the literal.
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

QJsonObject decodeBody(const QByteArray& body)
{
    if (body.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(quoteFractionalNumbers(body), &error);
    // A top-level array ends up the same as a blank body, so success has to be judged from
    // something other than this result.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

QString asText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // toInteger gives 0 for a number that is not integral. 12 compares equal and is written
        // "12"; 2.5 yields 0, differs, and is written from the double.
        const qint64 i = value.toInteger();
        return double(i) == d ? QString::number(i) : QString::number(d);
    }
    default:
        return {};
    }
}

qint64 toInt(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Answers reach here through decodeBody, which leaves only integer literals as numbers.
        const double d = value.toDouble();
        // A number outside the 64-bit range also comes back as 0 here and fails the comparison, so
        // the answer is 0 and not a wrapped value.
        const qint64 i = value.toInteger();
        return double(i) == d ? i : 0;
    }
    bool ok = false;
    // "12" gives 12, while "3.0", "true" and the empty text of an absent value fail to parse and
    // give 0.
    const qint64 parsed = asText(value).toLongLong(&ok);
    return ok ? parsed : 0;
}

QString extractMessage(const QJsonObject& answer)
{
    const QJsonValue msg = answer.value(QStringLiteral("msg"));
    // An object under "msg" settles the matter: without "ar" the result is empty and the later
    // keys are not tried. A plain text "msg" is passed over.
    if (msg.isObject())
        return asText(msg.toObject().value(QStringLiteral("ar")));
    for (const char* key : {"msg_ar", "error"}) {
        const QJsonValue v = answer.value(QLatin1String(key));
        // The first key present wins even when its text is empty, so an empty "msg_ar" hides
        // "error".
        if (!v.isUndefined() && !v.isNull())
            return asText(v);
    }
    const QJsonValue data = answer.value(QStringLiteral("data"));
    return data.isString() ? data.toString() : QString();
}

} // namespace moments_read

using moments_read::asText;
using moments_read::isTrue;
using moments_read::toInt;

namespace {

// JSON null counts as absent, which is what lets the fallbacks below apply to both.
bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

// The fallback covers absent and null only. A present empty text stays empty, and a present object
// or list becomes empty text through asText.
QString textOr(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    return present(o, key) ? asText(o.value(QLatin1String(key))) : fallback;
}

} // namespace

ProfileMomentOwner ProfileMomentOwner::fromJson(const QJsonObject& o)
{
    return {textOr(o, "userId"), textOr(o, "username"), textOr(o, "avatar")};
}

ProfileMoment ProfileMoment::fromJson(const QJsonObject& o, const QDateTime& now)
{
    ProfileMoment m;
    m.id = textOr(o, "_id");
    const QJsonObject owner = o.value(QStringLiteral("owner")).toObject();
    // Presence decides the source, not content: an empty "member_id" still keeps "memberRef" and
    // the owner's "memberId" from being read.
    if (present(o, "member_id"))
        m.memberId = textOr(o, "member_id");
    else if (present(o, "memberRef"))
        m.memberId = textOr(o, "memberRef");
    else
        m.memberId = textOr(owner, "memberId");
    m.visibility = textOr(o, "visibility", QStringLiteral("private"));
    m.roomName = textOr(o, "room_name");
    m.creationDate = textOr(o, "creationDate", now.toString(Qt::ISODateWithMs));
    m.owner = ProfileMomentOwner::fromJson(owner);
    m.text = textOr(o, "text");
    // An entry that is no text or number is kept as an empty path, so positions match the answer's
    // list.
    for (const QJsonValue& v : o.value(QStringLiteral("images")).toArray())
        m.images << asText(v);
    m.likesCount = toInt(o.value(QStringLiteral("likes_count")));
    m.commentsCount = toInt(o.value(QStringLiteral("comments_count")));
    m.viewsCount = toInt(o.value(QStringLiteral("views_count")));
    m.likedByViewer = isTrue(o.value(QStringLiteral("liked_by_viewer")));
    m.viewerIsOwner = isTrue(o.value(QStringLiteral("viewer_is_owner")));
    return m;
}

ProfileMomentComment ProfileMomentComment::fromJson(const QJsonObject& o, const QDateTime& now)
{
    ProfileMomentComment c;
    c.id = textOr(o, "_id");
    c.parentId = textOr(o, "parent_id");
    c.replyToId = textOr(o, "reply_to_id");
    c.body = textOr(o, "body");
    c.creationDate = textOr(o, "creationDate", now.toString(Qt::ISODateWithMs));
    c.roomName = textOr(o, "room_name");
    c.viewerCanEdit = isTrue(o.value(QStringLiteral("viewer_can_edit")));
    c.viewerCanDelete = isTrue(o.value(QStringLiteral("viewer_can_delete")));
    // Left unset for anything but an object; userName and avatarPath test for that before reading.
    if (o.value(QStringLiteral("userRef")).isObject())
        c.userRef = o.value(QStringLiteral("userRef")).toObject();
    c.repliesCount = toInt(o.value(QStringLiteral("replies_count")));
    // Replies are read by the same function, to whatever depth the answer nests them. The same now
    // is passed down, so undated comments of one tree share one date.
    for (const QJsonValue& v : o.value(QStringLiteral("replies")).toArray()) {
        if (v.isObject())
            c.replies << fromJson(v.toObject(), now);
    }
    // Held by pointer because a comment cannot contain another by value.
    if (o.value(QStringLiteral("reply_to")).isObject())
        c.replyTo = std::make_shared<ProfileMomentComment>(fromJson(o.value(QStringLiteral("reply_to")).toObject(), now));
    return c;
}

QString ProfileMomentComment::userName() const
{
    static const QString kNobody = QStringLiteral("مستخدم");
    if (!userRef)
        return kNobody;
    const QJsonObject& ref = *userRef;
    // Here an empty name is skipped and the next key tried.
    for (const char* key : {"display_name", "username", "name"}) {
        const QString v = textOr(ref, key);
        if (!v.isEmpty())
            return v;
    }
    const QJsonObject member = ref.value(QStringLiteral("member")).toObject();
    // Within "member", a nickname that is present but empty still rules out the username; the
    // search then moves on to the room name.
    const QString fromMember = present(member, "nickname") ? textOr(member, "nickname") : textOr(member, "username");
    if (!fromMember.isEmpty())
        return fromMember;
    if (present(ref, "room_name"))
        return textOr(ref, "room_name");
    return kNobody;
}

QString ProfileMomentComment::avatarPath() const
{
    if (!userRef)
        return {};
    const QJsonObject member = userRef->value(QStringLiteral("member")).toObject();
    // The member's picture comes before the reference's own "img" and "icon"; the first non-empty
    // one is taken.
    for (const QString& v : {textOr(member, "img"), textOr(*userRef, "img"), textOr(*userRef, "icon")}) {
        if (!v.isEmpty())
            return v;
    }
    return {};
}
