/*
 * Translates the RoomBloc's states into the status, terms or error text that the terms pages
 * understand, and sends their requests back as events; the answer comes through the state change,
 * not from the call.
 */
#include "features/welcome/bridge/lobby_terms_source.h"

LobbyTermsSource::LobbyTermsSource(std::shared_ptr<lobby::RoomBloc> bloc, QObject* parent)
    : TermsSource(parent)
    , m_bloc(std::move(bloc))
{
    connect(m_bloc.get(), &BlocBase::stateChanged, this, &LobbyTermsSource::follow);
    // The signal reports only later changes, so the state the bloc already has is published here
    // once.
    follow();
}

void LobbyTermsSource::getTerms()
{
    m_bloc->add(lobby::GetTerms{});
}

void LobbyTermsSource::follow()
{
    const lobby::RoomState& state = m_bloc->state();
    if (std::holds_alternative<lobby::GetTermsLoading>(state))
        publish(Status::Loading);
    else if (const auto* ok = std::get_if<lobby::GetTermsSuccess>(&state))
        publish(Status::Loaded, ok->terms);
    else if (const auto* failed = std::get_if<lobby::GetTermsFailure>(&state))
        publish(Status::Failed, failed->error);
    else
        publish(Status::Other);
}
