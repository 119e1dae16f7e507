#pragma once

#include "features/chat/domain/models/send_img_model.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

class ChatBloc;
struct RoomVariant;

// The composer's side of the share menu: when the menu opens, the picture flow (picker, preview,
// upload), and the places the music and YouTube features plug their actions into.
namespace composer_share {

// How a picture is written: "15|" + bold, italic and underline as "1"/"0", "|r|g|b|", then "0"
// for left-aligned text and "1" otherwise.
QString pictureStyle(bool bold, bool italic, bool underline, const QColor& color, bool left);
// A random version-4 UUID without braces.
QString newMessageKey();

struct Hooks {
    // Chooses one picture and calls back with its path ("" when cancelled). Default: the system's
    // chooser (ImagePickerRequest).
    std::function<void(std::function<void(const QString& path)> done)> pickImage;
    // The public page's music and YouTube entries (audioOnly for the audio entry); empty until
    // those features install them, and then the entries do nothing.
    std::function<void(ChatBloc& bloc)> music;
    std::function<void(ChatBloc& bloc, bool audioOnly)> youtube;
};
Hooks& hooks();

// The alert a visitor gets on a private page instead of the menu.
inline const QString kVisitorAlert = QStringLiteral("هذه الميزة متاحة للمشرفين والاسماء المسجلة فقط");

// The share button of the composer on that page (0: the public chat). The caller has checked the
// page's permission rule for the public page.
void shareTapped(ChatBloc& bloc, int page);
// The picture entry: picker, preview (its close picks again), then the upload through the chat
// controller. The chat is the page's: the open private chat, or the room's main chat.
void pickPicture(ChatBloc& bloc, int page);
// What the preview's send builds; none when the page has no chat or there is no own user.
std::optional<SendImgModel> pictureMessage(const RoomVariant& variant, const QString& file, int page, bool isLeft);

} // namespace composer_share
