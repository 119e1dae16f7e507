/*
 * Turns JSON objects into typed billiards records, and a ball record back into JSON. The small
 * converters in billiards_json decide what each loosely typed scalar becomes, and the record
 * readers only choose a key, a converter and a default. Lists go through mapList, which can fail.
 * Balls and table geometry then pass a range check, and a failure travels up as a Result, so a
 * caller gets either a whole record or an error text. Two helpers at the end map ball numbers to
 * groups and count pocketed ones. Nothing here keeps state between calls.
 */
#include "features/games/billiards/billiards_game_model.h"

#include "core/functions/json_fields.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace billiards_json {

std::optional<qint64> asNullableInt64(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble())
        return json::exactInteger(v);
    if (v.isString()) {
        bool ok = false;
        // Base 10 is given explicitly so that "010" reads as ten and "0x10" is refused. A text too
        // large for 64 bits clears ok as well and ends as no value.
        const qint64 n = v.toString().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<int> asNullableInt(const QJsonValue& v)
{
    // The range is checked while the value is still 64 bits wide, because narrowing first would
    // turn 3000000000 into some other int. Such a number counts as unreadable here, so asInt gives
    // 0 for it.
    const auto n = asNullableInt64(v);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

int asInt(const QJsonValue& v)
{
    return asNullableInt(v).value_or(0);
}

double asDouble(const QJsonValue& v, double fallback)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        // The text is trimmed once so that the number parser and the anchored pattern below see
        // the same characters. An overflowing text such as "1e999" is reported as a failed
        // conversion, does not match the pattern either, and so ends in the fallback.
        const QString text = v.toString().trimmed();
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (ok)
            return d;
        // Qt reads "inf" and "nan" but not JavaScript's own words for them.
        static const QRegularExpression infinity(QStringLiteral("^([+-]?)infinity$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (const auto m = infinity.match(text); m.hasMatch())
            return m.captured(1) == QLatin1String("-") ? -std::numeric_limits<double>::infinity()
                                                       : std::numeric_limits<double>::infinity();
    }
    return fallback;
}

bool inRange(double v)
{
    // Both limits are inclusive: 1000 and -1000 pass, 1000.5 does not.
    return std::isfinite(v) && std::abs(v) <= kMaxMagnitude;
}

QString asText(const QJsonValue& v, const QString& fallback)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers are printed as integers because QString::number on a double keeps six
        // significant digits by default: an id of 12345678 would become "1.23457e+07" and match
        // nothing.
        if (const auto n = json::exactInteger(v))
            return QString::number(*n);
        return QString::number(v.toDouble());
    }
    case QJsonValue::Object:
    case QJsonValue::Array:
        // A nested value is kept as its compact JSON text, so even an object where a text was
        // expected gives a non-fallback result.
        return QString::fromUtf8(v.isObject() ? QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)
                                              : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    // Null and undefined end up here, which makes them the two kinds of value that select the
    // fallback.
    default:
        return fallback;
    }
}

std::optional<QString> asOptionalText(const QJsonValue& v)
{
    // Absent and empty stay distinct: null gives no value, while "" gives a present, empty text.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return asText(v);
}

bool strictFlag(const QJsonValue& v)
{
    // A text "true" or a number 1 does not count. Fields read this way stay off unless the server
    // states them outright.
    return v.isBool() && v.toBool();
}

bool lenientFlag(const QJsonValue& v)
{
    // The mirror of strictFlag: a missing key, null, 0 or the text "false" all leave the flag on.
    return !(v.isBool() && !v.toBool());
}

} // namespace billiards_json

using namespace billiards_json;

namespace {

// One record per object element; missing or null is empty, any other non-list fails the read.
template <typename T, typename Read>
Result<QList<T>> mapList(const QJsonObject& json, const QString& key, Read read)
{
    const QJsonValue v = json.value(key);
    if (v.isUndefined() || v.isNull())
        return Result<QList<T>>::success({});
    if (!v.isArray())
        return Result<QList<T>>::failure(QStringLiteral("\"%1\" is not a list").arg(key));
    QList<T> out;
    // Elements that are not objects are skipped without an error, so [1, {...}, null] gives one
    // record. An index in the result therefore need not match the index in the JSON list.
    for (const QJsonValue& element : v.toArray()) {
        if (element.isObject())
            out.append(read(element.toObject()));
    }
    return Result<QList<T>>::success(out);
}

// The balls a state or snapshot may put on the table; any ball out of range refuses them all.
Result<QList<BilliardsBallModel>> readBalls(const QJsonObject& json)
{
    // A failure from mapList is passed on unchanged, and a missing list is a success with no
    // balls. Otherwise the first ball out of range is named in the error and the rest are not
    // looked at.
    auto balls = mapList<BilliardsBallModel>(json, QStringLiteral("balls"), &BilliardsBallModel::fromJson);
    if (balls.isSuccess()) {
        for (const BilliardsBallModel& b : balls.value()) {
            if (!b.isValid())
                return Result<QList<BilliardsBallModel>>::failure(
                    QStringLiteral("ball %1 is off any table").arg(b.number));
        }
    }
    return balls;
}

} // namespace

