#pragma once
// The private chats of one room (the public room, or the meeting as MeetingPrivateChatBloc): loads
// the chat list, opens a chat (or finds the existing one), loads and renders the open chat's
// messages, deletes chats and server-deleted messages, and keeps the private composer's reply
// target. Live private traffic is merged by the room controller. The room's variant chooses the
// chat store, the own user and the member list the chats are checked against.

#include "bloc.h"
#include "private_chat_event.h"
#include "private_chat_state.h"

#include "features/chat/domain/use_cases/create_private_chat_use_case.h"
#include "features/chat/domain/use_cases/delete_user_private_chat_use_case.h"
#include "features/chat/domain/use_cases/get_private_chat_use_case.h"
#include "features/chat/domain/use_cases/get_user_private_chat_msg_use_case.h"
#include "features/chat/domain/use_cases/read_user_private_message_use_case.h"
#include "features/chat/presentation/bloc/room_variant.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <optional>

class PrivateChatBloc : public Bloc<PrivateChatEvent, PrivateChatState> {
public:
    static inline const QString kBlockedPrivateNotice =
        QStringLiteral("هذا المستخدم محظور من ارسال واستقبال الرسائل الخاصة");

    PrivateChatBloc(CreatePrivateChatUSeCase createPrivateChat, DeleteUserPrivateChatUseCase deleteUserPrivateChat,
                    GetPrivateChatUseCase getPrivateChat, GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                    ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent = nullptr);

    const RoomVariant& variant() const { return m_variant; }

    // The other party of the chat: its second user when its first user is the variant's own user (by id).
    static RemoteUser getPartner(const PrivateChatModel& chat, const RoomVariant& variant = RoomVariant::publicRoom());

    // Held here for the room controller, which marks a partner's messages as read.
    const ReadUserPrivateMessageUseCase& readUserPrivateMessageUseCase() const { return m_readUserPrivateMessage; }

    // Rows of voice messages still being sent: the composer adds them, a private tab drops its
    // own when it closes.
    QList<HomeModel> pendingMsgs;
    // The message each private chat answers, by chat key: a reply chosen in one chat never
    // goes to another. The send path reads and clears the entry of the chat it sends to.
    QHash<QString, MsgModel> replayMsgs;
    std::optional<MsgModel> replyFor(const QString& chatKey) const;

    // Whether the partner of a chat can receive private messages now; sets RoomSession's text
    // field flag for it and gives the notice row the chat shows when not (none when present).
    static std::optional<HomeModel> applyPartnerPresence(const PrivateChatModel& chat,
                                                         const RoomVariant& variant = RoomVariant::publicRoom());

    // Whether a live row takes the place of a held one: same chat, and the same message id or
    // client id. Rows without either are never the same message.
    static bool replacesRow(const HomeModel& held, const HomeModel& incoming);

    // The row of one private message (also used by the room controller for live messages).
    static HomeModel privateMessageRow(const QString& chatKey, bool isMe, const MsgModel& msg,
                                       const RemoteUser& sender, const RoomVariant& variant = RoomVariant::publicRoom());

protected:
    PrivateChatBloc(const RoomVariant& variant, CreatePrivateChatUSeCase createPrivateChat,
                    DeleteUserPrivateChatUseCase deleteUserPrivateChat, GetPrivateChatUseCase getPrivateChat,
                    GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                    ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent);

private:
    void onGetUserPrivateChatMsg(const GetUserPrivateChatMsg& event);
    void onDeleteUserPrivateChat(const DeleteUserPrivateChat& event);
    void onCreateUserPrivateChat(const CreateUserPrivateChat& event);
    void onReplayPrivateMsgUpdate(const ReplayPrivateMsgUpdate& event);
    void onGetPrivateChat(const GetPrivateChat& event);
    void onClearUserPrivateMsg(const ClearUserPrivateMsg& event);
    void onUpdatePrivateChat(const UpdatePrivateChat& event);
    void onDeletePrivateMessage(const DeletePrivateMessage& event);

    GetPrivateChatUseCase m_getPrivateChat;
    DeleteUserPrivateChatUseCase m_deleteUserPrivateChat;
    ReadUserPrivateMessageUseCase m_readUserPrivateMessage;
    GetUserPrivateChatMsgUseCase m_getUserPrivateChatMsg;
    CreatePrivateChatUSeCase m_createPrivateChat;
    RoomVariant m_variant;
};

// The meeting's private chats: their own store, the meeting user and the meeting's members.
class MeetingPrivateChatBloc : public PrivateChatBloc {
public:
    MeetingPrivateChatBloc(CreatePrivateChatUSeCase createPrivateChat, DeleteUserPrivateChatUseCase deleteUserPrivateChat,
                           GetPrivateChatUseCase getPrivateChat, GetUserPrivateChatMsgUseCase getUserPrivateChatMsg,
                           ReadUserPrivateMessageUseCase readUserPrivateMessage, QObject* parent = nullptr);
};
