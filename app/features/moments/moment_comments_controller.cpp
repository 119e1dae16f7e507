/*
 * Runs the comment sheet of one moment: it sends the user's actions to the moments service,
 * applies the answers to m_thread and flattens that thread into rows for a list model. Data flows
 * one way, from the service to the thread and then through rebuild() to the model, so a change to
 * the thread shows in the list only after rebuild(). The moment itself is shared with its other
 * holders, and momentChanged() announces new counts. Loading, sending and reply state reach the
 * view through changed().
 */
#include "features/moments/moment_comments_controller.h"

#include "core/constants/constants.h"
#include "features/moments/moment_text.h"
#include "features/moments/profile_moments_service.h"

QVariant MomentThreadModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // The role's name doubles as the key in the row map, so names here must match the keys written
    // by rowFor() and rebuild(). A key the row lacks, such as "body" on a toggle row, yields an
    // invalid QVariant.
    const QHash<int, QByteArray> names = roleNames();
    return m_rows.at(index.row()).value(QString::fromLatin1(names.value(role)));
}

QHash<int, QByteArray> MomentThreadModel::roleNames() const
{
    return {{KindRole, "kind"}, {IdRole, "commentId"}, {RootIdRole, "rootId"}, {NameRole, "name"},
            {AvatarRole, "avatar"}, {TimeRole, "timeText"}, {BodyRole, "body"}, {RecipientRole, "recipient"},
            {CanEditRole, "canEdit"}, {CanDeleteRole, "canDelete"}, {RoomChipRole, "roomChip"},
            {LastBranchRole, "lastBranch"}, {StemRole, "stem"}, {LabelRole, "label"}, {ExpandedRole, "expanded"}};
}

