#pragma once
// The title of the open room window; empty while no room window is open.

#include "cubit.h"

#include <QtCore/QString>

class RoomTitleCubit : public Cubit<QString> {
public:
    explicit RoomTitleCubit(QObject* parent = nullptr) : Cubit(QString(), parent) {}

    // The room windows set the title directly: the room's name on opening, "" on closing.
    using Cubit::emitState;
};
