/*
 * Keeps the lobby's list of room groups current and reports changes as states. The list comes from
 * a full fetch, which totals the users, resolves orders and sorts, and is patched by room_changed
 * socket events; other socket events start a new fetch or reload the look. Both paths work on the
 * shared m_countries and then add events, whose handlers emit the states. Continuations use the
 * bloc as context, so they run in its thread and not after its destruction.
 */
#include "features/home/presentation/bloc/home_bloc.h"

#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/functions/console.h"
#include "core/functions/saturating.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"

#include "socket_io_client.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <exception>

namespace lobby {

// The order counts: the event handlers are registered first because the fetch at the end adds
// LoadingUpdate, and socketInit needs m_socket to exist.
HomeBloc::HomeBloc(GetAllCountriesUseCase getAllCountries, std::shared_ptr<LobbyLook> look,
                   SetFavRoomUSeCase setFavRoom, const QUrl& socketBase, QObject* parent)
    : Bloc(HomeInitiate{}, parent),
      m_getAllCountries(std::move(getAllCountries)),
      m_look(std::move(look)),
      m_setFavRoom(std::move(setFavRoom))
{
    on<LoadingUpdate>([this](const LoadingUpdate& e) {
        m_loading = e.loading;
        emitState(LoadingSuccess{});
    });
    on<CountryListUpdate>([this](const CountryListUpdate& e) {
        emitState(CountyListUpdateLoading{});
        // An event without a list puts in an empty one, since the fetch and onRoomChanged
        // dereference m_countries.
        m_countries = e.countries ? e.countries : std::make_shared<QList<CountryPtr>>();
        emitState(CountyListUpdateSuccess{});
    });
    on<SetFavRoom>([this](const SetFavRoom& e) {
        emitState(SetFavRoomLoading{});
        // The toggled value is dropped: the success state does not say whether the room was added
        // or removed.
        m_setFavRoom(e.model).then(this, [this](const Result<bool>& toggled) {
            if (toggled.isFailure()) {
                consolePrint(QStringLiteral("favourite toggle failed: ") + toggled.error());
                emitState(SetFavRoomFailure{});
                return;
            }
            emitState(SetFavRoomSuccess{});
        });
    });
    on<SearchRoomUpdate>([this](const SearchRoomUpdate& e) {
        emitState(SearchRoomLoading{});
        m_searchResults.clear();
        // When two pairs hold the same room record, the first one stays and with it its group.
        for (const FavRoomModel& pair : e.results)
            addUniquePair(m_searchResults, pair);
        emitState(SearchRoomSuccess{});
    });
    on<GetEnterIcons>([this](const GetEnterIcons&) {
        emitState(GetAppInfoLoading{});
        if (!m_look) {
            emitState(GetAppInfoFailure{});
            return;
        }
        m_look->reloadEnterIcons().then(this, [this](LobbyLook::Reload outcome) {
            answerLookReload(outcome, QStringLiteral("enter icons"));
        });
    });
    on<GetAppInfo>([this](const GetAppInfo&) {
        if (!m_look) {
            emitState(GetAppInfoFailure{});
            return;
        }
        m_look->reloadAppInfo().then(this, [this](LobbyLook::Reload outcome) {
            answerLookReload(outcome, QStringLiteral("app info"));
        });
    });

    SocketIoOptions options;
    options.path = kSocketPath;
    m_socket = new SocketIoClient(socketBase.isEmpty() ? SystemSettings::instance().restBase() : socketBase,
                                  options, this);
    socketInit();
    fetchCountryRoomDetails(true);
}

HomeBloc::~HomeBloc() = default;

void HomeBloc::onClose()
{
    if (m_socket)
        m_socket->dispose();
}

void HomeBloc::answerLookReload(LobbyLook::Reload outcome, const QString& what)
{
    switch (outcome) {
    case LobbyLook::Reload::Replaced:
        emitState(GetAppInfoSuccess{});
        break;
    case LobbyLook::Reload::Failed:
        emitState(GetAppInfoFailure{});
        break;
    case LobbyLook::Reload::Unreadable:
        // The answer could not be read at all: the handler ends without a state.
        consolePrint(QStringLiteral("the ") + what + QStringLiteral(" answer could not be read"));
        break;
    }
}

void HomeBloc::socketInit()
{
    consoleDebug(QStringLiteral("on connect"));
    m_socket->on(QStringLiteral("connect"), [](const QJsonArray&) { consoleDebug(QStringLiteral("connect")); });
    m_socket->on(QStringLiteral("disconnect"), [](const QJsonArray&) { consoleDebug(QStringLiteral("disconnect")); });
    m_socket->on(QStringLiteral("room_changed"), [this](const QJsonArray& args) { onRoomChanged(args); });
    m_socket->on(QStringLiteral("groups_refresh"), [this](const QJsonArray&) { fetchCountryRoomDetails(false); });
    m_socket->on(QStringLiteral("settings_refresh"), [this](const QJsonArray&) {
        add(GetAppInfo{});
        add(GetEnterIcons{});
    });
}

void HomeBloc::sumUsers(const QList<CountryPtr>& groups, bool resolveOrders)
{
    for (const CountryPtr& group : groups) {
        qint64 total = 0;
        for (const RoomPtr& room : group->rooms)
            total = saturatingAdd(total, room->usersCount);
        group->userTotal = total;
        // Replaces the marker -1 by the total: rooms with 5 and 7 users give order 12. An absent
        // order does not equal -1 and stays absent.
        if (resolveOrders && group->order == Country::kOrderByUsers)
            group->order = total;
    }
}

void HomeBloc::sortByOrder(QList<CountryPtr>& groups)
{
    // Higher orders come first, a missing one counts as 0, and the stable sort keeps the answer
    // order among equals. Must run after sumUsers, or a group still at -1 would land below those
    // at 0 instead of at its user total.
    std::stable_sort(groups.begin(), groups.end(), [](const CountryPtr& a, const CountryPtr& b) {
        return a->order.value_or(0) > b->order.value_or(0);
    });
}

QFuture<bool> HomeBloc::fetchCountryRoomDetails(bool withLoading)
{
    // If request 2 starts while 1 is running, answer 1 finds the number at 2 and is dropped. That
    // keeps two answers from being appended to the one list, which is cleared at the start of a
    // request and not again on its answer.
    const quint64 generation = ++m_fetchGeneration;
    m_countries->clear();
    if (withLoading)
        add(LoadingUpdate{true});
    return m_getAllCountries().then(this, [this, generation](const Result<QList<CountryPtr>>& answer) {
        if (generation != m_fetchGeneration) {
            consolePrint(QStringLiteral("a newer room list request is running: this answer is dropped"));
            return false;
        }
        if (answer.isFailure()) {
            showFetchError(answer.error());
            return false;
        }
        try {
            // The copied list can be sorted without touching the answer, but its pointers lead to
            // the same group records, which sumUsers changes in place.
            QList<CountryPtr> groups = answer.value();
            sumUsers(groups, true);
            sortByOrder(groups);
            m_countries->append(groups);
            add(CountryListUpdate{m_countries});
            add(LoadingUpdate{false});
            return true;
        } catch (const std::exception& e) {
            consolePrint(QString::fromUtf8(e.what()));
            add(LoadingUpdate{true});
            return false;
        }
    });
}

void HomeBloc::showFetchError(const QString& failure)
{
    consolePrint(kErrorTitle + QStringLiteral(": ") + failure);
    // Black stands in when there is no look. The background also picks the text colour: lightness
    // 0 gives white text, lightness 1 black.
    const QColor background =
        m_look ? Constants::convertToColor(m_look->text(QStringLiteral("rgb_bottom_main")).value_or(QString()))
               : QColor(Qt::black);
    DialogRegistry::instance().registerDialog(kErrorDialog, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Home/LobbyErrorDialog.qml")));
    NavigationService::instance().showDialog(
        kErrorDialog, QVariantMap{
                          {QStringLiteral("title"), kErrorTitle},
                          {QStringLiteral("message"), QStringLiteral("error : ") + failure},
                          {QStringLiteral("backgroundColor"), background},
                          // Legible on whatever colour the server chose.
                          {QStringLiteral("textColor"), background.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white)},
                      });
}

void HomeBloc::onRoomChanged(const QJsonArray& args)
{
    // An empty argument list, a first argument that is no object and a missing "data" end alike as
    // a value that is no object, so the one check below covers them.
    const QJsonValue data = args.isEmpty() ? QJsonValue() : args.first().toObject().value(QStringLiteral("data"));
    if (!data.isObject()) {
        consolePrint(QStringLiteral("room_changed without a room: ignored"));
        return;
    }
    const Result<Room> read = Room::tryFromJson(data.toObject());
    if (read.isFailure()) {
        consolePrint(QStringLiteral("room_changed with an unreadable room: ") + read.error());
        return;
    }
    const RoomPtr changed = std::make_shared<Room>(read.value());
    // A room without an id names no room of the list.
    if (changed->sId) {
        // The const view keeps the loop from detaching the outer QList; the inner loop takes
        // writable references because it exchanges the pointers. The same id may stand in several
        // groups, so the search does not stop at the first match.
        for (const CountryPtr& group : std::as_const(*m_countries)) {
            for (RoomPtr& room : group->rooms) {
                if (room->sId == changed->sId)
                    room = changed;
            }
        }
    }
    // Totals are renewed but orders and positions stay: a group placed by 12 users keeps order 12
    // when its total becomes 15, until the next fetch.
    sumUsers(*m_countries, false);
    add(CountryListUpdate{m_countries});
    add(LoadingUpdate{false});
}

} // namespace lobby
