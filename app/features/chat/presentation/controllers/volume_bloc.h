#pragma once
// One speaking level per room participant, keyed by display name, so that the room views can show
// who is talking. Producers report levels; a periodic tick turns every level that was not
// refreshed for more than 600 ms back to 0.

#include "bloc.h"
#include "volume_event.h"
#include "volume_state.h"

#include <QtCore/QHash>
#include <QtCore/QTimer>

#include <functional>

class VolumeBloc : public Bloc<VolumeEvent, VolumeState> {
public:
    static constexpr int kDecayIntervalMs = 250;
    static constexpr qint64 kStaleAfterMs = 600;

    // Microseconds of the local wall clock; tests pass their own clock and a shorter tick.
    using Clock = std::function<qint64()>;

    explicit VolumeBloc(QObject* parent = nullptr);
    VolumeBloc(Clock clock, int decayIntervalMs, QObject* parent = nullptr);

    // The level of a participant by trimmed display name; absent counts as 0.
    double levelOf(const QString& displayName) const;
    const VolumeLevels& levels() const { return volumeLevels(state()); }

    bool decayTimerActive() const { return m_decayTimer && m_decayTimer->isActive(); }

protected:
    void onClose() override;

private:
    void startDecayTimer();
    void onVolumeChange(const VolumeChange& event);
    void onVolumeRemove(const VolumeRemove& event);
    void onVolumeDecay(const VolumeDecay& event);

    Clock m_clock;
    int m_decayIntervalMs;
    QHash<QString, qint64> m_lastReportUs;
    QStringList m_reportOrder; // keys of m_lastReportUs in insertion order
    QTimer* m_decayTimer = nullptr;
};
