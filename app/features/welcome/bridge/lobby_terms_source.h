#pragma once
// The terms pages' TermsSource over the lobby's RoomBloc: a request is its GetTerms event, and
// every state it emits is passed on (the favourite toggle's states as Other).

#include "features/home/presentation/bloc/room_bloc.h"
#include "features/welcome/terms_source.h"

#include <memory>

class LobbyTermsSource : public TermsSource {
public:
    explicit LobbyTermsSource(std::shared_ptr<lobby::RoomBloc> bloc, QObject* parent = nullptr);

    void getTerms() override;

private:
    void follow();

    std::shared_ptr<lobby::RoomBloc> m_bloc;
};
