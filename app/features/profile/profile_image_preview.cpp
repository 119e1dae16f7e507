/*
 * Backs the view of one profile picture: it loads, sends and deletes comments, reports the
 * picture, and saves, replaces or deletes it. Comment requests go through the preview's own
 * ProfileApi child, while replacing and deleting the picture are handed to the owning
 * UserProFileController. m_isLoading, m_sending and m_dialogOpen are published together through
 * changed(), so a path that alters them must emit it. Answers arrive later, possibly after the
 * page has closed, which is why the handlers are bound to this object and the comment ones also
 * recheck a QPointer.
 */
#include "features/profile/profile_image_preview.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/profile/profile_api.h"
#include "features/profile/profile_image_files.h"
#include "features/profile/user_profile_controller.h"

#include "http_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>

namespace {

QDateTime readDate(const QString& text)
{
    // Tries the form with milliseconds first, then the plain one. Text that states a zone is
    // converted to the viewer's local time; unreadable text stays invalid, which formatDate turns
    // into an empty string.
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    return date.toLocalTime();
}

// "2026-2-3" without the time; "2026-02-03  4:05AM" with it; "" for a date that does not read.
QString formatDate(const QString& text, bool withTime)
{
    const QDateTime date = readDate(text);
    if (!date.isValid())
        return {};
    if (!withTime)
        return QStringLiteral("%1-%2-%3").arg(date.date().year()).arg(date.date().month()).arg(date.date().day());
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd  h:mm")) +
           (date.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace

// m_in is declared before m_api and m_count, so it is already filled when they read from it; the
// moved-from input must not be read here. Being a child of owner, the preview is destroyed with it
// at the latest.
ProfileImagePreview::ProfileImagePreview(ProfileImagePreviewInput input, UserProFileController* owner, int timeoutMs)
    : QObject(owner), m_in(std::move(input)), m_owner(owner), m_api(new ProfileApi(m_in.token, m_in.roomId, this)),
      m_count(m_in.commentsCount)
{
    if (timeoutMs > 0)
        m_api->setTimeoutMs(timeoutMs);
}

ProfileImagePreview::~ProfileImagePreview() = default;

QString ProfileImagePreview::imageUrl() const { return profile_images::pictureUrl(m_in.image.value_or(m_in.mainImagePath)); }

QString ProfileImagePreview::dateText() const { return formatDate(m_in.date, true); }

void ProfileImagePreview::setLoading(bool v)
{
    m_isLoading = v;
    emit changed();
}

bool ProfileImagePreview::isSendable(const QString& text)
{
    return !QString(text).remove(QLatin1Char(' ')).isEmpty();
}

void ProfileImagePreview::loadComments(std::function<void(bool)> then)
{
    setLoading(true);
    QStringList segments{m_in.memberId, QStringLiteral("comments")};
    // The main picture has no id: its thread is the member's own list.
    if (m_in.imageID)
        segments << *m_in.imageID;
    QPointer<ProfileImagePreview> self(this);
    m_api->get(ProfileApi::url(QStringLiteral("/public-member"), segments))
        .then(this, [self, then = std::move(then)](const ProfileAnswer& answer) {
            if (!self)
                return;
            // An answer without a data array counts as failed; the rows then stay as they were
            // before the call.
            const bool ok = answer.accepted() && answer.body.value(QStringLiteral("data")).isArray();
            if (ok) {
                QVariantList rows;
                for (const QJsonValue& v : answer.body.value(QStringLiteral("data")).toArray()) {
                    const QJsonObject c = v.toObject();
                    rows << QVariantMap{
                        {QStringLiteral("id"), json::readString(c, QStringLiteral("_id"))},
                        {QStringLiteral("name"), json::readString(c.value(QStringLiteral("userRef")).toObject(),
                                                                  QStringLiteral("name"))},
                        {QStringLiteral("date"), formatDate(json::readString(c, QStringLiteral("creationDate")), false)},
                        {QStringLiteral("body"), json::readString(c, QStringLiteral("body"))},
                    };
                }
                self->m_comments = rows;
            }
            // Emits changed() once for both the new rows and the cleared flag, and comes before
            // the callback so that it sees a finished load.
            self->setLoading(false);
            if (then)
                then(ok);
        });
}

void ProfileImagePreview::openComments()
{
    if (m_isLoading)
        return;
    // Old rows go first so that a failed load cannot show them; the thread opens only from the
    // callback, once the new rows are in place.
    m_comments.clear();
    QPointer<ProfileImagePreview> self(this);
    loadComments([self](bool ok) {
        if (!self)
            return;
        if (!ok) {
            Constants::makeToast(kCommentsFailed);
            return;
        }
        self->m_dialogOpen = true;
        emit self->changed();
    });
}

void ProfileImagePreview::closeComments()
{
    if (!m_dialogOpen)
        return;
    m_dialogOpen = false;
    emit changed();
}

void ProfileImagePreview::sendComment(const QString& text)
{
    // Owners do not comment on their own picture, and m_sending stops a second tap from posting
    // the same text twice.
    if (m_in.isOwner || m_sending || !isSendable(text))
        return;
    m_sending = true;
    emit changed();
    const QUrl url = ProfileApi::url(QStringLiteral("/public-member"),
                                     {m_in.memberId, QStringLiteral("comment"), m_in.imageID.value_or(QString())});
    QPointer<ProfileImagePreview> self(this);
    m_api->postJson(url, QJsonObject{{QStringLiteral("body"), text}}).then(this, [self](const ProfileAnswer& answer) {
        if (!self)
            return;
        self->m_sending = false;
        if (!answer.confirmed()) {
            emit self->changed();
            Constants::makeToast(answer.answered() ? answer.arabicMessage(kCommentFailed)
                                                   : UserProFileController::kConnectionText);
            return;
        }
        // The server confirmed the comment, so the thread closes and the count rises by one
        // locally; the reload below refreshes the rows but does not set m_count.
        self->m_dialogOpen = false;
        ++self->m_count;
        emit self->changed();
        emit self->commentSent();
        Constants::makeToast(kCommentSent);
        // No callback: a failed refresh stays silent because the comment itself went out.
        self->loadComments({});
    });
}

void ProfileImagePreview::deleteComment(const QString& commentId)
{
    if (!m_in.isOwner || m_isLoading)
        return;
    m_dialogOpen = false;
    setLoading(true);
    QPointer<ProfileImagePreview> self(this);
    m_api->del(ProfileApi::url(QStringLiteral("/member"), {m_in.memberId, QStringLiteral("comment"), commentId}))
        .then(this, [self, commentId](const ProfileAnswer& answer) {
            if (!self)
                return;
            if (answer.confirmed()) {
                // Adjusts the count and the rows locally instead of reloading; the floor at 0
                // covers a count that was already 0 in the profile data.
                self->m_count = std::max(0, self->m_count - 1);
                QVariantList kept;
                for (const QVariant& row : std::as_const(self->m_comments)) {
                    if (row.toMap().value(QStringLiteral("id")).toString() != commentId)
                        kept << row;
                }
                self->m_comments = kept;
            } else {
                Constants::makeToast(answer.answered() ? answer.arabicMessage(kDeleteFailed)
                                                       : UserProFileController::kConnectionText);
            }
            self->setLoading(false);
        });
}

void ProfileImagePreview::report()
{
    if (m_in.isOwner)
        return;
    QVariantMap payload{{QStringLiteral("room_id"), m_in.roomId},
                        {QStringLiteral("member_id"), m_in.memberId},
                        {QStringLiteral("type"), 2},
                        {QStringLiteral("targetType"), QStringLiteral("profile_image")}};
    // The main picture has no id, so its report goes without a targetId.
    if (m_in.imageID)
        payload.insert(QStringLiteral("targetId"), *m_in.imageID);
    showReportDialog(payload, m_in.token, kReportTitle).then(this, [](bool sent) {
        if (sent)
            Constants::makeToast(kReported);
    });
}

void ProfileImagePreview::save()
{
    if (!ownAlbumPicture())
        return;
    const QString address = imageUrl();
    // There is nothing to download for an empty address or an inline picture, so both end in the
    // failure toast before a client is made.
    if (address.isEmpty() || address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        Constants::makeToast(kSaveFailed);
        return;
    }
    const QString folder = m_saveFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                                  : m_saveFolder;
    // The client must live until the answer arrives: the handler frees it, and as a child it goes
    // with the preview if that is destroyed first.
    auto* client = new HttpClient(this);
    HttpRequest request = HttpRequest::get(QUrl(address));
    client->send(std::move(request)).then(this, [client, address, folder](const HttpResponse& response) {
        client->deleteLater();
        if (response.status != 200) {
            consolePrint(QStringLiteral("profile picture download failed: status %1").arg(response.status));
            Constants::makeToast(kSaveFailed);
            return;
        }
        // Status 200 alone is not enough: saveImage also rejects a body that is no image, such as
        // an error page.
        const Result<QString> saved = profile_images::saveImage(address, response.body, folder);
        if (saved.isFailure()) {
            consolePrint(QStringLiteral("profile picture not saved: ") + saved.error());
            Constants::makeToast(kSaveFailed);
            return;
        }
        Constants::makeToast(kSaved);
    });
}

void ProfileImagePreview::replace()
{
    // With an id the owner treats the upload as a replacement, so the album limit does not apply.
    if (ownAlbumPicture() && m_owner)
        m_owner->getImg(m_in.imageID.value_or(QString()), true);
}

void ProfileImagePreview::deletePicture()
{
    if (!ownAlbumPicture() || !m_owner)
        return;
    const QString id = m_in.imageID.value_or(QString());
    QPointer<UserProFileController> owner = m_owner;
    owner->closePreview(); // deletes this preview later; nothing below touches it
    owner->deleteImg(id);
}

void ProfileImagePreview::back()
{
    // closePreview schedules this object's deletion, which works from inside one of its own
    // methods because deleteLater waits for the event loop.
    if (m_owner)
        m_owner->closePreview();
}
