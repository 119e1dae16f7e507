/*
 * Checks the picked pictures, keeps the report form's state and delivers its outcome as a future.
 * Pictures are read into memory when they are picked, so the thumbnails and the send use the same
 * bytes. send() hands everything to the injected sender or to ReportService; a failure keeps the
 * form open for another try. Closing, destruction and a successful send all meet in finish(),
 * where the first call decides the result.
 */
#include "features/chat/presentation/controllers/report_dialog.h"

#include "core/constants/constants.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

// The error of a failed send as the user reads it.
QString shownError(QString text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    // Only a leading prefix is dropped: "Exception: no network" is shown as "no network".
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
    return text;
}

} // namespace

QStringList report_limits::pictureSuffixes()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
}

report_limits::PictureCheck report_limits::checkPictures(qsizetype held, const QList<QUrl>& chosen)
{
    // With 3 pictures held, 2 more make 5 and pass, while 3 more make 6 and the whole pick is
    // refused.
    if (held + chosen.size() > kMaxPictures)
        return {{}, QStringLiteral("يمكن إرفاق 5 صور فقط")};
    const QString tooLarge = QStringLiteral("الحد الأقصى للصورة 5 ميجابايت");
    for (const QUrl& url : chosen) {
        if (!pictureSuffixes().contains(QFileInfo(url.path()).suffix().toLower()))
            return {{}, QStringLiteral("يمكن إرفاق صور JPG أو PNG أو WebP فقط")};
        // Only local files: a remote address has no bytes here.
        if (!url.isLocalFile())
            return {{}, tooLarge};
        const QFileInfo info(url.toLocalFile());
        // The limit itself is allowed: 5242880 bytes pass and 5242881 do not. Missing and empty
        // files get the same message.
        if (!info.isFile() || info.size() <= 0 || info.size() > kMaxPictureBytes)
            return {{}, tooLarge};
    }
    PictureCheck out;
    // Reading waits for a second pass, so a bad last file is found before the bytes of the first
    // are loaded.
    for (const QUrl& url : chosen) {
        QFile file(url.toLocalFile());
        // Read at most one byte past the limit: the file may have grown since it was looked at.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kMaxPictureBytes + 1) : QByteArray();
        // A file that cannot be opened leaves the array empty and ends here too; files already
        // read are discarded with it.
        if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes)
            return {{}, tooLarge};
        out.files.append({QFileInfo(file).fileName(), bytes});
    }
    return out;
}

ReportFormController::ReportFormController(QVariantMap data, QString token, QString title, Sender sender,
                                           QObject* parent)
    : RoomDialogController(parent),
      m_data(std::move(data)),
      m_token(std::move(token)),
      m_title(std::move(title)),
      m_sender(std::move(sender))
{
    m_result.start();
    // Any way of closing reports false, unless send() has already reported true.
    connect(this, &RoomDialogController::closed, this, [this] { finish(false); });
}

ReportFormController::~ReportFormController()
{
    // A promise destroyed unfinished would only cancel its future, and the caller would get no
    // bool.
    finish(false);
}

void ReportFormController::setReason(const QString& reason)
{
    const QString capped = reason.left(report_limits::kMaxReasonLength);
    if (capped == m_reason)
        return;
    m_reason = capped;
    emit reasonChanged();
    // canSend depends on the reason but notifies through stateChanged, so both signals are needed.
    emit stateChanged();
}

QStringList ReportFormController::pictureNames() const
{
    QStringList names;
    for (const PickedFile& file : m_pictures)
        names.append(file.name);
    return names;
}

void ReportFormController::setPicking(bool picking)
{
    if (picking == m_picking)
        return;
    m_picking = picking;
    if (picking)
        m_error.clear();
    emit stateChanged();
}

QVariantList ReportFormController::pictures() const
{
    QVariantList out;
    for (const PickedFile& file : m_pictures) {
        const QString suffix = QFileInfo(file.name).suffix().toLower();
        // The registered type is image/jpeg, so "jpg" must be renamed; the other accepted suffixes
        // already match their type names.
        const QString type = suffix == QLatin1String("jpg") ? QStringLiteral("jpeg") : suffix;
        out.append(QVariantMap{{QStringLiteral("name"), file.name},
                               {QStringLiteral("source"), QStringLiteral("data:image/%1;base64,").arg(type) +
                                                              QString::fromLatin1(file.bytes.toBase64())}});
    }
    return out;
}

void ReportFormController::addPictures(const QList<QUrl>& files)
{
    m_picking = false;
    m_error.clear();
    // An empty list just ends the pick. On a refused pick the pictures already held stay as they
    // were.
    if (!files.isEmpty()) {
        report_limits::PictureCheck check = report_limits::checkPictures(m_pictures.size(), files);
        m_error = check.error;
        if (!check.files.isEmpty()) {
            m_pictures.append(check.files);
            emit picturesChanged();
        }
    }
    // Also refreshes canAddPictures, which depends on the number of pictures but does not listen
    // to picturesChanged.
    emit stateChanged();
}

void ReportFormController::removePicture(int index)
{
    if (index < 0 || index >= m_pictures.size())
        return;
    if (m_sending)
        return;
    m_pictures.removeAt(index);
    emit picturesChanged();
    emit stateChanged();
}

void ReportFormController::send()
{
    // Blocks a second send while one is running, and a send while the file dialog is open.
    if (m_sending || m_picking)
        return;
    if (m_reason.trimmed().isEmpty()) {
        m_error = QStringLiteral("اكتب سبب البلاغ");
        emit stateChanged();
        return;
    }
    m_sending = true;
    m_error.clear();
    emit stateChanged();
    // A copy, so m_data stays without "message" and a retry starts from the same fields.
    QVariantMap fields = m_data;
    fields.insert(QStringLiteral("message"), m_reason.trimmed());
    QFuture<VoidResult> sent = m_sender ? m_sender(fields, m_pictures, m_token)
                                        : ReportService::send(fields, m_pictures, m_token);
    sent.then(this, [this](const VoidResult& result) {
        m_sending = false;
        if (result.isFailure()) {
            m_error = shownError(result.error());
            emit stateChanged();
            return;
        }
        emit stateChanged();
        // Must come before close(), whose closed() signal calls finish(false); the first call
        // wins.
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
    // Taken before showing, because the form deletes itself after closing while the future keeps
    // the shared result alive.
    QFuture<bool> result = form->result();
    form->showAs(ReportFormController::kDialogName, QStringLiteral("ReportFormDialog.qml"));
    return result;
}

QFuture<bool> reportDialog(const QString& roomId, const QString& displayName, const QString& token,
                           const std::optional<QString>& memberId, const std::optional<QString>& userName,
                           const std::optional<QString>& userId, ReportFormOpener opener)
{
    const QString title = QStringLiteral("إبلاغ عن ") + userName.value_or(displayName);
    // A missing id keeps its key with a null value. The type depends on userId being present, not
    // on its content.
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
