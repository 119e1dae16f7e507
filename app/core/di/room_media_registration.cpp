/*
 * Registers two lazy singletons whose builders run at their first lookup, not here. Building the
 * media factory looks up the device bloc, which adds its load event if nothing asked for it
 * earlier, then the speaker and volume holders. Those two may therefore be registered after this
 * call, but must be there before the first RoomMediaFactory lookup.
 */
#include "core/di/room_media_registration.h"

#include "core/di/service_locator.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/volume_bloc.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/engine_room_media_factory.h"
#include "features/room/room_media_ports.h"

void registerRoomMedia(ServiceLocator& sl)
{
    // The machine's media devices, loaded once for the run.
    sl.registerLazySingleton<MediaDevicesBloc>([] {
        auto devices = std::make_shared<MediaDevicesBloc>();
        devices->add(MediaDeviceLoadDevices{});
        return devices;
    });
    // One media client per room window, over the media server of the settings.
    sl.registerLazySingleton<RoomMediaFactory>([] {
        auto& l = appServiceLocator();
        EngineRoomMediaFactory::Shared shared;
        shared.devices = l.get<MediaDevicesBloc>();
        shared.ports = EngineRoomMediaPorts::fromSettings();
        // Weak, so the callbacks below do not keep either holder alive; once they are gone, the
        // speaker reads as not muted and volume events are dropped.
        std::weak_ptr<SpeakerCubit> speaker = l.get<SpeakerCubit>();
        std::weak_ptr<VolumeBloc> volume = l.get<VolumeBloc>();
        shared.speakerMuted = [speaker] {
            const auto s = speaker.lock();
            return s && s->isMuted();
        };
        shared.volumeChange = [volume](const QString& name, double level) {
            if (const auto v = volume.lock())
                v->add(VolumeChange{name, level});
        };
        shared.volumeRemove = [volume](const QString& name) {
            if (const auto v = volume.lock())
                v->add(VolumeRemove{name});
        };
        return std::make_shared<EngineRoomMediaFactory>(std::move(shared));
    });
}
