#pragma once
// The controller of one opened room entry dialog: the entry mode, the mirrors of the typed name and
// passwords, the loading view, and the entry itself (name rules, the entry query handed to the room
// controller, the reactions to its entry states, and the room window once the entry is granted).
// While the dialog is shown it is the current one, so that the saved accounts can refresh it.

#include "features/chat/data/socket/real_chat_repo.h"
#include "features/home/data/models/entry_dialog_room_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class ChatBloc;
class DesktopMeetingEntryHost;
class EntryDialogRepo;
struct EnterModel;

class MemberStat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The card's arguments (EntryDialogRoomModel's fields).
    Q_PROPERTY(QVariantMap room READ room WRITE setRoom NOTIFY roomChanged)
    Q_PROPERTY(QColor mainColor READ mainColor NOTIFY roomChanged)
    Q_PROPERTY(QColor secondColor READ secondColor NOTIFY roomChanged)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY roomChanged)
    Q_PROPERTY(bool roomIsMeeting READ roomIsMeeting NOTIFY roomChanged)

    Q_PROPERTY(int memberStat READ memberStat NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString loadingTitle READ loadingTitle NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isMaster READ isMaster NOTIFY changed)
    Q_PROPERTY(bool showRoomPassword READ showRoomPassword NOTIFY changed)
    Q_PROPERTY(bool showFilePassword READ showFilePassword NOTIFY changed)
    // The height of the box of the loading view, which covers the dialog of the current mode.
    Q_PROPERTY(int loadingHeight READ loadingHeight NOTIFY changed)
    // The invalid-name line under the name row; empty when none is shown.
    Q_PROPERTY(QString nameMessage READ nameMessage NOTIFY changed)

    // The label colour of "Dism" on the loading view: the server-driven "rgb_bottom_main".
    Q_PROPERTY(QColor dismissColor READ dismissColor CONSTANT)
    // The cached values the fields start with (and are refilled with after a saved account is picked).
    Q_PROPERTY(QString cachedName READ cachedName NOTIFY fieldsReloaded)
    Q_PROPERTY(QString cachedRoomPassword READ cachedRoomPassword NOTIFY fieldsReloaded)
    Q_PROPERTY(QString cachedFilePassword READ cachedFilePassword NOTIFY fieldsReloaded)

public:
    static inline const QString kRoomRoute = QStringLiteral("/room");

    explicit MemberStat(QObject* parent = nullptr);
    ~MemberStat() override;

    // The dialog shown now, if any.
    static MemberStat* current();

    QVariantMap room() const { return m_room.toVariantMap(); }
    void setRoom(const QVariantMap& room);
    const lobby::EntryDialogRoomModel& roomModel() const { return m_room; }
    QColor mainColor() const { return m_room.mainColor; }
    QColor secondColor() const { return m_room.secondColor; }
    QColor fontColor() const { return m_room.fontColor; }
    bool roomIsMeeting() const { return m_room.roomIsMeeting; }

    int memberStat() const { return m_memberStat; }
    QString name() const { return m_name; }
    QString namePass() const { return m_namePass; }
    QString roomPass() const { return m_roomPass; }
    QString loadingTitle() const { return m_loadingTitle; }
    bool isLoading() const { return m_isLoading; }
    bool isMaster() const;
    bool showRoomPassword() const { return m_memberStat >= 1; }
    bool showFilePassword() const { return m_memberStat == 2; }
    int loadingHeight() const;
    QString nameMessage() const { return m_nameMessage; }
    QColor dismissColor() const;
    QString cachedName() const;
    QString cachedRoomPassword() const;
    QString cachedFilePassword() const;

    // The mode tabs; typed values are kept.
    Q_INVOKABLE void setState(int mode);
    Q_INVOKABLE void setIsLoading(bool loading);

    // The name row passed a new (cleaned and stored) name on.
    Q_INVOKABLE void changeName(const QString& name);
    // The name field: takes the typed text and gives the text the field must hold (the cleaned one).
    Q_INVOKABLE QString editName(const QString& text);
    // The password fields and their clear buttons.
    Q_INVOKABLE void changeRoomPass(const QString& password);
    Q_INVOKABLE void changeNamePass(const QString& password);
    Q_INVOKABLE void clearRoomPassword();
    Q_INVOKABLE void clearFilePassword();

    // The enter button (and the Enter key of the name field).
    Q_INVOKABLE void enterAction(const QString& meetingPassword);
    // "Dism" on the loading view: cancels the entry in progress, closing its socket.
    Q_INVOKABLE void cancelEntry();
    // The saved accounts filled the cache: the fields take the cached values again.
    Q_INVOKABLE void refreshFromCache();

    // The entry query of the current values, in the order it is sent.
    static SocketQuery buildQuery(const lobby::EntryDialogRoomModel& room, const QString& name, const QString& img,
                                  const std::optional<QString>& device, const QString& key, const QString& roomPassword,
                                  const QString& filePassword, int ps, const QString& meetingPassword,
                                  const QString& version, const QDateTime& now);
    // The local time without a zone: "2024-05-01T09:03:04.120".
    static QString entryTime(const QDateTime& now);
    // The application build number sent as "version".
    static QString buildNumber();
    // The server's rejection text in the language of the interface.
    static QString rejectionText(const QJsonObject& message);

signals:
    void roomChanged();
    void changed();
    void fieldsReloaded();
    // The dialog closes itself (the room window opens).
    void closeRequested();

private:
    void notify() { emit changed(); }
    void onEnter(const QString& meetingPassword);
    void handOver(const SocketQuery& query);
    void onChatState();
    void navigateToChat(const EnterModel& answer);
    void printDialogError(const QString& message);
    void showNameValidationDialog(const QString& key);
    void closeSocket();
    // The room controller of the room kind: the meeting's for a meeting room.
    ChatBloc* chatBloc() const;
    // A meeting room: the started answer opens the meeting window over the lobby.
    void openMeeting(const EnterModel& answer, const QString& displayName);

    lobby::EntryDialogRoomModel m_room;
    int m_memberStat = 0;
    QString m_name;
    QString m_namePass;
    QString m_roomPass;
    QString m_loadingTitle;
    bool m_isLoading = false;
    bool m_permission = false;
    QString m_nameMessage;
    QString m_lastName;
    std::shared_ptr<EntryDialogRepo> m_repo;
    QPointer<QObject> m_listened; // the room controller whose states are followed
    // The entry of a meeting room: its controller and the meeting window's opening. Made with the
    // first meeting entry of this dialog.
    std::shared_ptr<DesktopMeetingEntryHost> m_meeting;
};
