/*
 * Feeds the home page from two sources: the lobby controller's groups and the favourites stored in
 * the local database. A change in either leads to refresh(), which rebuilds the cards, panel,
 * colours and totals and then emits changed(). The group cards are set first, because the rooms
 * panel and the totals read the groups back from that model. Clicks on room cards come back
 * through the actions set in attach(): opening leads to the entry dialog, and the favourite action
 * goes to the database or, for search cards, to the controller.
 */
#include "features/home/presentation/view_models/home_page_model.h"

#include "core/functions/saturating.h"

#include "features/home/data/models/entry_dialog_room_model.h"
#include "features/home/presentation/bloc/home_bloc.h"
#include "features/home/presentation/view_models/lobby_colors.h"
#include "features/home/presentation/view_models/lobby_images.h"
#include "features/home/presentation/view_models/lobby_links.h"

#include "core/constants/constants.h"
#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/fav_room_dao.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/theme/room_theme_catalog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>

#include <algorithm>
#include <exception>

namespace lobby {

namespace {

// The group whose rooms panel always shows the "no favourite rooms" text.
const QString kFavouritesGroupId = QStringLiteral("1");
// Each entry dialog opened from this page carries this same tag, whichever room was clicked.
const QString kEntryControllerTag = QStringLiteral("room1");

QString colourText(const QColor& c) { return c.name(QColor::HexRgb); }

} // namespace

HomePageModel::HomePageModel(QObject* parent) : QObject(parent)
{
    // A lookup that throws leaves m_bloc null instead of failing the construction. The page then
    // has no groups or search results, and loading() stays true.
    try {
        m_bloc = appServiceLocator().get<HomeBloc>();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The home page has no lobby controller: ") + QString::fromUtf8(e.what()));
    }
    attach();
}

HomePageModel::HomePageModel(std::shared_ptr<HomeBloc> bloc, QObject* parent)
    : QObject(parent), m_bloc(std::move(bloc))
{
    attach();
}

HomePageModel::~HomePageModel() = default;

void HomePageModel::attach()
{
    m_rooms.setActions([this](const FavRoomModel& p) { openRoom(p, CardForm::Panel); },
                       [this](const FavRoomModel& p) { toggleStoredFavourite(p); });
    m_favourites.setActions([this](const FavRoomModel& p) { openRoom(p, CardForm::Panel); },
                            [this](const FavRoomModel& p) { toggleStoredFavourite(p); });
    // Search cards toggle through the controller and do not touch m_database, unlike the cards of
    // the other two lists. A missing room or group id is sent as an empty string.
    m_searchResults.setActions([this](const FavRoomModel& p) { openRoom(p, CardForm::Search); },
                               [this](const FavRoomModel& p) {
                                   if (m_bloc)
                                       m_bloc->add(SetFavRoom{{p.room->sId.value_or(QString()),
                                                               p.country->sId.value_or(QString())}});
                               });
    if (m_bloc)
        connect(m_bloc.get(), &BlocBase::stateChanged, this, &HomePageModel::refresh);
    // The refresh that follows does not depend on the database having opened, so the controller's
    // groups can be loaded into the models meanwhile.
    openDatabase();
    refresh();
}

void HomePageModel::openDatabase()
{
    // Passing this as the context runs the continuation in the page's thread and drops it if the
    // page is destroyed first, which the captured pointer needs.
    AppDatabaseFactory::databaseBuilder().build().then(this, [this](const Result<std::shared_ptr<AppDatabase>>& opened) {
        if (opened.isFailure()) {
            // The page keeps its waiting view.
            consolePrint(QStringLiteral("The home page could not open the local database: ") + opened.error());
            return;
        }
        m_database = opened.value();
        m_favSubscription = m_database->favRoomDao().watchFavRooms().listen(this, [this](const Result<QList<FavRoom>>& rows) {
            // A failed read keeps the rows received last, so the favourites do not vanish because
            // of one error.
            if (rows.isFailure()) {
                consolePrint(QStringLiteral("The favourite rooms could not be read: ") + rows.error());
                return;
            }
            m_favRows = rows.value();
            refresh();
        });
        // The view depends on the database being ready, so its opening is announced without
        // waiting for the first rows.
        emit changed();
    });
}

QString HomePageModel::view() const
{
    // Search results come before the database check and can therefore show while it is still
    // opening. A search that found nothing falls through to the view that would be shown without
    // it.
    if (m_searching && !m_searchResults.pairs().isEmpty())
        return kSearchView;
    if (!databaseReady())
        return kWaitingView;
    return m_showFavourites ? kFavouritesView : kGroupsView;
}

bool HomePageModel::loading() const { return m_bloc ? m_bloc->loading() : true; }

bool HomePageModel::roomsPanelEmpty() const
{
    // The favourites group counts as empty whatever it holds: with id "1" and five rooms this is
    // still true, and the panel gets no cards.
    return !m_shownGroup || m_shownGroup->sId == kFavouritesGroupId || m_shownGroup->rooms.isEmpty();
}

void HomePageModel::refresh()
{
    // The controller empties and refills its list in place. This copy keeps its own sequence of
    // groups through that, but the group objects themselves are still shared.
    const QList<CountryPtr> groups = m_bloc ? m_bloc->countryList() : QList<CountryPtr>();
    m_groups.setGroups(groups);
    refreshLook();
    refreshRoomsPanel(false);

    QSet<QString> favouriteIds;
    // The ids come from the stored rows for all three lists, including the search cards, whose
    // toggle goes through the controller.
    for (const FavRoom& row : std::as_const(m_favRows))
        favouriteIds.insert(row.roomId);
    for (RoomCardListModel* list : {&m_rooms, &m_favourites, &m_searchResults})
        list->setFavouriteIds(favouriteIds);
    m_favourites.setPairs(resolveFavourites(m_favRows, groups));
    m_searchResults.setPairs(m_bloc ? m_bloc->searchResults() : QList<FavRoomModel>());
    refreshTotals();
    emit changed();
}

void HomePageModel::refreshRoomsPanel(bool resort)
{
    const QList<CountryPtr>& groups = m_groups.groups();
    // The selection is a position, not a group, so after a new fetch the same index can show a
    // different group. An index outside the list shows none.
    const CountryPtr group =
        m_selectedGroupIndex >= 0 && m_selectedGroupIndex < groups.size() ? groups.at(m_selectedGroupIndex) : nullptr;
    // A newly shown group is sorted, busiest room first; a room that changed in place keeps its row.
    if (group && (resort || group != m_shownGroup)) {
        // This reorders the rooms inside the shared group object, so other holders of the group
        // see the new order too. Equal counts keep their places: 3, 9, 3 becomes 9, 3, 3 with the
        // earlier 3 still ahead.
        std::stable_sort(group->rooms.begin(), group->rooms.end(),
                         [](const RoomPtr& a, const RoomPtr& b) { return a->usersCount > b->usersCount; });
    }
    // This must be set before roomsPanelEmpty() is asked, since that method reads it. Its false
    // answer is also what guarantees that group is not null in the loop below.
    m_shownGroup = group;
    QList<FavRoomModel> pairs;
    if (!roomsPanelEmpty()) {
        for (const RoomPtr& room : std::as_const(group->rooms))
            pairs.append(FavRoomModel{group, room});
    }
    m_rooms.setPairs(pairs);
}

void HomePageModel::refreshLook()
{
    const std::shared_ptr<LobbyLook> look = m_bloc ? m_bloc->look() : nullptr;
    // A missing controller, look or text all end as no value here, so the callers below need just
    // one fallback.
    const auto text = [&look](const char* key) {
        return look ? look->text(QString::fromLatin1(key)) : std::nullopt;
    };
    m_topColor = Constants::convertToColor(text("rgb_top_main").value_or(QString()));
    m_bottomColor = Constants::convertToColor(text("rgb_bottom_main").value_or(QString()));
    const QJsonObject appInfo = look ? look->appInfo() : QJsonObject();
    // An empty object is passed on as no value, which treats a look without app info like a
    // missing look.
    m_groupsFrameColor = Constants::groupsFrameColor(appInfo.isEmpty() ? std::nullopt : std::optional<QJsonObject>(appInfo));
    m_dividerColor = lobby::dividerColor(text("rgb_rooms_divider"));
    const QString special = remoteImage(text("special_icon"));
    const QString gold = remoteImage(text("gold_icon"));
    for (RoomCardListModel* list : {&m_rooms, &m_favourites, &m_searchResults})
        list->setBadges(special, gold);
}

void HomePageModel::refreshTotals()
{
    const LobbyTotals totals = lobbyTotals(m_groups.groups());
    m_totalUsers = totals.users;
    m_totalRooms = totals.rooms;
}

HomePageModel::LobbyTotals HomePageModel::lobbyTotals(const QList<CountryPtr>& groups)
{
    // A room that several groups list counts once towards the users; rooms count by their names.
    QSet<QString> roomIds;
    QSet<QString> roomNames;
    qint64 users = 0;
    for (const CountryPtr& group : groups) {
        for (const RoomPtr& room : std::as_const(group->rooms)) {
            // The name goes in before the check for repeats, so a known id under a second name
            // still adds to the room count. Rooms without a name share the empty string and count
            // as one.
            roomNames.insert(room->name.value_or(QString()));
            // A room with id "7" and 10 users listed by two groups adds 10, not 20. Without an id
            // a repeat cannot be recognised, so such a room adds its users each time it is listed.
            if (room->sId) {
                if (roomIds.contains(*room->sId))
                    continue;
                roomIds.insert(*room->sId);
            }
            users = saturatingAdd(users, room->usersCount);
        }
    }
    return {users, int(roomNames.size())};
}

QList<FavRoomModel> HomePageModel::searchRooms(const QList<CountryPtr>& groups, const QString& text)
{
    QList<FavRoomModel> found;
    // An empty text is contained in every string, so without this exit clearing the search would
    // match nearly the whole lobby.
    if (text.isEmpty())
        return found;
    const auto matches = [&text](const std::optional<QString>& field) {
        // Case matters: "vip" does not find "VIP room". A missing field does not match.
        return field && field->contains(text, Qt::CaseSensitive);
    };
    for (const CountryPtr& group : groups) {
        for (const RoomPtr& room : std::as_const(group->rooms)) {
            if (matches(room->name) || matches(room->serial) || matches(room->sId))
                addUniquePair(found, FavRoomModel{group, room});
        }
    }
    return found;
}

QList<FavRoomModel> HomePageModel::resolveFavourites(const QList<FavRoom>& rows, const QList<CountryPtr>& groups)
{
    QList<FavRoomModel> pairs;
    // The result keeps the order of the stored rows. A row whose group or room is not in the
    // current list is passed over but stays in m_favRows, so it can show again on a refresh after
    // the groups return.
    for (const FavRoom& row : rows) {
        const auto group = std::find_if(groups.cbegin(), groups.cend(),
                                        [&row](const CountryPtr& g) { return g->sId == row.countryId; });
        if (group == groups.cend())
            continue;
        // The room is looked for only in the group stored with it; the same id under another group
        // is not found.
        const auto room = std::find_if((*group)->rooms.cbegin(), (*group)->rooms.cend(),
                                       [&row](const RoomPtr& r) { return r->sId == row.roomId; });
        if (room != (*group)->rooms.cend())
            pairs.append(FavRoomModel{*group, *room});
    }
    return pairs;
}

void HomePageModel::search(const QString& text)
{
    m_searchText = text;
    m_searching = !text.isEmpty();
    // This announces the text and the search flag. The results take a longer way, through the
    // controller's event and the refresh() that its state change sets off; an empty text takes it
    // too, with an empty list.
    emit changed();
    if (m_bloc)
        m_bloc->add(SearchRoomUpdate{searchRooms(m_bloc->countryList(), text)});
}

void HomePageModel::endSearch()
{
    // Without a search text there is nothing to clear, so changing views adds no needless event to
    // the controller.
    if (!m_searchText.isEmpty())
        search(QString());
}

void HomePageModel::showGroupsView()
{
    // Ending the search clears m_searching; otherwise view() could go on returning the search view
    // and hide the switch.
    endSearch();
    m_showFavourites = false;
    emit changed();
}

void HomePageModel::showFavouritesView()
{
    endSearch();
    m_showFavourites = true;
    emit changed();
}

void HomePageModel::selectGroup(int index)
{
    // An index outside the list leaves the current selection and its panel as they are.
    if (index < 0 || index >= m_groups.groups().size())
        return;
    m_selectedGroupIndex = index;
    // Asking for a new sort makes a second click on the shown group reorder its rooms by their
    // present user counts.
    refreshRoomsPanel(true);
    emit changed();
}

void HomePageModel::setLanguage(const QString& locale)
{
    if (Localization* loc = Localization::current())
        loc->setLocale(locale);
}

void HomePageModel::openSettings()
{
    NavigationService::instance().push(kSettingsRoute, QVariantMap{
                                                           {QStringLiteral("mainColor"), m_bottomColor},
                                                           {QStringLiteral("secondColor"), m_topColor},
                                                           {QStringLiteral("windowId"), QString()},
                                                       });
}

void HomePageModel::selectSalesRoom()
{
    const QList<CountryPtr>& groups = m_groups.groups();
    // The first group of the sales type in list order is taken; when there is none, the selection
    // stays.
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i)->type == Country::kSalesGroupType) {
            selectGroup(i);
            return;
        }
    }
}

