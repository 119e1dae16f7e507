/*
 * Declares what the room controller can report to its listeners, as small value structs gathered
 * into the ChatState variant at the end. Many are empty markers whose type is the whole message,
 * so a listener tells them apart by the alternative held; the others carry the data that goes with
 * the change. Names ending in Loading, Success and Failure mark the stages of one operation,
 * though not every operation has all three. A struct counts as a state only once it is listed in
 * the variant, whose definition is compiled in chat_variants.cpp.
 */
#pragma once
// The states of the public room controller, one small struct each; ChatState is their variant.
// No state compares equal to another: every emitted state reaches the listeners.

#include "core/model/home_model.h"
#include "core/model/room_model.h"
#include "features/chat/data/models/private_chat_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/presentation/bloc/enter_model.h"
#include "compiled_variant.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>
#include <variant>

struct ChatInitial {};
struct InitChatStarted { EnterModel answer; };
struct InitChatWaitState { RoomModel room; };
// Carries the raw JSON message, while InitChatErrorState carries plain text, so a listener has to
// handle the two separately.
struct InitChatRejectState { QJsonObject message; };
struct InitChatErrorState { QString error; };
struct SendImgModelLoading {};
struct SendImgModelSuccess {};
struct SendImgModelFailure {};
// Holds no rows although the ListRoomMsgUpdate event does: a listener learns that the list
// changed, not what is in it.
struct ListRoomMsgUpdateSuccess {};
struct ReplayMsgUpdateSuccess {};
struct AdminCommandLoading {};
struct AdminCommandSuccess {};
struct AdminCommandFailure {};
struct TextEnabledSwitcherLoading {};
struct TextEnabledSwitcherSuccess {};
struct CommandStopState {};
struct UpdateMicQueueSuccess {};
struct UpdateMutedListSuccess {};
struct UpdateSpeakerQueueSuccess {};
struct UpdateMutedSpeakersListSuccess {};
struct UpdateSpeakerTimeSuccess {};
struct NewPrivateMessage { HomeModel row; };
struct UserInOutMessage { HomeModel row; };
struct NewPrivateChat { PrivateChatModel chat; };
struct ChatAlreadyExists { PrivateChatModel chat; };
// Only the id as text, where the event of the same purpose holds a JSON object with a "userId"
// key.
struct UpdateSpeakerTimeEndedSuccess { QString userId; };
struct ShowUserProfileLoading {};
// The user is optional, so a listener must test it before reading; an empty one still counts as a
// success.
struct ShowUserProfileSuccess { std::optional<RemoteUser> user; };
struct ShowCountryFlagSwitcherLoading {};
struct ShowCountryFlagSwitcherSuccess {};
struct MicStateChanged {};
struct KeyboardVisibilitySwitcherLoading {};
struct KeyboardVisibilitySwitcherSuccess { bool visible = false; };
struct EmojiVisibilitySwitcherLoading {};
struct EmojiVisibilitySwitcherSuccess { bool visible = false; };
struct ChangeMeetingPasswordLoading {};
// Success alone does not say that the password changed: read the flag, which is false unless set.
struct ChangeMeetingPasswordSuccess { bool changed = false; };
struct ChangeMeetingPasswordFailure {};
// A state despite its name; the event beside it in ChatEvent is NewToast.
struct NewToastEvent { QString text; };
struct mainUserUpdateLoading {};
struct mainUserUpdateSuccess {};
struct RoomModelUpdateLoading {};
struct RoomModelUpdateSuccess {};
struct ConnectionStateUpdateSuccess {};
struct JoinedUsersListUpdateLoading {};
struct JoinedUsersListUpdateSuccess {};
struct WaitingUsersListUpdateLoading {};
struct WaitingUsersListUpdateSuccess {};
struct IgnoreUsersListUpdateLoading {};
struct IgnoreUsersListUpdateSuccess {};
struct UserIsTypingLoading {};
struct UserIsTypingSuccess {};
struct UserIsTypingFailure {};
struct SetRoomDetailsLoading {};
struct SetRoomDetailsSuccess {};
// Unlike the other Failure states, this one brings its error text along.
struct SetRoomDetailsFailure { QString error; };
struct LudoJoinRequest { QString creatorId; };

// A new struct must be added to this list as well, or it cannot be held in a ChatState.
MORVEX_DECLARE_VARIANT(ChatState,
    ChatInitial, InitChatStarted, InitChatWaitState, InitChatRejectState, InitChatErrorState,
    SendImgModelLoading, SendImgModelSuccess, SendImgModelFailure, ListRoomMsgUpdateSuccess,
    ReplayMsgUpdateSuccess, AdminCommandLoading, AdminCommandSuccess, AdminCommandFailure,
    TextEnabledSwitcherLoading, TextEnabledSwitcherSuccess, CommandStopState, UpdateMicQueueSuccess,
    UpdateMutedListSuccess, UpdateSpeakerQueueSuccess, UpdateMutedSpeakersListSuccess,
    UpdateSpeakerTimeSuccess, NewPrivateMessage, UserInOutMessage, NewPrivateChat, ChatAlreadyExists,
    UpdateSpeakerTimeEndedSuccess, ShowUserProfileLoading, ShowUserProfileSuccess,
    ShowCountryFlagSwitcherLoading, ShowCountryFlagSwitcherSuccess, MicStateChanged,
    KeyboardVisibilitySwitcherLoading, KeyboardVisibilitySwitcherSuccess, EmojiVisibilitySwitcherLoading,
    EmojiVisibilitySwitcherSuccess, ChangeMeetingPasswordLoading, ChangeMeetingPasswordSuccess,
    ChangeMeetingPasswordFailure, NewToastEvent, mainUserUpdateLoading, mainUserUpdateSuccess,
    RoomModelUpdateLoading, RoomModelUpdateSuccess, ConnectionStateUpdateSuccess,
    JoinedUsersListUpdateLoading, JoinedUsersListUpdateSuccess, WaitingUsersListUpdateLoading,
    WaitingUsersListUpdateSuccess, IgnoreUsersListUpdateLoading, IgnoreUsersListUpdateSuccess,
    UserIsTypingLoading, UserIsTypingSuccess, UserIsTypingFailure, SetRoomDetailsLoading,
    SetRoomDetailsSuccess, SetRoomDetailsFailure, LudoJoinRequest);
