#include "features/chat/presentation/screens/chat/room_menu_model.h"

#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/functions/permissions.h"
#include "core/localization/localization.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/saved_message_dialog.h"
#include "features/home/domain/use_cases/fav_room_use_cases.h"
#include "features/home/presentation/bloc/room_bloc.h"
#include "features/root/root_providers.h"
#include "features/welcome/app_look.h"

#include <QtCore/QPointer>
#include <QtGui/QDesktopServices>

namespace {

QString translated(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

bool isArabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}

bool canWritePublicly(const RemoteUser& me) { return me.canPublicChat && me.serverCanPublicChat; }

constexpr int kClearForAll = 5;

} // namespace

QList<int> RoomMenuModel::menuIds(const RemoteUser& me)
{
    if (me.type.value_or(-1) == 0 && !me.isSpy)
        return {2, 4, 7, 10, 5, 8, 9, 6};
    if ((can(kClearForAll, me.permissions) || me.isSpy) && canWritePublicly(me))
        return {1, 2, 3, 4, 7, 10, 5, 8, 9, 6};
    return {2, 3, 4, 7, 10, 5, 8, 9, 6};
}

bool RoomMenuModel::isAvailable(int id)
{
    return id >= 1 && id <= 10;
}

RoomMenuModel::RoomMenuModel(QObject* parent) : QAbstractListModel(parent)
{
    favouriteLookup = [](const QString& roomId, std::function<void(std::optional<bool>)> done) {
        lobby::IsFavRoomHomeUseCase()(roomId).then([done = std::move(done)](const Result<bool>& r) {
            done(r.isSuccess() ? std::optional<bool>(r.value()) : std::nullopt);
        });
    };
}

RoomMenuModel::Item RoomMenuModel::build(int id, const RemoteUser& me) const
{
    const bool textStopped = m_bloc && m_bloc->isTextStopped;
    switch (id) {
    case 1: return {1, translated(QStringLiteral("DeleteTextForAll")), {}, QStringLiteral("assets/images/icons/nav2_clear.png"), false};
    case 2:
        if (!m_fav)
            return {2, {}, {}, QStringLiteral("assets/images/icons/star1.png"), false};
        if (*m_fav)
            return {2, isArabic() ? QStringLiteral("ازالة من مفضل") : QStringLiteral("Remove from Fav"), {},
                    QStringLiteral("assets/images/icons/star1.png"), false};
        return {2, translated(QStringLiteral("AddToFav")), {}, QStringLiteral("assets/images/icons/star3.png"), false};
    case 3:
        return {3, translated(me.showCountry ? QStringLiteral("HideCountryFlag") : QStringLiteral("ShowCountryFlag")), {},
                QStringLiteral("assets/images/icons/flag-min.png"), false};
    case 4:
        return {4, translated(textStopped ? QStringLiteral("EnableChat") : QStringLiteral("StopChat")), {},
                QStringLiteral("assets/images/icons/nav2_pause.png"), false};
    case 5: return {5, translated(QStringLiteral("WriteToLeft")), translated(QStringLiteral("WriteToRight")), {}, false};
    case 6: return {6, translated(QStringLiteral("Exit")), {}, QStringLiteral("assets/images/icons/room-out.png"), false};
    case 7:
        return {7, translated(QStringLiteral("MessagesWallet")), {}, QStringLiteral("assets/images/icons/messageFolder.png"),
                !canWritePublicly(me)};
    case 8: return {8, translated(QStringLiteral("BuyService")), {}, QStringLiteral("assets/images/icons/buyIcon.png"), false};
    case 9: return {9, translated(QStringLiteral("Report")), {}, QStringLiteral("assets/images/icons/flag-min.png"), false};
    case 10: return {10, QStringLiteral("اللحظات"), {}, QStringLiteral("assets/images/icons/moment.png"), false};
    default: return {id, {}, {}, {}, false};
    }
}

void RoomMenuModel::refresh()
{
    const std::shared_ptr<RemoteUser> me = ownUser();
    QList<Item> items;
    if (me) {
        for (int id : menuIds(*me)) {
            if (isAvailable(id))
                items.append(build(id, *me));
        }
    }
    beginResetModel();
    m_items = items;
    endResetModel();

    const std::optional<RoomModel>& room = RoomSession::instance().roomModel;
    if (!room || !favouriteLookup)
        return;
    const int lookup = ++m_lookup;
    QPointer<RoomMenuModel> self(this);
    favouriteLookup(requestRoomId(*room), [self, lookup](std::optional<bool> fav) {
        if (!self || lookup != self->m_lookup)
            return;
        self->m_fav = fav;
        const std::shared_ptr<RemoteUser> user = self->ownUser();
        for (int i = 0; i < self->m_items.size(); ++i) {
            if (self->m_items.at(i).id == 2 && user) {
                self->m_items[i] = self->build(2, *user);
                emit self->dataChanged(self->index(i), self->index(i));
            }
        }
    });
}

