#pragma once
// The connection query of the meeting socket, built from the public room the user is in. The entry
// dialog and the invitation send different key sets in different orders; the server reads them by
// position as well as by name, so both orders are kept exactly.

#include "core/model/setting_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/chat/presentation/bloc/enter_model.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

enum class MeetingEntryKind {
    EntryDialog, // the status menu's meeting entry: 20 keys, the typed meeting password
    Invitation,  // an accepted invitation: 18 keys, no password
};

// What the query is made of; every value as the public room holds it at the time of the entry.
struct MeetingEntryInputs {
    std::optional<RemoteUser> user;             // the signed-in public-room user
    QString restBase;                           // ends with "/"
    QString soundUrl;                           // the media server, no trailing "/"
    QString publicMeetingRef;                   // the public room's meetingRef
    std::optional<QString> device;
    QString installId;
    std::optional<FileModel> publicAnswerMember; // the member record of the public entry answer
    std::optional<QString> memberId;
    int ps = 1;
    QString meetingPassword;                    // the invitation sends "" whatever is given
    QString version;
    QDateTime now;
};

namespace meeting_entry {

inline const QString kRoomName = QStringLiteral("غرفة الاجتماعات الخاصة");

SocketQuery buildQuery(MeetingEntryKind kind, const MeetingEntryInputs& in);

// 0 when the stored "RSM" setting (private messages off) is "true", else 1 (also with nothing stored).
int privateStatusFlag(const QList<SettingModel>& settings);

// The member id the meeting is told: the own member record, else the public entry answer's, else
// the member record of the own entry in the public user list.
std::optional<QString> currentPublicMemberId(const std::optional<RemoteUser>& user,
                                             const std::optional<EnterModel>& publicAnswer,
                                             const QList<RemoteUser>& publicUsers);

// The server's message of an "error", "rejected" or "error_meeting_chat_service" event, in the
// interface's language; a message that cannot be read gives the generic refusal.
QString refusalText(const QJsonValue& payload, bool arabic);

} // namespace meeting_entry
