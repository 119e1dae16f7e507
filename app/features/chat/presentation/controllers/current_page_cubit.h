#pragma once
// The shown chat page of the room window: 0 is the public chat, 1 and up the open private tabs.

#include "cubit.h"

#include <variant>

struct CurrentPageInitial {
    int index = 0;
};
using CurrentPageState = std::variant<CurrentPageInitial>;

class CurrentPageCubit : public Cubit<CurrentPageState> {
public:
    explicit CurrentPageCubit(QObject* parent = nullptr) : Cubit(CurrentPageInitial{0}, parent) {}

    // Any index is taken; the same index again still emits a new state.
    void setNewPage(int index)
    {
        currentIndex = index;
        emitState(CurrentPageInitial{index});
    }

    // The last index set, for callers that read it without listening.
    int currentIndex = 0;
};
