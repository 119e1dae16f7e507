/*
 * Applies volume reports, removals and timer ticks to one map of levels, each arriving as an
 * event. Each handler copies the current map, edits the copy and emits it as a new state. Besides
 * the state, the bloc keeps the time of each key's last report and the order of first reports.
 * These two hold the same keys and must change together, since the decay pass walks the one and
 * reads the other.
 */
#include "volume_bloc.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>

namespace {
Q_LOGGING_CATEGORY(lcVolume, "morvex.volume", QtInfoMsg)

qint64 wallClockUs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}
} // namespace

VolumeBloc::VolumeBloc(QObject* parent) : VolumeBloc(Clock{}, kDecayIntervalMs, parent) {}

// An empty clock falls back to the wall clock, which is how the one-argument constructor gets it.
VolumeBloc::VolumeBloc(Clock clock, int decayIntervalMs, QObject* parent)
    : Bloc(VolumeInitial{}, parent), m_clock(clock ? std::move(clock) : Clock(wallClockUs)),
      m_decayIntervalMs(decayIntervalMs)
{
    on<VolumeChange>([this](const VolumeChange& e) { onVolumeChange(e); });
    on<VolumeRemove>([this](const VolumeRemove& e) { onVolumeRemove(e); });
    on<VolumeDecay>([this](const VolumeDecay& e) { onVolumeDecay(e); });
    startDecayTimer();
}

double VolumeBloc::levelOf(const QString& displayName) const
{
    return levels().value(displayName.trimmed(), 0.0);
}

void VolumeBloc::startDecayTimer()
{
    if (m_decayTimer) {
        m_decayTimer->stop();
        m_decayTimer->deleteLater();
    }
    m_decayTimer = new QTimer(this);
    m_decayTimer->setInterval(m_decayIntervalMs);
    QObject::connect(m_decayTimer, &QTimer::timeout, this, [this] {
        if (!isClosed())
            add(VolumeDecay{});
    });
    m_decayTimer->start();
}

void VolumeBloc::onClose()
{
    // Stops the ticks on close; the check in the timeout handler covers a closed bloc too.
    if (m_decayTimer)
        m_decayTimer->stop();
}

void VolumeBloc::onVolumeChange(const VolumeChange& event)
{
    qCDebug(lcVolume).noquote() << "value volume update: " + event.key + ", " + QString::number(event.level);
    VolumeLevels copy = levels();
    // Only a key's first report is appended, so the order list holds no duplicates; later reports
    // just renew the time.
    if (!m_lastReportUs.contains(event.key))
        m_reportOrder.append(event.key);
    m_lastReportUs.insert(event.key, m_clock());
    // Levels under 0.1 count as silence: 0.07 is stored as 0, 0.1 as it is.
    copy.insert(event.key, event.level < 0.1 ? 0.0 : event.level);
    emitState(VolumeUpdated{std::move(copy)});
}

void VolumeBloc::onVolumeRemove(const VolumeRemove& event)
{
    qCDebug(lcVolume).noquote() << "key to remove: " + event.key;
    VolumeLevels copy = levels();
    copy.remove(event.key);
    if (m_lastReportUs.remove(event.key) > 0)
        m_reportOrder.removeOne(event.key);
    emitState(VolumeUpdated{std::move(copy)});
}

void VolumeBloc::onVolumeDecay(const VolumeDecay&)
{
    const qint64 now = m_clock();
    VolumeLevels copy = levels();
    bool changed = false;
    const QStringList keys = m_reportOrder;
    for (const QString& key : keys) {
        // Microseconds cut to whole milliseconds: 600,999 gives 600 and is still fresh, 601,000
        // gives 601 and is stale.
        const qint64 elapsedMs = (now - m_lastReportUs.value(key, now)) / 1000;
        // A level already at 0 is skipped, so a silent room emits no state on each tick.
        if (elapsedMs > kStaleAfterMs && copy.value(key, 0.0) > 0) {
            copy.insert(key, 0.0);
            changed = true;
        }
    }
    if (changed)
        emitState(VolumeUpdated{std::move(copy)});
}
