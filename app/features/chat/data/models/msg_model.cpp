#include "features/chat/data/models/msg_model.h"

#include "core/functions/local_clock.h"
#include "features/chat/data/models/record_fields.h"
#include "features/chat/data/models/sender_cache.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QStringList>

using namespace chat_json;

namespace {

// The keys a read of a sender looks at: those of the record's own JSON form, which writes every
// field it reads, and within "member" those of the member file's.
const QStringList& senderKeys()
{
    static const QStringList keys = [] {
        RemoteUser all;
        all.gameNumber = QString();
        all.member = FileModel();
        return all.toJson().keys();
    }();
    return keys;
}

const QStringList& memberKeys()
{
    static const QStringList keys = FileModel().toJson().keys();
    return keys;
}

QJsonObject onlyKeys(const QJsonObject& object, const QStringList& keys)
{
    QJsonObject out;
    for (const QString& key : keys) {
        const auto it = object.constFind(key);
        if (it != object.constEnd())
            out.insert(key, *it);
    }
    return out;
}

// The value under key as a read sees it: a member file without the fields it does not read.
QJsonValue readValue(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (key == QLatin1String("member") && value.isObject())
        return onlyKeys(value.toObject(), memberKeys());
    return value;
}

// About how many bytes a JSON value holds.
qsizetype jsonBytes(const QJsonValue& value)
{
    constexpr qsizetype kSlot = 16;
    switch (value.type()) {
    case QJsonValue::String:
        return kSlot + 2 * value.toString().size();
    case QJsonValue::Object: {
        qsizetype bytes = kSlot;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            bytes += kSlot + 2 * it.key().size() + jsonBytes(it.value());
        return bytes;
    }
    case QJsonValue::Array: {
        qsizetype bytes = kSlot;
        for (const QJsonValue& item : value.toArray())
            bytes += jsonBytes(item);
        return bytes;
    }
    default:
        return kSlot;
    }
}

// In a busy room the same members send message after message, each carrying the sender's whole
// member record: a lenient read takes the record read last time when the fields a read looks at
// are equal, rather than read every field again. Only those fields are kept (what else a record
// carries is not), keyed by member id; the cache is bounded by records and by bytes, and a full
// cache starts over. A record too large for a share of the bytes is read every time.
struct SenderCache {
    struct Entry {
        QJsonObject read;      // the fields a read looks at, as they came
        RemoteUser user;
        qsizetype bytes = 0;
    };
    QHash<QString, Entry> entries;
    qsizetype bytes = 0;
};

SenderCache& senderCache()
{
    thread_local SenderCache cache;
    return cache;
}

bool sameReadFields(const QJsonObject& object, const QJsonObject& read)
{
    for (const QString& key : senderKeys()) {
        if (readValue(object, key) != read.value(key))
            return false;
    }
    return true;
}

std::optional<RemoteUser> readSenderLenient(json::FieldReader& r, const QString& key)
{
    const QJsonValue value = r.value(key);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    SenderCache& cache = senderCache();
    const QString id = object.value(QStringLiteral("_id")).toString();
    if (const auto hit = cache.entries.constFind(id); hit != cache.entries.cend() && sameReadFields(object, hit->read))
        return hit->user;
    json::FieldReader child(object, json::FieldReader::Mode::Lenient);
    RemoteUser user = RemoteUser::read(child);

    QJsonObject read;
    for (const QString& k : senderKeys()) {
        if (object.contains(k))
            read.insert(k, readValue(object, k));
    }
    // The fields as they came and the record read from them hold about the same texts.
    const qsizetype bytes = 2 * jsonBytes(read) + 2 * id.size();
    if (bytes > msg_model_detail::kMaxSenderCacheBytes / 16)
        return user;
    if (const auto old = cache.entries.constFind(id); old != cache.entries.cend()) {
        cache.bytes -= old->bytes;
        cache.entries.erase(old);
    }
    if (cache.entries.size() >= msg_model_detail::kMaxSenderCacheRecords
        || cache.bytes + bytes > msg_model_detail::kMaxSenderCacheBytes) {
        cache.entries.clear();
        cache.bytes = 0;
    }
    cache.entries.insert(id, SenderCache::Entry{std::move(read), user, bytes});
    cache.bytes += bytes;
    return user;
}

} // namespace

namespace msg_model_detail {

SenderCacheUse senderCacheUse()
{
    const SenderCache& cache = senderCache();
    return {cache.entries.size(), cache.bytes};
}

} // namespace msg_model_detail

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
        time = clockText(local_clock::now());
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
