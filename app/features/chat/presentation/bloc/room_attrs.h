#pragma once
// The state of one room session carried by a room controller: message rows and records, speaker
// and microphone lists, waiting users, window flags, connection state, chrome colours, status
// choices, sound paths and the room's media client. The room windows read the fields directly;
// the controller writes them from its handlers and listeners.

#include "core/model/home_model.h"
#include "core/model/item_model.h"
#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/presentation/bloc/room_services.h"
#include "features/chat/presentation/bloc/row_list_stream.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

// The room windows implement this; a window registers itself in roomWindow when it opens.
class DisposeRoom {
public:
    virtual ~DisposeRoom() = default;
    // Closes the window's camera sharing and media client (a ban or kick ends the room).
    virtual void disposeRoom() = 0;
};

// The text of a composer, shared between the window's input and the controller's send path.
// Change it through setText, append or clear: the fields showing it follow through onChanged.
struct TextEditingController {
    QString text;
    std::function<void()> onChanged;
    void setText(const QString& value)
    {
        if (value == text)
            return;
        text = value;
        if (onChanged)
            onChanged();
    }
    void append(const QString& more) { setText(text + more); }
    void clear() { setText(QString()); }
};

// Keyboard focus of a composer; unfocus() takes the focus away from the current view.
struct FocusNode {
    bool hasFocus = false;
    int unfocusCount = 0;
    void unfocus()
    {
        hasFocus = false;
        ++unfocusCount;
    }
};

struct DrawerController {
    bool open = false;
};

class RoomAttrs {
public:
    RoomAttrs();
    virtual ~RoomAttrs();
    RoomAttrs(const RoomAttrs&) = delete;
    RoomAttrs& operator=(const RoomAttrs&) = delete;

    // The twelve status label keys and pictures, in index order.
    static QList<ItemModel> buildStatusItems();

    // Installs the room's media client: replacing another client first reports "not present"
    // through the old client's callback and removes it; the same client again changes nothing.
    void setRoomClientRepository(std::shared_ptr<RoomClientRepository> client);

    TextEditingController msgController;
    TextEditingController meetingMsgController;  // meeting only
    DrawerController drawerController;
    ItemModel myUserState;
    std::unique_ptr<QTimer> typingTimer;          // the pending 2 s typing idle timer
    bool isLeft = true;
    bool isTyping = false;
    bool isTextStopped = false;
    bool micOpen = false;
    QString connectionState;
    QString addSoundsUri;
    QString leaveSoundsUri;
    QString mentionSoundUri;
    QString msgSoundsUri;
    QString knockDoorSoundsUri;
    QString privateMsgSoundsUri;
    QString bumpSound;
    QString talkSound;
    bool meetingMode = false;                     // meeting only
    std::optional<MsgModel> replayMsg;
    FocusNode msgFocusNode;
    bool isInit = false;
    bool settingsChanged = false;
    bool isMicOpenFlag = false;
    bool showUserProfile = false;
    bool showEditUserProfile = false;
    bool showGlobalMoments = false;
    bool showSetting = false;
    bool showRoomSetting = false;
    bool showAddAccount = false;
    std::optional<RemoteUser> profileUser;
    QVariantMap accountToEdit;
    DisposeRoom* roomWindow = nullptr;            // not owned
    std::shared_ptr<RoomClientRepository> roomClientRepository; // set through setRoomClientRepository
    QList<RemoteUser> waitingUsers;
    std::unique_ptr<RowListStreamController> roomMsgsController;
    std::unique_ptr<RowListStreamController> meetingMsgsController; // meeting only
    QStringList micQueue;
    QStringList mutedList;
    QStringList mutedSpeakers;
    QStringList speakerQueue;
    std::unique_ptr<RowListStream> msgsStream;
    std::unique_ptr<RowListStream> meetingMsgsStream;  // meeting only
    QList<HomeModel> listRoomMsg;
    QList<HomeModel> meetingListRoomMsg;          // meeting only
    QList<HomeModel> meetingInOutRows;            // meeting only
    QList<HomeModel> hiddenRoomMsg;
    QList<HomeModel> meetingHiddenRoomMsg;        // meeting only
    QList<MsgModel> publicChatMessages;
    QList<MsgModel> meetingChatMessages;          // meeting only
    QColor background2Color = QColor(Qt::red);
    QColor background1Color = QColor(Qt::transparent);
    QColor fontColor = QColor(Qt::black);
    QColor borderColor = QColor(Qt::transparent);
    const QColor baseTextColor = QColor(Qt::black);
    QList<ItemModel> statusItems;
    QHash<QString, int> statusIndexes;
    int statusIndex = 0;
    int savedStatusIndex = 0;
    int timeLeft = 0;

protected:
    // The controller's microphone-presence report, installed on every media client it is given.
    virtual void onMicPresence(bool active) = 0;
    // The room's media client changed from previous (or none) to the current one.
    virtual void onRoomClientChanged(RoomClientRepository* previous) = 0;
};