void MomentThreadModel::setRows(QList<QVariantMap> rows)
{
    // The whole list is swapped inside a reset, so indexes a view held before are no longer valid.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

MomentCommentsController::MomentCommentsController(QString memberId, QString roomId, QString token,
                                                   std::shared_ptr<ProfileMoment> moment, bool viewerHasFile,
                                                   QObject* parent)
    : QObject(parent), m_memberId(std::move(memberId)), m_roomId(std::move(roomId)), m_token(std::move(token)),
      m_moment(std::move(moment)), m_viewerHasFile(viewerHasFile), m_model(new MomentThreadModel(this)),
      m_service(new ProfileMomentsService(this))
{
}

void MomentCommentsController::setText(const QString& t)
{
    // Setting the same text again emits nothing, which stops a two-way bound field from looping.
    if (t != m_text) {
        m_text = t;
        emit textChanged();
    }
}

QString MomentCommentsController::replyTargetName() const
{
    return m_thread.replyTarget() ? m_thread.replyTarget()->userName() : QString();
}

QString MomentCommentsController::replyTargetBody() const
{
    return m_thread.replyTarget() ? m_thread.replyTarget()->body : QString();
}

QString MomentCommentsController::hint() const
{
    if (m_thread.replyTarget())
        return QStringLiteral("اكتب ردًا على ") + replyTargetName() + QStringLiteral("...");
    return QStringLiteral("اكتب تعليقًا...");
}

QVariantMap MomentCommentsController::momentView() const
{
    const ProfileMoment& m = *m_moment;
    // Text of nothing but blanks is shown as empty; other text keeps its surrounding spaces. Only
    // the first image is used.
    return {{QStringLiteral("text"), m.text.trimmed().isEmpty() ? QString() : m.text},
            {QStringLiteral("image"), m.images.isEmpty() ? QString() : moment_text::mediaUrl(m.images.first())},
            {QStringLiteral("views"), moment_text::compactNumber(m.viewsCount)},
            {QStringLiteral("comments"), moment_text::compactNumber(m.commentsCount)},
            {QStringLiteral("likes"), moment_text::compactNumber(m.likesCount)},
            {QStringLiteral("liked"), m.likedByViewer}};
}

void MomentCommentsController::load()
{
    m_loading = true;
    m_loadError.clear();
    emit changed();
    // Passing this as context ties the continuation to the controller: if close() has it deleted
    // before the answer comes, the lambda does not run.
    m_service->fetchComments(m_memberId, m_moment->id, m_roomId, m_token)
        .then(this, [this](const Result<QList<ProfileMomentComment>>& r) {
            m_loading = false;
            // A failure sets only the error text, so comments loaded earlier stay in the thread
            // and in the list.
            if (r.isFailure())
                m_loadError = r.error().isEmpty() ? QStringLiteral("تعذر تحميل التعليقات") : r.error();
            else
                m_thread.setComments(r.value());
            rebuild();
        });
}

void MomentCommentsController::toggleReplies(const QString& rootId)
{
    const MomentThread::Toggle t = m_thread.toggleReplies(rootId);
    if (t == MomentThread::Toggle::Ignored)
        return;
    // Shows the new state at once; loadReplies() rebuilds again when it really starts a fetch,
    // which adds the spinner.
    rebuild();
    if (t == MomentThread::Toggle::ExpandedNeedsLoad)
        loadReplies(rootId);
}

void MomentCommentsController::loadReplies(const QString& rootId)
{
    // The thread decides whether a fetch may start. Once it agrees, finishLoadReplies() is called
    // on success and on failure alike, with an empty list and false for the latter.
    if (!m_thread.beginLoadReplies(rootId))
        return;
    rebuild();
    m_service->fetchReplies(rootId, m_memberId, m_roomId, m_token)
        .then(this, [this, rootId](const Result<QList<ProfileMomentComment>>& r) {
            m_thread.finishLoadReplies(rootId, r.isSuccess() ? r.value() : QList<ProfileMomentComment>{}, r.isSuccess());
            if (r.isFailure())
                Constants::makeToast(r.error().isEmpty() ? QStringLiteral("تعذر تحميل الردود") : r.error());
            rebuild();
        });
}

void MomentCommentsController::startReply(const QString& commentId)
{
    if (!m_viewerHasFile) {
        Constants::makeToast(QStringLiteral("غير مسموح لغير الملفات بالرد"));
        return;
    }
    const ProfileMomentComment* c = m_thread.find(commentId);
    if (!c)
        return;
    // Only the composer depends on the reply target, through hint() and the target's name and
    // body, so changed() is enough and the rows are not rebuilt.
    m_thread.startReply(*c);
    emit changed();
    emit focusComposer();
}

void MomentCommentsController::cancelReply()
{
    m_thread.cancelReply();
    emit changed();
}

void MomentCommentsController::send()
{
    if (!m_viewerHasFile) {
        Constants::makeToast(QStringLiteral("غير مسموح لغير الملفات بالتعليق"));
        return;
    }
    // One comment at a time: a second press while the request runs is dropped.
    if (m_sending)
        return;
    const QString text = m_text.trimmed();
    if (text.isEmpty())
        return;
    // A copy, because the user may cancel or pick another reply target before the answer arrives.
    // The sent comment must be filed under the target it was written for.
    const std::optional<ProfileMomentComment> target = m_thread.replyTarget();
    m_sending = true;
    emit changed();
    // An empty parent id marks a comment on the moment itself.
    m_service->createComment(m_memberId, m_moment->id, target ? target->id : QString(), m_roomId, text, m_token)
        .then(this, [this, target](const Result<ProfileMomentCommentResult>& r) {
            m_sending = false;
            // A successful answer without a comment counts as a failure too. The text and the
            // reply target are left as they are, so the user can send again.
            if (r.isFailure() || !r.value().comment) {
                const QString message = r.isFailure() ? r.error() : r.value().message;
                if (!message.isEmpty())
                    Constants::makeToast(message);
                emit changed();
                return;
            }
            setText(QString());
            // applySent() returns the id whose replies have to be fetched, or an empty string when
            // no fetch is needed.
            const QString fetchFor = m_thread.applySent(*r.value().comment, target, r.value().repliesCount);
            // The total is taken from the server's answer and not counted up here, so it also
            // covers comments others wrote meanwhile.
            m_moment->commentsCount = r.value().commentsCount;
            rebuild();
            emit momentChanged();
            if (!fetchFor.isEmpty())
                loadReplies(fetchFor);
        });
}

QString MomentCommentsController::bodyOf(const QString& commentId) const
{
    const ProfileMomentComment* c = m_thread.find(commentId);
    // An unknown id gives an empty string, the same as a comment with an empty body.
    return c ? c->body : QString();
}

void MomentCommentsController::edit(const QString& commentId, const QString& newText)
{
    const ProfileMomentComment* c = m_thread.find(commentId);
    const QString text = newText.trimmed();
    // Nothing is sent for an unknown comment, blank text or no real change: " hi " typed over "hi"
    // is trimmed first and then found equal.
    if (!c || text.isEmpty() || text == c->body)
        return;
    // The pointer c is not captured, since the thread may have changed by the time the answer
    // comes. The comment in the answer is what replaces the old one.
    m_service->updateComment(commentId, m_memberId, m_roomId, text, m_token)
        .then(this, [this](const Result<ProfileMomentComment>& r) {
            if (r.isFailure()) {
                Constants::makeToast(QStringLiteral("تعذر تعديل التعليق"));
                return;
            }
            m_thread.replaceComment(r.value());
            rebuild();
        });
}

// The comment stays in the list until the server confirms, so a failed delete needs no undoing.
void MomentCommentsController::remove(const QString& commentId)
{
    m_service->deleteComment(commentId, m_memberId, m_roomId, m_token)
        .then(this, [this, commentId](const Result<ProfileMomentDeleteCommentResult>& r) {
            if (r.isFailure()) {
                Constants::makeToast(QStringLiteral("تعذر حذف التعليق"));
                return;
            }
            m_thread.applyDeleted(commentId, r.value());
            m_moment->commentsCount = r.value().commentsCount;
            rebuild();
            emit momentChanged();
        });
}

int MomentCommentsController::close()
{
    const int count = int(m_moment->commentsCount);
    emit momentChanged();
    // Deletion waits for the event loop, so the slots of momentChanged() and this return still
    // have a live object. The caller must not use the controller after that.
    deleteLater();
    return count;
}

QVariantMap MomentCommentsController::rowFor(const ProfileMomentComment& c, const ProfileMomentComment* root,
                                             const QString& kind) const
{
    const std::optional<ProfileMomentComment> to = m_thread.replyRecipient(c, root);
    // Fills every role with a value, using neutral ones for the branch and toggle fields that
    // rebuild() sets afterwards. Without a root the comment is top-level and is its own rootId.
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("commentId"), c.id},
            {QStringLiteral("rootId"), root ? root->id : c.id},
            {QStringLiteral("name"), c.userName()},
            {QStringLiteral("avatar"), moment_text::mediaUrl(c.avatarPath())},
            {QStringLiteral("timeText"), moment_text::relativeTime(c.creationDate)},
            {QStringLiteral("body"), c.body},
            {QStringLiteral("recipient"), to ? to->userName() : QString()},
            {QStringLiteral("canEdit"), c.viewerCanEdit},
            {QStringLiteral("canDelete"), c.viewerCanDelete},
            {QStringLiteral("roomChip"), m_moment->visibility == QLatin1String("public") ? c.roomName : QString()},
            {QStringLiteral("lastBranch"), false},
            {QStringLiteral("stem"), false},
            {QStringLiteral("label"), QString()},
            {QStringLiteral("expanded"), false}};
}

