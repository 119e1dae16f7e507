/*
 * Turns the server's JSON objects into ludo records. Small field readers come first, the record
 * readers are built from them, and the public fromJson functions run a record reader inside
 * guarded. A refusal is thrown as ReadError and unwinds through the enclosing readers, so one bad
 * strict field in a piece refuses its player and the whole game; guarded turns it into nullopt and
 * a message. Some fields are read just for this check and their values are dropped, so a call
 * whose result is unused still matters.
 */
#include "features/games/ludo/ludo_game_model.h"

#include "core/functions/json_fields.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cmath>
#include <limits>

namespace {

// The receiving client's own role ("viewer") is not kept: none of its fields can refuse a record.

// A strict field of the wrong type: the whole record is refused.
struct ReadError {
    QString message;
};

// Never returns, so a reader with a result can end in this call without a return statement. A bad
// index gives the message: "index" is not an integer.
[[noreturn]] void refuse(const QString& key, const char* expected)
{
    throw ReadError{QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected))};
}

// An absent key reads as undefined and is treated like an explicit null. An empty string, 0 and
// false are present values.
bool missing(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Gives a JSON value of whatever type a text, so ids and names sent as numbers still read. Null
// and undefined give an empty string.
QString textForm(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers are printed through the integer path, so a large numeric id does not turn
        // into exponent form.
        if (const auto n = json::exactInteger(v))
            return QString::number(*n);
        // 17 significant digits are enough to get the same double back from the text.
        return QString::number(v.toDouble(), 'g', 17);
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// The fallback stands in for an absent or null value only: a status sent as "" stays empty and
// does not become "idle".
QString text(const QJsonObject& o, const QString& key, const QString& fallback = {})
{
    const QJsonValue v = o.value(key);
    return missing(v) ? fallback : textForm(v);
}

// Keeps "not sent" apart from "sent empty", which text() with its default fallback cannot do.
std::optional<QString> optionalText(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return std::nullopt;
    return textForm(v);
}

// Only a JSON number holding an exact integer passes. The text "3" is refused here, though
// lenientInt would take it.
qint64 strictInteger(const QJsonObject& o, const QString& key, qint64 fallback)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return fallback;
    if (const auto n = v.isDouble() ? json::exactInteger(v) : std::nullopt)
        return *n;
    refuse(key, "an integer");
}

// The range is checked on the 64-bit value before narrowing: 3000000000 is refused instead of
// wrapping to a negative int.
int strictInt(const QJsonObject& o, const QString& key, int fallback)
{
    const qint64 n = strictInteger(o, key, fallback);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        refuse(key, "an integer in range");
    return int(n);
}

// The forgiving counterpart of strictInteger: text, fractions and null give nullopt and never
// refuse the record.
std::optional<qint64> optionalInteger(const QJsonValue& v)
{
    return v.isDouble() ? json::exactInteger(v) : std::nullopt;
}

// Spaces around the digits are allowed, so " 12 " gives 12. Empty text, "12.5" and values beyond
// int give nullopt.
std::optional<int> parsedInt(const QString& s)
{
    bool ok = false;
    const int n = s.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Takes 14 as well as "14". A number outside int fails the first test, and its text then fails in
// parsedInt too, so the result is nullopt and not a truncated value.
std::optional<int> lenientInt(const QJsonValue& v)
{
    if (const auto n = optionalInteger(v); n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
        return int(*n);
    return parsedInt(textForm(v));
}

// Cannot refuse: "1.5" gives 1.5, while a missing or unreadable value gives 0.
double number(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = textForm(v).trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// Only a JSON true counts; the text "true" or the number 1 reads as false.
bool flag(const QJsonObject& o, const QString& key) { return o.value(key).isBool() && o.value(key).toBool(); }

// The mirror of flag: only a JSON false switches it off, so missing and mistyped values read as
// true.
bool flagDefaultOn(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    return !(v.isBool() && !v.toBool());
}

// A list field: a list, or null / missing for the empty list; anything else refuses the record.
QJsonArray listOf(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return {};
    if (!v.isArray())
        refuse(key, "a list");
    return v.toArray();
}

// Entries that are not whole numbers of 0 or more are dropped without refusing the record: [5,
// "6", -1, null, 7.5] gives [5, 6]. Later cells move up, so positions in the result may differ
// from those sent.
QList<int> cellList(const QJsonObject& o, const QString& key)
{
    QList<int> cells;
    for (const QJsonValue& e : listOf(o, key)) {
        const int cell = parsedInt(textForm(e)).value_or(-1);
        if (cell >= 0)
            cells.append(cell);
    }
    return cells;
}

// Entries that are not objects are skipped, but an object that read refuses throws out of the loop
// and takes the whole list with it.
template <typename T, typename Read>
QList<T> recordList(const QJsonObject& o, const QString& key, Read read)
{
    QList<T> records;
    for (const QJsonValue& e : listOf(o, key)) {
        if (e.isObject())
            records.append(read(e.toObject()));
    }
    return records;
}

// "integer or null": validated, then dropped.
void checkNullableInteger(const QJsonObject& o, const QString& key)
{
    const QJsonValue v = o.value(key);
    if (!missing(v) && !optionalInteger(v))
        refuse(key, "an integer");
}

// The second key is tried only when the first is absent or null. A cellId that is present but
// unreadable leaves the cell empty and does not fall back to boardIndex.
LudoPieceModel readPiece(const QJsonObject& o)
{
    LudoPieceModel p;
    QJsonValue cell = o.value(QStringLiteral("cellId"));
    if (missing(cell))
        cell = o.value(QStringLiteral("boardIndex"));
    p.cellId = lenientInt(cell);
    QJsonValue start = o.value(QStringLiteral("startCellId"));
    if (missing(start))
        start = o.value(QStringLiteral("startCell"));
    // Without a start cell the current cell stands in, then -1: a piece sent with only cellId 14
    // gets startCellId 14.
    p.startCellId = lenientInt(start).value_or(p.cellId.value_or(-1));
    p.index = strictInt(o, QStringLiteral("index"), 0);
    // The default is below 0, so displayCell() puts a piece without a position on its start cell.
    p.position = strictInt(o, QStringLiteral("position"), -1);
    return p;
}

LudoPlayerModel readPlayer(const QJsonObject& o)
{
    LudoPlayerModel p;
    p.pieces = recordList<LudoPieceModel>(o, QStringLiteral("pieces"), readPiece);
    p.userId = text(o, QStringLiteral("userId"));
    p.name = text(o, QStringLiteral("name"));
    p.avatar = text(o, QStringLiteral("avatar"));
    p.color = text(o, QStringLiteral("color"));
    // This field, finishedCount and autoPlayCount have no place in the record, yet text in one of
    // them still refuses the player.
    checkNullableInteger(o, QStringLiteral("order"));
    p.isActive = flagDefaultOn(o, QStringLiteral("isActive"));
    checkNullableInteger(o, QStringLiteral("finishedCount"));
    checkNullableInteger(o, QStringLiteral("autoPlayCount"));
    p.isAutoMode = flag(o, QStringLiteral("isAutoMode"));
    p.hasLeft = flag(o, QStringLiteral("hasLeft"));
    p.ludoPoints = strictInteger(o, QStringLiteral("ludoPoints"), 0);
    return p;
}

LudoCapturedPieceModel readCaptured(const QJsonObject& o)
{
    return {text(o, QStringLiteral("playerId")), strictInt(o, QStringLiteral("pieceIndex"), 0)};
}

// Cells and captures are read leniently per entry, but both must be lists when present.
LudoMovementModel readMovement(const QJsonObject& o)
{
    LudoMovementModel m;
    m.pathCells = cellList(o, QStringLiteral("pathCells"));
    m.captured = recordList<LudoCapturedPieceModel>(o, QStringLiteral("captured"), readCaptured);
    m.id = text(o, QStringLiteral("id"));
    m.playerId = text(o, QStringLiteral("playerId"));
    m.pieceIndex = strictInt(o, QStringLiteral("pieceIndex"), 0);
    // Called for the refusal alone. The dice value is strict here, while the game's own diceValue
    // is read leniently.
    strictInteger(o, QStringLiteral("diceValue"), 0);
    strictInteger(o, QStringLiteral("timestamp"), 0);
    return m;
}

// Only the id can refuse a cell. Unreadable sizes become 0, which makes left() equal right() and
// top() equal bottom().
LudoCellCoordinate readCell(const QJsonObject& o)
{
    LudoCellCoordinate c;
    c.id = strictInt(o, QStringLiteral("id"), 0);
    c.x = number(o, QStringLiteral("x"));
    c.y = number(o, QStringLiteral("y"));
    c.width = number(o, QStringLiteral("width"));
    c.height = number(o, QStringLiteral("height"));
    c.type = optionalText(o, QStringLiteral("type"));
    return c;
}

// Nothing of a team is kept. A mistyped entryCell or a non-list in the two cell fields refuses the
// layout.
void checkTeam(const QJsonObject& o)
{
    strictInteger(o, QStringLiteral("entryCell"), -1);
    cellList(o, QStringLiteral("startCells"));
    cellList(o, QStringLiteral("path"));
}

// Replaces an extent of nearly zero by 1, so a scale can be divided by the board size. An empty
// board thus measures 1 by 1.
double sanitizeExtent(double extent)
{
    return extent == 0 || std::abs(extent) < 0.001 ? 1.0 : extent;
}

// A bound no cell has touched is still infinite; it becomes 0 so that no infinity reaches the
// extents.
double finiteOrZero(double bound) { return std::isinf(bound) ? 0.0 : bound; }

// Catches ReadError only; other exceptions pass through. The error text is written on refusal
// alone, so a caller's string keeps its old content after a success.
template <typename T, typename Read>
std::optional<T> guarded(Read read, QString* error)
{
    try {
        return read();
    } catch (const ReadError& e) {
        if (error)
            *error = e.message;
        return std::nullopt;
    }
}

} // namespace

// Uses no strict reader, so it always gives an area and needs neither guarded nor an optional
// result.
LudoArea LudoArea::fromJson(const QJsonObject& o)
{
    return {text(o, QStringLiteral("color")), number(o, QStringLiteral("x")), number(o, QStringLiteral("y")),
            number(o, QStringLiteral("width")), number(o, QStringLiteral("height"))};
}

std::optional<LudoPieceModel> LudoPieceModel::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoPieceModel>([&] { return readPiece(json); }, error);
}

std::optional<LudoPlayerModel> LudoPlayerModel::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoPlayerModel>([&] { return readPlayer(json); }, error);
}

std::optional<LudoCapturedPieceModel> LudoCapturedPieceModel::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoCapturedPieceModel>([&] { return readCaptured(json); }, error);
}

