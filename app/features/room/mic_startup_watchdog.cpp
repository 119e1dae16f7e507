#include "features/room/mic_startup_watchdog.h"

namespace {

bool holds(const std::function<bool()>& f) { return f && f(); }

} // namespace

MicStartupWatchdog::MicStartupWatchdog(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MicStartupWatchdog::check);
}

void MicStartupWatchdog::setIntervalMs(int ms) { m_timer.setInterval(ms); }

void MicStartupWatchdog::start(Checks checks)
{
    if (m_timer.isActive())
        return;
    m_checks = std::move(checks);
    m_timer.start();
}

void MicStartupWatchdog::cancel()
{
    m_timer.stop();
    m_checks = {};
}

void MicStartupWatchdog::check()
{
    const bool current = holds(m_checks.isCurrent);
    const bool producing = holds(m_checks.hasActiveProducer);
    if (current && !producing && holds(m_checks.isStarting))
        return; // still starting: look again at the next tick
    // Taken out first: onFailure may start a new watch.
    const Checks checks = std::move(m_checks);
    m_checks = {};
    m_timer.stop();
    if (current && !producing && checks.onFailure)
        checks.onFailure();
}
