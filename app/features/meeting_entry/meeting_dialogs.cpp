/*
 * Drives the two dialogs that lead into a meeting, from a button press to the meeting window or an
 * error message. The base class owns the entry flow and turns its signals into view state: a
 * refusal shows an alert, a failure a toast, and an opened meeting releases the flow and closes
 * the dialog. m_loading is the shared gate: enter() and agree() set it and do nothing while it is
 * set. The free functions at the end build the flow over a room, hand it to a dialog and feed
 * password-change answers from the room's state back into the entry dialog.
 */
#include "features/meeting_entry/meeting_dialogs.h"

#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/entry_dialog/accounts/room_entry_name_validator.h"
#include "features/meeting_entry/desktop_meeting_entry_host.h"

namespace {

QString pick(bool arabic, const QString& ar, const QString& en) { return arabic ? ar : en; }

const QString kViewBase = QStringLiteral("qrc:/qt/qml/Morvex/MeetingEntry/");

} // namespace

// --- MeetingDialogBase ---

MeetingDialogBase::MeetingDialogBase(MeetingEntryFlow* flow, QObject* parent)
    : RoomDialogController(parent), m_arabic(arabic()), m_flow(flow)
{
    if (!m_flow)
        return;
    // The dialog owns the flow from here, so a dialog destroyed before the meeting opens takes the
    // flow with it.
    m_flow->setParent(this);
    // A refusal and a failure both leave the dialog open with the waiting view gone, so the user
    // can try again.
    connect(m_flow, &MeetingEntryFlow::refused, this, [this](const QString& text) {
        setLoading(false);
        NavigationService::instance().showAlert(text, QString(), translated(QStringLiteral("Agree")));
    });
    connect(m_flow, &MeetingEntryFlow::failed, this, [this](const QString& text) {
        setLoading(false);
        NavigationService::instance().showToast(text);
    });
    connect(m_flow, &MeetingEntryFlow::meetingOpened, this, [this] {
        // The flow gives the public room back when the meeting window closes, after this dialog.
        MeetingEntryFlow* running = m_flow;
        // As a child the flow would be destroyed with the dialog. It is detached before close()
        // and from then on deletes itself after finished.
        running->setParent(nullptr);
        connect(running, &MeetingEntryFlow::finished, running, &QObject::deleteLater);
        setLoading(false);
        // Called before close(), while the dialog that stores the callback is still open.
        if (onMeetingOpened)
            onMeetingOpened();
        close();
    });
}

QString MeetingDialogBase::waitingText() const
{
    return QStringLiteral("يرجى الانتظار\nجاري تسجيل الدخول");
}

void MeetingDialogBase::setLoading(bool loading)
{
    // Repeated values emit nothing, for example when the user dismisses the waiting view and a
    // refusal then clears it again.
    if (loading == m_loading)
        return;
    m_loading = loading;
    emit changed();
}

// Clears only the flag. m_changing stays as it is, so the answer to a running password change is
// still reported when it arrives.
void MeetingDialogBase::dismissWaiting() { setLoading(false); }

void MeetingDialogBase::startEntry(const QString& meetingPassword)
{
    if (m_flow)
        m_flow->enter(meetingPassword);
}

// --- EnterMeetingDialogController ---

EnterMeetingDialogController::EnterMeetingDialogController(bool isMaster, MeetingEntryFlow* flow, QColor background,
                                                           QColor text, QObject* parent)
    : MeetingDialogBase(flow, parent), m_isMaster(isMaster), m_background(background), m_text(text)
{
}

void EnterMeetingDialogController::setTab(int tab)
{
    // Only 1 and 2 are tabs, and 2 is for the master: a guest's setTab(2) and anyone's setTab(3)
    // leave the tab as it was and emit nothing.
    if (tab == m_tab || (tab != 1 && tab != 2) || (tab == 2 && !m_isMaster))
        return;
    m_tab = tab;
    emit changed();
}

void EnterMeetingDialogController::setMeetingPassword(const QString& text)
{
    // An equal text is dropped, so a bound field writing back the value it has just read does not
    // set off another change signal.
    if (text == m_meetingPassword)
        return;
    m_meetingPassword = text;
    emit changed();
}

void EnterMeetingDialogController::setNewPassword(const QString& text)
{
    if (text == m_newPassword)
        return;
    m_newPassword = text;
    emit changed();
}

