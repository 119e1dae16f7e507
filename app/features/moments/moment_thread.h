#pragma once
// The two-level comment thread of one moment: top-level comments, each holding its replies, the
// reply target and the sets of expanded, loading and loaded threads. Applies the server's answers
// as they come; no requests of its own, so every rule can be tested without a network.

#include "features/moments/profile_moment.h"

#include <QtCore/QSet>

#include <optional>

class MomentThread {
public:
    const QList<ProfileMomentComment>& comments() const { return m_comments; }
    const std::optional<ProfileMomentComment>& replyTarget() const { return m_replyTarget; }
    bool isExpanded(const QString& rootId) const { return m_expanded.contains(rootId); }
    bool isLoadingReplies(const QString& rootId) const { return m_inFlight.contains(rootId); }
    bool repliesLoaded(const QString& rootId) const { return m_loaded.contains(rootId); }

    void setComments(QList<ProfileMomentComment> comments) { m_comments = std::move(comments); }
    // The comment or reply with that id, anywhere in the thread.
    const ProfileMomentComment* find(const QString& id) const;
    // The top-level comment with that id.
    ProfileMomentComment* findRoot(const QString& id);
    const ProfileMomentComment* findRoot(const QString& id) const;

    enum class Toggle { Ignored, Collapsed, Expanded, ExpandedNeedsLoad };
    Toggle toggleReplies(const QString& rootId);
    // False when a replies request for it is already running; otherwise marks it running.
    bool beginLoadReplies(const QString& rootId);
    // Server order first, then replies it already held that the server did not list. The count is
    // raised to the number fetched, never lowered. `fetched` is empty after a failed request.
    void finishLoadReplies(const QString& rootId, const QList<ProfileMomentComment>& fetched, bool succeeded);

    void startReply(const ProfileMomentComment& target) { m_replyTarget = target; }
    void cancelReply() { m_replyTarget.reset(); }

    // Places a sent comment (answer of a send made with `target` as the reply target). Gives the
    // id of a thread whose replies must now be fetched, or "".
    QString applySent(ProfileMomentComment comment, const std::optional<ProfileMomentComment>& target,
                      qint64 resultRepliesCount);
    // Puts an edited comment in place of the one with its id.
    void replaceComment(ProfileMomentComment updated);
    // Removes what a delete answer names (the deleted comment itself when it names nothing) and
    // sets the parent's count from the answer.
    void applyDeleted(const QString& deletedId, const ProfileMomentDeleteCommentResult& result);
    void removeDeleted(const QSet<QString>& ids);

    // Whom `comment` answers (shown before its text), given the top-level comment it is listed
    // under (none for a top-level comment).
    std::optional<ProfileMomentComment> replyRecipient(const ProfileMomentComment& comment,
                                                       const ProfileMomentComment* root) const;

private:
    QList<ProfileMomentComment> m_comments;
    std::optional<ProfileMomentComment> m_replyTarget;
    QSet<QString> m_expanded;
    QSet<QString> m_inFlight;
    QSet<QString> m_loaded;
};
