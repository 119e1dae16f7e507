#include "composer_share.h"

#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"

#include <QtCore/QPointer>
#include <QtCore/QUuid>

namespace composer_share {

QString pictureStyle(bool bold, bool italic, bool underline, const QColor& color, bool left)
{
    const auto digit = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    return QStringLiteral("15|") + digit(bold) + digit(italic) + digit(underline) + QLatin1Char('|')
        + QString::number(color.red()) + QLatin1Char('|') + QString::number(color.green()) + QLatin1Char('|')
        + QString::number(color.blue()) + QLatin1Char('|') + (left ? QLatin1Char('0') : QLatin1Char('1'));
}

QString newMessageKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

Hooks& hooks()
{
    static Hooks h{[](std::function<void(const QString&)> done) { ImagePickerRequest::show(std::move(done)); }, {}, {}};
    return h;
}

std::optional<SendImgModel> pictureMessage(const RoomVariant& variant, const QString& file, int page, bool isLeft)
{
    // The picture goes to the chats of the composer's own room, as its own user.
    const std::shared_ptr<RemoteUser> own = variant.ownUser(MainUserSession::instance());
    if (!own)
        return std::nullopt;
    SendImgModel model;
    if (page == 0) {
        const auto& room = variant.roomRecord(RoomSession::instance());
        if (!room || room->mainChat.isEmpty())
            return std::nullopt;
        model.chatId = room->mainChat;
        model.isPrivate = QStringLiteral("0");
    } else {
        const auto& chat = variant.privateChats().chat;
        if (!chat || chat->key.isEmpty())
            return std::nullopt;
        model.chatId = chat->key;
        model.isPrivate = QStringLiteral("1");
    }
    model.file = file;
    model.token = own->token;
    model.key = newMessageKey();
    model.style = pictureStyle(GeneralInfo::cachedBold.value_or(false), GeneralInfo::cachedItalic.value_or(false),
                               GeneralInfo::cachedUnderline.value_or(false), GeneralInfo::textColor, isLeft);
    model.user = *own;
    return model;
}

void pickPicture(ChatBloc& bloc, int page)
{
    QPointer<ChatBloc> alive(&bloc);
    hooks().pickImage([alive, page](const QString& path) {
        if (!alive || path.isEmpty())
            return;
        // The preview's close picks again; its send uploads and closes it.
        auto preview = std::make_shared<QPointer<PreviewImageBeforeSend>>();
        *preview = PreviewImageBeforeSend::show(
            path,
            [alive, page] {
                if (alive)
                    pickPicture(*alive, page);
            },
            [alive, page, path, preview] {
                if (!alive)
                    return;
                if (auto model = pictureMessage(alive->variant(), path, page, alive->isLeft))
                    alive->add(SendImg{*model});
                else
                    consolePrint(QStringLiteral("picture not sent: no chat or own user"));
                if (*preview)
                    (*preview)->close();
            });
    });
}

void shareTapped(ChatBloc& bloc, int page)
{
    const bool isPrivate = page != 0;
    if (isPrivate) {
        const std::shared_ptr<RemoteUser> own = bloc.ownUser();
        if (!own || own->type.value_or(-1) == 0) {
            customAlert(kVisitorAlert, bloc.background1Color, bloc.fontColor)->show();
            return;
        }
    }
    QPointer<ChatBloc> alive(&bloc);
    const bool isMeeting = bloc.variant().isMeeting();
    std::function<void()> music;
    std::function<void(bool)> youtube;
    // A private page's menu wires only the picture (and a meeting's music); music and video
    // tiles show once their screens are plugged in.
    // A meeting's music is shared with the whole meeting from any of its pages.
    if ((!isPrivate || isMeeting) && hooks().music) {
        music = [alive] {
            if (alive && hooks().music)
                hooks().music(*alive);
        };
    }
    if (!isPrivate && hooks().youtube) {
        youtube = [alive](bool audioOnly) {
            if (alive && hooks().youtube)
                hooks().youtube(*alive, audioOnly);
        };
    }
    auto menuHandle = std::make_shared<QPointer<AttachmentMenuController>>();
    *menuHandle = showAlert(
        isMeeting, music,
        [alive, page, menuHandle] {
            // The picker opens and the menu closes at once.
            if (*menuHandle)
                (*menuHandle)->close();
            if (alive)
                pickPicture(*alive, page);
        },
        youtube, isPrivate);
}

} // namespace composer_share
