#pragma once
// How a message row and a notice look: the message style string, game-number colours, member
// shields, notice cards per type and the reply banner's summary and text style. Pure functions
// over records, so that the list model hands QML values that are ready to draw.

#include "core/model/file_model.h"
#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <optional>

// The style text "size|flags|red|green|blue|alignment" of a message.
struct MessageStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(Qt::black);
    QString flags = QStringLiteral("000");
    QString alignment = QStringLiteral("1"); // "0": left and left to right; anything else right to left

    bool leftToRight() const { return alignment == QLatin1String("0"); }

    // Lenient: a missing or unreadable field keeps its default (black, no emphasis, right to
    // left), so a short or damaged style never hides the message. isLeft replaces the alignment
    // field for a quoted copy.
    static MessageStyle parse(const QString& style, const std::optional<QString>& isLeft = std::nullopt);
};

namespace message_look {

// "r|g|b", low eight bits of each; black when empty or unreadable.
QColor gameNumberColor(const QString& text);
// The badge of a member type ("13-min", ...); empty when the type has none.
QString badgeFor(qint64 memberType);
// Whether a member is drawn as a plain sender (the room does not allow master files and the
// sender or his member record has role 100).
bool drawnPlain(const RemoteUser& user, qint64 roomAllowMasterFile);
// The shield picture of the sender, or empty when none is shown.
QString shieldSource(const RemoteUser& user, qint64 roomAllowMasterFile);
// The first ".png.png" turned into ".png".
QString fixAvatar(const QString& img);

// A notice row's look for its type.
struct NoticeLook {
    QString icon;          // under assets/images/icons/, empty for none
    QColor legacyBackground;
    QColor stripColor;
    bool wide = false;
    bool broadcast = false;
    bool light = false;    // light themed card
    bool showTime = false;
    bool topAligned = false;
    QString leadingText;
    QString mainText;
    // What a tap appends to the composer: nothing when std::nullopt.
    std::optional<QString> tapText;
};
// The notice types a room knows besides the common ones.
struct NoticeKinds {
    bool camelCaseJoinLeave = false; // "newUser" and "disUser" read as a join and a leave
    bool games = true;               // ludo and billiards notices; without them they are plain
};
NoticeLook noticeLook(const QString& type, const QString& msg, const QString& name, const QString& welcomeText,
                      const NoticeKinds& kinds = {});

} // namespace message_look

// The compact card that shows which message a reply quotes.
class ReplyPreviewBanner {
public:
    static QString previewTextFor(const MsgModel& msg);
    static QString titleFor(const MsgModel& msg);
    // The readable colour of a text colour on a card background.
    static QColor readableColor(const QColor& color, const QColor& background, const QColor& secondary);
    static double relativeLuminance(const QColor& c);
};

struct ReplyVisualStyle {
    double fontSize = 13;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color;
    static ReplyVisualStyle fromEncodedStyle(const QString& style, const QColor& fallback);
};

// The outer name frame of the three top roles, from the server-driven look.
class RoleNameFrame {
public:
    static std::optional<QColor> frameColorFor(const RemoteUser& user);
};