QVariantList EnterMeetingDialogController::tabs() const
{
    const auto tab = [](int number, const QString& label) {
        return QVariantMap{{QStringLiteral("tab"), number}, {QStringLiteral("label"), label}};
    };
    // The numbers are the values setTab() accepts. A guest gets tab 1 alone; a master gets 2
    // before 1, although tab 1 is the one selected at the start.
    if (!m_isMaster)
        return {tab(1, pick(m_arabic, QStringLiteral("ادخل كلمة السر"), QStringLiteral("enter password")))};
    return {tab(2, QStringLiteral("تغيير كلمة السر")), tab(1, pick(m_arabic, QStringLiteral("دخول"), QStringLiteral("enter")))};
}

QString EnterMeetingDialogController::fieldHint() const
{
    return m_tab == 2 ? pick(m_arabic, QStringLiteral("ادخل كلمة سر الاجتماعات الجديدة"), QStringLiteral("enter new meeting password"))
                      : pick(m_arabic, QStringLiteral("ادخل كلمة سر الاجتماعات"), QStringLiteral("enter meeting password"));
}

QString EnterMeetingDialogController::enterLabel() const
{
    if (m_tab == 2)
        return QStringLiteral("حفظ");
    return m_isMaster ? masterEnterLabel() : QStringLiteral("دخول");
}

QString EnterMeetingDialogController::waitingText() const
{
    // Depends on the tab, not on m_changing, so a blank new password in tab 2 shows the
    // password-change text while the meeting is entered.
    return m_tab == 2 ? QStringLiteral("يرجى الانتظار\nجاري تغيير كلمة السر") : MeetingDialogBase::waitingText();
}

void EnterMeetingDialogController::enter()
{
    // A second press while waiting would start another entry or send the password change twice.
    if (m_loading)
        return;
    setLoading(true);
    // Whitespace alone does not count as a password: a space, a tab and a space simplify to
    // nothing, so the entry branch runs. The check works on a copy, and changePassword receives
    // the text exactly as typed.
    if (m_tab == 2 && !m_newPassword.simplified().remove(QLatin1Char(' ')).isEmpty()) {
        // Set before the callback, because passwordChangeFinished() ignores an answer while this
        // is false.
        m_changing = true;
        if (changePassword)
            changePassword(m_newPassword);
        else
            passwordChangeFinished(std::nullopt);
        return;
    }
    // A master enters without a password; a blank new password enters too.
    startEntry(m_tab == 1 && !m_isMaster ? m_meetingPassword : QString());
}

void EnterMeetingDialogController::show()
{
    showAs(kDialogName, kViewBase + QStringLiteral("EnterMeetingDialog.qml"));
}

void EnterMeetingDialogController::closeDialog()
{
    // Cancelled before closing, unlike dismissWaiting(), which lets the entry go on.
    if (m_flow)
        m_flow->cancel();
    close();
}

void EnterMeetingDialogController::passwordChangeFinished(std::optional<bool> changed)
{
    // Room states reach this dialog even when it has asked for nothing, so an answer counts only
    // while a change is pending, and only once.
    if (!m_changing)
        return;
    m_changing = false;
    setLoading(false);
    // A server refusal (false) and a failure (no value) share the alert below and keep the dialog
    // open with the typed password.
    if (changed.value_or(false)) {
        NavigationService::instance().showToast(translated(QStringLiteral("PasswordChanged")));
        close();
        return;
    }
    NavigationService::instance().showAlert(
        pick(m_arabic, QStringLiteral("تعذر تغيير كلمة سر الاجتماعات"), QStringLiteral("The meeting password could not be changed")),
        QString(), translated(QStringLiteral("Agree")));
}

// --- InviteMeetingDialogController ---

InviteMeetingDialogController::InviteMeetingDialogController(MeetingEntryFlow* flow, QColor buttonColor,
                                                             QColor buttonTextColor, QObject* parent)
    : MeetingDialogBase(flow, parent), m_buttonColor(buttonColor), m_buttonTextColor(buttonTextColor)
{
}

QString InviteMeetingDialogController::message() const
{
    return pick(m_arabic, QStringLiteral("  تم دعوتك للانضمام إلى غرفة الإجتماعات الخاصة من قبل MASTER  "),
                QStringLiteral("  you have been invited to join meeting room by MASTER  "));
}

