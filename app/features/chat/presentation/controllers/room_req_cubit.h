#pragma once
// Whether the room window's entry-request panel is shown.

#include "cubit.h"

#include <variant>

struct RoomReqInitial {
    bool show = false;
};
struct RoomReqUpdated {
    bool show = false;
};
using RoomReqState = std::variant<RoomReqInitial, RoomReqUpdated>;

class RoomReqCubit : public Cubit<RoomReqState> {
public:
    explicit RoomReqCubit(QObject* parent = nullptr) : Cubit(RoomReqInitial{false}, parent) {}

    void updateRoomReq(bool show)
    {
        isShown = show;
        emitState(RoomReqUpdated{show});
    }

    // The panel is shown only after an update with true.
    bool panelVisible() const
    {
        const auto* updated = std::get_if<RoomReqUpdated>(&state());
        return updated && updated->show;
    }

    // The last flag set, for callers that read it without listening.
    bool isShown = false;
};
