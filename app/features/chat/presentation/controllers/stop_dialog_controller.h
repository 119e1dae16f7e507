#pragma once
// The stop dialog of a member: public chat, speaking, private chat and camera, each ticked when
// stopped. Which boxes the acting supervisor may change follows the member's stop ranks and the
// server's own stops; "Send" hands one "stop" command with the four flags to the room controller.

#include "features/chat/data/models/admin_commands.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <array>
#include <functional>

// The colours of the meeting's form: the room's first background and font colours.
struct StopDialogChrome {
    QColor background = Qt::black;
    QColor font = Qt::white;
};

class StopDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by stopDialog()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl picture READ picture CONSTANT)
    Q_PROPERTY(QStringList labels READ labels CONSTANT)
    Q_PROPERTY(QList<bool> stopped READ stopped NOTIFY flagsChanged)
    Q_PROPERTY(QList<bool> looksEnabled READ looksEnabled CONSTANT)
    Q_PROPERTY(bool changed READ changed NOTIFY flagsChanged)
    // The meeting's form: wide, square, two columns, actions in the room's chrome colours.
    Q_PROPERTY(bool chromeForm READ chromeForm CONSTANT)
    Q_PROPERTY(QColor chromeBackground READ chromeBackground CONSTANT)
    Q_PROPERTY(QColor chromeFont READ chromeFont CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("stopDialog");
    static inline const QString kServerStopText = QStringLiteral("هذا المستخدم موقوف من السيرفر");

    // In the order of the boxes.
    enum Capability { PublicChat = 0, Speaking = 1, PrivateChat = 2, Camera = 3 };
    Q_ENUM(Capability)

    using SendCommand = std::function<void(const AdminCommands&)>;

    // The acting user is the own user of the room the dialog was opened in (the meeting's user in
    // a meeting); without one it has no rank. The command names that room as its requests do.
    using Chrome = StopDialogChrome;

    StopDialogController(RemoteUser member, SendCommand send, const RoomVariant& variant = RoomVariant::publicRoom(),
                         Chrome chrome = {}, QObject* parent = nullptr);

    QString title() const { return m_member.username; }
    QUrl picture() const;
    static QStringList labels();
    QList<bool> stopped() const { return QList<bool>(m_stopped.begin(), m_stopped.end()); }
    QList<bool> looksEnabled() const;
    bool changed() const { return m_changed; }
    bool chromeForm() const { return m_variant.features.chromeStopDialog; }
    QColor chromeBackground() const { return m_chrome.background; }
    QColor chromeFont() const { return m_chrome.font; }

    // A click on a box asking for the new value.
    Q_INVOKABLE void toggle(int capability, bool value);
    // "Send": nothing until a box changed; then the command, and the dialog closes.
    Q_INVOKABLE void send();
    // "decline".
    Q_INVOKABLE void decline() { close(); }

signals:
    void flagsChanged();

private:
    struct Fields {
        bool permission;
        bool server;
        qint64 stopStrong;
    };
    Fields fieldsOf(int capability) const;

    RemoteUser m_member;
    SendCommand m_send;
    RoomVariant m_variant;
    Chrome m_chrome;
    qint64 m_ownStrong = 0;
    bool m_ownSpy = false;
    std::array<bool, 4> m_stopped{};
    bool m_changed = false;
};

// Opens the stop dialog for the member; send receives the command (the room controller adds it as
// AdminCommandsEvent). Returns the open dialog's controller.
StopDialogController* stopDialog(const RemoteUser& member, StopDialogController::SendCommand send,
                                 const RoomVariant& variant = RoomVariant::publicRoom(),
                                 StopDialogController::Chrome chrome = {});
