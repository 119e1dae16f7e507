/*
 * Runs a member's profile page: it loads the profile into m_info, derives most of what the view
 * shows from that, and carries out likes, uploads, deletions, blocking, reports and the picture
 * preview. The inputs must be set before start(), which may replace the token with the signed-in
 * viewer's and then calls getInfo. Own uploads and deletions end in a fresh getInfo instead of
 * patching m_info, and getImg and deleteImg refuse to start while m_busy is set. The page's
 * requests share one ProfileApi, and their handlers check a QPointer before touching the page.
 */
#include "features/profile/user_profile_controller.h"

#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/functions/json_read.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/services/user_moderation_service.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/controllers/lock_room_dialog_controller.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/profile/profile_api.h"
#include "features/profile/profile_image_files.h"
#include "features/profile/profile_image_preview.h"
#include "features/chat/presentation/controllers/user_change_profile_bloc.h"
#include "features/root/root_providers.h"

#include "http_client.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QUrl>
#include <QtCore/QStandardPaths>

#include <cmath>
#include <memory>

namespace {

const QString kReplacedText = QStringLiteral("تم تعديل الصورة");
const QString kOfferedText = QStringLiteral("تم ارسال الصورة، بانتظار موافقة صاحب الملف");
const QString kDeletedText = QStringLiteral("تم حذف الصورة");
const QString kLikeFailedText = QStringLiteral("تعذر تسجيل الإعجاب");

// An empty id stands for no existing picture; hasReachedProfileImagesLimit counts that as an
// addition.
std::optional<QString> idOrNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

// A failed request in the words the user sees: the server's when it answered with one.
QString failureText(const ProfileAnswer& answer, const QString& fallback)
{
    if (!answer.answered())
        return UserProFileController::kConnectionText;
    return answer.arabicMessage(fallback);
}

} // namespace

UserProFileController::UserProFileController(QObject* parent) : QObject(parent)
{
    m_countdownTimer.setInterval(1000);
    connect(&m_countdownTimer, &QTimer::timeout, this, &UserProFileController::tick);
    m_picker = [](std::function<void(const QString&)> done) { ImagePickerRequest::show(std::move(done)); };
}

UserProFileController::~UserProFileController()
{
    // A loading view still open for an upload or deletion is closed here, as their answers are
    // ignored once the page is gone.
    m_countdownTimer.stop();
    closeLoadingView();
}

// Each setter emits only on a real change, so a binding that writes the same value back does not
// set off a loop of signals. Setting the token or room changes the stored input, not a ProfileApi
// that api() has already made.
#define MORVEX_INPUT_SETTER(Name, member, Type)                                                                         \
    void UserProFileController::Name(Type v)                                                                           \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        emit inputsChanged();                                                                                          \
    }
MORVEX_INPUT_SETTER(setMeeting, m_meeting, bool)
MORVEX_INPUT_SETTER(setMemberId, m_memberId, const QString&)
MORVEX_INPUT_SETTER(setUserId, m_userId, const QString&)
MORVEX_INPUT_SETTER(setUserName, m_userName, const QString&)
MORVEX_INPUT_SETTER(setToken, m_token, const QString&)
MORVEX_INPUT_SETTER(setRoomId, m_roomId, const QString&)
MORVEX_INPUT_SETTER(setIsMe, m_isMe, bool)
MORVEX_INPUT_SETTER(setCanAlbum, m_canAlbum, bool)
MORVEX_INPUT_SETTER(setColor1, m_color1, const QColor&)
MORVEX_INPUT_SETTER(setFontColor, m_fontColor, const QColor&)
MORVEX_INPUT_SETTER(setForm, m_form, const QString&)
#undef MORVEX_INPUT_SETTER

void UserProFileController::setUser(const QVariantMap& v)
{
    // Spreads one user map over the single inputs with one signal at the end. The member id comes
    // from member._id, or from memberRef when that is missing or empty. Keys absent from the map
    // reset their input, so m_canAlbum becomes false without a settings entry.
    if (m_user == v)
        return;
    m_user = v;
    const QVariantMap member = v.value(QStringLiteral("member")).toMap();
    m_memberId = member.value(QStringLiteral("_id")).toString();
    if (m_memberId.isEmpty())
        m_memberId = v.value(QStringLiteral("memberRef")).toString();
    m_userId = v.value(QStringLiteral("_id")).toString();
    m_userName = v.value(QStringLiteral("username")).toString();
    m_canAlbum = member.value(QStringLiteral("settings")).toMap().value(QStringLiteral("can_album")).toBool();
    emit inputsChanged();
}

