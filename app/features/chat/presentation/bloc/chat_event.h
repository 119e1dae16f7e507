#pragma once
// The events of the public room controller, one small struct each; ChatEvent is their variant.

#include "core/model/home_model.h"
#include "core/model/room_model.h"
#include "features/chat/data/models/admin_commands.h"
#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/private_msg_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/domain/models/send_img_model.h"
#include "features/chat/presentation/bloc/enter_model.h"
#include "compiled_variant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <variant>

class QObject;

struct InitChatStart { EnterModel answer; };
struct InitChatWait { RoomModel room; };
struct InitChatError { QString error; };
struct InitChatReject { QJsonObject message; };
struct SendImg { SendImgModel model; };
struct ListRoomMsgUpdate { QList<HomeModel> rows; };
struct ReplayMsgUpdate { std::optional<MsgModel> msg; };
// confirmation: shown once the server took the command; nothing when empty.
struct AdminCommandsEvent { AdminCommands command; QString confirmation = {}; };
struct TextEnableSwitcher { QPointer<QObject> context; };
struct CommandStop {};
struct UpdateMicQueue { QJsonObject data; };       // {"mic-queue": [...]}
struct UpdateMutedList { QJsonValue data; };        // the raw "muted-list" payload
struct UpdateSpeakerQueue { QJsonObject data; };   // {"speaker-queue": [...]}
struct UpdateMutedSpeakersList { QStringList userIds; };
struct UpdateSpeakerTime { QJsonObject data; };    // the raw "speaker-time-update" payload
struct GotNewMessage { HomeModel row; };
struct ChatUserInOut { HomeModel row; };
struct GotNewChat { PrivateMsgModel msg; };
struct UpdateSpeakerTimeEnded { QJsonObject data; }; // {"userId": ...}
struct SwitchShowUserProfile { RemoteUser user; };
struct SwitchShowGlobalMoments { bool show = false; };
struct SwitchShowEditUserProfile {};
struct SwitchShowSetting {};
struct SwitchShowRoomSetting {};
struct SwitchShowAddAccountRoom { RemoteUser user; };
struct ShowCountryFlagSwitcher { RemoteUser user; };
struct ChangMicState { bool open = false; };
struct KeyboardVisibilitySwitcher { bool visible = false; };
struct EmojiVisibilitySwitcher { bool visible = false; };
struct ChangeMeetingPassword { QString roomId; QString password; QString token; };
struct NewToast { QString text; };
struct MainUserUpdate { RemoteUser user; };
struct RoomModelUpdate { RoomModel room; };
struct ConnectionStateUpdate { QString state; };
// No list: the joined users as they stand when the event is handled. The presence handlers edit
// them in place, and a queued copy per member event would cost a whole list each and go stale.
struct JoinedUsersListUpdate { std::optional<QList<RemoteUser>> users; };
struct WaitingUsersListUpdate { QList<RemoteUser> users; };
struct IgnoreUsersListUpdate { QList<RemoteUser> users; };
struct UserIsTyping {};
struct SetRoomDetails {
    QString roomId;
    QJsonObject info;
    QString token;
    std::optional<QString> file;   // always absent from this controller's callers
    bool isDeleted = false;        // always false from this controller's callers
};

MORVEX_DECLARE_VARIANT(ChatEvent,
    InitChatStart, InitChatWait, InitChatError, InitChatReject, SendImg, ListRoomMsgUpdate,
    ReplayMsgUpdate, AdminCommandsEvent, TextEnableSwitcher, CommandStop, UpdateMicQueue,
    UpdateMutedList, UpdateSpeakerQueue, UpdateMutedSpeakersList, UpdateSpeakerTime, GotNewMessage,
    ChatUserInOut, GotNewChat, UpdateSpeakerTimeEnded, SwitchShowUserProfile, SwitchShowGlobalMoments,
    SwitchShowEditUserProfile, SwitchShowSetting, SwitchShowRoomSetting, SwitchShowAddAccountRoom,
    ShowCountryFlagSwitcher, ChangMicState, KeyboardVisibilitySwitcher, EmojiVisibilitySwitcher,
    ChangeMeetingPassword, NewToast, MainUserUpdate, RoomModelUpdate, ConnectionStateUpdate,
    JoinedUsersListUpdate, WaitingUsersListUpdate, IgnoreUsersListUpdate, UserIsTyping, SetRoomDetails);