BilliardsPocketModel BilliardsPocketModel::fromJson(const QJsonObject& json)
{
    return {asInt(json.value(QStringLiteral("id"))), asDouble(json.value(QStringLiteral("x"))),
            asDouble(json.value(QStringLiteral("y")))};
}

bool BilliardsPocketModel::isValid() const
{
    return inRange(x) && inRange(y);
}

BilliardsTableConfig BilliardsTableConfig::defaultTable()
{
    BilliardsTableConfig t;
    // Only the pockets need filling in, since the other fields already hold their member defaults.
    // The pocket centres lie slightly outside the play area, for example x 8.92 against maxX 8.85.
    t.pockets = {{0, -8.92, -4.02}, {1, 0, -4.13}, {2, 8.92, -4.02},
                 {3, -8.92, 4.02},  {4, 0, 4.13},  {5, 8.92, 4.02}};
    return t;
}

Result<BilliardsTableConfig> BilliardsTableConfig::fromJson(const QJsonObject& json)
{
    const auto pockets = mapList<BilliardsPocketModel>(json, QStringLiteral("pockets"), &BilliardsPocketModel::fromJson);
    if (pockets.isFailure())
        return Result<BilliardsTableConfig>::failure(pockets.error());
    BilliardsTableConfig t;
    // These fallbacks repeat the member defaults in the header and have to be changed together
    // with them. They apply field by field, so a payload may override the width alone.
    t.width = asDouble(json.value(QStringLiteral("width")), 20);
    t.height = asDouble(json.value(QStringLiteral("height")), 10);
    t.minX = asDouble(json.value(QStringLiteral("minX")), -8.85);
    t.maxX = asDouble(json.value(QStringLiteral("maxX")), 8.85);
    t.minY = asDouble(json.value(QStringLiteral("minY")), -3.95);
    t.maxY = asDouble(json.value(QStringLiteral("maxY")), 3.95);
    t.ballRadius = asDouble(json.value(QStringLiteral("ballRadius")), 0.285);
    t.pocketRadius = asDouble(json.value(QStringLiteral("pocketRadius")), 0.54);
    // The list is taken as sent: an object without "pockets" gives a table with none, not the six
    // of defaultTable.
    t.pockets = pockets.value();
    if (!t.isValid())
        return Result<BilliardsTableConfig>::failure(QStringLiteral("the table's geometry is invalid"));
    return Result<BilliardsTableConfig>::success(t);
}

bool BilliardsTableConfig::isValid() const
{
    // An empty pocket list passes, because all_of is true for no elements. The ball limit follows
    // the shorter side: for 20 by 10 it is 10 / 8 = 1.25, so the default radius 0.285 fits.
    const bool reals = std::all_of(pockets.begin(), pockets.end(), [](const auto& p) { return p.isValid(); })
                       && inRange(width) && inRange(height) && inRange(minX) && inRange(maxX) && inRange(minY)
                       && inRange(maxY) && inRange(ballRadius) && inRange(pocketRadius);
    // A NaN fails every comparison below as well as the range check above.
    return reals && width > 0 && height > 0 && minX < maxX && minY < maxY && pocketRadius > 0 && ballRadius > 0
           && ballRadius <= std::min(width, height) / 8;
}

BilliardsBallModel BilliardsBallModel::fromJson(const QJsonObject& json)
{
    BilliardsBallModel b;
    b.number = asInt(json.value(QStringLiteral("number")));
    // An infinite coordinate is stored as it is at this stage. Refusing it is left to isValid,
    // which readBalls calls for the whole list.
    b.x = asDouble(json.value(QStringLiteral("x")));
    b.y = asDouble(json.value(QStringLiteral("y")));
    b.vx = asDouble(json.value(QStringLiteral("vx")));
    b.vy = asDouble(json.value(QStringLiteral("vy")));
    b.pocketed = strictFlag(json.value(QStringLiteral("pocketed")));
    return b;
}

bool BilliardsBallModel::isValid() const
{
    return inRange(x) && inRange(y) && inRange(vx) && inRange(vy);
}

QJsonObject BilliardsBallModel::toJson() const
{
    // The keys are the ones fromJson reads, so a renamed key has to change in both places for a
    // record to survive the round trip.
    return {{QStringLiteral("number"), number}, {QStringLiteral("x"), x},   {QStringLiteral("y"), y},
            {QStringLiteral("vx"), vx},         {QStringLiteral("vy"), vy}, {QStringLiteral("pocketed"), pocketed}};
}

