#pragma once
// The ludo board of a running game: the board picture stretched over the server's layout, the
// winner badges, the players' names and points, and the pawns where the server (or a move being
// played) puts them. A pawn that changes cells slides there; pawns the user may move shake after
// a new dice value and answer a tap.

#include "features/games/ludo/ludo_move_playback.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "features/games/ludo/ludo_screen_model.h"

class LudoBoardItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(LudoBoard)
    Q_PROPERTY(LudoScreenModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Whether the layout can be drawn; without it the view shows a notice instead.
    Q_PROPERTY(bool hasLayout READ hasLayout NOTIFY layoutChanged)
    // The square the board fills, centred in the item.
    Q_PROPERTY(QRectF square READ boardRect NOTIFY squareChanged)
public:
    static constexpr double kPawnScale = 1.35;
    static constexpr int kSlideMs = 280;
    static constexpr int kShakeMs = 1400;
    static constexpr double kShakeAmplitude = 6;

    // One pawn as drawn: its centre and size in the item's coordinates.
    struct Pawn {
        QString key;
        QString picture;
        QString ownerId;
        int pieceIndex = 0;
        int cellId = 0;
        double x = 0;
        double y = 0;
        double size = 0;
        bool selectable = false;
    };

    explicit LudoBoardItem(QQuickItem* parent = nullptr);
    ~LudoBoardItem() override;

    LudoScreenModel* model() const { return m_model; }
    void setModel(LudoScreenModel* model);
    bool hasLayout() const;

    QRectF boardRect() const;
    // Where each pawn belongs now, in drawing order (later ones on top).
    QList<Pawn> pawns() const;
    // Where each pawn is drawn at this moment: on its way there while it slides, lifted while it shakes.
    QList<Pawn> drawnPawns() const;
    QSet<QString> shaking() const { return m_shaking; }
    const LudoMovePlayback* playback() const { return m_playback.get(); }

    // The vertical shift of a shaking pawn, in pixels, at a time into the shake.
    static double shakeOffset(qint64 elapsedMs);

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void layoutChanged();
    void squareChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // A pawn's place and size as fractions of the board square, between two layouts.
    struct Slide {
        QPointF from;
        QPointF to;
        double fromSize = 0;
        double toSize = 0;
        qint64 startedAt = 0;
    };

    void onModelChanged();
    void redraw();
    void retarget();
    void updateShake(const LudoGameModel& game);
    void stopShake();
    void tickFrames();
    QList<Pawn> fractionPawns() const;
    QList<Pawn> toItem(QList<Pawn> pawns) const;
    static double slideProgress(qint64 elapsedMs);
    void paintBoard(QPainter* painter, const LudoGameModel& game, const QRectF& square);

    QPointer<LudoScreenModel> m_model;
    std::unique_ptr<LudoMovePlayback> m_playback;
    bool m_started = false;
    QHash<QString, Slide> m_slides;
    QSet<QString> m_shaking;
    qint64 m_shakeStartedAt = 0;
    std::optional<qint64> m_lastDice;
    QTimer m_frames;
    QImage m_scaledBoard;
};
