#include "features/chat/presentation/controllers/leave_confirm_dialog.h"

#include "core/constants/api_url.h"

LeaveConfirmDialogController::LeaveConfirmDialogController(QString question, QColor background1, QColor background2,
                                                           QColor fontColor, double sideInset,
                                                           std::function<void()> onAgree, QObject* parent)
    : RoomDialogController(parent),
      m_question(std::move(question)),
      m_background1(std::move(background1)),
      m_background2(std::move(background2)),
      m_fontColor(std::move(fontColor)),
      m_sideInset(sideInset),
      m_onAgree(std::move(onAgree))
{
}

QUrl LeaveConfirmDialogController::logo() const
{
    return QUrl(ApiUrl::restBase() + QStringLiteral("/global/image?name=logo"));
}

void LeaveConfirmDialogController::agree()
{
    // Taken first: the leave closes every dialog, this one included.
    const std::function<void()> onAgree = std::move(m_onAgree);
    m_onAgree = {};
    if (onAgree)
        onAgree();
    close();
}

LeaveConfirmDialogController* leaveConfirmDialog(const QString& question, const QColor& background1,
                                                 const QColor& background2, const QColor& fontColor,
                                                 double sideInset, std::function<void()> onAgree)
{
    auto* dialog = new LeaveConfirmDialogController(question, background1, background2, fontColor, sideInset,
                                                    std::move(onAgree));
    dialog->showAs(LeaveConfirmDialogController::kDialogName, QStringLiteral("LeaveConfirmDialog.qml"));
    return dialog;
}
