#pragma once
// The clock of a ScrollingText marquee: every 100 ms the view moves 3 pixels further; when it
// reaches the end it first jumps back by one text and one gap, so the second copy of the text is
// replaced by the first without a visible seam (30 pixels a second).

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

class ScrollingTextState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal step READ step CONSTANT)
    Q_PROPERTY(int periodMs READ periodMs CONSTANT)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(qreal targetOffset READ targetOffset NOTIFY targetOffsetChanged)
    // Bound by the view: where its list is, how far it can go, and the gap between the copies.
    Q_PROPERTY(qreal currentOffset READ currentOffset WRITE setCurrentOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal maxOffset READ maxOffset WRITE setMaxOffset NOTIFY geometryChanged)
    Q_PROPERTY(qreal gapWidth READ gapWidth WRITE setGapWidth NOTIFY geometryChanged)

public:
    static constexpr qreal kStep = 3;
    static constexpr int kPeriodMs = 100;

    explicit ScrollingTextState(QObject* parent = nullptr);

    qreal step() const { return kStep; }
    int periodMs() const { return kPeriodMs; }
    bool running() const { return m_timer.isActive(); }
    qreal targetOffset() const { return m_target; }
    qreal viewWidth() const { return m_viewWidth; }

    qreal currentOffset() const { return m_current; }
    void setCurrentOffset(qreal value);
    qreal maxOffset() const { return m_max; }
    void setMaxOffset(qreal value);
    qreal gapWidth() const { return m_gap; }
    void setGapWidth(qreal value);

    // After the view's first frame: nothing starts when the view is no longer laid out; otherwise
    // viewWidth is the width the list takes on screen and the clock starts.
    Q_INVOKABLE void startTimer(bool laidOut, qreal viewWidth);
    Q_INVOKABLE void stop();

    // One tick of the clock (public for tests).
    void tick();

signals:
    void runningChanged();
    void targetOffsetChanged();
    void geometryChanged();
    // Move the list there at once.
    void jumpRequested(qreal offset);
    // Scroll the list there at constant speed within durationMs.
    void scrollRequested(qreal offset, int durationMs);

private:
    QTimer m_timer;
    qreal m_target = 0;
    qreal m_viewWidth = 0;
    qreal m_current = 0;
    qreal m_max = 0;
    qreal m_gap = 0;
};
