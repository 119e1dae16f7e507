#pragma once
// The lobby's shared controller for the terms pages (the terms text) and for the favourite item of
// the room menus (toggles the current room). One instance for the run, so every screen sees the
// state of whichever event ran last.

#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/domain/use_cases/get_terms_use_case.h"
#include "features/home/presentation/bloc/room_event.h"
#include "features/home/presentation/bloc/room_state.h"

#include "bloc.h"

namespace lobby {

class RoomBloc : public Bloc<RoomEvent, RoomState> {
public:
    RoomBloc(GetTermsUseCase getTerms, SetFavRoomUSeCase setFavRoom, QObject* parent = nullptr);

    // The group of the room being entered; the entry action sets it before it opens a normal room.
    QString countryId() const { return m_countryId; }
    void setCountryId(const QString& countryId) { m_countryId = countryId; }

private:
    GetTermsUseCase m_getTerms;
    SetFavRoomUSeCase m_setFavRoom;
    QString m_countryId;
};

} // namespace lobby
