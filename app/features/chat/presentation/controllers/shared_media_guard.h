#pragma once
// Only one shared medium (YouTube video, music or track) may play in a room at a time; a member
// may replace their own share but not another member's. The send boxes ask before they share.

#include <QtCore/QString>

#include <optional>

enum class SharedMediaType { youtube, music, spotify };

// Each medium's active link (or track address) and the user id of its sharer; none when nothing
// of that kind is shared.
struct SharedMediaShare {
    std::optional<QString> link;
    std::optional<QString> sharerId;
};

// True when a share of the requested type may not start: another medium is active, or the same
// kind is active and was shared by someone else. A blank link counts as nothing shared; a missing
// user id compares as "".
bool hasSharedMediaConflict(const SharedMediaShare& youtube, const SharedMediaShare& music,
                            const SharedMediaShare& spotify, const std::optional<QString>& currentUserId,
                            SharedMediaType requested);

// The alert text of a conflict, in the current language.
QString sharedMediaConflictMessage();
