#pragma once
// The lobby's state holder: fetches the groups of rooms, works out each group's user total and the
// order of the groups, keeps the home page's search results, toggles favourites for the search
// cards, and follows the receive-only lobby channel "/home-io" ("room_changed", "groups_refresh",
// "settings_refresh"). One instance for the run: creating it starts the first fetch and opens the
// channel.

#include "features/home/domain/repository/lobby_look.h"
#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/domain/use_cases/get_all_countries_use_case.h"
#include "features/home/presentation/bloc/home_event.h"
#include "features/home/presentation/bloc/home_state.h"

#include "bloc.h"

#include <QtCore/QFuture>
#include <QtCore/QJsonArray>
#include <QtCore/QUrl>

#include <memory>

class SocketIoClient;

namespace lobby {

class HomeBloc : public Bloc<HomeEvent, HomeState> {
public:
    static inline const QString kSocketPath = QStringLiteral("/home-io");
    static inline const QString kErrorDialog = QStringLiteral("lobbyError");
    static inline const QString kErrorTitle = QStringLiteral("error in get countries");

    // The channel goes to socketBase (the REST base when empty).
    HomeBloc(GetAllCountriesUseCase getAllCountries, std::shared_ptr<LobbyLook> look, SetFavRoomUSeCase setFavRoom,
             const QUrl& socketBase = {}, QObject* parent = nullptr);
    ~HomeBloc() override;

    // Set while the group list is being fetched with the loading indication; true at creation.
    bool loading() const { return m_loading; }
    // The groups, highest order first. The list object lives as long as the controller; a fetch
    // empties it and fills it again in place.
    const QList<CountryPtr>& countryList() const { return *m_countries; }
    const QList<FavRoomModel>& searchResults() const { return m_searchResults; }
    const std::shared_ptr<LobbyLook>& look() const { return m_look; }
    SocketIoClient* socket() const { return m_socket; }

    // Empties the list and fetches it again; true when this fetch filled the list. An answer that
    // arrives after a newer fetch has started is dropped (false), so the list always holds the
    // groups of one answer.
    QFuture<bool> fetchCountryRoomDetails(bool withLoading = true);

    // Each group's user total from its rooms; a group of order -1 takes its total as its order.
    static void sumUsers(const QList<CountryPtr>& groups, bool resolveOrders);
    // Highest order first, a missing order counting as 0; equal orders keep answer order.
    static void sortByOrder(QList<CountryPtr>& groups);

protected:
    void onClose() override;

private:
    using CountryList = std::shared_ptr<QList<CountryPtr>>;

    void socketInit();
    void onRoomChanged(const QJsonArray& args);
    void showFetchError(const QString& failure);
    void answerLookReload(LobbyLook::Reload outcome, const QString& what);

    GetAllCountriesUseCase m_getAllCountries;
    std::shared_ptr<LobbyLook> m_look;
    SetFavRoomUSeCase m_setFavRoom;

    bool m_loading = true;
    CountryList m_countries = std::make_shared<QList<CountryPtr>>();
    QList<FavRoomModel> m_searchResults;
    quint64 m_fetchGeneration = 0;
    SocketIoClient* m_socket = nullptr;
};

} // namespace lobby