void HomePageModel::openPayment()
{
    const std::shared_ptr<LobbyLook> look = m_bloc ? m_bloc->look() : nullptr;
    openWhatsapp(look ? look->text(QStringLiteral("whatsapp_number")).value_or(QString()) : QString());
}

void HomePageModel::reloadList()
{
    if (m_bloc)
        m_bloc->fetchCountryRoomDetails(true);
}

void HomePageModel::openAbout()
{
    // The terms page takes no arguments of its own.
    NavigationService::instance().push(kTermsRoute);
}

// Gathers what the entry dialog needs and opens it; the room is not entered here. The form decides
// only which debug lines are written, and both forms open the same dialog with the same arguments.
void HomePageModel::openRoom(const FavRoomModel& pair, CardForm form)
{
    const Room& room = *pair.room;
    const InsideStyle style = room.insideStyle.value_or(InsideStyle{});
    const RoomThemeChromeColors chrome = RoomThemeCatalog::resolveChrome(
        style.background1.value_or(QString()), style.background2.value_or(QString()), style.border1.value_or(QString()),
        style.fontColor.value_or(QString()), style.themeId);
    // The "null" text is for the console alone; the lock message is not handed to the dialog.
    const QString lockMsg = room.lockMsg.value_or(QStringLiteral("null"));
    if (form == CardForm::Panel) {
        consoleDebug(QStringLiteral("roomModel.lock_msg ") + lockMsg + QStringLiteral(", ")
                     + (room.lockStatus ? QString::number(*room.lockStatus) : QStringLiteral("null")));
        consoleDebug(QStringLiteral("room id: ") + room.sId.value_or(QStringLiteral("null"))
                     + QStringLiteral(", meeting roomId: ") + room.meetingRef.value_or(QStringLiteral("null")));
    } else {
        consoleDebug(QStringLiteral("roomModel.lock_msg ") + lockMsg);
        consoleDebug(QStringLiteral("roomLockMsg ") + lockMsg + QStringLiteral(", isMeeting ")
                     + (room.isMeeting.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"))
                     + QStringLiteral(", fontColor: ") + colourText(chrome.fontColor) + QStringLiteral(", secondColor: ")
                     + colourText(chrome.background2Color) + QStringLiteral(", mainColor: ")
                     + colourText(chrome.background1Color) + QStringLiteral(", roomName: ")
                     + room.name.value_or(QStringLiteral("null")));
    }
    EntryDialogRoomModel entry;
    entry.roomId = room.sId.value_or(QString());
    entry.countryId = pair.country->sId.value_or(QString());
    entry.roomName = room.name.value_or(QString());
    entry.controllerTag = kEntryControllerTag;
    entry.roomIsMeeting = room.isMeeting.value_or(false);
    entry.mainColor = chrome.background1Color;
    entry.secondColor = chrome.background2Color;
    entry.fontColor = chrome.fontColor;
    NavigationService::instance().showDialog(kEntryDialog, entry.toVariantMap());
}

void HomePageModel::toggleStoredFavourite(const FavRoomModel& pair)
{
    // A click before the database has opened does nothing, nor does one on a room without an id,
    // as there is no key to find its row by.
    if (!m_database || !pair.room->sId)
        return;
    const QString roomId = *pair.room->sId;
    const QString countryId = pair.country->sId.value_or(QString());
    // The continuations hold their own share of the database, so it lives until the write has
    // finished even if the page goes first.
    std::shared_ptr<AppDatabase> db = m_database;
    // The page is the context of this step, so if it is destroyed before the lookup answers,
    // nothing is written.
    db->favRoomDao().getFavRoomById(roomId).then(this, [db, roomId, countryId](const Result<std::optional<FavRoom>>& row) {
        if (row.isFailure()) {
            consolePrint(QStringLiteral("roomFav: ") + row.error());
            return;
        }
        consoleDebug(QStringLiteral("roomFav: ") + (row.value() ? row.value()->roomId : QStringLiteral("null")));
        // The stored row decides the direction, not the star on the card: a row found is deleted,
        // and none found means one is inserted.
        QFuture<VoidResult> write = row.value() ? db->favRoomDao().deleteFavRoom(roomId)
                                                : db->favRoomDao().insertFavRoom(FavRoom::optional(roomId, countryId));
        // The live queries bring the change to the stars and the favourites view.
        write.then(qApp, [db](const VoidResult& done) {
            // The application object is the context here, so a failed write is still reported
            // after the page is gone.
            if (done.isFailure())
                consolePrint(QStringLiteral("The favourite could not be changed: ") + done.error());
        });
    });
}

} // namespace lobby
