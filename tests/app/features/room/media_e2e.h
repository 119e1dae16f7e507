#pragma once
// Set-up shared by the end-to-end media tests: the engine on test sources and silent sinks, the
// test backend with its SFU (the chat fixture pointed at it), English, and the program's media
// client factory over that SFU.

#include "joined_room.h"

#include "core/localization/localization.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/peers/peers_bloc.h"
#include "features/room/engine_room_media_factory.h"
#include "features/room/room_media_ports.h"
#include "engine.h"
#include "media_stream.h"
#include "media_stream_track.h"
#include "tone_analysis.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <memory>
#include <optional>

// What one client of the program receives from one peer's microphone.
struct HeardAudio {
    QString consumerId;
    std::shared_ptr<webrtc::MediaStreamTrack> track;
};

inline HeardAudio heardFrom(const RoomClientRepository& client, const QString& peerId)
{
    const PeersBloc* peers = client.peersBloc();
    const Peer* peer = peers ? peers->state().find(peerId) : nullptr;
    if (!peer || !peer->audio || !peer->audio->stream || peer->audio->stream->audioTracks().isEmpty())
        return {};
    return {peer->audio->id, peer->audio->stream->audioTracks().first()};
}

// Seconds of the sound decoded from the track (48 kHz mono, 16 bit), recorded after what arrives
// while a consumer starts; shorter when the sound stopped coming for 30 s.
inline QByteArray recordHeard(const std::shared_ptr<webrtc::MediaStreamTrack>& track, int seconds = 2)
{
    QByteArray pcm;
    QObject context;
    QObject::connect(track.get(), &webrtc::MediaStreamTrack::audioSamples, &context,
        [&pcm](const QByteArray& chunk, int rate, int channels) {
            if (rate == 48000 && channels == 1)
                pcm += chunk;
        });
    track->setAudioSampleTapEnabled(true);
    if (QTest::qWaitFor([&pcm] { return pcm.size() >= 48000; }, 30000)) {
        pcm.clear();
        (void)QTest::qWaitFor([&pcm, seconds] { return pcm.size() >= 48000 * 2 * seconds; }, 30000);
    }
    track->setAudioSampleTapEnabled(false);
    return pcm;
}

// The track carries the tone of that frequency, not noise of the same loudness.
inline bool hearsTone(const std::shared_ptr<webrtc::MediaStreamTrack>& track, double hz, QString* why)
{
    const QByteArray pcm = recordHeard(track);
    if (pcm.size() < 48000 * 2 * 2) {
        *why = QStringLiteral("only %1 bytes of sound").arg(pcm.size());
        return false;
    }
    const double atTone = medianToneShare(pcm, hz);
    const double elsewhere = medianToneShare(pcm, 1000);
    *why = QStringLiteral("tone share %1, elsewhere %2").arg(atTone).arg(elsewhere);
    return atTone > 0.5 && elsewhere < 0.05;
}

class MediaE2e {
public:
    // False with *error set when the engine or the backend would not start.
    bool start(const webrtc::MediaSettings& settings, QString* error)
    {
        if (!webrtc::Engine::initialize(error))
            return false;
        webrtc::Engine::instance().setSettings(settings);
        backend = std::make_unique<TestBackend>(TestBackend::withMedia());
        if (!backend->isRunning()) {
            *error = backend->errorString();
            return false;
        }
        JoinedRoom::pointAt(*backend);
        m_preferences = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        if (!m_localization->setLocale(QStringLiteral("en"))) {
            *error = QStringLiteral("no English");
            return false;
        }
        Localization::setCurrent(m_localization.get());
        return true;
    }

    // Test sources, silent sinks; the test microphone sends a tone of that frequency when given.
    static webrtc::MediaSettings testMedia(std::optional<double> toneHz = std::nullopt)
    {
        webrtc::MediaSettings settings;
        settings.sources = webrtc::MediaSettings::Sources::Test;
        settings.sinks = webrtc::MediaSettings::Sinks::Fake;
        if (toneHz)
            settings.testToneHz = *toneHz;
        return settings;
    }

    // The program's factory, as the entry has it, over that backend's SFU.
    static EngineRoomMediaFactory factoryFor(const TestBackend& sfu, std::shared_ptr<MediaDevicesBloc> devices = {})
    {
        EngineRoomMediaFactory::Shared shared;
        shared.devices = std::move(devices);
        shared.ports = std::make_shared<EngineRoomMediaPorts>(
            EngineRoomMediaPorts::Options{sfu.mediaBase(), sfu.mediaCaCertificates()});
        return EngineRoomMediaFactory(shared);
    }

    std::unique_ptr<TestBackend> backend;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
};
