#pragma once
// The room media of the run in the service locator: the machine's media devices and the factory
// of each room window's media client over the media server of the settings. Needs the locator's
// SpeakerCubit and VolumeBloc.

class ServiceLocator;

void registerRoomMedia(ServiceLocator& locator);
