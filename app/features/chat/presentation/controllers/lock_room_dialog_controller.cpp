#include "features/chat/presentation/controllers/lock_room_dialog_controller.h"

#include "core/model/room_model.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"

namespace {
QPointer<LockRoomDialogController>& openLockDialog()
{
    static QPointer<LockRoomDialogController> dialog;
    return dialog;
}
} // namespace

LoadingDialogController* showLoadingDialog(const QColor& color)
{
    auto* dialog = new LoadingDialogController(color);
    dialog->showAs(LoadingDialogController::kDialogName, QStringLiteral("LoadingDialog.qml"));
    return dialog;
}

LockRoomDialogController::LockRoomDialogController(SaveRoomDetails save, QObject* parent)
    : RoomDialogController(parent), m_save(std::move(save))
{
    if (const auto& room = RoomSession::instance().roomModel) {
        m_lockStatus = int(room->lockStatus);
        m_reason = room->lockMsg;
    }
}

void LockRoomDialogController::setReason(const QString& reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    emit reasonChanged();
}

void LockRoomDialogController::choose(int status)
{
    if (status != kOpen && status != kClosed && status != kMembersOnly)
        return;
    if (status == kClosed) {
        // A user without a member file is not the owner.
        const auto& own = MainUserSession::instance().user;
        const bool owner = own && own->member && own->member->type == 100;
        if (!owner && !(own && own->isSpy)) {
            customAlert(kOwnerOnlyText, QColor(Qt::black), QColor(Qt::white))->show();
            emit lockStatusChanged(); // the radios go back to the kept choice
            return;
        }
    }
    if (status == m_lockStatus)
        return;
    m_lockStatus = status;
    emit lockStatusChanged();
}

void LockRoomDialogController::save()
{
    if (!m_loading)
        m_loading = showLoadingDialog(QColor(Qt::black));
    const auto& room = RoomSession::instance().roomModel;
    const auto& own = MainUserSession::instance().user;
    const QJsonObject info{{QStringLiteral("lock_status"), QString::number(m_lockStatus)},
                           {QStringLiteral("lock_msg"), m_reason}};
    if (m_save)
        m_save(room ? room->id : QString(), info, own ? own->token : QString());
}

void LockRoomDialogController::closeOpenDialog()
{
    LockRoomDialogController* dialog = openLockDialog();
    if (!dialog)
        return;
    if (dialog->m_loading)
        dialog->m_loading->close();
    dialog->close();
}

LockRoomDialogController* closeRoomDialog(LockRoomDialogController::SaveRoomDetails save)
{
    auto* dialog = new LockRoomDialogController(std::move(save));
    openLockDialog() = dialog;
    dialog->showAs(LockRoomDialogController::kDialogName, QStringLiteral("LockRoomDialog.qml"));
    return dialog;
}
