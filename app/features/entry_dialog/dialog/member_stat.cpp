/*
 * Drives one entry into a room or meeting, from the typed name and passwords to the opened window.
 * enterAction() checks the name, onEnter() gathers the settings and identifiers step by step, and
 * handOver() gives the finished query to the room's or the meeting's controller. The answer
 * returns through a callback or through onChatState() and ends in navigateToChat() or
 * openMeeting(). m_isLoading ties this together: it is set while an entry is under way, and
 * clearing it makes late answers count as cancelled. Names and passwords are read from
 * GeneralInfo's static cache, which the edit methods keep current.
 */
#include "features/entry_dialog/dialog/member_stat.h"
#include "features/room/room_media_factory.h"

#include "features/entry_dialog/dialog/data/entry_dialog_repo.h"
#include "features/entry_dialog/accounts/room_entry_name_validator.h"

#include "core/constants/build_number.h"
#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/socket/device_session_service.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/home/domain/repository/lobby_look.h"
#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/home/presentation/bloc/room_bloc.h"
#include "features/meeting_entry/desktop_meeting_entry_host.h"
#include "features/root/create_unique_id_use_case.h"

#include <QtCore/QDateTime>

#include <algorithm>

namespace {

// The most recently built MemberStat, or null. As a QPointer it also empties itself when the
// object is destroyed.
QPointer<MemberStat>& currentStat()
{
    static QPointer<MemberStat> stat;
    return stat;
}

// Without a loaded localization the key itself is shown, so a text is never blank for that reason.
QString translated(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->tr(key) : key;
}

// Only the exact locale "ar" counts; with no localization the answer is false, which leads to the
// English texts.
bool arabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

// Gives null for a type that is not registered, so callers test the result instead of relying on
// the container's contents.
template <typename T>
std::shared_ptr<T> lookup()
{
    auto& locator = appServiceLocator();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

// The protected store as the container provides it.
std::shared_ptr<GeneralInfo> generalInfo()
{
    auto info = lookup<GeneralInfo>();
    return info ? info : std::make_shared<GeneralInfo>();
}

// The cached name after the name rules; the cache takes the normalised value.
QString normalisedCachedName()
{
    const QString normalised = RoomEntryNameValidator::normalizeForSubmission(GeneralInfo::cachedUserName.value_or(QString()));
    GeneralInfo::cachedUserName = normalised;
    return normalised;
}

} // namespace

MemberStat::MemberStat(QObject* parent) : QObject(parent), m_loadingTitle(translated(QStringLiteral("LoadingSignIn")))
{
    m_repo = lookup<EntryDialogRepo>();
    currentStat() = this;
    // The field starts with the cached name, cleaned; it is the name passed on so far.
    m_lastName = RoomEntryNameValidator::sanitizeInput(GeneralInfo::cachedUserName.value_or(QString()));
    m_name = m_lastName;

    // There may be no controller yet, or a different one by the time of entry; handOver() then
    // moves the listener.
    if (ChatBloc* chat = chatBloc()) {
        m_listened = chat;
        connect(chat, &BlocBase::stateChanged, this, &MemberStat::onChatState);
    }
}

MemberStat::~MemberStat()
{
    // A newer dialog may already have taken the slot, and it must not be cleared by the older one
    // going away.
    if (currentStat() == this)
        currentStat() = nullptr;
}

MemberStat* MemberStat::current() { return currentStat(); }

// Picks the controller by the kind of room. For a meeting it is null until enterAction() has
// created the host, so callers have to test it.
ChatBloc* MemberStat::chatBloc() const
{
    if (!m_room.roomIsMeeting)
        return RoomContext::current();
    return m_meeting ? m_meeting->meeting() : nullptr;
}

void MemberStat::setRoom(const QVariantMap& room)
{
    // This also decides which controller chatBloc() returns from now on.
    m_room = lobby::EntryDialogRoomModel::fromVariantMap(room);
    emit roomChanged();
    notify();
}

bool MemberStat::isMaster() const { return RoomEntryNameValidator::isMasterName(m_name); }

int MemberStat::loadingHeight() const
{
    // One step of 50 per mode, plus 50 for a meeting and 40 for a master: mode 2 in a meeting room
    // as master gives 190 + 100 + 50 + 40 = 380, mode 0 in a plain room as an ordinary user gives
    // 190.
    const int base = 190 + 50 * std::clamp(m_memberStat, 0, 2);
    return base + (m_room.roomIsMeeting ? 50 : 0) + (isMaster() ? 40 : 0);
}

QColor MemberStat::dismissColor() const
{
    // Black stands in both when no look is registered and when the look has no such entry.
    auto look = lookup<lobby::LobbyLook>();
    const std::optional<QString> text = look ? look->text(QStringLiteral("rgb_bottom_main")) : std::nullopt;
    return text ? Constants::convertToColor(*text) : QColor(Qt::black);
}

QString MemberStat::cachedName() const { return GeneralInfo::cachedUserName.value_or(QString()); }
QString MemberStat::cachedRoomPassword() const { return GeneralInfo::cachedRoomPassword.value_or(QString()); }
QString MemberStat::cachedFilePassword() const { return GeneralInfo::cachedUserPassword.value_or(QString()); }

void MemberStat::setState(int mode)
{
    // Only modes 0 to 2 exist; others, and the current one, are ignored without a notification.
    if (mode < 0 || mode > 2 || mode == m_memberStat)
        return;
    m_memberStat = mode;
    notify();
}

void MemberStat::setIsLoading(bool loading)
{
    m_isLoading = loading;
    notify();
}

QString MemberStat::editName(const QString& text)
{
    const QString clean = RoomEntryNameValidator::sanitizeInput(text);
    // The cache and the store are touched only when the cleaned name is new, so typing a character
    // that cleaning removes writes nothing but still raises the message below.
    if (clean != m_lastName) {
        m_lastName = clean;
        GeneralInfo::cachedUserName = clean;
        if (m_repo)
            (void)m_repo->setUserName(clean);
        m_name = clean;
    }
    // Something was cleaned out, or what is left has no letter: the name row says so.
    const bool invalid = clean != text || (!clean.isEmpty() && !RoomEntryNameValidator::hasOnlyAllowedCharacters(clean));
    m_nameMessage = invalid ? translated(QStringLiteral("InvalidRoomEntryName")) : QString();
    notify();
    return clean;
}

void MemberStat::changeName(const QString& name)
{
    // Neither the cache nor the store is written here: UserNameState stores a name before it
    // announces it.
    m_lastName = name;
    m_name = name;
    notify();
}

void MemberStat::changeRoomPass(const QString& password)
{
    // The cache takes the text at once, so an entry right after the keystroke sends it.
    GeneralInfo::cachedRoomPassword = password;
    (void)generalInfo()->setRoomPassword(password);
    m_roomPass = password;
    notify();
}

void MemberStat::changeNamePass(const QString& password)
{
    GeneralInfo::cachedUserPassword = password;
    (void)generalInfo()->setUserPassword(password);
    m_namePass = password;
    notify();
}

void MemberStat::clearRoomPassword()
{
    // The stored value stays: only this run's entries send the empty password.
    GeneralInfo::cachedRoomPassword = QString();
}

// The stored password stays here too; only the cached one is emptied.
void MemberStat::clearFilePassword() { GeneralInfo::cachedUserPassword = QString(); }

void MemberStat::refreshFromCache()
{
    // Takes the cached name as it stands, without the cleaning done in the constructor, and leaves
    // the name message alone.
    m_lastName = GeneralInfo::cachedUserName.value_or(QString());
    m_name = m_lastName;
    emit fieldsReloaded();
    notify();
}

void MemberStat::enterAction(const QString& meetingPassword)
{
    // A second press during a running entry is dropped, so two queries are not prepared side by
    // side.
    if (m_isLoading)
        return;
    const QString cached = GeneralInfo::cachedUserName.value_or(QString());
    const QString normalised = RoomEntryNameValidator::normalizeForSubmission(cached);
    // The normalised name goes back to the cache, the field and the store, so that the name shown,
    // the name kept and the name sent agree.
    if (normalised != cached) {
        GeneralInfo::cachedUserName = normalised;
        m_name = normalised;
        if (m_repo)
            (void)m_repo->setUserName(normalised);
    }
    // The checks run in order and the first failure ends the attempt: empty, then characters, then
    // length. Empty and wrong length share one text.
    if (normalised.isEmpty())
        return showNameValidationDialog(QStringLiteral("InvalidName"));
    if (!RoomEntryNameValidator::hasOnlyAllowedCharacters(normalised))
        return showNameValidationDialog(QStringLiteral("InvalidRoomEntryName"));
    if (!RoomEntryNameValidator::isWithinValidLength(normalised))
        return showNameValidationDialog(QStringLiteral("InvalidName"));

    // The host has to exist before handOver() asks chatBloc() for the meeting's controller. It is
    // kept, so a second attempt uses the same one.
    if (m_room.roomIsMeeting && !m_meeting) {
        // No public room lies under a meeting entered from the lobby.
        m_meeting = std::make_shared<DesktopMeetingEntryHost>(nullptr, &DesktopMeetingEntryHost::sharedMeetingController);
    }
    // The flag goes up before the work starts, because handOver() treats a lowered flag as a
    // cancelled entry.
    setIsLoading(true);
    onEnter(meetingPassword);
}

void MemberStat::showNameValidationDialog(const QString& key)
{
    setIsLoading(false);
    printDialogError(translated(key));
}

void MemberStat::printDialogError(const QString& message)
{
    NavigationService::instance().showAlert(message, QString(), translated(QStringLiteral("agree")));
}

void MemberStat::onEnter(const QString& meetingPassword)
{
    // The desktop build does not follow the phone's call state.
    m_permission = true;

    // Four waits follow one another: settings, unique identifier, device key, secured query. Each
    // continuation is bound to this object, so none of them runs once the dialog is destroyed.
    auto repo = m_repo;
    QFuture<Result<QList<GeneralSetting>>> settings =
        repo ? repo->getGeneralInfo()
             : QtFuture::makeReadyFuture(Result<QList<GeneralSetting>>::success({}));
    settings.then(this, [this, meetingPassword](const Result<QList<GeneralSetting>>& rows) {
        // Stays 1 unless a row "RSM" holds exactly "true". A failed read of the settings also
        // leaves it at 1 and does not stop the entry.
        int ps = 1;
        if (rows.isSuccess()) {
            for (const GeneralSetting& row : rows.value()) {
                if (row.key == QLatin1String("RSM") && row.value == QLatin1String("true"))
                    ps = 0;
            }
        }
        // Without a registered use case a ready failure takes its place, so the missing identifier
        // is reported through the same branch as a failed one.
        auto uuid = lookup<CreateUniqueIDUseCase>();
        QFuture<Result<QString>> key = uuid ? uuid->getOrCreateUUID()
                                            : QtFuture::makeReadyFuture(Result<QString>::failure(
                                                  QStringLiteral("Error getting UUID: no identifier store")));
        key.then(this, [this, ps, meetingPassword](const Result<QString>& id) {
            if (id.isFailure()) {
                // The loading view stays until "Dism".
                printDialogError(id.error());
                return;
            }
            Constants::getDeviceKey().then(this, [this, ps, meetingPassword, id = id.value()](
                                                     const std::optional<QString>& device) {
                const QString img = GeneralInfo::userIcon.key.value_or(QString());
                // The query is built only now, so it carries the name, icon and passwords cached
                // at this moment, not those from the time of the key press.
                const SocketQuery query =
                    buildQuery(m_room, normalisedCachedName(), img, device, id,
                               GeneralInfo::cachedRoomPassword.value_or(QString()),
                               GeneralInfo::cachedUserPassword.value_or(QString()), ps, meetingPassword,
                               buildNumber(), QDateTime::currentDateTime());
                DeviceSessionService::secureSocketAttrs(query).then(this, [this](const SocketQuery& secured) {
                    handOver(secured);
                }).onFailed(this, [this] { printDialogError(QStringLiteral("The entry could not be prepared")); });
            });
        });
    });
}

void MemberStat::handOver(const SocketQuery& query)
{
    if (!m_isLoading)
        return; // cancelled meanwhile
    ChatBloc* chat = chatBloc();
    if (!chat) {
        printDialogError(QStringLiteral("No room controller"));
        return;
    }
    // The controller may differ from the one found at construction, for example when the meeting
    // host was created just before. Dropping the old connection keeps its states from being taken
    // for this entry's.
    if (m_listened != chat) {
        if (m_listened)
            disconnect(m_listened, nullptr, this, nullptr);
        m_listened = chat;
        connect(chat, &BlocBase::stateChanged, this, &MemberStat::onChatState);
    }
    // The callbacks are held by the controllers and can arrive after the dialog is gone; the
    // guarded pointer is then null.
    QPointer<MemberStat> self(this);
    // An unreadable answer is logged and yields nothing, so neither branch below opens a window
    // for it.
    const auto answerOf = [](const QJsonValue& started) -> std::optional<EnterModel> {
        const Result<EnterModel> answer = EnterModel::fromJson(started);
        if (answer.isFailure()) {
            consolePrint(QStringLiteral("The entry answer could not be read: ") + answer.error());
            return std::nullopt;
        }
        return answer.value();
    };
    if (m_room.roomIsMeeting) {
        // The meeting controller calls back with every "started"; the window opens once, while
        // this entry still waits for it.
        QString displayName;
        for (const auto& [key, value] : query) {
            if (key == QLatin1String("name"))
                displayName = value.toString();
        }
        m_meeting->connectMeeting(query, [self, answerOf, displayName](const QJsonValue& started) {
            // openMeeting() lowers the flag, so a repeated "started", as after a reconnect, stops
            // here.
            if (!self || !self->m_isLoading)
                return;
            if (const std::optional<EnterModel> answer = answerOf(started))
                self->openMeeting(*answer, displayName);
        });
        return;
    }
    chat->serviceConnectRaw(query, [self, answerOf](const QJsonValue& started) {
        // There is no test of the flag here because navigateToChat() makes it itself.
        if (!self)
            return;
        if (const std::optional<EnterModel> answer = answerOf(started))
            self->navigateToChat(*answer);
    });
}

void MemberStat::openMeeting(const EnterModel& answer, const QString& displayName)
{
    // Lowered first, so that another "started" arriving during the steps below cannot open a
    // second window.
    setIsLoading(false);
    ChatBloc* meeting = chatBloc();
    if (meeting && meeting->currentPageCubit())
        meeting->currentPageCubit()->setNewPage(0);
    const QVariantMap arguments{{QStringLiteral("roomId"), m_room.roomId},
                                {QStringLiteral("display_name"), displayName}};
    // The host outlives this dialog: the window's closing still finds it.
    std::shared_ptr<DesktopMeetingEntryHost> host = m_meeting;
    // The dialog is a layer over the whole window: it goes before the meeting page shows, and
    // with the meeting page gone the lobby is what is left. Nothing of this object is used after.
    emit closeRequested();
    host->openMeetingWindow(arguments, answer, [host](bool) {});
}

// Everything variable comes in as a parameter, the clock and the version included, so the same
// arguments give the same query.
SocketQuery MemberStat::buildQuery(const lobby::EntryDialogRoomModel& room, const QString& name, const QString& img,
                                   const std::optional<QString>& device, const QString& key,
                                   const QString& roomPassword, const QString& filePassword, int ps,
                                   const QString& meetingPassword, const QString& version, const QDateTime& now)
{
    // Used for the icon key only: an empty one is sent as null, whereas empty passwords are sent
    // as empty strings.
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); };
    return SocketQuery{
        {QStringLiteral("name"), name},
        {QStringLiteral("icon"), QString()},
        {QStringLiteral("time"), entryTime(now)},
        {QStringLiteral("img"), orNull(img)},
        {QStringLiteral("roomName"), room.roomName},
        {QStringLiteral("roomId"), room.roomId},
        {QStringLiteral("status"), QStringLiteral("0")},
        {QStringLiteral("device"), device ? QJsonValue(*device) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("key"), key},
        {QStringLiteral("rp"), roomPassword},
        {QStringLiteral("fp"), filePassword},
        {QStringLiteral("ps"), ps},
        {QStringLiteral("mp"), meetingPassword},
        {QStringLiteral("inv"), 0},
        {QStringLiteral("version"), version},
        {QStringLiteral("os"), QStringLiteral("d")},
    };
}

