#pragma once
// The two dialogs that lead into the room's meeting: the status menu's entry dialog (password, and
// for the room's master a tab that changes the meeting password) and the dialog of a received
// invitation. Each runs one MeetingEntryFlow; once the meeting window opens the dialog closes and
// the flow lives on until the public room is given back.

#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/meeting_entry/meeting_entry_flow.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>

#include <functional>
#include <memory>

class ChatBloc;

// The part both dialogs share: the flow, the waiting view and the refusal alert.
class MeetingDialogBase : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the meeting dialogs")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool arabic READ isArabic CONSTANT)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    Q_PROPERTY(QString dismissLabel READ dismissLabel CONSTANT)
public:
    MeetingDialogBase(MeetingEntryFlow* flow, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    bool isArabic() const { return m_arabic; }
    virtual QString waitingText() const;
    QString dismissLabel() const { return translated(QStringLiteral("Dism")); }
    MeetingEntryFlow* flow() const { return m_flow; }

    // Hides the waiting view; an entry in progress goes on.
    Q_INVOKABLE void dismissWaiting();

    // Runs when the meeting window opens and the dialog closes (the status menu closes with it).
    std::function<void()> onMeetingOpened;

signals:
    void changed();

protected:
    void setLoading(bool loading);
    void startEntry(const QString& meetingPassword);

    bool m_arabic;
    bool m_loading = false;
    QPointer<MeetingEntryFlow> m_flow;
};

class EnterMeetingDialogController : public MeetingDialogBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showEnterMeetingDialog()")
    Q_PROPERTY(bool isMaster READ isMaster CONSTANT)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QString meetingPassword READ meetingPassword WRITE setMeetingPassword NOTIFY changed)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY changed)
    // The tabs, right to left: [{tab, label}].
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(bool showPasswordField READ showPasswordField NOTIFY changed)
    Q_PROPERTY(bool showActions READ showActions NOTIFY changed)
    Q_PROPERTY(QString fieldHint READ fieldHint NOTIFY changed)
    Q_PROPERTY(QString enterLabel READ enterLabel NOTIFY changed)
    Q_PROPERTY(QString masterEnterLabel READ masterEnterLabel CONSTANT)
    Q_PROPERTY(int waitingHeight READ waitingHeight NOTIFY changed)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("enterMeeting");

    EnterMeetingDialogController(bool isMaster, MeetingEntryFlow* flow, QColor background, QColor text,
                                 QObject* parent = nullptr);

    bool isMaster() const { return m_isMaster; }
    int tab() const { return m_tab; }
    void setTab(int tab);
    QString meetingPassword() const { return m_meetingPassword; }
    void setMeetingPassword(const QString& text);
    QString newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& text);
    QVariantList tabs() const;
    bool showPasswordField() const { return m_tab == 2 || !m_isMaster; }
    bool showActions() const { return !m_isMaster || m_tab == 2; }
    QString fieldHint() const;
    QString enterLabel() const;
    QString masterEnterLabel() const { return QStringLiteral("دخول غرفة الإجتماعات"); }
    int waitingHeight() const { return m_tab == 1 && m_isMaster ? 145 : 190; }
    QString waitingText() const override;
    QColor background() const { return m_background; }
    QColor textColor() const { return m_text; }
    // Opens the view through the dialog host.
    void show();

    // The entry (or save) button: changes the meeting password in tab 2 when one was typed, else
    // enters the meeting.
    Q_INVOKABLE void enter();
    // The close button: a running entry is given up.
    Q_INVOKABLE void closeDialog();

    // Sends the password change: meeting id, the password as typed, the session token.
    std::function<void(const QString& password)> changePassword;
    // The answer to it: true when changed, false when the server refused, no value on a failure.
    void passwordChangeFinished(std::optional<bool> changed);

private:
    bool m_isMaster;
    int m_tab = 1;
    bool m_changing = false;
    QString m_meetingPassword;
    QString m_newPassword;
    QColor m_background;
    QColor m_text;
};

class InviteMeetingDialogController : public MeetingDialogBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showInviteMeetingDialog()")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString agreeLabel READ agreeLabel CONSTANT)
    Q_PROPERTY(QString refuseLabel READ refuseLabel CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("inviteMeeting");

    InviteMeetingDialogController(MeetingEntryFlow* flow, QColor buttonColor, QColor buttonTextColor,
                                  QObject* parent = nullptr);

    QString message() const;
    QString agreeLabel() const { return translated(QStringLiteral("Agree")); }
    QString refuseLabel() const { return QStringLiteral("رفض"); }
    QColor buttonColor() const { return m_buttonColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }
    // Opens the view through the dialog host.
    void show();

    Q_INVOKABLE void agree();
    Q_INVOKABLE void refuse();

private:
    QColor m_buttonColor;
    QColor m_buttonTextColor;
};

// The production flow of the public room controller bloc (RoomContext's when null).
MeetingEntryFlow* makeMeetingEntryFlow(MeetingEntryKind kind, ChatBloc* publicRoom = nullptr);

// The status menu's meeting entry; onMeetingOpened closes the menu when the meeting opens.
EnterMeetingDialogController* showEnterMeetingDialog(std::function<void()> onMeetingOpened);
// A received invitation.
InviteMeetingDialogController* showInviteMeetingDialog(const QColor& buttonColor, const QColor& buttonTextColor);
