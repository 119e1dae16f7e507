#pragma once
// Paints the corners around a centred circle in one colour (and optionally the circle's outline),
// so that a square picture below it shows as a round one on the software renderer, which has no
// shader effects to clip with.

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

namespace lobby {

class CircleMask : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor outlineColor READ outlineColor WRITE setOutlineColor NOTIFY changed)
    Q_PROPERTY(qreal outlineWidth READ outlineWidth WRITE setOutlineWidth NOTIFY changed)
public:
    explicit CircleMask(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor outlineColor() const { return m_outlineColor; }
    void setOutlineColor(const QColor& color);
    qreal outlineWidth() const { return m_outlineWidth; }
    void setOutlineWidth(qreal width);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor m_color = Qt::white;
    QColor m_outlineColor = Qt::transparent;
    qreal m_outlineWidth = 0;
};

} // namespace lobby
