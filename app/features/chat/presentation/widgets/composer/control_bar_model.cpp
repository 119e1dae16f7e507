#include "control_bar_model.h"

#include "room_view_rules.h"

#include "core/functions/console.h"
#include "core/services/custom_alert.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"

#include <QtCore/QPointer>

namespace {
bool listed(const std::shared_ptr<RemoteUser>& own, const QStringList& ids)
{
    return own && !own->id.isEmpty() && ids.contains(own->id);
}
} // namespace

std::shared_ptr<RemoteUser> ControlBarModel::ownUser() const
{
    // The bar acts for the user of its own room: the meeting's user in the meeting's bar.
    return bloc() ? bloc()->variant().ownUser(MainUserSession::instance()) : MainUserSession::instance().user;
}

ControlBarModel::ControlBarModel(QObject* parent) : RoomViewModel(parent)
{
    if (ChatBloc* b = bloc()) {
        connect(b, &BlocBase::stateChanged, this, [this] {
            ChatBloc* b = bloc();
            if (!b || !std::holds_alternative<ShowCountryFlagSwitcherSuccess>(b->state()))
                return;
            b->changeStatus();
            const auto own = ownUser();
            const bool shown = own && own->showCountry;
            auto* loc = Localization::current();
            const QString key = shown ? QStringLiteral("EnableCountryFlag") : QStringLiteral("DisableCountryFlag");
            NavigationService::instance().showToast(loc ? loc->translate(key) : key, NavigationService::kToastDurationMs,
                                                    QStringLiteral("#2e7d32"));
        });
    }
    // The own-speaker mute follows the own producer, which changes without a controller state.
    if (ChatBloc* b = bloc(); b && b->roomClientRepository)
        connect(b->roomClientRepository.get(), &RoomClientRepository::micProducerChanged, this, [this] { refresh(); });
    // The title block's words follow the language.
    if (Localization* loc = Localization::current())
        connect(loc, &Localization::localeChanged, this, [this] { refresh(); });
    attach();
    syncIsLeftFromStorage();
}

void ControlBarModel::syncIsLeftFromStorage()
{
    QPointer<ChatBloc> b(bloc());
    // The application registers the text-direction holder; a bare test room has none and no store.
    auto& locator = appServiceLocator();
    if (!b || !locator.isRegistered<IsLeftCubit>())
        return;
    locator.get<IsLeftCubit>()->loadInit();
    GeneralInfo().getLeft().then(this, [b](const Result<bool>& stored) {
        // An unreadable value leaves the controller's flag as it is.
        if (b && stored.isSuccess())
            b->isLeft = stored.value();
    });
}

QColor ControlBarModel::background1() const { return bloc() ? bloc()->background1Color : QColor(Qt::transparent); }
QColor ControlBarModel::background2() const { return bloc() ? bloc()->background2Color : QColor(Qt::red); }
QColor ControlBarModel::fontColor() const { return bloc() ? bloc()->fontColor : QColor(Qt::black); }

bool ControlBarModel::micAllowed() const
{
    const auto own = ownUser();
    return own && own->canUseMic && own->serverCanUseMic;
}

bool ControlBarModel::isSpeaker() const { return bloc() && listed(ownUser(), bloc()->speakerQueue); }
bool ControlBarModel::inMicQueue() const { return bloc() && listed(ownUser(), bloc()->micQueue); }
QObject* ControlBarModel::roomClient() const { return bloc() ? bloc()->roomClientRepository.get() : nullptr; }

bool ControlBarModel::showMuteSpeaker() const
{
    ChatBloc* b = bloc();
    return b && b->roomClientRepository && b->roomClientRepository->hasActiveMicProducer() && isSpeaker();
}

bool ControlBarModel::speakerMuted() const { return bloc() && listed(ownUser(), bloc()->mutedSpeakers); }

bool ControlBarModel::isMeeting() const
{
    // The meeting's bar always plays the meeting's sound; a room's follows the current record.
    if (bloc() && bloc()->variant().isMeeting())
        return true;
    const auto& room = RoomSession::instance().roomModel;
    return room && room->isMeeting;
}

QString ControlBarModel::meetingLine() const
{
    if (!bloc() || !bloc()->variant().isMeeting())
        return {};
    const Localization* loc = Localization::current();
    return loc ? loc->translate(QStringLiteral("meeting")) : QStringLiteral("meeting");
}

QString ControlBarModel::title() const
{
    ChatBloc* b = bloc();
    if (!b)
        return {};
    auto* loc = Localization::current();
    return roomview::speakerTitle(b->speakerQueue, b->variant().ownUser(MainUserSession::instance()).get(),
                                  b->variant().joinedUsers(RoomSession::instance()), b->connectionState,
                                  loc ? loc->locale() : QStringLiteral("en"));
}

bool ControlBarModel::showTimer() const { return bloc() && !bloc()->speakerQueue.isEmpty(); }
QString ControlBarModel::timerText() const { return bloc() ? roomview::speakingTimeText(bloc()->timeLeft) : QString(); }

void ControlBarModel::pressMic()
{
    ChatBloc* b = bloc();
    const auto own = ownUser();
    if (!b || !own)
        return;
    const auto& media = b->roomClientRepository;
    const bool producing = media && media->hasActiveMicProducer();
    const bool speaker = isSpeaker();
    const bool talking = producing && speaker;
    if (!micAllowed())
        return;
    // A microphone left open without a speaker place is closed first.
    if (!speaker && producing)
        media->disableMic();
    b->requestMic();
    if (talking)
        media->disableMic();
    b->changeStatus(*own);
    b->add(ChangMicState{false});
}

void ControlBarModel::pressMuteSpeaker()
{
    if (ChatBloc* b = bloc())
        b->serviceManager().muteSpeaker(b->variant().socketIsMeeting);
}

bool ControlBarModel::cameraAllowed() const
{
    const auto own = ownUser();
    return own && own->canUseCamera && own->serverCanUseCamera;
}

void ControlBarModel::pressCamera()
{
    ChatBloc* b = bloc();
    const auto own = ownUser();
    if (!b || !own)
        return;
    // The meeting's camera rule is the meeting room's when its record is known.
    const RoomSession& session = RoomSession::instance();
    const auto& room = b->variant().isMeeting() && session.meetingRoomModel() ? session.meetingRoomModel() : session.roomModel;
    const int permission = roomview::cameraPermission(room ? std::optional<QJsonObject>(room->camera) : std::nullopt);
    if (const auto refusal = roomview::cameraRefusal(*own, permission)) {
        customAlert(*refusal, b->background1Color, b->fontColor)->show();
        return;
    }
    // The camera goes out through this room's media client and is announced on its socket.
    const auto cameras = DesktopCameraBroadcastManager::instance();
    cameras->ensureRegistered(b->variant().socketIsMeeting, b->roomClientRepository, b->serviceManager());
    if (cameras->isBroadcasting())
        cameras->stopBroadcastingAsync();
    else
        cameras->startBroadcasting();
}

void ControlBarModel::refresh() { announceChanges(&ControlBarModel::changed); }
