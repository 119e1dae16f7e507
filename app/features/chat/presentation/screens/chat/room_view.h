#pragma once
// The one room object that the room window binds to: the room's chrome colours, the bars and
// overlays that follow the room controller (advertising, disconnection, text stopped, stopped
// service), the side-page flags, the tab row, the room menu, the entry requests and the speaker
// strip. It registers itself with the room controller as the window that a ban or kick disposes,
// runs the guarded leave and tears the window's part down when the window goes away.

#include "core/functions/coalesced_call.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/screens/chat/entry_request_model.h"
#include "features/chat/presentation/screens/chat/room_menu_model.h"
#include "features/chat/presentation/screens/chat/room_tabs_model.h"
#include "features/chat/presentation/screens/chat/speaker_strip_model.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QtCore/QVariantList>
#include <QtQuick/QQuickWindow>

#include <memory>

class RoomTitleCubit;

class RoomView : public QObject, public QQmlParserStatus, public DisposeRoom {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool hasBloc READ hasBloc CONSTANT)
    // What the bound controller is for, read from its variant: the meeting beside a room, and
    // the parts of the window that exist only in one of them.
    Q_PROPERTY(bool isMeeting READ isMeeting NOTIFY roomChanged)
    // The first part of the floating media frames' names.
    Q_PROPERTY(QString mediaKeyPrefix READ mediaKeyPrefix NOTIFY roomChanged)
    Q_PROPERTY(bool settingsPanels READ settingsPanels NOTIFY roomChanged)
    Q_PROPERTY(bool voiceNotes READ voiceNotes NOTIFY roomChanged)
    Q_PROPERTY(QColor background1 READ background1 NOTIFY roomChanged)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY roomChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY roomChanged)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY roomChanged)
    Q_PROPERTY(QColor tabHoverColor READ tabHoverColor NOTIFY roomChanged)
    Q_PROPERTY(QString adText READ adText NOTIFY roomChanged)
    Q_PROPERTY(QString roomName READ roomName NOTIFY roomChanged)
    Q_PROPERTY(QString serial READ serial NOTIFY roomChanged)
    Q_PROPERTY(int userCount READ userCount NOTIFY roomChanged)
    Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY roomChanged)
    Q_PROPERTY(int themeId READ themeId NOTIFY roomChanged)
    Q_PROPERTY(bool decorated READ decorated NOTIFY roomChanged)
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY roomChanged)
    Q_PROPERTY(bool disconnected READ disconnected NOTIFY roomChanged)
    Q_PROPERTY(bool textStopped READ textStopped NOTIFY roomChanged)
    Q_PROPERTY(int heldCount READ heldCount NOTIFY roomChanged)
    Q_PROPERTY(bool emojiVisible READ emojiVisible NOTIFY roomChanged)
    Q_PROPERTY(bool keyboardVisible READ keyboardVisible NOTIFY roomChanged)
    Q_PROPERTY(bool stopBannerVisible READ stopBannerVisible NOTIFY roomChanged)
    Q_PROPERTY(bool bannedWithoutEnd READ bannedWithoutEnd NOTIFY roomChanged)
    Q_PROPERTY(QString stopCountdown READ stopCountdown NOTIFY countdownChanged)
    Q_PROPERTY(bool settingsShown READ settingsShown NOTIFY roomChanged)
    // The room settings hub's panel and what it is built from (room id, first chrome colour,
    // signed-in user, room model).
    Q_PROPERTY(bool roomSettingShown READ roomSettingShown NOTIFY roomChanged)
    Q_PROPERTY(QVariantMap roomSettingInputs READ roomSettingInputs NOTIFY roomChanged)
    // The account editor panel beside the hub, and the account it edits (empty for a new one).
    Q_PROPERTY(bool accountEditorShown READ accountEditorShown NOTIFY roomChanged)
    Q_PROPERTY(QVariantMap editedAccount READ editedAccount NOTIFY roomChanged)
    Q_PROPERTY(bool userListShown READ userListShown NOTIFY roomChanged)
    // The member profile panel: shown while the room's profile flag is set with a member.
    Q_PROPERTY(bool profileShown READ profileShown NOTIFY roomChanged)
    Q_PROPERTY(QVariantMap profileUser READ profileUser NOTIFY roomChanged)
    // The own profile's editor in place of the user list (over a profile panel).
    Q_PROPERTY(bool editorShown READ editorShown NOTIFY roomChanged)
    Q_PROPERTY(QString roomId READ roomId NOTIFY roomChanged)
    // The moments panel in place of the user list, and the signed-in user it shows moments for.
    Q_PROPERTY(bool momentsShown READ momentsShown NOTIFY roomChanged)
    Q_PROPERTY(QString ownToken READ ownToken NOTIFY roomChanged)
    Q_PROPERTY(QString ownMemberId READ ownMemberId NOTIFY roomChanged)
    Q_PROPERTY(QString ownUserId READ ownUserId NOTIFY roomChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(RoomTabsModel* tabs READ tabs CONSTANT)
    Q_PROPERTY(RoomMenuModel* menu READ menu CONSTANT)
    Q_PROPERTY(EntryRequestModel* requests READ requests CONSTANT)
    Q_PROPERTY(SpeakerStripModel* speakers READ speakers CONSTANT)
    // The reply target of the shown chat (the public chat on the room tab, the shown private
    // chat on a private tab): the banner above the composer draws replyCard while hasReply.
    Q_PROPERTY(bool hasReply READ hasReply NOTIFY replyChanged)
    Q_PROPERTY(QVariantMap replyCard READ replyCard NOTIFY replyChanged)
public:
    // Connection states under which the disconnection overlay covers the window.
    static bool isDisconnectedState(const QString& state);
    // The stopped-service banner shows while a stop runs or a server right is withdrawn.
    static bool showsStopBanner(const RemoteUser& me);
    // hours (days × 24 + hours) " : " minutes " : " seconds until endMs; zeros once it passed.
    static QString countdownText(qint64 endMs, qint64 nowMs);

    explicit RoomView(QObject* parent = nullptr);
    ~RoomView() override;

    void classBegin() override {}
    void componentComplete() override;

    // Binds to a controller now (tests); QML binds to RoomContext::current() when it completes.
    void bindTo(ChatBloc* bloc);
    ChatBloc* bloc() const { return m_bloc; }

    bool hasBloc() const { return m_bloc != nullptr; }
    const RoomVariant& variant() const { return m_bloc ? m_bloc->variant() : RoomVariant::publicRoom(); }
    bool isMeeting() const { return variant().isMeeting(); }
    QString mediaKeyPrefix() const { return variant().mediaKeyPrefix; }
    bool settingsPanels() const { return variant().features.settingsPanels; }
    bool voiceNotes() const { return variant().features.voiceNotes; }
    // How long after the route goes the leave's teardown waits: the next turn for a room, a
    // moment for a meeting so that the public room's window is back first.
    static int teardownDelayMs(const RoomVariant& variant);
    QColor background1() const;
    QColor background2() const;
    QColor borderColor() const;
    QColor fontColor() const;
    // A hovered tab: the first background with its blue channel at 200.
    QColor tabHoverColor() const;
    QString adText() const;
    QString roomName() const;
    QString serial() const;
    int userCount() const;
    bool hasRoom() const;
    int themeId() const;
    bool decorated() const;
    QString connectionState() const;
    bool disconnected() const { return isDisconnectedState(connectionState()); }
    bool textStopped() const;
    int heldCount() const;
    bool emojiVisible() const;
    bool keyboardVisible() const;
    bool stopBannerVisible() const;
    bool bannedWithoutEnd() const;
    QString stopCountdown() const { return m_countdown; }
    bool settingsShown() const;
    bool roomSettingShown() const;
    QVariantMap roomSettingInputs() const;
    bool accountEditorShown() const;
    QVariantMap editedAccount() const { return m_editedAccount; }
    bool userListShown() const;
    bool profileShown() const;
    QVariantMap profileUser() const;
    bool editorShown() const;
    QString roomId() const;
    bool momentsShown() const;
    QString ownToken() const;
    // "memberRef", else the member file's "_id", else empty.
    QString ownMemberId() const;
    QString ownUserId() const;
    bool leaving() const { return m_leaving; }
    RoomTabsModel* tabs() { return &m_tabs; }
    RoomMenuModel* menu() { return &m_menu; }
    EntryRequestModel* requests() { return &m_requests; }
    SpeakerStripModel* speakers() { return &m_speakers; }
    // The message the next send from the shown page would quote, if any.
    std::optional<MsgModel> replyTarget() const;
    bool hasReply() const { return replyTarget().has_value(); }
    QVariantMap replyCard() const;

    // The window whose background follows the room (the border colour while open).
    Q_INVOKABLE void attachWindow(QQuickWindow* window);
    // The composer's back control on the public page and the menu's Exit: the leave confirmation,
    // which runs backAction when the user agrees.
    Q_INVOKABLE void requestLeave(double width = 1002, double height = 680);
    // Leaves the room once: closes the confirmation and the room route, then on the next turn
    // of the event loop the socket, the room session, the window colour and the media client,
    // each step guarded on its own.
    Q_INVOKABLE void backAction();
    // Opens or closes the room settings hub's panel.
    Q_INVOKABLE void switchRoomSetting();
    // Shows the account editor for an account (an empty map for a new one), replacing any open one.
    Q_INVOKABLE void openAccountEditor(const QVariantMap& account);
    // Hides the account editor; the room window stays as it is.
    Q_INVOKABLE void closeAccountEditor();
    // The disconnection overlay's button: leaves the room even without an open socket.
    Q_INVOKABLE void dismissDisconnected();
    // The text-stopped badge: enables the text again.
    Q_INVOKABLE void enableText();
    // The long press on the stopped-service banner.
    Q_INVOKABLE void showStopDetails();
    // The moments panel's back control: clears the panel's flag; the room stays.
    Q_INVOKABLE void closeMoments();
    // The reply banner's cancel control: clears the shown chat's reply target only.
    Q_INVOKABLE void cancelReply();

    // A ban or kick put the user out.
    void disposeRoom() override;
    // The window's own release (also run by the destructor, once).
    void dispose();

signals:
    void roomChanged();
    void countdownChanged();
    void leavingChanged();
    void replyChanged();
    // A private chat could not be opened: the alert with the server's message is shown.
    void privateChatFailed(const QString& message);

private:
    // Hands the controller the send after this window's next drawn frame.
    void installFrameHook();
    // The longest a send waits for that frame.
    static constexpr int kFrameWaitMs = 250;
    void onChatState();
    void onPrivateChatState();
    // The page holder and the tab row show one page: a page set elsewhere (the composer's exit
    // control) selects that tab, and a page no tab can show is set back to the shown tab.
    void followPage();
    // A private tab closed by the user: its chat's state goes, and private messages are closed
    // again where the room asks for it.
    void privateTabClosed(const PrivateChatModel& chat);
    // The meeting window's opening: the public user and room are kept, the meeting's user, record
    // and lists become the current ones. Nothing the start handling applied (music, cameras) is reset.
    void enterMeeting();
    // The public user and room as they were when the meeting window opened.
    void restorePublicSession(bool giveBack = true);
    // The own record in this window's room and the id its requests carry.
    std::shared_ptr<RemoteUser> ownUser() const;
    QString requestRoomId() const;
    QString ownId() const;
    // The socket leave, the room clean-up, the window colour and the media client, each guarded.
    static void teardown(QPointer<ChatBloc> bloc, std::shared_ptr<RoomClientRepository> media,
                         QPointer<QQuickWindow> window);
    void refresh();
    // Each emits its signal only when a property it announces changed since it last did, so a
    // burst of controller states does not re-evaluate the window's bindings every time.
    void announceRoom();
    void announceReply();
    void updateCountdown();
    static void applyTopMainColor(QPointer<QQuickWindow> window, const QString& prefix);

    QPointer<ChatBloc> m_bloc;
    QVariantMap m_editedAccount;
    QPointer<QQuickWindow> m_window;
    std::shared_ptr<RoomTitleCubit> m_title;
    RoomTabsModel m_tabs;
    RoomMenuModel m_menu;
    EntryRequestModel m_requests;
    SpeakerStripModel m_speakers;
    QVariantList m_announcedRoom;
    QVariantList m_announcedReply;
    QTimer m_countdownTimer;
    QString m_countdown;
    bool m_leaving = false;
    bool m_meetingOpen = false;               // the window entered a meeting and has not given it back
    bool m_publicGivenBack = false;           // the meeting gave the public room's records back
    std::optional<RoomModel> m_publicRoom;
    bool m_failureAlertOpen = false;
    bool m_settingsReadPending = false;        // a settings re-read is scheduled or under way
    bool m_disposed = false;
    QList<QMetaObject::Connection> m_links;
    // The window's values are announced once per burst of controller states.
    CoalescedCall m_refresh{this, [this] { refresh(); }};
};
