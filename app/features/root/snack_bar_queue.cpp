/*
 * Shows one toast at a time and holds the rest in m_queue. enqueue() starts a toast at once when
 * none is up; the timer or a call to dismiss() ends it and moves on to the next until the queue is
 * empty.
 */
#include "features/root/snack_bar_queue.h"

#include "core/navigation/navigation_service.h"

SnackBarQueue::SnackBarQueue(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SnackBarQueue::dismiss);
    // m_follow starts false, so this call passes the guard and makes the connection.
    setFollowNavigation(true);
}

void SnackBarQueue::setFollowNavigation(bool follow)
{
    if (follow == m_follow)
        return;
    m_follow = follow;
    if (follow)
        m_navigation = connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                               &SnackBarQueue::enqueue);
    else
        disconnect(m_navigation);
    emit followNavigationChanged();
}

void SnackBarQueue::enqueue(const QString& text, int durationMs, const QString& background)
{
    QColor color(background.trimmed());
    if (!color.isValid())
        color = QColor::fromRgba(kDefaultBackground);
    const int duration = durationMs > 0 ? durationMs : NavigationService::kToastDurationMs;
    m_queue.enqueue({display_text::cut(text, kMaxTextLength), duration, color});
    // The shown toast is not counted: if ten arrive while idle, the first shows, the second is
    // dropped and eight wait.
    while (m_queue.size() > kMaxPending)
        m_queue.dequeue();
    if (!m_showing)
        showNext();
    else
        emit currentChanged();
}

void SnackBarQueue::dismiss()
{
    m_timer.stop();
    m_showing = false;
    showNext();
}

void SnackBarQueue::showNext()
{
    // The text and background keep their last values, so it is showing that tells views to hide
    // the bar.
    if (m_queue.isEmpty()) {
        emit currentChanged();
        return;
    }
    const Toast next = m_queue.dequeue();
    m_showing = true;
    m_text = next.text;
    m_background = next.background;
    m_timer.start(next.durationMs);
    emit currentChanged();
}
