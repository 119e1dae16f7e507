#pragma once
// The ludo game as the server sends it: immutable records read from "ludo:state" and
// "ludo:movement" maps. Reading is lenient about missing values and numbers sent as text, and
// strict about a few integer and list fields: a strict field of the wrong type fails the whole
// read (fromJson gives no record and names the field), so the caller keeps what it had.

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct LudoPieceModel {
    int index = 0;
    int position = -1;
    std::optional<int> cellId;
    int startCellId = -1;

    // The cell the piece stands on: its start cell while it has not left the start area.
    std::optional<int> displayCell() const
    {
        if (position < 0)
            return startCellId;
        return cellId;
    }

    static std::optional<LudoPieceModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoPieceModel&) const = default;
};

struct LudoPlayerModel {
    QList<LudoPieceModel> pieces;
    QString userId;
    QString name;
    QString avatar;
    QString color;
    bool isActive = true;
    bool isAutoMode = false;
    bool hasLeft = false;
    qint64 ludoPoints = 0;

    static std::optional<LudoPlayerModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoPlayerModel&) const = default;
};

struct LudoCapturedPieceModel {
    QString playerId;
    int pieceIndex = 0;

    static std::optional<LudoCapturedPieceModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoCapturedPieceModel&) const = default;
};

struct LudoMovementModel {
    QList<int> pathCells;
    QList<LudoCapturedPieceModel> captured;
    QString id;
    QString playerId;
    int pieceIndex = 0;

    static std::optional<LudoMovementModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoMovementModel&) const = default;
};

struct LudoCellCoordinate {
    int id = 0;
    double x = 0; // centre
    double y = 0;
    double width = 0;
    double height = 0;
    std::optional<QString> type; // the server's kind of cell ("safe", "start", ...), used only for drawing

    double left() const { return x - width / 2; }
    double right() const { return x + width / 2; }
    double top() const { return y - height / 2; }
    double bottom() const { return y + height / 2; }

    static std::optional<LudoCellCoordinate> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoCellCoordinate&) const = default;
};

// A home or score rectangle of one colour; x and y are its top-left corner.
struct LudoArea {
    QString color;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static LudoArea fromJson(const QJsonObject& json);
    bool operator==(const LudoArea&) const = default;
};

class LudoBoardLayout {
public:
    static std::optional<LudoBoardLayout> fromJson(const QJsonObject& json, QString* error = nullptr);

    const QList<LudoCellCoordinate>& coordinates() const { return m_coordinates; }
    const QList<LudoArea>& homeAreas() const { return m_homeAreas; }
    const QList<LudoArea>& scoreAreas() const { return m_scoreAreas; }
    std::optional<LudoCellCoordinate> cell(int id) const;

    double minLeft() const { return m_minLeft; }
    double minTop() const { return m_minTop; }
    double maxRight() const { return m_maxRight; }
    double maxBottom() const { return m_maxBottom; }
    double boardWidth() const { return m_boardWidth; }
    double boardHeight() const { return m_boardHeight; }

    bool operator==(const LudoBoardLayout&) const = default;

private:
    QList<LudoCellCoordinate> m_coordinates;
    QList<LudoArea> m_homeAreas;
    QList<LudoArea> m_scoreAreas;
    QHash<int, LudoCellCoordinate> m_byId;
    double m_minLeft = 0;
    double m_minTop = 0;
    double m_maxRight = 0;
    double m_maxBottom = 0;
    double m_boardWidth = 1;
    double m_boardHeight = 1;
};

struct LudoGameModel {
    QList<LudoPlayerModel> players;
    std::optional<LudoBoardLayout> layout;
    std::optional<LudoMovementModel> lastMove;
    std::optional<QString> id;
    QString status = QStringLiteral("idle");
    qint64 maxPlayers = 4;
    std::optional<QString> hostId;
    std::optional<QString> turnPlayerId;
    std::optional<qint64> diceValue;
    std::optional<qint64> lastDice;
    std::optional<QString> lastRollBy;
    QList<qint64> availableMoves;
    QStringList winners;
    std::optional<qint64> viewersCount;
    std::optional<qint64> turnStartTime;
    std::optional<qint64> turnTimeoutDuration;

    bool isLobby() const { return status == QLatin1String("lobby"); }
    bool isFinished() const { return status == QLatin1String("finished"); }
    const LudoPlayerModel* player(const QString& userId) const;

    static std::optional<LudoGameModel> fromJson(const QJsonObject& json, QString* error = nullptr);
    bool operator==(const LudoGameModel&) const = default;
};

// The cells of the board that carry meaning for the client.
namespace ludo_cells {
inline bool isGoal(int cell) { return cell >= 82 && cell <= 85; }
// The cell that shows the name of a colour's player, or none for an unknown colour.
std::optional<int> nameLabel(const QString& color);
} // namespace ludo_cells
