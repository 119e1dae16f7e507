#pragma once
// The presence reports of a published microphone: one report at once, then one per interval,
// each with whether the send transport is connected, and a final false when the reports stop.

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class MicPresenceReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 10000;

    using Report = std::function<void(bool active)>;
    using Probe = std::function<bool()>;

    explicit MicPresenceReporter(QObject* parent = nullptr);

    void setIntervalMs(int ms);
    int intervalMs() const { return m_timer.interval(); }
    bool isRunning() const { return m_running; }

    // Reports probe() at once and every interval through report. Starting while running restarts
    // the reports without a false in between.
    void start(Probe probe, Report report);
    // Reports false once, when running.
    void stop();

private:
    void tick();

    QTimer m_timer;
    Probe m_probe;
    Report m_report;
    bool m_running = false;
};
