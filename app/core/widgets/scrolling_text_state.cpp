#include "core/widgets/scrolling_text_state.h"

ScrollingTextState::ScrollingTextState(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &ScrollingTextState::tick);
}

void ScrollingTextState::setCurrentOffset(qreal value)
{
    if (qFuzzyCompare(value + 1, m_current + 1))
        return;
    m_current = value;
    emit geometryChanged();
}

void ScrollingTextState::setMaxOffset(qreal value)
{
    if (qFuzzyCompare(value + 1, m_max + 1))
        return;
    m_max = value;
    emit geometryChanged();
}

void ScrollingTextState::setGapWidth(qreal value)
{
    if (qFuzzyCompare(value + 1, m_gap + 1))
        return;
    m_gap = value;
    emit geometryChanged();
}

void ScrollingTextState::startTimer(bool laidOut, qreal viewWidth)
{
    if (!laidOut || m_timer.isActive())
        return;
    m_viewWidth = viewWidth;
    m_timer.start();
    emit runningChanged();
}

void ScrollingTextState::stop()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    emit runningChanged();
}

void ScrollingTextState::tick()
{
    // Two copies and the gap that fit in the view have nowhere to go: the text stays still.
    if (m_max <= 0)
        return;
    const qreal position = m_current;
    if (position + kStep >= m_max) {
        // (max + view + gap) / 2 is one text and one gap: the second copy takes the first's place.
        m_target = position - (m_max + m_viewWidth + m_gap) / 2;
        m_current = m_target;
        emit jumpRequested(m_target);
    }
    m_target += kStep;
    emit targetOffsetChanged();
    emit scrollRequested(m_target, kPeriodMs);
}
