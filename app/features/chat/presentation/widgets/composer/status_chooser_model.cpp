#include "status_chooser_model.h"

#include "room_view_rules.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/constants/system_settings.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/functions/console.h"
#include "core/functions/url_join.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/lock_room_dialog_controller.h"
#include "features/chat/presentation/controllers/public_message_dialog.h"
#include "features/entry_dialog/dialog/data/entry_dialog_repo.h"
#include "features/meeting_entry/meeting_dialogs.h"

#include <QtCore/QPointer>

namespace {
QUrl iconUrl(const QString& file) { return QUrl(QStringLiteral("qrc:/qt/qml/Morvex/RoomComposer/icons/") + file); }
} // namespace

void StatusListModel::setRows(const QList<Row>& rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
}

int StatusListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant StatusListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case NumberRole: return r.number;
    case Qt::DisplayRole:
    case LabelRole: return r.label;
    case IconRole: return r.icon;
    case SelectedRole: return r.selected;
    case SelectableRole: return r.selectable;
    default: return {};
    }
}

QHash<int, QByteArray> StatusListModel::roleNames() const
{
    return {{NumberRole, "number"}, {LabelRole, "label"}, {IconRole, "icon"}, {SelectedRole, "selected"},
            {SelectableRole, "selectable"}};
}

StatusChooserModel::StatusChooserModel(QObject* parent) : RoomViewModel(parent), m_statuses(new StatusListModel(this))
{
    saveAccount = [](const SavingUserModel& account) {
        if (!appServiceLocator().isRegistered<EntryDialogRepo>()) {
            consolePrint(QStringLiteral("The account could not be saved: no saved-accounts store"));
            return;
        }
        // Not awaited: the icon is published at once; a failed write is only logged.
        appServiceLocator().get<EntryDialogRepo>()->saveUserModel(account).then([](const VoidResult& saved) {
            if (saved.isFailure())
                consolePrint(QStringLiteral("The account could not be saved: ") + saved.error());
        });
    };
    if (auto* loc = Localization::current())
        connect(loc, &Localization::localeChanged, this, &StatusChooserModel::refresh);
    if (ChatBloc* b = bloc()) {
        // The outcome of the room-lock dialog opened from the chooser.
        connect(b, &BlocBase::stateChanged, this, [this] {
            ChatBloc* b = bloc();
            if (!b)
                return;
            if (std::holds_alternative<SetRoomDetailsSuccess>(b->state())) {
                LockRoomDialogController::closeOpenDialog();
                auto* loc = Localization::current();
                const QString key = QStringLiteral("ChangedSavedSuccessfully");
                NavigationService::instance().showToast(loc ? loc->translate(key) : key, NavigationService::kToastDurationMs,
                                                        QStringLiteral("#757575"));
            } else if (const auto* failed = std::get_if<SetRoomDetailsFailure>(&b->state())) {
                LockRoomDialogController::closeOpenDialog();
                consolePrint(QStringLiteral("error update room details: ") + failed->error);
                NavigationService::instance().showToast(QStringLiteral("Error in update room details"),
                                                        NavigationService::kToastDurationMs, QStringLiteral("#757575"));
            }
        });
    }
    attach();
}

bool StatusChooserModel::loading() const { return !MainUserSession::instance().user; }
bool StatusChooserModel::enabled() const { return roomview::statusButtonEnabled(MainUserSession::instance().user.get()); }

bool StatusChooserModel::privateBlocked() const
{
    const auto& room = RoomSession::instance().roomModel;
    return roomview::privateMessagesBlocked(MainUserSession::instance().user.get(),
                                            RoomSession::instance().generalSettingValue(QStringLiteral("RSM")).value_or(QString()),
                                            room ? int(room->privateStatus) : -1);
}

QUrl StatusChooserModel::ownIcon() const
{
    const auto& own = MainUserSession::instance().user;
    if (!own || own->img.trimmed().isEmpty())
        return iconUrl(QStringLiteral("person.svg"));
    const QUrl given(own->img.trimmed());
    if (given.scheme() == QLatin1String("http") || given.scheme() == QLatin1String("https"))
        return given;
    return urlJoin(SystemSettings::instance().restBase(), own->img.trimmed());
}

QString StatusChooserModel::username() const
{
    const auto& own = MainUserSession::instance().user;
    return own ? own->username : QString();
}

QColor StatusChooserModel::background1() const { return bloc() ? bloc()->background1Color : QColor(Qt::transparent); }
QColor StatusChooserModel::background2() const { return bloc() ? bloc()->background2Color : QColor(Qt::red); }
QColor StatusChooserModel::fontColor() const { return bloc() ? bloc()->fontColor : QColor(Qt::black); }

namespace {
roomview::ToolRights rights()
{
    const auto& own = MainUserSession::instance().user;
    const auto& room = RoomSession::instance().roomModel;
    return own ? roomview::toolRights(*own, room ? int(room->lockStatus) : 0) : roomview::ToolRights{};
}
} // namespace

bool StatusChooserModel::lockAllowed() const { return rights().lockRoom; }
bool StatusChooserModel::adminBoardAllowed() const { return rights().adminBoard; }
bool StatusChooserModel::localMessagesAllowed() const { return rights().localMessages; }
bool StatusChooserModel::filesAllowed() const { return rights().files; }
bool StatusChooserModel::meetingOffered() const
{
    const std::optional<RoomModel>& room = RoomSession::instance().roomModel;
    return room && !room->isMeeting;
}

