#include "features/room/mic_presence_reporter.h"

MicPresenceReporter::MicPresenceReporter(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(kDefaultIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MicPresenceReporter::tick);
}

void MicPresenceReporter::setIntervalMs(int ms) { m_timer.setInterval(ms); }

void MicPresenceReporter::start(Probe probe, Report report)
{
    m_probe = std::move(probe);
    m_report = std::move(report);
    m_running = true;
    m_timer.start();
    tick();
}

void MicPresenceReporter::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    const Report report = std::move(m_report);
    m_report = nullptr;
    m_probe = nullptr;
    if (report)
        report(false);
}

void MicPresenceReporter::tick()
{
    if (!m_running || !m_report)
        return;
    m_report(m_probe ? m_probe() : true);
}
