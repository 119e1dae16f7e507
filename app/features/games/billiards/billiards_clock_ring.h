#pragma once
// The shot-clock ring over a player's picture: an arc from the top, clockwise, full at progress 0
// and gone at progress 1, with rounded ends.

#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class BilliardsClockRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit BilliardsClockRing(QQuickItem* parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The arc's sweep in degrees, clockwise from the top, for a progress.
    static double sweepDegrees(double progress);

    void paint(QPainter* painter) override;

signals:
    void progressChanged();
    void colorChanged();

private:
    double m_progress = 0;
    QColor m_color = QColor(0xEF, 0x44, 0x44);
};