bool StatusChooserModel::open()
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    if (!b || !enabled())
        return false;
    const auto& flags = KeyboardEmojiSession::instance();
    if (flags.keyboardVisible)
        b->add(KeyboardVisibilitySwitcher{false});
    if (flags.emojiPanelVisible)
        b->add(EmojiVisibilitySwitcher{false});
    m_openedWith = *own;
    return true;
}

bool StatusChooserModel::choose(int number)
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    if (!b || !own || !roomview::statusSelectable(number, own->id, b->micQueue))
        return false;
    b->statusIndex = number;
    b->myUserState = b->statusItems.value(number);
    own->status = number;
    b->changeStatus(m_openedWith.value_or(*own));
    refresh();
    return true;
}

bool StatusChooserModel::tool(const QString& name)
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    if (!b || !own)
        return false;
    const roomview::ToolRights r = rights();
    if (name == QLatin1String("adminBoard")) {
        // Visitors are told the board is for the room's staff; the dialog stays.
        if (roomview::adminBoardForStaffOnly(*own)) {
            Constants::makeToast(QStringLiteral("هذا الاختيار متاح لادارة الروم فقط"));
            return false;
        }
        if (!r.adminBoard)
            return false;
        b->add(SwitchShowRoomSetting{});
        return true;
    }
    if (name == QLatin1String("lockRoom")) {
        if (!r.lockRoom)
            return false;
        QPointer<ChatBloc> target(b);
        closeRoomDialog([target](const QString& roomId, const QJsonObject& info, const QString& token) {
            if (target)
                target->add(SetRoomDetails{roomId, info, token, std::nullopt, false});
        });
        return true;
    }
    if (name == QLatin1String("meeting")) {
        if (meetingOffered()) {
            QPointer<StatusChooserModel> self(this);
            showEnterMeetingDialog([self] {
                if (self)
                    emit self->closeRequested();
            });
        }
        return !meetingOffered();
    }
    if (name == QLatin1String("localMessages")) {
        if (!r.localMessages)
            return false;
        showPublicMessageDialog(b->background1Color, b->background2Color, b->fontColor,
                                [target = QPointer<ChatBloc>(b)](const QJsonObject& payload) {
                                    if (target)
                                        target->serviceManager().publicMsg(payload, target->variant().socketIsMeeting);
                                });
        return true;
    }
    if (name == QLatin1String("files")) {
        // The own profile, shown with the member file the room's entry answer carried.
        const std::optional<EnterModel>& answer = b->publicEnterModel();
        if (!answer || !answer->member)
            return false;
        RemoteUser user = answer->user.value_or(*own);
        user.member = answer->member;
        b->add(SwitchShowUserProfile{user});
        return true;
    }
    if (name == QLatin1String("settings")) {
        b->add(SwitchShowSetting{});
        return true;
    }
    return false;
}

QUrl StatusChooserModel::entryIcon() const
{
    const QString path = ApiUrl::remoteMediaUrl(GeneralInfo::userIcon.path.value_or(QString()));
    return path.isEmpty() ? iconUrl(QStringLiteral("person.svg")) : QUrl(path);
}

bool StatusChooserModel::stepIcon(int step)
{
    const QList<QJsonObject>& icons = Constants::enterIcons();
    int at = -1;
    for (int i = 0; i < icons.size(); ++i) {
        if (RemoteEnterIconData::fromJson(icons.at(i)) == GeneralInfo::userIcon) {
            at = i;
            break;
        }
    }
    // Forward from an icon outside the catalogue starts at its first icon; back does nothing.
    const int to = at < 0 ? (step > 0 ? 0 : -1) : at + step;
    if (to < 0 || to >= icons.size())
        return false;
    GeneralInfo::userIcon = RemoteEnterIconData::fromJson(icons.at(to));
    iconPicked();
    return true;
}

bool StatusChooserModel::nextIcon() { return stepIcon(1); }
bool StatusChooserModel::previousIcon() { return stepIcon(-1); }

void StatusChooserModel::iconPicked()
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    if (b && own)
        b->add(MainUserUpdate{*own});
    announceChanges(&StatusChooserModel::changed);
}

void StatusChooserModel::save()
{
    ChatBloc* b = bloc();
    if (!b)
        return;
    const SavingUserModel account{GeneralInfo::cachedUserName.value_or(QString()),
                                  GeneralInfo::userIcon.key.value_or(QString()),
                                  GeneralInfo::cachedRoomPassword.value_or(QString()),
                                  GeneralInfo::cachedUserPassword.value_or(QString())};
    if (saveAccount)
        saveAccount(account);
    b->changeStatus();
}

void StatusChooserModel::refresh()
{
    ChatBloc* b = bloc();
    const auto& own = MainUserSession::instance().user;
    auto* loc = Localization::current();
    QList<StatusListModel::Row> rows;
    const auto& entries = roomview::statusEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const auto& e = entries.at(i);
        StatusListModel::Row row;
        row.number = i;
        row.label = (loc ? loc->translate(e.key) : e.key) + e.suffix;
        row.selectable = roomview::statusSelectable(i, own ? own->id : QString(), b ? b->micQueue : QStringList());
        row.icon = iconUrl(row.selectable ? e.picture : QStringLiteral("talk_unavailable.svg"));
        row.selected = own && own->status.value_or(0) == i;
        rows.append(row);
    }
    m_statuses->setRows(rows);
    announceChanges(&StatusChooserModel::changed);
}
