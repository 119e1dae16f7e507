/*
 * Each event emits a loading state at once and then, when the use case's future finishes, one
 * success or failure state. The handlers do not wait, so a second event can start before the first
 * has answered, and their states then mix.
 */
#include "features/home/presentation/bloc/room_bloc.h"

#include "core/functions/console.h"

namespace lobby {

RoomBloc::RoomBloc(GetTermsUseCase getTerms, SetFavRoomUSeCase setFavRoom, QObject* parent)
    : Bloc(RoomInitial{}, parent), m_getTerms(std::move(getTerms)), m_setFavRoom(std::move(setFavRoom))
{
    on<GetTerms>([this](const GetTerms&) {
        emitState(GetTermsLoading{});
        m_getTerms().then(this, [this](const Result<QString>& terms) {
            if (terms.isFailure())
                emitState(GetTermsFailure{terms.error()});
            else
                emitState(GetTermsSuccess{terms.value()});
        });
    });
    on<AddToFav>([this](const AddToFav& e) {
        emitState(AddToFavLoading{});
        // The group id is read here, so setCountryId must have run before this event is handled.
        m_setFavRoom(SetFavRoomModel{e.roomId, m_countryId}).then(this, [this](const Result<bool>& toggled) {
            if (toggled.isFailure()) {
                consolePrint(QStringLiteral("favourite toggle failed: ") + toggled.error());
                emitState(AddToFavFailure{});
                return;
            }
            emitState(AddToFavSuccess{toggled.value()});
        });
    });
}

} // namespace lobby