BilliardsPlayerModel BilliardsPlayerModel::fromJson(const QJsonObject& json)
{
    // Reading a player cannot fail: each field has a default, and a player without "isConnected"
    // counts as connected.
    BilliardsPlayerModel p;
    p.userId = asText(json.value(QStringLiteral("userId")));
    p.name = asText(json.value(QStringLiteral("name")));
    p.avatar = asText(json.value(QStringLiteral("avatar")));
    p.billiardsPoints = asInt(json.value(QStringLiteral("billiardsPoints")));
    p.isConnected = lenientFlag(json.value(QStringLiteral("isConnected")));
    p.group = asOptionalText(json.value(QStringLiteral("group")));
    p.reconnectDeadline = asNullableInt64(json.value(QStringLiteral("reconnectDeadline")));
    return p;
}

Result<BilliardsGameModel> BilliardsGameModel::fromJson(const QJsonObject& json)
{
    // Both lists are read before the record is built, so a bad one returns early with its own
    // error text.
    const auto players = mapList<BilliardsPlayerModel>(json, QStringLiteral("players"), &BilliardsPlayerModel::fromJson);
    if (players.isFailure())
        return Result<BilliardsGameModel>::failure(players.error());
    const auto balls = readBalls(json);
    if (balls.isFailure())
        return Result<BilliardsGameModel>::failure(balls.error());
    BilliardsGameModel g;
    const QJsonValue table = json.value(QStringLiteral("tableConfig"));
    // Anything but an object leaves the default table in place, while an object with bad geometry
    // fails the entire game read.
    if (table.isObject()) {
        const auto config = BilliardsTableConfig::fromJson(table.toObject());
        if (config.isFailure())
            return Result<BilliardsGameModel>::failure(QStringLiteral("tableConfig: ") + config.error());
        g.tableConfig = config.value();
    }
    g.id = asText(json.value(QStringLiteral("id")));
    g.status = asText(json.value(QStringLiteral("status")), QStringLiteral("idle"));
    g.phase = asText(json.value(QStringLiteral("phase")), QStringLiteral("lobby"));
    g.players = players.value();
    g.turnPlayerId = asOptionalText(json.value(QStringLiteral("turnPlayerId")));
    g.balls = balls.value();
    g.ballInHand = strictFlag(json.value(QStringLiteral("ballInHand")));
    g.cueBallPlaced = lenientFlag(json.value(QStringLiteral("cueBallPlaced")));
    // Kept optional because 0 is a real pocket id and must not be confused with no nomination.
    g.nominatedPocket = asNullableInt(json.value(QStringLiteral("nominatedPocket")));
    g.lastFoul = asOptionalText(json.value(QStringLiteral("lastFoul")));
    g.winnerId = asOptionalText(json.value(QStringLiteral("winnerId")));
    g.finishReason = asOptionalText(json.value(QStringLiteral("finishReason")));
    g.shotClockEndsAt = asNullableInt64(json.value(QStringLiteral("shotClockEndsAt")));
    g.activeShotId = asOptionalText(json.value(QStringLiteral("activeShotId")));
    g.viewersCount = asInt(json.value(QStringLiteral("viewersCount")));
    return Result<BilliardsGameModel>::success(g);
}

std::optional<BilliardsPlayerModel> BilliardsGameModel::playerById(const std::optional<QString>& userId) const
{
    // The result is a copy, so changing it does not alter the list. If two players share an id,
    // the first one wins.
    if (!userId)
        return std::nullopt;
    for (const BilliardsPlayerModel& p : players) {
        if (p.userId == *userId)
            return p;
    }
    return std::nullopt;
}

Result<BilliardsSnapshotModel> BilliardsSnapshotModel::fromJson(const QJsonObject& json)
{
    const auto balls = readBalls(json);
    if (balls.isFailure())
        return Result<BilliardsSnapshotModel>::failure(balls.error());
    BilliardsSnapshotModel s;
    s.gameId = asText(json.value(QStringLiteral("gameId")));
    s.shotId = asText(json.value(QStringLiteral("shotId")));
    // An unreadable tick becomes 0, which applySnapshot still accepts as the first of a shot
    // because its last tick starts at -1.
    s.tick = asInt(json.value(QStringLiteral("tick")));
    s.balls = balls.value();
    return Result<BilliardsSnapshotModel>::success(s);
}

std::optional<QString> billiardsGroupOf(int number)
{
    if (number >= 1 && number <= 7)
        return QStringLiteral("solid");
    if (number >= 9 && number <= 15)
        return QStringLiteral("stripe");
    return std::nullopt;
}

int billiardsPocketedCount(const QList<int>& pocketedNumbers, const std::optional<QString>& group)
{
    // Without this guard an absent group would equal the absent group of the 8 and the cue ball,
    // and those would be counted.
    if (!group || (*group != QLatin1String("solid") && *group != QLatin1String("stripe")))
        return 0;
    // The set drops repeats: for "solid", the numbers 1, 1, 3, 9 give 2.
    std::set<int> distinct;
    for (int n : pocketedNumbers) {
        if (billiardsGroupOf(n) == group)
            distinct.insert(n);
    }
    return int(distinct.size());
}
