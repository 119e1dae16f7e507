// ChatBloc: the leave confirmation, the room socket's leave and the local clean-up between rooms.

#include "features/chat/presentation/bloc/chat_bloc.h"

#include "core/diagnostics/server_log.h"
#include "core/functions/console.h"
#include "features/chat/data/session/keyboard_emoji_session.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/private_chat_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/controllers/private_chat_bloc.h"
#include "screen_saver_inhibitor.h"

#include <exception>

void ChatBloc::onBack(std::function<void()> action, const QSizeF& size)
{
    const QString question = m_variant.leaveQuestion(RoomSession::instance().isMeeting());
    std::weak_ptr<RoomUi> ui = m_services.ui;
    // A meeting's leave takes only its own game buttons: the public room's stay with it.
    const bool meetingOnly = m_variant.isMeeting();
    m_services.ui->leaveConfirmDialog(question, background1Color, background2Color, fontColor, size.width() * 0.3,
                                      [ui, meetingOnly, action = std::move(action)] {
                                          if (auto shown = ui.lock()) {
                                              shown->removeLudoOverlay(meetingOnly);
                                              shown->removeBilliardsOverlay(meetingOnly);
                                          }
                                          if (action)
                                              action();
                                      });
}

void ChatBloc::socketDisconnect()
{
    m_realChatRepo->disconnect(onMeetingSocket());
}

void ChatBloc::leaveRoom()
{
    ++m_roomGeneration;
    RoomSession& session = RoomSession::instance();
    try {
        const std::optional<RoomModel>& room = roomRecord();
        m_services.ui->clearEntryEffects(room ? std::optional<QString>(room->id) : std::nullopt);
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("[LEAVE_ROOM] Error clearing entry effects: ") + QString::fromUtf8(e.what()));
    }
    consoleDebug(QStringLiteral("[LEAVE_ROOM] Starting room state cleanup..."));
    ServerLog::desktopEvent(QStringLiteral("desktop-room-local-cleanup-start"), _desktopRoomState(),
                            QStringLiteral("desktop-room"));
    try {
        // The floating game buttons belong to the public room's window; the meeting's controller is
        // also reset before each meeting entry, while that window is still in use.
        if (!m_variant.isMeeting()) {
            m_services.ui->removeLudoOverlay(false);
            m_services.ui->removeBilliardsOverlay(false);
        }

        if (m_screenSaver)
            m_screenSaver->release();
        m_micStartupWatchdog->cancel();
        typingTimer.reset();
        if (m_typingStartTimer)
            m_typingStartTimer->stop();
        isLeft = true;
        KeyboardEmojiSession::instance().keyboardVisible = false;
        KeyboardEmojiSession::instance().emojiPanelVisible = false;
        isTyping = false;
        isTextStopped = false;
        micOpen = false;
        isInit = false;
        connectionState.clear();
        // The side pages belong to the room window: none stays open for the next room or the
        // lobby, where the settings page must close on its own dismiss.
        showSetting = showRoomSetting = showAddAccount = false;
        showUserProfile = showEditUserProfile = showGlobalMoments = false;
        settingsChanged = false;
        profileUser.reset();

        // The meeting leaves the current room alone: by now it is the public room again. The
        // public room's leave ends the whole stay, a meeting over it included (a ban sends the
        // user home from both).
        if (m_variant.isMeeting()) {
            ownUserSlot().reset();
            session.setMeetingRoomModel(std::nullopt);
        } else {
            MainUserSession::instance().takeParkedPublicUser();
            MainUserSession::instance().user.reset();
            session.roomModel.reset();
            session.publicRoomBeforeMeeting.reset();
        }
        session.setIsMeetingFlagOnly(false);
        m_variant.privateChats().chat.reset();

        replayMsg.reset();
        if (m_privateChatBloc)
            m_privateChatBloc->replayMsgs.clear();

        roomMsgsController = std::make_unique<RowListStreamController>();
        _bindMessageStreams();

        statusIndex = 0;
        myUserState = statusItems.value(0);

        m_variant.privateChats().chats.clear();
        joinedMembers().clear();
        listRoomMsg.clear();
        waitingUsers = {};
        ignoredMembers() = {};

        if (m_privateChatBloc)
            m_privateChatBloc->add(ClearUserPrivateMsg{});

        micQueue.clear();
        speakerQueue.clear();
        mutedList.clear();
        mutedSpeakers.clear();
        hiddenRoomMsg.clear();
        publicChatMessages.clear();
        invalidateRowIndexes();

        if (m_player) {
            try {
                m_player->stop();
            } catch (const std::exception& e) {
                consolePrint(QStringLiteral("[LEAVE_ROOM] Error stopping player: ") + QString::fromUtf8(e.what()));
            }
        }
        try {
            if (m_variant.musicOnLeave == RoomVariant::MusicOnLeave::Close)
                m_services.music->closeMusic(m_variant.isMeeting());
            else
                m_services.music->clearMeetingStateIfActive();
        } catch (const std::exception& e) {
            consolePrint(QStringLiteral("[LEAVE_ROOM] Error closing music: ") + QString::fromUtf8(e.what()));
        }
        m_services.cameras->releaseRoom(m_variant.isMeeting());

        consoleDebug(QStringLiteral("[LEAVE_ROOM] Room state cleanup completed"));
        ServerLog::desktopEvent(QStringLiteral("desktop-room-local-cleanup-finished"), _desktopRoomState(),
                                QStringLiteral("desktop-room"));
    } catch (const std::exception& e) {
        ServerLog::desktopError(QStringLiteral("desktop-room-local-cleanup-failed"), _desktopRoomState(),
                                QString::fromUtf8(e.what()), QStringLiteral("desktop-room"));
        consolePrint(QStringLiteral("[LEAVE_ROOM] Error during cleanup: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        ServerLog::desktopError(QStringLiteral("desktop-room-local-cleanup-failed"), _desktopRoomState(),
                                QStringLiteral("unknown error"), QStringLiteral("desktop-room"));
        consolePrint(QStringLiteral("[LEAVE_ROOM] Error during cleanup: unknown error"));
    }
}