std::optional<LudoMovementModel> LudoMovementModel::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoMovementModel>([&] { return readMovement(json); }, error);
}

std::optional<LudoCellCoordinate> LudoCellCoordinate::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoCellCoordinate>([&] { return readCell(json); }, error);
}

std::optional<LudoBoardLayout> LudoBoardLayout::fromJson(const QJsonObject& json, QString* error)
{
    return guarded<LudoBoardLayout>(
        [&] {
            LudoBoardLayout l;
            l.m_coordinates = recordList<LudoCellCoordinate>(json, QStringLiteral("coordinates"), readCell);
            cellList(json, QStringLiteral("safeCells"));
            // The teams are walked for checkTeam's refusals. The returned 0 merely satisfies
            // recordList, and the list of zeros is thrown away.
            recordList<int>(json, QStringLiteral("teams"), [](const QJsonObject& t) {
                checkTeam(t);
                return 0;
            });
            l.m_homeAreas = recordList<LudoArea>(json, QStringLiteral("homeAreas"), LudoArea::fromJson);
            l.m_scoreAreas = recordList<LudoArea>(json, QStringLiteral("scoreAreas"), LudoArea::fromJson);
            constexpr double inf = std::numeric_limits<double>::infinity();
            // The bounds start inverted, so the first cell replaces all four.
            double minLeft = inf, minTop = inf, maxRight = -inf, maxBottom = -inf;
            for (const LudoCellCoordinate& c : std::as_const(l.m_coordinates)) {
                // With a duplicate id the later cell wins in cell(), while both stay in
                // coordinates().
                l.m_byId.insert(c.id, c);
                minLeft = std::min(minLeft, c.left());
                minTop = std::min(minTop, c.top());
                maxRight = std::max(maxRight, c.right());
                maxBottom = std::max(maxBottom, c.bottom());
            }
            // One cell at x 10 with width 4 gives bounds 8 and 12 and a board width of 4.
            l.m_minLeft = finiteOrZero(minLeft);
            l.m_minTop = finiteOrZero(minTop);
            l.m_maxRight = finiteOrZero(maxRight);
            l.m_maxBottom = finiteOrZero(maxBottom);
            l.m_boardWidth = sanitizeExtent(l.m_maxRight - l.m_minLeft);
            l.m_boardHeight = sanitizeExtent(l.m_maxBottom - l.m_minTop);
            return l;
        },
        error);
}

