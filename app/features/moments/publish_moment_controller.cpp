#include "features/moments/publish_moment_controller.h"

#include "core/constants/constants.h"
#include "features/moments/moment_text.h"
#include "features/moments/profile_moments_service.h"

PublishMomentController::PublishMomentController(QString memberId, QString roomId, QString token,
                                                 std::optional<ProfileMoment> moment, QObject* parent)
    : QObject(parent), m_memberId(std::move(memberId)), m_roomId(std::move(roomId)), m_token(std::move(token)),
      m_moment(std::move(moment)), m_service(new ProfileMomentsService(this))
{
    if (m_moment) {
        m_text = m_moment->text;
        m_kept = m_moment->images;
    }
}

void PublishMomentController::setText(const QString& t)
{
    if (t != m_text) {
        m_text = t;
        emit textChanged();
    }
}

QStringList PublishMomentController::tiles() const
{
    QStringList out;
    for (const QString& p : m_kept)
        out << moment_text::mediaUrl(p);
    for (const QString& p : m_new)
        out << QUrl::fromLocalFile(p).toString();
    return out;
}

bool PublishMomentController::canPick()
{
    if (kLimit - imageCount() <= 0) {
        Constants::makeToast(QStringLiteral("الحد الأقصى 4 صور"));
        return false;
    }
    return true;
}

void PublishMomentController::addImages(const QList<QUrl>& files)
{
    QStringList paths;
    for (const QUrl& u : files)
        paths << (u.isLocalFile() ? u.toLocalFile() : u.toString());
    addImagePaths(paths);
}

void PublishMomentController::addImagePaths(const QStringList& paths)
{
    const int free = kLimit - imageCount();
    if (free <= 0) {
        Constants::makeToast(QStringLiteral("الحد الأقصى 4 صور"));
        return;
    }
    if (paths.isEmpty())
        return;
    if (paths.size() > free)
        Constants::makeToast(QStringLiteral("تم اختيار أول %1 صور فقط").arg(free));
    m_new << paths.mid(0, free);
    emit changed();
}

void PublishMomentController::removeTile(int index)
{
    if (index < 0 || index >= imageCount())
        return;
    if (index < m_kept.size())
        m_kept.removeAt(index);
    else
        m_new.removeAt(index - m_kept.size());
    emit changed();
}

void PublishMomentController::publish()
{
    if (m_publishing)
        return;
    if (m_text.trimmed().isEmpty() && imageCount() == 0) {
        Constants::makeToast(QStringLiteral("اكتب شيئًا أو أضف صورة واحدة على الأقل"));
        return;
    }
    if (m_moment)
        publishWith(m_moment->visibility);
    else
        emit visibilityWanted();
}

void PublishMomentController::publishWith(const QString& visibility)
{
    if (m_publishing || m_closed)
        return;
    const QString text = m_text.trimmed();
    if (text.isEmpty() && imageCount() == 0)
        return;
    // An edit never drops a kept picture: past the service's limit it is refused instead.
    if (m_moment && m_kept.size() > kLimit) {
        Constants::makeToast(QStringLiteral("لا يمكن حفظ أكثر من 4 صور؛ احذف بعض الصور أولاً"));
        return;
    }
    // Copies: picks and removals made while the request runs do not change what it sends.
    const QStringList newImages = m_new;
    const QStringList kept = m_kept;
    m_publishing = true;
    emit changed();
    auto future = m_moment ? m_service->updateMoment(newImages, kept, m_memberId, m_moment->id, m_roomId, text, m_token)
                           : m_service->createMoment(newImages, m_memberId, m_roomId, text, m_token, visibility);
    future.then(this, [this](const Result<ProfileMoment>& r) {
        if (m_closed)
            return;
        m_publishing = false;
        emit changed();
        if (r.isFailure()) {
            if (!r.error().isEmpty())
                Constants::makeToast(r.error());
            return;
        }
        const bool editing = m_moment.has_value();
        emit published(r.value());
        close();
        Constants::makeToast(editing ? QStringLiteral("تم حفظ التعديل") : QStringLiteral("تم نشر اللحظة"));
    });
}

void PublishMomentController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    emit finished();
    deleteLater();
}
