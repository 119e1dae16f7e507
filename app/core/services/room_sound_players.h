#pragma once

#include "core/services/sound_restart_gate.h"

#include "mpv_player.h"

#include <QtCore/QString>

#include <memory>
#include <utility>
#include <vector>

// The room's short sounds (message, mention, member in and out), one libmpv player for each of
// the few used last, each holding its file: a sound asked for again is started over where it is.
// In a busy room these sounds alternate several times a second, and one player replacing its file
// opened the file, a decoder and the audio output anew for every one, most of the client's CPU
// time there. Starting one sound pauses the others, as one player replacing its file stopped them.
class RoomSoundPlayers {
public:
    static constexpr int kKeptSounds = 4;

    explicit RoomSoundPlayers(MpvPlayer::Options options);

    // Starts the sound (unless the gate holds it back); false, with errorString(), when libmpv
    // cannot make a player. A failure holds nothing back: every later ask tries again. nowMs: a
    // monotonic clock in milliseconds.
    bool play(const QString& path, qint64 nowMs);
    void stop();
    QString errorString() const { return m_error; }
    // How players are made from now on (tests make one fail).
    MpvPlayer::Options& options() { return m_options; }

    // The player that holds a sound; null when none does.
    MpvPlayer* playerFor(const QString& path) const;

private:
    MpvPlayer::Options m_options;
    // Least recently started first.
    std::vector<std::pair<QString, std::unique_ptr<MpvPlayer>>> m_players;
    SoundRestartGate m_gate;
    QString m_error;
};
