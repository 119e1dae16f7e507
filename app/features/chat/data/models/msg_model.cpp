#include "features/chat/data/models/msg_model.h"

#include "features/chat/data/models/record_fields.h"

#include <QtCore/QHash>

using namespace chat_json;

namespace {

// In a busy room the same members send message after message, each carrying the sender's whole
// member record: a lenient read takes the record read last time for an equal map rather than read
// every field again. Keyed by member id, compared by content (a changed record is read anew), and
// bounded: a full cache starts over.
std::optional<RemoteUser> readSenderLenient(json::FieldReader& r, const QString& key)
{
    const QJsonValue value = r.value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    struct Entry {
        QJsonObject object;
        RemoteUser user;
    };
    constexpr qsizetype kMaxSenders = 512;
    thread_local QHash<QString, Entry> cache;
    const QString id = object.value(QStringLiteral("_id")).toString();
    if (const auto hit = cache.constFind(id); hit != cache.cend() && hit->object == object)
        return hit->user;
    json::FieldReader child(object, json::FieldReader::Mode::Lenient);
    RemoteUser user = RemoteUser::read(child);
    if (cache.size() >= kMaxSenders)
        cache.clear();
    cache.insert(id, Entry{object, user});
    return user;
}

} // namespace

MsgModel::MsgModel(std::optional<QString> chat_, QString msg_, QString style_, QString time_, QString type_)
    : MsgModel(std::move(chat_), std::move(msg_), std::move(style_), std::move(time_), std::move(type_), Extra{})
{
}

MsgModel::MsgModel(std::optional<QString> chat_, QString msg_, QString style_, QString time_, QString type_, Extra extra)
    : type(std::move(type_))
    , msg(std::move(msg_))
    , style(std::move(style_))
    , time(std::move(time_))
    , key(std::move(extra.key))
    , id(std::move(extra.id))
    , token(std::move(extra.token))
    , chat(std::move(chat_))
    , clientId(std::move(extra.clientId))
    , replay(std::move(extra.replay))
    , user(std::move(extra.user))
{
    if (time.isEmpty())
        time = clockText(QTime::currentTime());
}

QString MsgModel::clockText(const QTime& t)
{
    int hour = t.hour() % 12;
    if (hour == 0)
        hour = 12;
    return QString::asprintf("%02d:%02d:%02d", hour, t.minute(), t.second());
}

MsgModel MsgModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<MsgModel>(json); }

Result<MsgModel> MsgModel::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<MsgModel>(json); }

MsgModel MsgModel::fromJsonValue(const QJsonValue& json) { return readValueLenient<MsgModel>(json); }

Result<MsgModel> MsgModel::tryFromJsonValue(const QJsonValue& json) { return readValueStrict<MsgModel>(json); }

MsgModel MsgModel::read(json::FieldReader& r) { return readAt(r, 0); }

MsgModel MsgModel::readAt(json::FieldReader& r, int depth)
{
    const QString empty = QStringLiteral("");
    Extra extra;
    extra.clientId = r.text(QStringLiteral("clientId"), empty);
    extra.id = r.text(QStringLiteral("_id"), empty);
    extra.key = r.text(QStringLiteral("key"), empty);
    extra.token = r.text(QStringLiteral("token"), empty);
    const QString replayKey = QStringLiteral("replay");
    if (r.has(replayKey)) {
        if (depth >= kMaxQuoteDepth) {
            r.fail(QStringLiteral("\"replay\" is nested too deeply"));
        } else {
            const bool isMap = r.value(replayKey).isObject();
            json::FieldReader child = r.child(replayKey, false);
            if (isMap) {
                extra.replay = std::make_shared<const MsgModel>(readAt(child, depth + 1));
                r.adopt(child, replayKey);
            }
        }
    }
    require(r, QStringLiteral("user"));
    extra.user = r.strict() ? optionalChild<RemoteUser>(r, QStringLiteral("user"))
                            : readSenderLenient(r, QStringLiteral("user"));
    const QString chat = r.text(QStringLiteral("chat"), empty);
    const QString msg = r.text(QStringLiteral("msg"), unreceivedMsg());
    const QString style = r.text(QStringLiteral("style"), defaultStyle());
    const QString time = r.text(QStringLiteral("time"));
    const QString type = r.text(QStringLiteral("type"), empty);
    return MsgModel(chat, msg, style, time, type, std::move(extra));
}

QJsonObject MsgModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("type"), type},
        {QStringLiteral("msg"), msg},
        {QStringLiteral("key"), orNull(key)},
        {QStringLiteral("style"), style},
        {QStringLiteral("chat"), orNull(chat)},
        {QStringLiteral("clientId"), orNull(clientId)},
        {QStringLiteral("token"), orNull(token)},
        {QStringLiteral("time"), time},
        {QStringLiteral("_id"), orNull(id)},
        {QStringLiteral("replay"), toJsonOrNull(replay)},
        {QStringLiteral("user"), toJsonOrNull(user)},
    };
}

MsgModel MsgModel::copyWith(const Changes& c) const
{
    Extra extra;
    extra.clientId = c.clientId ? c.clientId : clientId;
    extra.id = c.id ? c.id : id;
    extra.key = c.key ? c.key : key;
    extra.replay = replay;
    extra.token = token;
    extra.user = user;
    return MsgModel(chat, c.msg.value_or(msg), c.style.value_or(style), time, type, std::move(extra));
}

QString MsgModel::toString() const
{
    const auto opt = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("null"); };
    // The session token stays out of anything that may reach a log.
    const QString hiddenToken = !token ? QStringLiteral("null") : token->isEmpty() ? QString() : QStringLiteral("***");
    return QStringLiteral("MsgModel{type: ") + type + QStringLiteral(", msg: ") + msg + QStringLiteral(", style: ") + style
        + QStringLiteral(", chat: ") + opt(chat) + QStringLiteral(", token: ") + hiddenToken + QStringLiteral(", time: ") + time
        + QStringLiteral(", isTextStop: ") + (isTextStop ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", key: ") + opt(key) + QStringLiteral(", id: ") + opt(id) + QStringLiteral(", clientId: ") + opt(clientId)
        + QStringLiteral(", replay: ") + (replay ? replay->toString() : QStringLiteral("null"))
        + QStringLiteral(", user: ") + (user ? user->toString() : QStringLiteral("null")) + QStringLiteral("}");
}