namespace {

// fromJson has already turned the refusal into nullopt, so it is thrown again to reach the game's
// guarded. The prefix tells a layout field from a game field of the same name, such as id.
LudoBoardLayout readLayout(const QJsonObject& o)
{
    QString error;
    auto layout = LudoBoardLayout::fromJson(o, &error);
    if (!layout)
        throw ReadError{QStringLiteral("layout: ") + error};
    return *layout;
}

} // namespace

// Returns a copy, which stays valid after the layout is gone; an unknown id gives nullopt.
std::optional<LudoCellCoordinate> LudoBoardLayout::cell(int id) const
{
    const auto it = m_byId.constFind(id);
    return it == m_byId.cend() ? std::nullopt : std::optional<LudoCellCoordinate>(*it);
}

// The pointer leads into players: it is valid only while this model lives and the list is
// unchanged. With duplicate ids the first player is returned.
const LudoPlayerModel* LudoGameModel::player(const QString& userId) const
{
    for (const LudoPlayerModel& p : players) {
        if (p.userId == userId)
            return &p;
    }
    return nullptr;
}

std::optional<LudoGameModel> LudoGameModel::fromJson(const QJsonObject& o, QString* error)
{
    return guarded<LudoGameModel>(
        [&] {
            LudoGameModel g;
            g.players = recordList<LudoPlayerModel>(o, QStringLiteral("players"), readPlayer);
            // A layout that is not an object counts as none, but an object with a bad strict field
            // refuses the whole game. The same holds for lastMove.
            if (const QJsonValue layout = o.value(QStringLiteral("layout")); layout.isObject())
                g.layout = readLayout(layout.toObject());
            if (const QJsonValue last = o.value(QStringLiteral("lastMove")); last.isObject())
                g.lastMove = readMovement(last.toObject());
            g.id = optionalText(o, QStringLiteral("id"));
            g.status = text(o, QStringLiteral("status"), QStringLiteral("idle"));
            g.maxPlayers = strictInteger(o, QStringLiteral("maxPlayers"), 4);
            g.hostId = optionalText(o, QStringLiteral("hostId"));
            g.turnPlayerId = optionalText(o, QStringLiteral("turnPlayerId"));
            g.diceValue = optionalInteger(o.value(QStringLiteral("diceValue")));
            g.lastDice = optionalInteger(o.value(QStringLiteral("lastDice")));
            g.lastRollBy = optionalText(o, QStringLiteral("lastRollBy"));
            for (const QJsonValue& e : listOf(o, QStringLiteral("availableMoves"))) {
                if (const auto n = optionalInteger(e))
                    g.availableMoves.append(*n);
            }
            // No entry is dropped, and a null is kept as the text "null", so each winner keeps the
            // place it was sent in.
            for (const QJsonValue& e : listOf(o, QStringLiteral("winners")))
                g.winners.append(e.isNull() ? QStringLiteral("null") : textForm(e));
            // Checked and dropped; the fallback only matters as a value that passes.
            strictInteger(o, QStringLiteral("slotsFilled"), g.players.size());
            g.viewersCount = optionalInteger(o.value(QStringLiteral("viewersCount")));
            g.turnStartTime = optionalInteger(o.value(QStringLiteral("turnStartTime")));
            g.turnTimeoutDuration = optionalInteger(o.value(QStringLiteral("turnTimeoutDuration")));
            return g;
        },
        error);
}

// The case of the colour does not matter: "Red" and "red" both give 97.
std::optional<int> ludo_cells::nameLabel(const QString& color)
{
    const QString c = color.toLower();
    if (c == QLatin1String("yellow"))
        return 94;
    if (c == QLatin1String("blue"))
        return 95;
    if (c == QLatin1String("green"))
        return 96;
    if (c == QLatin1String("red"))
        return 97;
    return std::nullopt;
}
