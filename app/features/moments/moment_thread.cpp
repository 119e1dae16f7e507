/*
 * Keeps one moment's comments in memory and applies user actions and server answers to them. The
 * expanded, in-flight and loaded sets are all keyed by the id of a top-level comment. Opening a
 * thread runs in order: toggleReplies may answer ExpandedNeedsLoad, beginLoadReplies claims the
 * request, and finishLoadReplies must follow whether the request succeeded or not. Sending and
 * deleting go through applySent and applyDeleted, which also keep the counts, the expansion and
 * the reply target in step.
 */
#include "features/moments/moment_thread.h"

// The pointer leads into the held lists, so it must not be kept across a call that changes the
// thread.
const ProfileMomentComment* MomentThread::find(const QString& id) const
{
    for (const ProfileMomentComment& root : m_comments) {
        if (root.id == id)
            return &root;
        for (const ProfileMomentComment& reply : root.replies) {
            if (reply.id == id)
                return &reply;
        }
    }
    return nullptr;
}

ProfileMomentComment* MomentThread::findRoot(const QString& id)
{
    for (ProfileMomentComment& root : m_comments) {
        if (root.id == id)
            return &root;
    }
    return nullptr;
}

const ProfileMomentComment* MomentThread::findRoot(const QString& id) const
{
    return const_cast<MomentThread*>(this)->findRoot(id);
}

MomentThread::Toggle MomentThread::toggleReplies(const QString& rootId)
{
    const ProfileMomentComment* root = findRoot(rootId);
    // Only top-level comments that have replies can be toggled; the id of a reply is ignored.
    if (!root || root->repliesCount <= 0)
        return Toggle::Ignored;
    // Collapsing leaves the replies and the loaded mark in place, so opening the thread again
    // needs no new request.
    if (m_expanded.remove(rootId))
        return Toggle::Collapsed;
    m_expanded.insert(rootId);
    return m_loaded.contains(rootId) ? Toggle::Expanded : Toggle::ExpandedNeedsLoad;
}

bool MomentThread::beginLoadReplies(const QString& rootId)
{
    if (m_inFlight.contains(rootId))
        return false;
    m_inFlight.insert(rootId);
    return true;
}

void MomentThread::finishLoadReplies(const QString& rootId, const QList<ProfileMomentComment>& fetched, bool succeeded)
{
    // Cleared for success and failure alike; otherwise beginLoadReplies would refuse this thread
    // from then on.
    m_inFlight.remove(rootId);
    // A failed request leaves the thread unloaded, so the next expansion asks again.
    if (!succeeded)
        return;
    m_loaded.insert(rootId);
    ProfileMomentComment* root = findRoot(rootId);
    if (!root)
        return;
    QSet<QString> fetchedIds;
    for (const ProfileMomentComment& r : fetched)
        fetchedIds.insert(r.id);
    QList<ProfileMomentComment> merged = fetched;
    // Keeps replies the answer lacks, such as one sent while the request ran. With [B, X] held and
    // [A, B] fetched the result is [A, B, X], with the fetched copy of B.
    for (const ProfileMomentComment& held : std::as_const(root->replies)) {
        if (!fetchedIds.contains(held.id))
            merged << held;
    }
    root->replies = merged;
    if (root->repliesCount < fetched.size())
        root->repliesCount = fetched.size();
}

QString MomentThread::applySent(ProfileMomentComment comment, const std::optional<ProfileMomentComment>& target,
                                qint64 resultRepliesCount)
{
    // `target` is last read here, so a caller may pass replyTarget() itself although it is reset
    // below.
    if (!comment.replyTo && target)
        comment.replyTo = std::make_shared<ProfileMomentComment>(*target);
    QString fetchFor;
    if (!comment.parentId.isEmpty()) {
        if (ProfileMomentComment* root = findRoot(comment.parentId)) {
            // Without a positive count in the answer, the held count is raised by one.
            root->repliesCount = resultRepliesCount > 0 ? resultRepliesCount : root->repliesCount + 1;
            // A replies request may already have brought this reply; removing it first prevents a
            // double entry.
            root->replies.removeIf([&](const ProfileMomentComment& r) { return r.id == comment.id; });
            root->replies << comment;
            m_expanded.insert(root->id);
            // The new reply alone would look like the whole thread, so the caller is told to fetch
            // the others.
            if (!m_loaded.contains(root->id))
                fetchFor = root->id;
        }
    } else {
        m_comments.prepend(comment);
    }
    m_replyTarget.reset();
    return fetchFor;
}

void MomentThread::replaceComment(ProfileMomentComment updated)
{
    if (ProfileMomentComment* root = findRoot(updated.id)) {
        // Replies and their count are carried over from the held comment, so an edit to a
        // top-level comment does not empty its thread.
        updated.replies = root->replies;
        updated.repliesCount = root->repliesCount;
        *root = std::move(updated);
        return;
    }
    for (ProfileMomentComment& root : m_comments) {
        for (ProfileMomentComment& reply : root.replies) {
            if (reply.id == updated.id) {
                reply = std::move(updated);
                return;
            }
        }
    }
}

void MomentThread::removeDeleted(const QSet<QString>& ids)
{
    m_comments.removeIf([&](const ProfileMomentComment& c) { return ids.contains(c.id); });
    for (ProfileMomentComment& root : m_comments)
        root.replies.removeIf([&](const ProfileMomentComment& r) { return ids.contains(r.id); });
    // A reply must not stay aimed at a comment that is gone.
    if (m_replyTarget && ids.contains(m_replyTarget->id))
        m_replyTarget.reset();
}

void MomentThread::applyDeleted(const QString& deletedId, const ProfileMomentDeleteCommentResult& result)
{
    QSet<QString> ids(result.deletedCommentIds.cbegin(), result.deletedCommentIds.cend());
    if (ids.isEmpty())
        ids.insert(deletedId);
    removeDeleted(ids);
    if (!result.parentCommentId.isEmpty()) {
        if (ProfileMomentComment* root = findRoot(result.parentCommentId)) {
            root->repliesCount = result.repliesCount;
            // toggleReplies ignores a comment without replies, so a thread left expanded here
            // could not be collapsed by the user.
            if (root->repliesCount < 1)
                m_expanded.remove(root->id);
        }
    }
}

std::optional<ProfileMomentComment> MomentThread::replyRecipient(const ProfileMomentComment& comment,
                                                                 const ProfileMomentComment* root) const
{
    // Copies held in the thread come first because they carry later edits; the copy stored in the
    // comment itself is the fallback.
    if (root && !comment.replyToId.isEmpty()) {
        if (comment.replyToId == root->id)
            return *root;
        for (const ProfileMomentComment& r : root->replies) {
            if (r.id == comment.replyToId)
                return r;
        }
    }
    if (comment.replyTo)
        return *comment.replyTo;
    // An id that cannot be resolved gives nobody, rather than wrongly naming the top-level
    // comment.
    if (!comment.replyToId.isEmpty())
        return std::nullopt;
    if (root)
        return *root;
    return std::nullopt;
}