QList<int> RoomMenuModel::ids() const
{
    QList<int> out;
    for (const Item& item : m_items)
        out << item.id;
    return out;
}

int RoomMenuModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant RoomMenuModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Item& item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole: return item.id;
    case TitleRole: return item.title;
    case SecondTitleRole: return item.secondTitle;
    case IconRole: return item.icon;
    case DimmedRole: return item.dimmed;
    case SeparatorRole: return item.id != 6;
    default: return {};
    }
}

QHash<int, QByteArray> RoomMenuModel::roleNames() const
{
    return {{ItemIdRole, "itemId"}, {TitleRole, "title"}, {SecondTitleRole, "secondTitle"},
            {IconRole, "icon"},     {DimmedRole, "dimmed"}, {SeparatorRole, "separator"}};
}

std::shared_ptr<RemoteUser> RoomMenuModel::ownUser() const
{
    // The menu acts as the user of its own room: the meeting's user in the meeting window.
    return m_bloc ? m_bloc->variant().ownUser(MainUserSession::instance()) : MainUserSession::instance().user;
}

QString RoomMenuModel::requestRoomId(const RoomModel& room) const
{
    return m_bloc ? m_bloc->variant().requestRoomId(room) : room.id;
}

bool RoomMenuModel::isLeft() const { return m_bloc ? m_bloc->isLeft : true; }

void RoomMenuModel::setTextLeft(bool left)
{
    if (auto cubit = RootProviders::instance().get<IsLeftCubit>())
        cubit->switcher(left);
    if (m_bloc)
        m_bloc->isLeft = left;
    emit isLeftChanged();
    Constants::makeToast(translated(left ? QStringLiteral("TextLayoutToLeft") : QStringLiteral("TextLayoutToRight")));
}

void RoomMenuModel::choose(int id)
{
    if (!m_bloc || !ids().contains(id))
        return;
    const std::shared_ptr<RemoteUser> me = ownUser();
    const std::optional<RoomModel> room = RoomSession::instance().roomModel;
    switch (id) {
    case 1: {
        AdminCommands command;
        command.roomId = room ? requestRoomId(*room) : QString();
        command.token = me ? me->token : QString();
        command.type = QStringLiteral("clear-all");
        command.privateChat = false;
        command.mic = false;
        command.camera = false;
        // Said once the server has cleared the text, not before.
        m_bloc->add(AdminCommandsEvent{command, translated(QStringLiteral("TextClearedForAll"))});
        break;
    }
    case 2:
        if (room && appServiceLocator().isRegistered<lobby::RoomBloc>()) {
            appServiceLocator().get<lobby::RoomBloc>()->add(lobby::AddToFav{requestRoomId(*room)});
            m_fav.reset();
        }
        break;
    case 3:
        if (me)
            m_bloc->add(ShowCountryFlagSwitcher{*me});
        break;
    case 4: m_bloc->add(TextEnableSwitcher{}); break;
    case 6:
        if (leave)
            leave();
        break;
    case 7: {
        QPointer<ChatBloc> target(m_bloc);
        showSavedMessageDialog(m_bloc->background1Color, m_bloc->background2Color, m_bloc->fontColor,
                               [target](const QString& text) {
                                   if (target)
                                       target->msgController.setText(text);
                               });
        break;
    }
    case 8: {
        const std::optional<QJsonObject> info = AppLook::appInfoJson();
        const QString number = info ? info->value(QStringLiteral("whatsapp_number")).toString() : QString();
        if (!QDesktopServices::openUrl(Constants::whatsappUrl(number)))
            consolePrint(QStringLiteral("WhatsApp could not be opened for ") + Constants::whatsappNumber(number));
        break;
    }
    case 9:
        // The menu offers no other user: the report is about the room, titled with its name. The
        // reporter is known by the token and is never sent as the reported user.
        if (room && me) {
            const auto& named = m_bloc->variant().roomRecord(RoomSession::instance());
            reportDialog(requestRoomId(*room), named ? named->name : room->name, me->token, QString());
        }
        break;
    case 10: m_bloc->add(SwitchShowGlobalMoments{true}); break;
    default: break;
    }
}
