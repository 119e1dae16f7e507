#pragma once
// Sharing a video with the room (public or meeting, on its own socket): the rights and microphone checks, the shared-media
// conflict guard, the picker, and the two-step send (the closing map, 700 ms, then the new link).

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class ChatBloc;
struct RemoteUser;

namespace youtube_share {

inline const QString kNotAuthorisedAlert = QStringLiteral("ميزة اليوتيوب متاحة فقط للملفات المصرح لها");
inline const QString kMicRequiredToast = QStringLiteral("الميزة متاحة للاشخاص علي المايك");
constexpr int kReplaceDelayMs = 700;

using Scheduler = std::function<void(int ms, std::function<void()>)>;
using Send = std::function<void(const QJsonObject& payload)>;

// A video for everybody needs a member file of one of the authorised types. A user without a
// signed-in record is refused too: there is nobody whose rights could be checked.
bool canOpenRegularYoutube(const std::shared_ptr<RemoteUser>& user);

// Sends {"link": ""} and, kReplaceDelayMs later, {"link": link}; both carry "isAudioOnly" when
// audioOnly is given.
void sendReplacing(const Send& send, const QString& link, std::optional<bool> audioOnly, const Scheduler& after);

// The share menu's video (audioOnly false) and sound entries.
void fromShareMenu(ChatBloc& bloc, bool audioOnly);

// The floating player's search button (owner only): a new pick replaces the current share.
void replaceFromPlayer(ChatBloc& bloc, bool audioOnly);

// Puts the share menu's entries in place.
void installInComposer();

} // namespace youtube_share
