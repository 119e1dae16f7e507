/*
 * Holds a single muted flag as its state, starting unmuted, and emits a new state for each switch.
 */
#pragma once
// The room's sound-output switch: true while everything heard from the room is muted.

#include "cubit.h"

#include <variant>

struct SpeakerInitial {
    bool muted = false;

    SpeakerInitial copyWith(bool value) const { return SpeakerInitial{value}; }
};
using SpeakerState = std::variant<SpeakerInitial>;

class SpeakerCubit : public Cubit<SpeakerState> {
public:
    explicit SpeakerCubit(QObject* parent = nullptr) : Cubit(SpeakerInitial{false}, parent) {}

    // The flag is the inverse of the method names: enabling emits muted = false, disabling emits
    // true.
    void enableSpeaker() { emitState(std::get<SpeakerInitial>(state()).copyWith(false)); }
    void disableSpeaker() { emitState(std::get<SpeakerInitial>(state()).copyWith(true)); }

    bool isMuted() const { return std::get<SpeakerInitial>(state()).muted; }
};
