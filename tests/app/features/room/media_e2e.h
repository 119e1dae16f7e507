#pragma once
// Set-up shared by the end-to-end media tests: the engine on test sources and silent sinks, the
// test backend with its SFU (the chat fixture pointed at it), English, and the program's media
// client factory over that SFU.

#include "joined_room.h"

#include "core/localization/localization.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/engine_room_media_factory.h"
#include "features/room/room_media_ports.h"
#include "engine.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <memory>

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

    static webrtc::MediaSettings testMedia()
    {
        webrtc::MediaSettings settings;
        settings.sources = webrtc::MediaSettings::Sources::Test;
        settings.sinks = webrtc::MediaSettings::Sinks::Fake;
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
