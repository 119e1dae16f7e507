/*
 * Decides whether a new share would clash with what is already playing, from the three media
 * states passed in, and supplies the text for that refusal. It keeps no state of its own.
 */
#include "features/chat/presentation/controllers/shared_media_guard.h"

#include "core/localization/localization.h"

#include <array>
#include <utility>

bool hasSharedMediaConflict(const SharedMediaShare& youtube, const SharedMediaShare& music,
                            const SharedMediaShare& spotify, const std::optional<QString>& currentUserId,
                            SharedMediaType requested)
{
    const std::array<std::pair<SharedMediaType, const SharedMediaShare*>, 3> media{
        {{SharedMediaType::youtube, &youtube}, {SharedMediaType::music, &music}, {SharedMediaType::spotify, &spotify}}};
    const QString me = currentUserId.value_or(QString());
    // With music requested, an active YouTube link is a conflict at once. With youtube requested
    // and the link shared by "7", user "7" passes and user "8" does not.
    for (const auto& [type, share] : media) {
        if (!share->link || share->link->trimmed().isEmpty())
            continue;
        if (type != requested)
            return true;
        if (share->sharerId.value_or(QString()) != me)
            return true;
    }
    return false;
}

QString sharedMediaConflictMessage()
{
    const Localization* loc = Localization::current();
    if (loc && loc->locale() == QLatin1String("ar"))
        return QStringLiteral("لا يمكن تشغيل محتويان في نفس الوقت");
    return QStringLiteral("Two media contents cannot be played at the same time");
}
