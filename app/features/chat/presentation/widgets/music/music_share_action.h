#pragma once
// The share menu's music entry on the public page: checks that nothing else is shared and that the
// user is on the microphone, lets the user pick a song and how it plays, uploads it with a
// progress dialog and shares the returned address with the room.

#include <functional>

class ChatBloc;

namespace music_share {

// The grey notice for a user who is not on the microphone.
inline constexpr const char* kNotOnMicNotice = "الميزة متاحة للاشخاص علي المايك";

void musicTapped(ChatBloc& bloc);

// Plugs musicTapped into the composer's share menu, so that its music tile shows.
void installInComposer();

} // namespace music_share