void MomentCommentsController::rebuild()
{
    // A root with 3 replies, expanded, with 2 loaded and a fetch running gives five rows: comment,
    // toggle, reply, reply, spinner. Only the spinner is the last branch. Once all 3 are there the
    // spinner goes and the third reply takes that mark.
    QList<QVariantMap> rows;
    for (const ProfileMomentComment& root : m_thread.comments()) {
        QVariantMap top = rowFor(root, nullptr, QStringLiteral("comment"));
        top[QStringLiteral("recipient")] = QString(); // a top-level comment answers nobody
        // Decided by the stored count, not by the replies loaded so far, so a toggle appears
        // before the first fetch.
        if (root.repliesCount <= 0) {
            rows << top;
            continue;
        }
        top[QStringLiteral("stem")] = true;
        rows << top;
        const bool expanded = m_thread.isExpanded(root.id);
        const bool loading = m_thread.isLoadingReplies(root.id);
        QVariantMap toggle{{QStringLiteral("kind"), QStringLiteral("toggle")},
                           {QStringLiteral("commentId"), root.id},
                           {QStringLiteral("rootId"), root.id},
                           {QStringLiteral("expanded"), expanded},
                           {QStringLiteral("label"), expanded ? QStringLiteral("إخفاء الردود")
                                                              : QStringLiteral("إظهار الردود (") + moment_text::replyCountLabel(root.repliesCount) + QLatin1Char(')')},
                           {QStringLiteral("lastBranch"), !expanded || (root.replies.isEmpty() && !loading)}};
        // The toggle itself closes the branch when nothing follows it: collapsed, or expanded with
        // no replies and no fetch running.
        rows << toggle;
        if (!expanded)
            continue;
        for (qsizetype i = 0; i < root.replies.size(); ++i) {
            QVariantMap reply = rowFor(root.replies.at(i), &root, QStringLiteral("reply"));
            reply[QStringLiteral("lastBranch")] = i == root.replies.size() - 1 && !loading;
            rows << reply;
        }
        if (loading)
            rows << QVariantMap{{QStringLiteral("kind"), QStringLiteral("spinner")},
                                {QStringLiteral("rootId"), root.id},
                                {QStringLiteral("lastBranch"), true}};
    }
    m_model->setRows(rows);
    // Also announces the flags set before the call, so callers that end in rebuild() need not emit
    // changed() themselves.
    emit changed();
}
