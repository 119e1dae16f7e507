#pragma once
// A call run once after the current burst of events instead of once per event: a room's members
// and messages arriving together would otherwise make every view re-read all its values per event.

#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <functional>
#include <utility>

class CoalescedCall {
public:
    // The call runs on context's thread; it is dropped with context.
    CoalescedCall(QObject* context, std::function<void()> call) : m_context(context), m_call(std::move(call)) {}

    // Asks for one run after the events already queued; asking again meanwhile adds nothing.
    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                if (!m_pending)
                    return;
                m_pending = false;
                m_call();
            },
            Qt::QueuedConnection);
    }

    // Runs it at once; a run asked for earlier is then not needed.
    void runNow()
    {
        m_pending = false;
        m_call();
    }

private:
    QObject* m_context;
    std::function<void()> m_call;
    bool m_pending = false;
};
