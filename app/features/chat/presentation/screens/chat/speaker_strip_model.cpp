/*
 * Turns per-name audio levels into the rows of a flat list model for QML. build resolves each name
 * to a user through getUser, keeps the users who are in the speaker queue and returns finished
 * rows without touching the model. setSpeakers then installs such rows, and data serves them by
 * role.
 */
#include "features/chat/presentation/screens/chat/speaker_strip_model.h"

#include "core/constants/api_url.h"

// Joined users win over the own record, which is a fallback for when the list lacks it; own may be
// null. The match is exact and case-sensitive.
std::optional<RemoteUser> SpeakerStripModel::getUser(const QString& name, const QList<RemoteUser>& joined,
                                                     const RemoteUser* own)
{
    for (const RemoteUser& user : joined) {
        if (user.username == name)
            return user;
    }
    if (own && own->username == name)
        return *own;
    return std::nullopt;
}

QList<SpeakerStripModel::Speaker> SpeakerStripModel::build(const QMap<QString, double>& levels,
                                                           const QStringList& speakerQueue,
                                                           const QStringList& mutedSpeakers,
                                                           const QList<RemoteUser>& joined,
                                                           const RemoteUser* own)
{
    QList<Speaker> out;
    // QMap iterates in key order, so rows are sorted by user name, not by place in the queue.
    for (auto it = levels.cbegin(); it != levels.cend(); ++it) {
        const std::optional<RemoteUser> user = getUser(it.key(), joined, own);
        if (!user || user->id.isEmpty() || !speakerQueue.contains(user->id))
            continue;
        Speaker s;
        s.userId = user->id;
        // Pictures named by members load only from http(s) or the service's own relative paths.
        if (!user->member)
            s.img = ApiUrl::remoteMediaUrl(user->img);
        else if (!user->member->img.isEmpty())
            s.img = ApiUrl::remoteMediaUrl(user->member->img);
        // An address that is empty or refused falls back to the built-in picture.
        if (!s.img.isEmpty())
            s.picture = user->member ? QStringLiteral("member") : QStringLiteral("plain");
        // Counted from the rows kept so far, so skipped names leave no gap: if the second of three
        // is skipped, the others get 1 and 2.
        s.position = int(out.size()) + 1;
        s.ring = it.value() > kRingLevel;
        s.muted = mutedSpeakers.contains(user->id);
        out.append(s);
    }
    return out;
}

void SpeakerStripModel::setSpeakers(const QList<Speaker>& speakers)
{
    // An equal count updates rows in place, so views keep their delegates while levels change; a
    // reset would rebuild them.
    if (speakers.size() == m_rows.size()) {
        m_rows = speakers;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = speakers;
    endResetModel();
}

int SpeakerStripModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SpeakerStripModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Speaker& s = m_rows.at(index.row());
    switch (role) {
    case UserIdRole: return s.userId;
    case ImageRole: return s.img;
    case PositionRole: return s.position;
    case RingRole: return s.ring;
    case MutedRole: return s.muted;
    case PictureRole: return s.picture;
    default: return {};
    }
}

// QML delegates bind to these names, so renaming one breaks them without a compile error here.
QHash<int, QByteArray> SpeakerStripModel::roleNames() const
{
    return {{UserIdRole, "userId"}, {ImageRole, "img"}, {PositionRole, "position"}, {RingRole, "ring"}, {MutedRole, "muted"}, {PictureRole, "picture"}};
}
