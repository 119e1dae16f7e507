#include "user_change_profile_bloc.h"

UserChangeProfileBloc::UserChangeProfileBloc(QObject* parent) : Bloc(UserChageProfileInitial{}, parent)
{
    // Events are accepted and have no effect.
    on<UserChageProfileEvent>([](const UserChageProfileEvent&) {});
}
