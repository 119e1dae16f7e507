#pragma once
// The ludo board of a running game, drawn from the server's layout: cells, home and score areas,
// players' names and points, winner marks, and the pawns where the server (or a move being
// played) puts them. Pawns the user may move are ringed and react to a tap.

#include "features/games/ludo/ludo_move_playback.h"

#include <QtCore/QPointer>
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
    // One pawn as drawn: its centre as a fraction of the board square, its size in pixels.
    struct Pawn {
        QString key;
        QString ownerId;
        int pieceIndex = 0;
        int cellId = 0;
        QColor color;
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
    // The pawns in drawing order (later ones on top), placed in the item's coordinates.
    QList<Pawn> pawns() const;
    const LudoMovePlayback* playback() const { return m_playback.get(); }

    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void layoutChanged();
    void squareChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onModelChanged();

    QPointer<LudoScreenModel> m_model;
    std::unique_ptr<LudoMovePlayback> m_playback;
    bool m_started = false;
};
