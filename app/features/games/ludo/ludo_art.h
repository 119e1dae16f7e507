#pragma once
// The ludo pictures by name, the clock the board's and panels' animations read, and the small
// painted pieces of a dice panel: the turn's countdown ring and the dice box's pointer.

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace ludo_art {

// Milliseconds on a steady clock; tests replace it to see an animation at a chosen moment.
qint64 now();
void setClock(std::function<qint64()> clock); // an empty function restores the real clock

// The pawn picture of a colour (the red set for any colour but the four plain names), picked by
// the piece index modulo 4.
QString pawnAsset(const QString& color, int pieceIndex);
// The face picture of a dice value, clamped into 1 to 6.
QString diceFaceAsset(int value);
inline const QString kBoardAsset = QStringLiteral("assets/images/ludo/Game_Board.png");

} // namespace ludo_art

// The pictures' names for the views.
class LudoArt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit LudoArt(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE static QString diceFaceAsset(int value) { return ludo_art::diceFaceAsset(value); }
    // A player's picture address from the server, only when it is http(s); anything else shows none.
    Q_INVOKABLE static QUrl avatarUrl(const QString& address);
};

// The countdown of a turn: a pie in the player's colour that starts as a full disc and shrinks
// anticlockwise back to the top as the time left runs out. A new time left that differs from the
// running one by more than half a second starts it again; smaller differences leave it running.
class LudoTurnRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // 0 when started, 1 when the time is up.
    Q_PROPERTY(double progress READ progress NOTIFY durationChanged)
public:
    static constexpr int kRestartBeyondMs = 500;

    explicit LudoTurnRing(QQuickItem* parent = nullptr);

    int duration() const { return m_duration; }
    void setDuration(int ms);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double progress() const;
    // The clockwise sweep of the pie from the top, in degrees.
    double sweepDegrees() const { return (1 - progress()) * 360; }

    void paint(QPainter* painter) override;

signals:
    void durationChanged();
    void colorChanged();

private:
    int m_duration = 0;
    qint64 m_startedAt = 0;
    bool m_started = false;
    QColor m_color;
    QTimer m_frames;
};

// The dice box's pointer: a triangle filled in one colour with its slanted edges outlined in another.
class LudoPointer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY changed)
    Q_PROPERTY(QColor edgeColor MEMBER m_edge NOTIFY changed)
    Q_PROPERTY(bool pointsLeft MEMBER m_pointsLeft NOTIFY changed)
public:
    explicit LudoPointer(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor m_color = Qt::white;
    QColor m_edge = Qt::darkGray;
    bool m_pointsLeft = false;
};
