/*
 * Runs a list of moments, either one member's or the global feed, and the actions on its cards.
 * Inputs arrive through setters; start() makes the first load, and later changes to a key input
 * reload. The model holds shared moment records and asks roleValue for each value on demand, so an
 * action writes to the record and then calls refresh for its id. Comment and publish pages are
 * opened as child controllers whose signals lead back into the model. Callbacks find their row
 * again by id, since the list can change while a request runs.
 */
#include "features/moments/moments_feed_controller.h"

#include "core/constants/constants.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/moments/moment_comments_controller.h"
#include "features/moments/moment_text.h"
#include "features/moments/profile_moments_service.h"
#include "features/moments/publish_moment_controller.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

namespace {

// The signed-in user: the public-room record, else the meeting's.
const RemoteUser* viewer()
{
    const MainUserSession& s = MainUserSession::instance();
    if (s.user)
        return s.user.get();
    // May be null when nobody is signed in, so each caller checks. The session keeps ownership.
    return s.meetingUser.get();
}

// An unset type never counts as a top role.
bool isTopRole(std::optional<qint64> type)
{
    return type && (*type == 100 || *type == 200 || *type == 300);
}

} // namespace

QVariant MomentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Nothing is cached here: each value is computed when the view asks, so a change to a record
    // shows after dataChanged.
    return m_maker(*m_rows.at(index.row()), role);
}

QHash<int, QByteArray> MomentListModel::roleNames() const
{
    return {{IdRole, "momentId"}, {OwnerNameRole, "ownerName"}, {AvatarRole, "avatar"}, {TimeRole, "timeText"},
            {RoomChipRole, "roomChip"}, {TextRole, "momentText"}, {ImagesRole, "images"}, {LikedRole, "liked"},
            {LikesRole, "likesText"}, {CommentsRole, "commentsText"}, {ViewsRole, "viewsText"},
            {LikeBusyRole, "likeBusy"}, {MenuRole, "menuActions"}};
}

// Takes the list by value, which lets callers pass the model's own rows back in just to make the
// view read everything again.
void MomentListModel::reset(QList<std::shared_ptr<ProfileMoment>> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void MomentListModel::prepend(std::shared_ptr<ProfileMoment> row)
{
    beginInsertRows({}, 0, 0);
    m_rows.prepend(std::move(row));
    endInsertRows();
}

// A linear search that gives the first match, or -1 when the id is not in the list.
int MomentListModel::rowOf(const QString& id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->id == id)
            return i;
    }
    return -1;
}

