#include "features/chat/presentation/controllers/report_dialog.h"

#include "core/constants/constants.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

ReportFormController::ReportFormController(QVariantMap data, QString token, QString title, Sender sender,
                                           QObject* parent)
    : RoomDialogController(parent),
      m_data(std::move(data)),
      m_token(std::move(token)),
      m_title(std::move(title)),
      m_sender(std::move(sender))
{
    m_result.start();
    connect(this, &RoomDialogController::closed, this, [this] { finish(false); });
}

ReportFormController::~ReportFormController()
{
    finish(false);
}

void ReportFormController::setReason(const QString& reason)
{
    if (reason == m_reason)
        return;
    m_reason = reason;
    emit reasonChanged();
    emit stateChanged();
}

QStringList ReportFormController::pictureNames() const
{
    QStringList names;
    for (const PickedFile& file : m_pictures)
        names.append(file.name);
    return names;
}

void ReportFormController::addPictures(const QList<QUrl>& files)
{
    bool added = false;
    for (const QUrl& url : files) {
        if (!url.isLocalFile())
            continue;
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        m_pictures.append({QFileInfo(file).fileName(), file.readAll()});
        added = true;
    }
    if (added)
        emit picturesChanged();
}

void ReportFormController::removePicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    m_pictures.removeAt(index);
    emit picturesChanged();
}

void ReportFormController::send()
{
    if (!canSend())
        return;
    m_sending = true;
    m_error.clear();
    emit stateChanged();
    QVariantMap fields = m_data;
    fields.insert(QStringLiteral("message"), m_reason.trimmed());
    QFuture<VoidResult> sent = m_sender ? m_sender(fields, m_pictures, m_token)
                                        : ReportService::send(fields, m_pictures, m_token);
    sent.then(this, [this](const VoidResult& result) {
        m_sending = false;
        if (result.isFailure()) {
            m_error = result.error();
            emit stateChanged();
            return;
        }
        emit stateChanged();
        finish(true);
        close();
    });
}

void ReportFormController::finish(bool sent)
{
    if (m_finished)
        return;
    m_finished = true;
    m_result.addResult(sent);
    m_result.finish();
}

QFuture<bool> showReportDialog(const QVariantMap& data, const QString& token, const QString& title,
                               ReportFormController::Sender sender)
{
    auto* form = new ReportFormController(data, token, title, std::move(sender));
    QFuture<bool> result = form->result();
    form->showAs(ReportFormController::kDialogName, QStringLiteral("ReportFormDialog.qml"));
    return result;
}

QFuture<bool> reportDialog(const QString& roomId, const QString& displayName, const QString& token,
                           const std::optional<QString>& memberId, const std::optional<QString>& userName,
                           const std::optional<QString>& userId, ReportFormOpener opener)
{
    const QString title = QStringLiteral("إبلاغ عن ") + userName.value_or(displayName);
    const QVariantMap data{
        {QStringLiteral("room_id"), roomId},
        {QStringLiteral("user_id"), userId ? QVariant(*userId) : QVariant()},
        {QStringLiteral("member_id"), memberId ? QVariant(*memberId) : QVariant()},
        {QStringLiteral("type"), userId ? 2 : 1},
    };
    QFuture<bool> answer = opener ? opener(data, token, title) : showReportDialog(data, token, title);
    return answer.then([](bool sent) {
        if (sent)
            Constants::makeToast(QStringLiteral("تم إرسال البلاغ بنجاح"), true);
        return sent;
    });
}
