#include "core/services/room_sound_players.h"

#include <algorithm>

RoomSoundPlayers::RoomSoundPlayers(MpvPlayer::Options options) : m_options(std::move(options))
{
    m_options.keepFinishedFile = true;
}

bool RoomSoundPlayers::play(const QString& path, qint64 nowMs)
{
    if (!m_gate.allow(path, nowMs))
        return true;
    auto it = std::find_if(m_players.begin(), m_players.end(), [&](const auto& entry) { return entry.first == path; });
    std::pair<QString, std::unique_ptr<MpvPlayer>> entry;
    if (it != m_players.end()) {
        entry = std::move(*it);
        m_players.erase(it);
    } else {
        entry = {path, std::make_unique<MpvPlayer>()};
        if (!entry.second->initialize(m_options)) {
            m_error = entry.second->errorString();
            // Nothing started: the next ask of this sound tries again at once.
            m_gate.reset();
            return false;
        }
        if (int(m_players.size()) >= kKeptSounds)
            m_players.erase(m_players.begin());
    }
    for (auto& other : m_players)
        other.second->pause();
    entry.second->openLocalFile(path);
    m_players.push_back(std::move(entry));
    return true;
}

void RoomSoundPlayers::stop()
{
    m_gate.reset();
    for (auto& entry : m_players)
        entry.second->stop();
}

MpvPlayer* RoomSoundPlayers::playerFor(const QString& path) const
{
    for (const auto& entry : m_players) {
        if (entry.first == path)
            return entry.second.get();
    }
    return nullptr;
}