void MomentListModel::removeId(const QString& id)
{
    // Repeats until no row has the id, since nothing stops the same moment from being listed
    // twice. Each removal has its own begin and end pair, as the view must be told of one range at
    // a time.
    for (int row = rowOf(id); row >= 0; row = rowOf(id)) {
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
}

void MomentListModel::refresh(const QString& id)
{
    const int row = rowOf(id);
    // No roles are named, which tells the view that all of them may have changed. An unknown id is
    // ignored.
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

MomentsFeedController::MomentsFeedController(QObject* parent)
    : QObject(parent),
      m_model(new MomentListModel([this](const ProfileMoment& m, int role) { return roleValue(m, role); }, this)),
      m_service(new ProfileMomentsService(this))
{
}

MomentsFeedController::~MomentsFeedController() = default;

// These four inputs decide what is fetched or with which credentials, so a change goes through
// keyInputChanged. Setting the same value again does nothing.
void MomentsFeedController::setMemberId(const QString& v) { if (v != m_memberId) { m_memberId = v; keyInputChanged(); } }
void MomentsFeedController::setRoomId(const QString& v) { if (v != m_roomId) { m_roomId = v; keyInputChanged(); } }
void MomentsFeedController::setToken(const QString& v) { if (v != m_token) { m_token = v; keyInputChanged(); } }
void MomentsFeedController::setIsGlobal(bool v) { if (v != m_isGlobal) { m_isGlobal = v; keyInputChanged(); } }

// No reload is needed: the id is only read when a report is built.
void MomentsFeedController::setUserId(const QString& v)
{
    if (v != m_userId) {
        m_userId = v;
        emit inputsChanged();
    }
}

void MomentsFeedController::setIsMe(bool v)
{
    if (v != m_isMe) {
        m_isMe = v;
        emit inputsChanged();
        m_model->reset(m_model->rows()); // menus depend on it
    }
}

// The profile gives the fallback name and avatar for moments without their own, so the rows must
// be read again.
void MomentsFeedController::setProfileData(const QVariantMap& v)
{
    if (v != m_profileData) {
        m_profileData = v;
        emit inputsChanged();
        m_model->reset(m_model->rows());
    }
}

void MomentsFeedController::keyInputChanged()
{
    emit inputsChanged();
    // Before start() the inputs are only stored, so setting them one by one at creation causes no
    // requests. Afterwards the viewed marks are dropped, because a new list counts its views anew.
    if (m_started) {
        m_viewed.clear();
        reload();
    }
}

void MomentsFeedController::start()
{
    // Later calls do nothing, and neither does a call after reload(), which sets the same flag.
    if (m_started)
        return;
    m_started = true;
    reload();
}

void MomentsFeedController::reload()
{
    m_started = true;
    m_loading = true;
    m_loadError.clear();
    emit stateChanged();
    // Only the newest load applies its answer: an older one for other inputs is stale.
    const quint64 generation = ++m_loadGeneration;
    auto future = m_isGlobal ? m_service->fetchGlobalMoments(m_roomId, m_token)
                             : m_service->fetchMoments(m_memberId, m_roomId, m_token);
    future.then(this, [this, generation](const Result<QList<ProfileMoment>>& result) {
        // A stale answer also leaves m_loading alone, so the page stays in its loading state until
        // the newest request ends.
        if (generation != m_loadGeneration)
            return;
        m_loading = false;
        // A failure sets only the error text; the rows of the last successful load stay in the
        // list.
        if (result.isFailure()) {
            m_loadError = result.error().isEmpty() ? QStringLiteral("تعذر تحميل اللحظات") : result.error();
        } else {
            QList<std::shared_ptr<ProfileMoment>> rows;
            // Each moment gets a shared record of its own, so a comments page or a pending
            // callback can keep it after the list is replaced.
            for (const ProfileMoment& m : result.value())
                rows << std::make_shared<ProfileMoment>(m);
            m_model->reset(rows);
        }
        emit stateChanged();
    });
}

bool MomentsFeedController::viewerHasFile() const
{
    const RemoteUser* u = viewer();
    // Having a file means having a non-empty member reference; without a signed-in user the answer
    // is false.
    return u && !u->memberRef.isEmpty();
}

bool MomentsFeedController::viewerCanModerate() const
{
    const RemoteUser* u = viewer();
    if (!u)
        return false;
    // The role can stand on the user or on the linked member record, and either one is enough.
    return u->isSpy || isTopRole(u->type) || (u->member && isTopRole(u->member->type));
}

bool MomentsFeedController::viewerCanModerate(const ProfileMoment& m) const
{
    // The viewer's own moments are left out, as those are handled by viewerCanEdit.
    if (!viewerCanModerate() || m.viewerIsOwner)
        return false;
    const RemoteUser* u = viewer();
    // An owner without an id is taken to be someone else. For viewer "7", owner "7" gives false,
    // while "8" and an empty id give true.
    return m.owner.userId.isEmpty() || m.owner.userId != (u ? u->id : QString());
}

bool MomentsFeedController::viewerCanEdit(const ProfileMoment& m) const
{
    // m_isMe describes the profile being shown, so it says nothing about the mixed owners of the
    // global feed; there only the moment's own flag counts.
    return (m_isMe && !m_isGlobal) || m.viewerIsOwner;
}

QString MomentsFeedController::memberIdFor(const ProfileMoment& m) const
{
    // Global rows belong to different members, so a request must name the moment's own member. The
    // controller's id serves for a profile page or when the moment carries none.
    return m_isGlobal && !m.memberId.isEmpty() ? m.memberId : m_memberId;
}

QString MomentsFeedController::targetUserIdFor(const ProfileMoment& m) const
{
    // Follows the same rule as memberIdFor, but for the owner's user id.
    return m_isGlobal && !m.owner.userId.isEmpty() ? m.owner.userId : m_userId;
}

std::shared_ptr<ProfileMoment> MomentsFeedController::momentById(const QString& id) const
{
    const int row = m_model->rowOf(id);
    // Gives null for an unknown id. The result shares the record with the list, so writing to it
    // changes the card's data.
    return row < 0 ? nullptr : m_model->rows().at(row);
}

QString MomentsFeedController::mediaUrl(const QString& path) const
{
    return moment_text::mediaUrl(path);
}

QStringList MomentsFeedController::imagesOf(const QString& momentId) const
{
    const auto m = momentById(momentId);
    return m ? m->images : QStringList();
}

QStringList MomentsFeedController::menuActions(const QString& momentId) const
{
    const auto m = momentById(momentId);
    if (!m)
        return {};
    QStringList out;
    // Saving pictures needs both pictures and a viewer with a file.
    if (!m->images.isEmpty() && viewerHasFile())
        out << QStringLiteral("download");
    const bool edit = viewerCanEdit(*m);
    const bool moderate = viewerCanModerate(*m);
    if (edit)
        out << QStringLiteral("edit") << QStringLiteral("delete");
    if (moderate)
        out << QStringLiteral("delete_warning");
    // Reporting is offered only to those who can neither edit nor moderate. A moderator with a
    // file who looks at another member's moment with pictures gets "download" and
    // "delete_warning".
    if (!edit && !moderate)
        out << QStringLiteral("report");
    return out;
}

QVariant MomentsFeedController::roleValue(const ProfileMoment& m, int role) const
{
    switch (role) {
    case MomentListModel::IdRole:
        return m.id;
    case MomentListModel::OwnerNameRole:
        // Moments without an owner name fall back to the profile's nickname; the avatar below does
        // the same with "img".
        return m.owner.username.isEmpty() ? m_profileData.value(QStringLiteral("nickname")).toString() : m.owner.username;
    case MomentListModel::AvatarRole:
        return mediaUrl(m.owner.avatar.isEmpty() ? m_profileData.value(QStringLiteral("img")).toString() : m.owner.avatar);
    case MomentListModel::TimeRole: {
        const QString t = moment_text::relativeTime(m.creationDate);
        // A date that cannot be parsed is shown as it came instead of leaving the time blank.
        return t.isEmpty() ? m.creationDate : t;
    }
    case MomentListModel::RoomChipRole:
        // The room name is shown for public moments only.
        return m.visibility == QLatin1String("public") ? m.roomName : QString();
    case MomentListModel::TextRole:
        // Text made only of blanks counts as none, but other text keeps its outer spaces and line
        // breaks.
        return m.text.trimmed().isEmpty() ? QString() : m.text;
    case MomentListModel::ImagesRole: {
        QStringList urls;
        for (const QString& p : m.images)
            urls << mediaUrl(p);
        return urls;
    }
    case MomentListModel::LikedRole:
        return m.likedByViewer;
    case MomentListModel::LikesRole:
        return moment_text::compactNumber(m.likesCount);
    case MomentListModel::CommentsRole:
        return moment_text::compactNumber(m.commentsCount);
    case MomentListModel::ViewsRole:
        return moment_text::compactNumber(m.viewsCount);
    case MomentListModel::LikeBusyRole:
        return m_likeInFlight.contains(m.id);
    case MomentListModel::MenuRole:
        return menuActions(m.id);
    default:
        return {};
    }
}

void MomentsFeedController::reportVisibility(const QString& momentId, double fraction)
{
    if (fraction < kViewedFraction || momentId.isEmpty() || m_viewed.contains(momentId))
        return;
    const auto m = momentById(momentId);
    if (!m)
        return;
    // Marked before the request is sent, because visibility is reported repeatedly while
    // scrolling. A failed request is not repeated until a key input changes and clears the marks.
    m_viewed.insert(momentId);
    const quint64 generation = m_loadGeneration;
    m_service->recordView(memberIdFor(*m), m->id, m_roomId, m_token)
        .then(this, [this, m, generation](const Result<ProfileMomentActionResult>& r) {
            // After a reload the list holds new records with newer counts, so this answer is
            // dropped.
            if (r.isFailure() || generation != m_loadGeneration)
                return;
            m->viewsCount = r.value().viewsCount;
            m->likesCount = r.value().likesCount;
            m->commentsCount = r.value().commentsCount;
            m_model->refresh(m->id);
        });
}

void MomentsFeedController::toggleLike(const QString& momentId)
{
    if (!viewerHasFile()) {
        Constants::makeToast(QStringLiteral("غير مسموح لغير الملفات بعمل إعجاب"));
        return;
    }
    const auto m = momentById(momentId);
    // One request per moment at a time: a second tap is ignored until the first answer arrives.
    if (!m || m_likeInFlight.contains(momentId))
        return;
    m_likeInFlight.insert(momentId);
    // Makes the card read LikeBusyRole again. The like itself changes only once the server has
    // answered.
    m_model->refresh(momentId);
    m_service->toggleLike(memberIdFor(*m), m->id, m_roomId, m_token)
        .then(this, [this, m](const Result<ProfileMomentActionResult>& r) {
            // Released on success and failure alike, or the button would stay busy.
            m_likeInFlight.remove(m->id);
            if (r.isSuccess() && r.value().ok) {
                m->likedByViewer = r.value().liked;
                m->likesCount = r.value().likesCount;
                m->commentsCount = r.value().commentsCount;
                m->viewsCount = r.value().viewsCount;
            } else {
                // A request can fail as a whole or be answered with a refusal; each carries its
                // message in a different place.
                const QString message = r.isFailure() ? r.error() : r.value().message;
                if (!message.isEmpty())
                    Constants::makeToast(message);
            }
            m_model->refresh(m->id);
        });
}

void MomentsFeedController::deleteMoment(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m)
        return;
    m_service->deleteMoment(memberIdFor(*m), m->id, m_roomId, m_token).then(this, [this, id = m->id](const Result<bool>& r) {
        // The request must succeed and its value must also be true before the row is taken out.
        if (r.isSuccess() && r.value()) {
            m_model->removeId(id);
            Constants::makeToast(QStringLiteral("تم حذف اللحظة"));
        } else {
            Constants::makeToast(QStringLiteral("تعذر حذف اللحظة"));
        }
    });
}

void MomentsFeedController::deleteMomentAndWarn(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m)
        return;
    // Unlike deleteMoment, this call sends no member id; the answer itself names the owner and the
    // room to warn.
    m_service->adminDeleteMoment(m->id, m_roomId, m_token)
        .then(this, [this, id = m->id](const Result<ProfileMomentModerationDeleteResult>& r) {
            if (r.isFailure() || !r.value().ok) {
                const QString message = r.isFailure() ? r.error() : r.value().message;
                Constants::makeToast(message.isEmpty() ? QStringLiteral("تعذر حذف اللحظة") : message);
                return;
            }
            m_model->removeId(id);
            Constants::makeToast(QStringLiteral("تم حذف اللحظة"));
            // The deletion is already done at this point. The signal passes on the ids that
            // sendWarning needs, and if either is missing the viewer is told that no warning can
            // follow.
            if (!r.value().ownerUserId.isEmpty() && !r.value().targetRoomId.isEmpty())
                emit warningWanted(r.value().targetRoomId, r.value().ownerUserId);
            else
                Constants::makeToast(QStringLiteral("تم الحذف، لكن تعذر تحديد ناشر اللحظة للتحذير"));
        });
}

