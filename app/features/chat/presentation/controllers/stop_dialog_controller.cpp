/*
 * Turns a member's permissions into four stop flags, lets the acting user change them within rank,
 * and sends them as one command. The constructor reads the acting user's rank and spy flag, and
 * fieldsOf supplies each capability's permission, server flag and stop rank. toggle() edits
 * m_stopped and marks the dialog changed, which send() requires before it builds the command,
 * passes it on and closes.
 */
#include "features/chat/presentation/controllers/stop_dialog_controller.h"

#include "core/constants/api_url.h"
#include "core/functions/console.h"
#include "core/model/room_model.h"
#include "core/services/custom_alert.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
} // namespace

StopDialogController::StopDialogController(RemoteUser member, SendCommand send, const RoomVariant& variant,
                                           Chrome chrome, QObject* parent)
    : RoomDialogController(parent), m_member(std::move(member)), m_send(std::move(send)), m_variant(variant),
      m_chrome(std::move(chrome))
{
    // Without an own user the rank stays 0 and the spy flag false, so only capabilities with a
    // stop rank of 0 or less can be changed.
    if (const auto own = m_variant.ownUser(MainUserSession::instance())) {
        m_ownStrong = own->strong;
        m_ownSpy = own->isSpy;
    }
    for (int i = 0; i < 4; ++i) {
        const Fields f = fieldsOf(i);
        // A box starts unticked only when both the permission and the server flag are true;
        // permission true with server false starts ticked.
        m_stopped[size_t(i)] = f.permission ? !f.server : true;
    }
}

StopDialogController::Fields StopDialogController::fieldsOf(int capability) const
{
    switch (capability) {
    case PublicChat:
        return {m_member.canPublicChat, m_member.serverCanPublicChat, m_member.stopStrongPublicChat};
    case Speaking:
        return {m_member.canUseMic, m_member.serverCanUseMic, m_member.stopStrongUseMic};
    case PrivateChat:
        return {m_member.canPrivateChat, m_member.serverCanPrivateChat, m_member.stopStrongPrivateChat};
    // Camera falls here together with out-of-range values, so toggle() checks the range before
    // calling.
    default:
        return {m_member.canUseCamera, m_member.serverCanUseCamera, m_member.stopStrongUseCamera};
    }
}

QUrl StopDialogController::picture() const
{
    return QUrl(ApiUrl::remoteMediaUrl(m_member.img));
}

QStringList StopDialogController::labels()
{
    return {QStringLiteral("الرسائل العامة"), QStringLiteral("التحدث"), QStringLiteral("الرسائل الخاصة"),
            QStringLiteral("الكاميرا")};
}

QList<bool> StopDialogController::looksEnabled() const
{
    QList<bool> result;
    for (int i = 0; i < 4; ++i) {
        const Fields f = fieldsOf(i);
        // Equal rank is enough: with a stop rank of 7, an own rank of 7 passes and 5 does not. A
        // spy passes whatever the rank or the server flag.
        result.append((m_ownStrong >= f.stopStrong && f.server) || m_ownSpy);
    }
    return result;
}

void StopDialogController::toggle(int capability, bool value)
{
    if (capability < 0 || capability > 3)
        return;
    const Fields f = fieldsOf(capability);
    // Too low a rank ends silently, before the server check, so the alert below appears only to
    // users whose rank would have allowed the change.
    if (m_ownStrong < f.stopStrong && !m_ownSpy)
        return;
    if (f.server || m_ownSpy) {
        m_stopped[size_t(capability)] = value;
        // Stays set even if the box is put back to its first value, so send() still goes ahead.
        m_changed = true;
        emit flagsChanged();
        return;
    }
    // Reached only when the server flag is false and the user is no spy. Public chat has a
    // translated text; the other three share one fixed text.
    const QString text = capability == PublicChat ? translated(QStringLiteral("UserBannedFromServer")) : kServerStopText;
    const bool chrome = chromeForm();
    customAlert(text, chrome ? m_chrome.background : QColor(Qt::black), chrome ? m_chrome.font : QColor(Qt::white))->show();
}

void StopDialogController::send()
{
    if (!m_changed)
        return;
    consolePrint(QStringLiteral("private_chat: ") + boolText(m_stopped[PrivateChat]) + QStringLiteral(", public_chat: ") +
                 boolText(m_stopped[PublicChat]) + QStringLiteral(",mic: ") + boolText(m_stopped[Speaking]) +
                 QStringLiteral(", camera: ") + boolText(m_stopped[Camera]));
    // The own user is looked up again here, so the command carries the token held at sending, or
    // an empty one if there is no user by then.
    const auto own = m_variant.ownUser(MainUserSession::instance());
    AdminCommands command;
    command.roomId = m_variant.requestRoomId(RoomSession::instance());
    command.token = own ? own->token : QString();
    command.type = QStringLiteral("stop");
    command.userId = m_member.id;
    command.msg = QString();
    // All four flags go out, including boxes that were not touched, with the values they had on
    // opening.
    command.publicChat = m_stopped[PublicChat];
    command.privateChat = m_stopped[PrivateChat];
    command.mic = m_stopped[Speaking];
    command.camera = m_stopped[Camera];
    command.isJoker = false;
    if (m_send)
        m_send(command);
    close();
}

StopDialogController* stopDialog(const RemoteUser& member, StopDialogController::SendCommand send,
                                 const RoomVariant& variant, StopDialogController::Chrome chrome)
{
    // The caller gets a pointer to watch, not to own: the dialog deletes itself after closing.
    auto* dialog = new StopDialogController(member, std::move(send), variant, std::move(chrome));
    dialog->showAs(StopDialogController::kDialogName, QStringLiteral("StopDialog.qml"));
    return dialog;
}
