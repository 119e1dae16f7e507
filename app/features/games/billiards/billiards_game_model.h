#pragma once
// The billiards records read from the server's "billiards:" payloads. Reading is lenient: a
// missing or mistyped scalar takes its default, and only a list-valued key holding something
// other than a list fails the read (the caller then keeps its previous state).

#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace billiards_json {

// An integral number, or a text holding a decimal integer; anything else gives 0. A number with
// a fraction is not an integer (a JavaScript server sends integers without one).
int asInt(const QJsonValue& v);
std::optional<int> asNullableInt(const QJsonValue& v);
// The same for moments in milliseconds since the epoch, which do not fit an int.
std::optional<qint64> asNullableInt64(const QJsonValue& v);
// A number, or a text holding one; a text naming an infinity or NaN (also as JavaScript writes
// them, "Infinity", "NaN") reads as that non-finite value, for the caller's range check to refuse.
double asDouble(const QJsonValue& v, double fallback = 0.0);
QString asText(const QJsonValue& v, const QString& fallback = {});
std::optional<QString> asOptionalText(const QJsonValue& v);
// True only for the JSON value true.
bool strictFlag(const QJsonValue& v);
// False only for the JSON value false.
bool lenientFlag(const QJsonValue& v);

// The largest magnitude of a coordinate, speed or table size taken from the server, in table
// units (per second for speeds): far beyond any real table, well inside the physics engine's
// float range.
inline constexpr double kMaxMagnitude = 1000;
// Finite and within kMaxMagnitude either side of zero.
bool inRange(double v);

} // namespace billiards_json

struct BilliardsPocketModel {
    int id = 0;
    double x = 0;
    double y = 0;

    static BilliardsPocketModel fromJson(const QJsonObject& json);
    bool isValid() const;
    bool operator==(const BilliardsPocketModel&) const = default;
};

struct BilliardsTableConfig {
    double width = 20;
    double height = 10;
    double minX = -8.85;
    double maxX = 8.85;
    double minY = -3.95;
    double maxY = 3.95;
    double ballRadius = 0.285;
    double pocketRadius = 0.54;
    QList<BilliardsPocketModel> pockets;

    // The table used when the server sends none: the fallbacks above and six pockets.
    static BilliardsTableConfig defaultTable();
    // Fails when "pockets" holds something other than a list, or when the geometry is invalid.
    static Result<BilliardsTableConfig> fromJson(const QJsonObject& json);
    // Every real in range, a positive size, a non-empty play area, and a ball that fits the
    // table many times over (its drawing is sized from the radius).
    bool isValid() const;
    bool operator==(const BilliardsTableConfig&) const = default;
};

struct BilliardsBallModel {
    int number = 0; // 0 is the cue ball
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;
    bool pocketed = false;

    static BilliardsBallModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // Position and speed within range.
    bool isValid() const;
    bool operator==(const BilliardsBallModel&) const = default;
};

struct BilliardsPlayerModel {
    QString userId;
    QString name;
    QString avatar;
    int billiardsPoints = 0;
    bool isConnected = true;
    std::optional<QString> group;
    std::optional<qint64> reconnectDeadline;

    static BilliardsPlayerModel fromJson(const QJsonObject& json);
    bool operator==(const BilliardsPlayerModel&) const = default;
};

struct BilliardsGameModel {
    QString id;
    QString status = QStringLiteral("idle");
    QString phase = QStringLiteral("lobby");
    QList<BilliardsPlayerModel> players;
    std::optional<QString> turnPlayerId;
    QList<BilliardsBallModel> balls;
    bool ballInHand = false;
    bool cueBallPlaced = true;
    std::optional<int> nominatedPocket;
    std::optional<QString> lastFoul;
    std::optional<QString> winnerId;
    std::optional<QString> finishReason;
    std::optional<qint64> shotClockEndsAt;
    std::optional<QString> activeShotId;
    int viewersCount = 0;
    BilliardsTableConfig tableConfig = BilliardsTableConfig::defaultTable();

    // Fails when "players", "balls" or the table's "pockets" hold something other than a list,
    // or when a ball or the table is invalid: such a state cannot be put on the table.
    static Result<BilliardsGameModel> fromJson(const QJsonObject& json);

    bool isLobby() const { return status == QLatin1String("lobby"); }
    bool isActive() const { return status == QLatin1String("active"); }
    bool isFinished() const { return status == QLatin1String("finished"); }
    bool ballsMoving() const { return phase == QLatin1String("simulating"); }
    std::optional<BilliardsPlayerModel> playerById(const std::optional<QString>& userId) const;

    bool operator==(const BilliardsGameModel&) const = default;
};

struct BilliardsSnapshotModel {
    QString gameId;
    QString shotId;
    int tick = 0;
    QList<BilliardsBallModel> balls;

    // Fails as the game's read does for its balls.
    static Result<BilliardsSnapshotModel> fromJson(const QJsonObject& json);
    bool operator==(const BilliardsSnapshotModel&) const = default;
};

// How many distinct balls of the group ("solid": 1-7, "stripe": 9-15) are among the numbers.
int billiardsPocketedCount(const QList<int>& pocketedNumbers, const std::optional<QString>& group);

// The group of a ball number: "solid", "stripe", or none for the cue ball and the 8.
std::optional<QString> billiardsGroupOf(int number);