void MomentsFeedController::sendWarning(const QString& targetRoomId, const QString& ownerUserId, const QString& text)
{
    // Blank text sends nothing and shows no message.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    m_service->sendMomentWarning(trimmed, m_roomId, targetRoomId, m_token, ownerUserId).then(this, [](const Result<bool>& r) {
        Constants::makeToast(r.isSuccess() && r.value() ? QStringLiteral("تم إرسال التحذير") : QStringLiteral("تعذر إرسال التحذير"));
    });
}

void MomentsFeedController::report(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m)
        return;
    // The ids come from the moment itself in the global feed and from the page's inputs otherwise.
    const QVariantMap payload{{QStringLiteral("room_id"), m_roomId},
                              {QStringLiteral("user_id"), targetUserIdFor(*m)},
                              {QStringLiteral("member_id"), memberIdFor(*m)},
                              {QStringLiteral("type"), 2},
                              {QStringLiteral("targetType"), QStringLiteral("moment")},
                              {QStringLiteral("targetId"), m->id}};
    // The toast appears only if the dialog reports that something was sent.
    showReportDialog(payload, m_token, QStringLiteral("إبلاغ عن اللحظة")).then(this, [](bool sent) {
        if (sent)
            Constants::makeToast(QStringLiteral("تم إرسال البلاغ"));
    });
}