// The text is local time without an offset: 14:05:09 and 7 milliseconds ends in "T14:05:09.007".
QString MemberStat::entryTime(const QDateTime& now)
{
    // Qt keeps milliseconds only, so there are never microseconds to add.
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString MemberStat::buildNumber() { return appBuildNumber(); }

QString MemberStat::rejectionText(const QJsonObject& message)
{
    // A missing field gives an empty text; there is no fallback to the other language.
    return message.value(arabic() ? QStringLiteral("msg_ar") : QStringLiteral("msg_en")).toString();
}

void MemberStat::closeSocket()
{
    ChatBloc* chat = chatBloc();
    if (!chat)
        return;
    // Each controller leaves its own socket: the meeting's for a meeting room.
    chat->socketDisconnect();
}

void MemberStat::cancelEntry()
{
    // Steps of onEnter() that are still waiting are not stopped; they run on until handOver() sees
    // the lowered flag and sends nothing.
    closeSocket();
    m_loadingTitle = translated(QStringLiteral("LoadingSignIn"));
    setIsLoading(false);
}

void MemberStat::onChatState()
{
    ChatBloc* chat = chatBloc();
    // A change is read only if it comes from the controller this entry listens to; after a change
    // of room, chatBloc() may already name another one.
    if (!chat || chat != m_listened)
        return;
    const ChatState& state = chat->state();
    if (const auto* wait = std::get_if<InitChatWaitState>(&state)) {
        // Waiting is not an end: only the title changes, to the room's own lock text if it has
        // one, and the flag stays up for the answer to come.
        m_loadingTitle = wait->room.lockMsg.isEmpty() ? translated(QStringLiteral("LoadingRoomWait")) : wait->room.lockMsg;
        notify();
    } else if (const auto* reject = std::get_if<InitChatRejectState>(&state)) {
        if (!m_isLoading)
            return; // after "Dism"
        // An earlier wait state may have replaced the title, so it is reset for the next attempt.
        m_loadingTitle = translated(QStringLiteral("LoadingSignIn"));
        closeSocket();
        setIsLoading(false);
        printDialogError(rejectionText(reject->message));
    } else if (std::holds_alternative<InitChatErrorState>(state)) {
        chat->socketDisconnect();
    } else if (const auto* started = std::get_if<InitChatStarted>(&state)) {
        if (m_isLoading)
            navigateToChat(started->answer);
    }
}

void MemberStat::navigateToChat(const EnterModel& answer)
{
    // The started answer and the started state both come here; only the first one opens a window.
    if (!m_isLoading)
        return;
    // Lowering the flag before anything else makes the second of the two arrivals return at the
    // check above.
    setIsLoading(false);
    const QString displayName = normalisedCachedName();
    // This goes by the room in the answer, not by m_room. A meeting ends here with a message, and
    // the dialog is not asked to close.
    if (answer.room.isMeeting) {
        const bool invited = answer.user && answer.user->invitedToMeeting;
        NavigationService::instance().showToast(invited ? QStringLiteral("room is meeting and iam invited")
                                                        : QStringLiteral("room is meeting but iam not invited"));
        return;
    }
    // The country is taken from the room the dialog was opened for, as part of the successful
    // entry.
    if (auto roomBloc = lookup<lobby::RoomBloc>())
        roomBloc->setCountryId(m_room.countryId);
    // Members are still read after this signal, so whatever closes the dialog has to leave this
    // object alive until the method returns, for example through deleteLater().
    emit closeRequested();
    // The room's media client joins as a listener at once; the room window does not wait for it.
    if (auto media = lookup<RoomMediaFactory>()) {
        if (ChatBloc* chat = chatBloc()) {
            // The client gets the same normalised name as the room window, and the controller
            // receives it before it joins.
            const std::shared_ptr<RoomClientRepository> client = media->create(answer.room.id, displayName);
            chat->setRoomClientRepository(client);
            client->join();
        }
    }
    NavigationService::instance().push(kRoomRoute, QVariantMap{{QStringLiteral("roomId"), answer.room.id},
                                                               {QStringLiteral("display_name"), displayName}});
}
