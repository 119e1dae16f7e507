#pragma once
// The lock options of the current room (open to all, members and supervisors only, closed to
// all) with the reason shown to those turned away. Saving puts up the waiting view and hands the
// change to the room controller, whose answer closes both (closeOpenDialog).

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QJsonObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>

#include <functional>

// The full-window waiting view that tapping outside cannot close.
class LoadingDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showLoadingDialog()")
    Q_PROPERTY(QColor color READ color CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("loading");

    explicit LoadingDialogController(QColor color, QObject* parent = nullptr)
        : RoomDialogController(parent), m_color(std::move(color))
    {
    }
    QColor color() const { return m_color; }

private:
    QColor m_color;
};

LoadingDialogController* showLoadingDialog(const QColor& color);

class LockRoomDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by closeRoomDialog()")
    Q_PROPERTY(int lockStatus READ lockStatus NOTIFY lockStatusChanged)
    Q_PROPERTY(QString reason READ reason WRITE setReason NOTIFY reasonChanged)
public:
    static inline const QString kDialogName = QStringLiteral("lockRoom");
    static inline const QString kOwnerOnlyText = QStringLiteral("عذراً هذا الإجراء لمالك الغرفة فقط");
    static constexpr int kOpen = 0;
    static constexpr int kClosed = 1;
    static constexpr int kMembersOnly = 2;

    // Receives the room id, the settings {"lock_status", "lock_msg"} and the own token; the room
    // controller adds them as SetRoomDetails.
    using SaveRoomDetails = std::function<void(const QString& roomId, const QJsonObject& info, const QString& token)>;

    explicit LockRoomDialogController(SaveRoomDetails save, QObject* parent = nullptr);

    int lockStatus() const { return m_lockStatus; }
    QString reason() const { return m_reason; }
    void setReason(const QString& reason);

    // A radio choice; closing the room to all is for the owner (a member file of type 100) or a spy.
    Q_INVOKABLE void choose(int status);
    // "حفظ التغييرات".
    Q_INVOKABLE void save();
    // "الغاء".
    Q_INVOKABLE void cancel() { close(); }

    // Closes the open lock dialog and its waiting view, if any (the room controller answered).
    static void closeOpenDialog();

signals:
    void lockStatusChanged();
    void reasonChanged();

private:
    SaveRoomDetails m_save;
    int m_lockStatus = 0;
    QString m_reason;
    QPointer<LoadingDialogController> m_loading;
};

// Opens the lock dialog for the current room.
LockRoomDialogController* closeRoomDialog(LockRoomDialogController::SaveRoomDetails save);