void UserProFileController::setTimeoutMs(int ms)
{
    // Kept for an api not made yet and for later previews, and passed on at once to an api that
    // exists.
    m_timeoutMs = ms;
    if (m_api)
        m_api->setTimeoutMs(ms);
}

ProfileApi& UserProFileController::api()
{
    // Made on first use, so that the token and room of the inputs are the ones sent.
    if (!m_api) {
        // The token and room are handed over only here, so both must be final before the first
        // request.
        m_api = new ProfileApi(m_token, m_roomId, this);
        if (m_timeoutMs > 0)
            m_api->setTimeoutMs(m_timeoutMs);
    }
    return *m_api;
}

void UserProFileController::start()
{
    if (m_started)
        return;
    m_started = true;
    // Inside the program the viewer is the signed-in member of the room (or of the meeting); a
    // second window has none and keeps what it was given.
    const auto& session = MainUserSession::instance();
    const std::shared_ptr<RemoteUser> viewer = m_meeting ? session.meetingUser : session.publicUser();
    if (viewer && m_form != QLatin1String("window")) {
        m_token = viewer->token;
        // An empty m_userId must not pass as the viewer's own profile, even if the viewer's id is
        // empty too.
        m_isMe = !m_userId.isEmpty() && viewer->id == m_userId;
        emit inputsChanged();
    }
    getInfo();
}

void UserProFileController::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

void UserProFileController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit changed();
}

void UserProFileController::getInfo()
{
    // Numbers the loads: if load 1 answers after load 2 has started, 1 differs from
    // m_loadGeneration, and only load 2 writes m_info and ends the loading state.
    const quint64 generation = ++m_loadGeneration;
    m_loadFailed = false;
    m_loadError.clear();
    setLoading(true);
    QPointer<UserProFileController> self(this);
    api().get(ProfileApi::url(QStringLiteral("/public-member"), {m_memberId, QStringLiteral("info")}))
        .then(this, [self, generation](const ProfileAnswer& answer) {
            // A newer load (or the page going away) makes this answer stale.
            if (!self || generation != self->m_loadGeneration)
                return;
            // Set directly, not through setLoading, so that the view hears one changed() when
            // flag, data and error all fit together.
            self->m_isLoading = false;
            const QJsonObject data = answer.body.value(QStringLiteral("data")).toObject();
            const QJsonValue timeToEnd = data.value(QStringLiteral("time_to_end"));
            // The body is usable only with a whole number in time_to_end and a boolean screenshot:
            // 90000 passes, while 1500.5 or a quoted "90000" makes the whole load fail.
            const bool readable = answer.accepted() && answer.body.value(QStringLiteral("data")).isObject() &&
                                  timeToEnd.isDouble() && std::trunc(timeToEnd.toDouble()) == timeToEnd.toDouble() &&
                                  data.value(QStringLiteral("screenshot")).isBool();
            if (!readable) {
                consolePrint(QStringLiteral("profile load failed: status %1 %2").arg(answer.status).arg(answer.error));
                self->m_info = QJsonObject();
                self->m_loadFailed = true;
                // An accepted answer with an unusable body has no server failure to quote, so it
                // gets the general text.
                self->m_loadError = answer.accepted() ? kLoadFailedText : failureText(answer, kLoadFailedText);
                self->m_countdownTimer.stop();
                emit self->changed();
                return;
            }
            self->m_info = answer.body;
            self->m_isLiked = data.value(QStringLiteral("is_liked")).toBool(false);
            self->restartCountdown(qint64(timeToEnd.toDouble()));
            emit self->changed();
        });
}

void UserProFileController::restartCountdown(qint64 timeToEndMs)
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The server sends the time left, not a date, so the end is pinned to the local clock and a
    // wrong device date does not shift it.
    m_endTime = now.addMSecs(timeToEndMs);
    m_countdownTimer.start(); // restarting replaces the running ticker
}

void UserProFileController::tick()
{
    if (!m_endTime.isValid())
        return;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // Measured against m_endTime on each tick instead of counting down, so late or skipped ticks
    // do not add up to an error. Once the end has passed the difference is negative and
    // formatDuration returns kTimeOverText.
    m_countdownText = formatDuration(std::chrono::milliseconds(now.msecsTo(m_endTime)));
    emit countdownTextChanged();
}

