#pragma once
// Watches the start of the own microphone after the user got speaking time: while the start is
// under way it waits; when nothing is produced and nothing is starting any more it gives up and
// calls onFailure, so that the turn can be handed back instead of blocking the room's microphone.

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class MicStartupWatchdog : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 5000;

    struct Checks {
        std::function<bool()> isCurrent;         // the start still concerns this room and user
        std::function<bool()> hasActiveProducer; // the microphone is produced
        std::function<bool()> isStarting;        // a join or a microphone start is pending
        std::function<void()> onFailure;
    };

    explicit MicStartupWatchdog(QObject* parent = nullptr);

    void setIntervalMs(int ms);
    int intervalMs() const { return m_timer.interval(); }
    bool isRunning() const { return m_timer.isActive(); }

    // Starts the periodic check; does nothing while one runs.
    void start(Checks checks);
    void cancel();

private:
    void check();

    QTimer m_timer;
    Checks m_checks;
};