QStringList MomentsFeedController::downloadChoices(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m || m->images.isEmpty())
        return {};
    if (!viewerHasFile()) {
        Constants::makeToast(QStringLiteral("تحميل الصور متاح للملفات فقط"));
        return {};
    }
    // These are the paths as the server gave them; saveImage turns the chosen one into an address.
    return m->images;
}

void MomentsFeedController::saveImage(const QString& path)
{
    const QString address = mediaUrl(path);
    const auto fail = [] { Constants::makeToast(QStringLiteral("تعذر تحميل الصورة")); };
    // mediaUrl gives "" for addresses it rejects, and inline images are not downloaded either;
    // both end in the failure toast.
    if (address.isEmpty() || address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        fail();
        return;
    }
    // Created with the first download and reused for the later ones.
    if (!m_downloads)
        m_downloads = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(address)};
    // Redirects are not followed, so a 3xx answer keeps its own status and fails the check for 200
    // below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Aborts a transfer that makes no progress for 30 seconds; finished is then emitted with an
    // error.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_downloads->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address, fail] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        // An empty name means the bytes are no known picture, so an HTML page delivered with
        // status 200 is turned down as well.
        const QString name = moment_text::savedImageName(address, bytes);
        if (reply->error() != QNetworkReply::NoError || status != 200 || name.isEmpty()) {
            fail();
            return;
        }
        // A folder set on the controller takes precedence over the user's documents folder.
        const QString folder = m_saveFolder.isEmpty()
                                   ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                   : m_saveFolder;
        QDir().mkpath(folder);
        const QString target = moment_text::uniquePath(folder, name);
        QFile file(target);
        // NewOnly: a file that appeared meanwhile is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
            file.remove();
            fail();
            return;
        }
        // Closing flushes buffered bytes, so listeners to imageSaved find the file written out.
        file.close();
        Constants::makeToast(QStringLiteral("تم تحميل الصورة"));
        emit imageSaved(target);
    });
}