QString UserProFileController::formatDuration(std::chrono::milliseconds remaining)
{
    if (remaining.count() < 0)
        return kTimeOverText;
    // A month counts as 30 days. 3031205 seconds are 35 days, 2 hours and 5 seconds, giving 1
    // month, 5 days, 2 hours, 0 minutes and 5 seconds.
    const qint64 secs = remaining.count() / 1000;
    const qint64 days = secs / 86400;
    const qint64 months = days / 30;
    const qint64 restDays = days % 30;
    const qint64 hours = (secs % 86400) / 3600;
    const qint64 minutes = (secs % 3600) / 60;
    const qint64 seconds = secs % 60;
    QStringList parts;
    if (months != 0)
        parts << QString::number(months) + QStringLiteral(" شهر ");
    if (restDays != 0)
        parts << QString::number(restDays) + QStringLiteral(" يوم ");
    // Hours and minutes appear even at zero once a larger part is there, while a zero month or day
    // is left out: 3605 seconds read 1 hour, 0 minutes, 5 seconds, and 5 seconds read only the
    // seconds.
    if (!parts.isEmpty() || hours != 0)
        parts << QString::number(hours) + QStringLiteral(" ساعة ");
    if (!parts.isEmpty() || minutes != 0)
        parts << QString::number(minutes) + QStringLiteral(" دقيقة ");
    parts << QString::number(seconds) + QStringLiteral(" ثانية ");
    return parts.join(QStringLiteral(": "));
}

QVariantMap UserProFileController::data() const { return dataObject().toVariantMap(); }

QVariantList UserProFileController::photos() const
{
    QVariantList rows;
    // A row is made for each photo, even one whose address is refused, because openPreview uses
    // the row's index to look into the same array.
    for (const QJsonValue& v : m_info.value(QStringLiteral("photos")).toArray()) {
        const QJsonObject p = v.toObject();
        rows << QVariantMap{
            {QStringLiteral("id"), json::readString(p, QStringLiteral("_id"))},
            {QStringLiteral("url"), profile_images::pictureUrl(json::readString(p, QStringLiteral("path")))},
            {QStringLiteral("newComments"), m_isMe && p.value(QStringLiteral("has_new_comments")).toBool()},
        };
    }
    return rows;
}

bool UserProFileController::canAddPhoto() const
{
    // m_canAlbum is needed in both cases; another member's album takes photos only when its data
    // also says accept_photos.
    return m_canAlbum && (m_isMe || dataObject().value(QStringLiteral("accept_photos")).toBool());
}

QString UserProFileController::pictureUrl() const
{
    return profile_images::pictureUrl(json::readString(dataObject(), QStringLiteral("img")));
}

QColor UserProFileController::bgColor() const
{
    // A colour that does not convert falls back to black here and in imgColor, and to white in
    // nameColor.
    return Constants::tryConvertToColor(json::readString(dataObject(), QStringLiteral("bg_color"))).value_or(QColor(Qt::black));
}

QColor UserProFileController::imgColor() const
{
    return Constants::tryConvertToColor(json::readString(dataObject(), QStringLiteral("img_color"))).value_or(QColor(Qt::black));
}

QColor UserProFileController::nameColor() const
{
    return Constants::tryConvertToColor(json::readString(dataObject(), QStringLiteral("name_color"))).value_or(QColor(Qt::white));
}

int UserProFileController::likeLevel() const
{
    const QJsonValue v = dataObject().value(QStringLiteral("like_level"));
    return v.isUndefined() || v.isNull() ? 1 : json::toInt(v, 1);
}

