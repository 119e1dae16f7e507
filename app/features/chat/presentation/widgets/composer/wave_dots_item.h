#pragma once
// The user counter's burst of dots, drawn as one item: every dot moves and fades at every step of
// the wave, and as separate items with bindings each frame cost a property write per dot and a
// node per dot for the renderer to walk.

#include "user_counter_model.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickPaintedItem>

class WaveDotsItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WaveDots)
    Q_PROPERTY(WaveDotModel* dots READ dots WRITE setDots NOTIFY dotsChanged)
    // The wave's progress, 0 to 1: the dots move out from their ring and fade with it.
    Q_PROPERTY(qreal wave READ wave WRITE setWave NOTIFY waveChanged)
    // Where the counter's top-left corner (the dots' frame of reference) sits in this item, which
    // reaches beyond the counter on every side so that the dots flying out stay inside it.
    Q_PROPERTY(QPointF origin READ origin WRITE setOrigin NOTIFY originChanged)
public:
    explicit WaveDotsItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

    WaveDotModel* dots() const { return m_dots; }
    void setDots(WaveDotModel* dots);
    qreal wave() const { return m_wave; }
    void setWave(qreal wave);
    QPointF origin() const { return m_origin; }
    void setOrigin(QPointF origin);

    void paint(QPainter* painter) override;

    // A wave is drawn in this many steps, not at every frame: a dot moves at most 30 px and fades
    // over the two seconds, so a step moves it a pixel, and each step redraws the whole window.
    static constexpr int kWaveSteps = 30;
    // The progress drawn for a wave's progress: the step it has reached.
    static qreal steppedWave(qreal wave);

signals:
    void dotsChanged();
    void waveChanged();
    void originChanged();

private:
    QPointer<WaveDotModel> m_dots;
    qreal m_wave = 0;
    QPointF m_origin;
};