void InviteMeetingDialogController::show()
{
    showAs(kDialogName, kViewBase + QStringLiteral("InviteMeetingDialog.qml"));
}

void InviteMeetingDialogController::agree()
{
    if (m_loading)
        return;
    setLoading(true);
    // An invited user enters without a password, so the flow gets an empty one.
    startEntry(QString());
}

void InviteMeetingDialogController::refuse()
{
    // An entry that agree() may have started is given up first, and only then is the invitation
    // declined.
    if (m_flow) {
        m_flow->cancel();
        m_flow->refuse();
    }
    close();
}

// --- production wiring ---

MeetingEntryFlow* makeMeetingEntryFlow(MeetingEntryKind kind, ChatBloc* publicRoom)
{
    // An explicit room wins over the current one. The result is null when there is no room or no
    // chat repository; otherwise the flow has no parent, so the caller must hand it to a dialog or
    // delete it.
    ChatBloc* room = publicRoom ? publicRoom : RoomContext::current();
    auto& locator = appServiceLocator();
    if (!room || !locator.isRegistered<RealChatRepo>())
        return nullptr;
    // The function itself is passed, not its result, so the meeting controller is looked up when
    // the entry first needs it.
    auto host = std::make_shared<DesktopMeetingEntryHost>(room, &DesktopMeetingEntryHost::sharedMeetingController);
    return new MeetingEntryFlow(kind, std::move(host), locator.get<RealChatRepo>());
}

EnterMeetingDialogController* showEnterMeetingDialog(std::function<void()> onMeetingOpened)
{
    ChatBloc* room = RoomContext::current();
    MeetingEntryFlow* flow = makeMeetingEntryFlow(MeetingEntryKind::EntryDialog, room);
    // Covers a missing room as well: with a null room the factory falls back to the same current
    // room and gives null, so room can be dereferenced below.
    if (!flow)
        return nullptr;
    const std::shared_ptr<RemoteUser> user = MainUserSession::instance().user;
    const bool master = RoomEntryNameValidator::isMasterName(user ? user->username : QString());
    auto* dialog = new EnterMeetingDialogController(master, flow, room->background1Color, room->fontColor);
    dialog->onMeetingOpened = std::move(onMeetingOpened);
    QPointer<ChatBloc> guard(room);
    // Reads the meeting id and the token when the button is pressed, not when the dialog opens. A
    // missing room model or user sends an empty string in its place. The weak pointer is needed
    // because the room may be destroyed while the dialog is open.
    dialog->changePassword = [guard](const QString& password) {
        if (!guard)
            return;
        const std::optional<RoomModel>& current = RoomSession::instance().roomModel;
        const std::shared_ptr<RemoteUser> own = MainUserSession::instance().user;
        guard->add(ChangeMeetingPassword{current ? current->meetingRef : QString(), password, own ? own->token : QString()});
    };
    // The dialog is the connection's context, so Qt drops the connection when the dialog is
    // destroyed and the raw pointer is not used after that.
    QObject::connect(room, &BlocBase::stateChanged, dialog, [dialog, guard] {
        if (!guard)
            return;
        const ChatState& state = guard->state();
        // States other than these two are ignored. The success state still carries the server's
        // verdict, which can be false.
        if (const auto* success = std::get_if<ChangeMeetingPasswordSuccess>(&state))
            dialog->passwordChangeFinished(success->changed);
        else if (std::holds_alternative<ChangeMeetingPasswordFailure>(state))
            dialog->passwordChangeFinished(std::nullopt);
    });
    dialog->show();
    return dialog;
}

InviteMeetingDialogController* showInviteMeetingDialog(const QColor& buttonColor, const QColor& buttonTextColor)
{
    // The invitation leads to the room's meeting; a room without one has nothing to enter.
    const std::optional<RoomModel>& room = RoomSession::instance().roomModel;
    // An id made of spaces counts as none. The check comes before the flow is made, so an early
    // return leaves nothing to delete.
    if (!room || room->meetingRef.trimmed().isEmpty()) {
        consolePrint(QStringLiteral("[MEETING] warning: a meeting invitation without a meeting room id was dropped"));
        return nullptr;
    }
    MeetingEntryFlow* flow = makeMeetingEntryFlow(MeetingEntryKind::Invitation);
    if (!flow)
        return nullptr;
    auto* dialog = new InviteMeetingDialogController(flow, buttonColor, buttonTextColor);
    dialog->show();
    return dialog;
}