QString UserProFileController::shieldUrl() const
{
    // Taken from the user input, not the loaded profile, and limited to absolute http or https
    // addresses with a host; a relative path, which pictureUrl would complete, gives an empty
    // string here.
    const QString text = m_user.value(QStringLiteral("member")).toMap().value(QStringLiteral("user_shield")).toString().trimmed();
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QString UserProFileController::flagUrl() const
{
    const QJsonObject d = dataObject();
    const QString flag = json::readString(d, QStringLiteral("flag"));
    if (flag.trimmed().isEmpty() || !d.value(QStringLiteral("showCountry")).toBool())
        return {};
    return profile_images::pictureUrl(flag);
}

int UserProFileController::profileImagesCount() const
{
    const QJsonValue photos = m_info.value(QStringLiteral("photos"));
    return photos.isArray() ? int(photos.toArray().size()) : 0;
}

bool UserProFileController::hasReachedProfileImagesLimit(const std::optional<QString>& photoId) const
{
    // Replacing a photo leaves the count as it is, so a call with an id passes even when the album
    // is full.
    return !photoId && profileImagesCount() >= kAlbumLimit;
}

void UserProFileController::showProfileImagesLimitMessage() const
{
    customAlert(kLimitText, Qt::black, Qt::white)->show();
}

void UserProFileController::alert(const QString& text) const { customAlert(text, m_color1, m_fontColor)->show(); }

void UserProFileController::openLoadingView()
{
    // Reuses a view that is still open, so a second call cannot leave one behind that nothing
    // closes.
    if (!m_loadingView)
        m_loadingView = showLoadingDialog(QColor(0, 0, 0, 66));
}

void UserProFileController::closeLoadingView()
{
    if (auto* view = qobject_cast<RoomDialogController*>(m_loadingView.data()))
        view->close();
    m_loadingView = nullptr;
}

void UserProFileController::getImg(const QString& id, bool itsMe)
{
    if (m_busy)
        return;
    // Checked before the picker opens, so the user does not choose a picture that cannot be added;
    // the send callback checks again because the album may have filled meanwhile.
    if (hasReachedProfileImagesLimit(idOrNone(id))) {
        showProfileImagesLimitMessage();
        return;
    }
    QPointer<UserProFileController> self(this);
    m_picker([self, id, itsMe](const QString& picked) {
        if (!self)
            return;
        if (picked.isEmpty()) {
            emit self->changed();
            return;
        }
        const Result<QString> prepared =
            profile_images::prepareUpload(picked, QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        if (prepared.isFailure()) {
            consolePrint(QStringLiteral("profile picture: ") + prepared.error());
            Constants::makeToast(kUploadFailedText);
            return;
        }
        const QString file = prepared.value();
        // The send callback must close the preview, but show() returns it only after taking the
        // callback. The shared pointer lets the callback reach the value filled in afterwards, and
        // the QPointer inside reads null if the preview has gone.
        auto preview = std::make_shared<QPointer<PreviewImageBeforeSend>>();
        *preview = PreviewImageBeforeSend::show(
            file,
            [self, id, itsMe] {
                if (self)
                    self->getImg(id, itsMe);
            },
            [self, preview, file, id, itsMe] {
                if (!self)
                    return;
                if (self->hasReachedProfileImagesLimit(idOrNone(id))) {
                    self->showProfileImagesLimitMessage();
                    return;
                }
                self->upload(file, id, itsMe);
                emit self->changed();
                if (*preview)
                    (*preview)->close();
            });
    });
}

void UserProFileController::upload(const QString& file, const QString& id, bool itsMe)
{
    // The file is opened before the busy state and loading view are set, so a file that cannot be
    // opened leaves neither behind.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        Constants::makeToast(kUploadFailedText);
        return;
    }
    QList<HttpMultipartField> parts;
    // With _id the upload replaces that picture; without it a picture is added.
    if (!id.isEmpty())
        parts.append({QStringLiteral("_id"), id.toUtf8(), {}, {}});
    parts.append({QStringLiteral("title"), QByteArray(), {}, {}});
    // The ".gif" test matches prepareUpload, which lets exactly those files through unchanged and
    // makes everything else a JPEG, so the stated type fits the content.
    parts.append({QStringLiteral("img"), source.readAll(), profile_images::uploadFileName(file),
                  file.endsWith(QLatin1String(".gif")) ? QByteArray("image/gif") : QByteArray("image/jpeg")});
    setBusy(true);
    openLoadingView();
    const QUrl url = ProfileApi::url(itsMe ? QStringLiteral("/member") : QStringLiteral("/public-member"),
                                     {m_memberId, QStringLiteral("upload-img")});
    QPointer<UserProFileController> self(this);
    api().postMultipart(url, std::move(parts)).then(this, [self, id, itsMe](const ProfileAnswer& answer) {
        if (!self)
            return;
        self->closeLoadingView();
        self->setBusy(false);
        if (!answer.accepted()) {
            Constants::makeToast(failureText(answer, kUploadFailedText));
            return;
        }
        // A picture offered to another member waits for that member's approval, so the shown
        // profile has not changed and is not reloaded.
        if (!itsMe) {
            Constants::makeToast(kOfferedText);
            return;
        }
        if (!id.isEmpty())
            Constants::makeToast(kReplacedText);
        self->getInfo();
    });
}

void UserProFileController::deleteImg(const QString& id)
{
    if (m_busy)
        return;
    setBusy(true);
    openLoadingView();
    QPointer<UserProFileController> self(this);
    api().del(ProfileApi::url(QStringLiteral("/member"), {m_memberId, QStringLiteral("upload-img"), id}))
        .then(this, [self](const ProfileAnswer& answer) {
            if (!self)
                return;
            // The loading view and m_busy are released before the outcome is judged, so a refused
            // deletion does not leave the page blocked.
            self->closeLoadingView();
            self->setBusy(false);
            if (!answer.confirmed()) {
                Constants::makeToast(failureText(answer, kDeleteFailedText));
                return;
            }
            Constants::makeToast(kDeletedText);
            self->getInfo();
        });
}

void UserProFileController::setProfileContentTab(int tab)
{
    if (tab == m_profileContentTab)
        return;
    m_profileContentTab = tab;
    emit changed();
}

void UserProFileController::reportDialog()
{
    const QVariantMap payload{{QStringLiteral("room_id"), m_roomId},
                              {QStringLiteral("user_id"), m_userId},
                              {QStringLiteral("member_id"), m_memberId},
                              {QStringLiteral("type"), 2}};
    // Copied because m_memberId may change while the dialog is open; the member hidden must be the
    // one reported.
    const QString memberId = m_memberId;
    showReportDialog(payload, m_token, QStringLiteral("إرسال بلاغ")).then(this, [memberId](bool sent) {
        if (!sent)
            return;
        UserModerationService::instance().reportAndHideContent(memberId);
        NavigationService::instance().showToast(QStringLiteral("تم إرسال البلاغ\nتم إرسال البلاغ وإخفاء المحتوى من شاشتك."));
    });
}

void UserProFileController::like()
{
    // One like at a time, not on the viewer's own profile, and not without data, as the answer is
    // merged into m_info.
    if (m_isMe || m_liking || !hasData())
        return;
    if (m_isLiked) {
        alert(kAlreadyLikedText);
        return;
    }
    m_liking = true;
    emit changed();
    QPointer<UserProFileController> self(this);
    api().get(ProfileApi::url(QStringLiteral("/public-member"), {m_memberId, QStringLiteral("like")}))
        .then(this, [self](const ProfileAnswer& answer) {
            if (!self)
                return;
            self->m_liking = false;
            if (!answer.confirmed()) {
                emit self->changed();
                self->alert(failureText(answer, kLikeFailedText));
                return;
            }
            self->m_isLiked = true;
            // The count shown is the server's: from the answer, else from a fresh load.
            const QJsonValue likes = answer.body.value(QStringLiteral("data")).toObject().value(QStringLiteral("likes"));
            if (likes.isDouble()) {
                // QJsonObject is a value, so the nested data is copied, changed and put back;
                // editing the copy alone would leave m_info as it was.
                QJsonObject data = self->dataObject();
                data.insert(QStringLiteral("likes"), likes);
                self->m_info.insert(QStringLiteral("data"), data);
            } else {
                self->getInfo();
            }
            emit self->changed();
            if (answer.body.contains(QStringLiteral("msg")))
                self->alert(answer.arabicMessage(QString()));
        });
}

void UserProFileController::block()
{
    if (m_isMe)
        return;
    // Only a block that was stored is reported done; otherwise the profile stays open.
    if (!UserModerationService::instance().blockUser(m_userId, m_userName)) {
        alert(QStringLiteral("تعذر حظر المستخدم / The user could not be blocked"));
        return;
    }
    NavigationService::instance().showToast(
        QStringLiteral("تم الحظر / User Blocked\nتم حظر المستخدم وإخفاء محتواه بنجاح / User blocked and content hidden"),
        NavigationService::kToastDurationMs, QStringLiteral("#de000000"));
    emit blocked();
    back();
}

void UserProFileController::back()
{
    // The preview closes whatever the form is. After that a panel leaves through the room's bloc
    // and a page pops its route after leaveRequested; other forms get the signal alone.
    closePreview();
    if (m_form == QLatin1String("panel")) {
        // A panel is no route: it closes by clearing the room's flag, never by popping.
        ChatBloc* bloc = RoomContext::current();
        if (bloc && bloc->showUserProfile)
            bloc->add(SwitchShowUserProfile{});
        return;
    }
    emit leaveRequested();
    if (m_form == QLatin1String("page"))
        NavigationService::instance().pop();
}

void UserProFileController::openEditor()
{
    ChatBloc* bloc = RoomContext::current();
    const auto handOver = RootProviders::instance().get<UserChangeProfileBloc>();
    // All conditions are tested before anything is changed, so a refused call leaves the preview,
    // the hand-over and both panels as they were.
    if (!m_isMe || m_form != QLatin1String("panel") || !hasData() || !bloc || !handOver)
        return;
    closePreview();
    const RemoteUser user = RemoteUser::fromJson(QJsonObject::fromVariantMap(m_user));
    // The hand-over is filled before the events go out, so the editor finds the profile ready when
    // its flag is set.
    handOver->roomId = m_roomId;
    handOver->token = m_token;
    handOver->info = m_info.toVariantMap();
    handOver->user = user;
    handOver->nameColor = nameColor();
    handOver->imgColor = imgColor();
    // Both are panel flags, not routes: the profile's clears and the editor's is set.
    if (bloc->showUserProfile)
        bloc->add(SwitchShowUserProfile{user});
    bloc->add(SwitchShowEditUserProfile{});
}

void UserProFileController::openPreview(int photoIndex)
{
    if (!hasData())
        return;
    const QJsonObject d = dataObject();
    ProfileImagePreviewInput in;
    in.memberId = m_memberId;
    in.roomId = m_roomId;
    in.token = m_token;
    in.isOwner = m_isMe;
    in.mainImagePath = json::readString(d, QStringLiteral("img"));
    // A negative index means the main picture: image and imageID stay unset, which the preview
    // reads as isMainImage, so saving, replacing and deleting do nothing there. An index past the
    // end of the album is ignored.
    if (photoIndex < 0) {
        if (in.mainImagePath.trimmed().isEmpty())
            return;
        in.date = json::readString(d, QStringLiteral("imageUpdatedDate"));
        in.commentsCount = json::readInt(d, QStringLiteral("comments_count"));
    } else {
        const QJsonArray photos = m_info.value(QStringLiteral("photos")).toArray();
        if (photoIndex >= photos.size())
            return;
        const QJsonObject p = photos.at(photoIndex).toObject();
        in.image = json::readString(p, QStringLiteral("path"));
        in.imageID = json::readString(p, QStringLiteral("_id"));
        in.date = json::readString(p, QStringLiteral("creationDate"));
        in.commentsCount = json::readInt(p, QStringLiteral("comments_count"));
    }
    // The new input is complete before the old preview goes, so the early returns above leave an
    // open preview alone.
    closePreview();
    m_preview = new ProfileImagePreview(std::move(in), this, m_timeoutMs);
    emit previewChanged();
}

void UserProFileController::closePreview()
{
    if (!m_preview)
        return;
    m_preview->deleteLater();
    // Cleared at once so that the view lets go of the preview, while the object itself lasts until
    // the event loop runs; its own methods may therefore call here.
    m_preview = nullptr;
    emit previewChanged();
}

QString UserProFileController::formatCompactNumber(const QVariant& value)
{
    bool ok = false;
    // Text is trimmed and parsed, other types convert directly; a value that does not read, and
    // infinity or NaN, counts as 0.
    double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        v = 0;
    auto scaled = [](double x, const char* unit) {
        // A whole quotient loses its decimal: 2000 gives 2k, 1500 gives 1.5k, 1234567 gives 1.2M.
        const QString digits = std::trunc(x) == x ? QString::number(qint64(x)) : QString::number(x, 'f', 1);
        return digits + QLatin1String(unit);
    };
    if (std::abs(v) >= 1000000)
        return scaled(v / 1000000, "M");
    if (std::abs(v) >= 1000)
        return scaled(v / 1000, "k");
    // Below a thousand the fraction is cut, not rounded: 999.9 gives 999.
    return QString::number(qint64(std::trunc(v)));
}