MomentCommentsController* MomentsFeedController::openComments(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m)
        return nullptr;
    // The page receives the same record the card uses, together with the room and token of this
    // moment; later changes to those inputs do not reach an open page.
    auto* c = new MomentCommentsController(memberIdFor(*m), m_roomId, m_token, m, viewerHasFile(), this);
    // The page writes its counts into the shared moment; the card follows.
    connect(c, &MomentCommentsController::momentChanged, this, [this, id = m->id] { m_model->refresh(id); });
    return c;
}

PublishMomentController* MomentsFeedController::openPublish()
{
    // std::nullopt means there is no moment to edit, so the page creates a new one.
    auto* c = new PublishMomentController(m_memberId, m_roomId, m_token, std::nullopt, this);
    connect(c, &PublishMomentController::published, this, [this](const ProfileMoment& m) {
        // The new moment goes to the top of the list without a reload.
        m_model->prepend(std::make_shared<ProfileMoment>(m));
    });
    return c;
}

PublishMomentController* MomentsFeedController::openEdit(const QString& momentId)
{
    const auto m = momentById(momentId);
    if (!m)
        return nullptr;
    // The page works on a copy, so the card stays unchanged until the edit is published.
    auto* c = new PublishMomentController(memberIdFor(*m), m_roomId, m_token, *m, this);
    connect(c, &PublishMomentController::published, this, [this](const ProfileMoment& updated) {
        // Looked up again because the row may have moved or gone while the page was open.
        const int row = m_model->rowOf(updated.id);
        if (row < 0)
            return;
        const std::shared_ptr<ProfileMoment>& held = m_model->rows().at(row);
        // The record is overwritten in place, so an open comments page keeps sharing it with the
        // card. The viewer's like is saved first because the assignment replaces it with the value
        // in the edit's answer.
        const bool liked = held->likedByViewer;
        *held = updated;
        held->likedByViewer = liked;
        m_model->refresh(updated.id);
    });
    return c;
}
