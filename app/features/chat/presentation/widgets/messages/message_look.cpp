/*
 * Turns encoded style strings, sender records and notice types into colours, picture names and
 * short texts. The strings are cut at "|" and their whole numbers go through readInt and low8, so
 * an unreadable field ends in a default, not an error, and a colour channel stays within 0 to 255.
 * A shield depends first on drawnPlain and then on badgeFor, while a notice starts from a default
 * look that its type overrides. Between calls only constant tables and a compiled pattern are
 * kept; the name frame also depends on the app info that AppLook holds.
 */
#include "message_look.h"

#include "core/constants/constants.h"
#include "core/functions/text_fields.h"
#include "features/welcome/app_look.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Empty text, stray characters and numbers beyond the int range all give nullopt, which keeps a
// failed read apart from a real 0.
std::optional<int> readInt(QStringView text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Wraps instead of clamping: 300 becomes 44 and -1 becomes 255, so QColor never gets a channel out
// of range.
int low8(int v) { return v & 0xFF; }

// Longer than any alignment the clients write ("0", "1", "true", "false").
constexpr qsizetype kMaxAlignment = 8;

} // namespace

// For example "14|101|255|0|300|0" gives bold and underline without italic, the colour (255, 0,
// 44) and left to right. The size field is not read here; ReplyVisualStyle reads it.
MessageStyle MessageStyle::parse(const QString& style, const std::optional<QString>& isLeft)
{
    MessageStyle s;
    const QList<QStringView> parts = text_fields::leading(style, u'|', 6);
    // Only three flags mean something; a longer field is not kept with every row.
    if (parts.size() > 1)
        s.flags = parts.at(1).left(3).toString();
    // Each flag is tested against the length first, so a short field such as "1" means bold only.
    s.bold = s.flags.size() > 0 && s.flags.at(0) == QLatin1Char('1');
    s.italic = s.flags.size() > 1 && s.flags.at(1) == QLatin1Char('1');
    s.underline = s.flags.size() > 2 && s.flags.at(2) == QLatin1Char('1');
    if (parts.size() >= 5) {
        const auto r = readInt(parts.at(2)), g = readInt(parts.at(3)), b = readInt(parts.at(4));
        // The colour is taken as a whole: one unreadable channel leaves all three at black.
        if (r && g && b)
            s.color = QColor(low8(*r), low8(*g), low8(*b));
    }
    // A given isLeft wins even when it is empty, and anything but "0" then reads as right to left.
    if (isLeft)
        s.alignment = *isLeft;
    else if (parts.size() >= 6)
        s.alignment = parts.at(5).left(kMaxAlignment).toString();  // still not "0" when cut
    return s;
}

namespace message_look {

// All three channels must be readable; "10|20|300" gives (10, 20, 44), while "10||30" gives black.
QColor gameNumberColor(const QString& text)
{
    const QList<QStringView> parts = text_fields::leading(text, u'|', 3);
    if (text.isEmpty() || parts.size() < 3)
        return QColor(Qt::black);
    const auto r = readInt(parts.at(0)), g = readInt(parts.at(1)), b = readInt(parts.at(2));
    if (!r || !g || !b)
        return QColor(Qt::black);
    return QColor(low8(*r), low8(*g), low8(*b));
}

// 0 is a type with a badge of its own, so it must not be taken for "no type". An empty result also
// makes shieldSource show nothing.
QString badgeFor(qint64 memberType)
{
    switch (memberType) {
    case 0: return QStringLiteral("13-min");
    case 5: return QStringLiteral("11-min");
    case 10: return QStringLiteral("kink2");
    case 15: return QStringLiteral("10-min");
    case 100: return QStringLiteral("8-min");
    case 200: return QStringLiteral("9-min");
    case 300: return QStringLiteral("15-min");
    default: return {};
    }
}

// Only the exact value 1 lifts the rule. Either record is enough: a sender whose own type is 5 is
// still plain when the member type is 100. A missing type counts as -1 and matches no role.
bool drawnPlain(const RemoteUser& user, qint64 roomAllowMasterFile)
{
    if (roomAllowMasterFile == 1)
        return false;
    return user.type.value_or(-1) == 100 || (user.member && user.member->type == 100);
}

QString shieldSource(const RemoteUser& user, qint64 roomAllowMasterFile)
{
    if (!user.member || drawnPlain(user, roomAllowMasterFile))
        return {};
    // The type must have a badge even where the badge name is not used afterwards: with type 7,
    // neither a textShield nor the girl picture is shown.
    const QString badge = badgeFor(user.member->type);
    if (badge.isEmpty())
        return {};
    // The member's own shield is returned unchanged and comes before the built-in pictures.
    if (!user.member->textShield.isEmpty())
        return user.member->textShield;
    // For a girl "6-min" replaces the badge of whatever type she has.
    return QStringLiteral("assets/images/shields/") + (user.member->isGirl ? QStringLiteral("6-min") : badge)
        + QStringLiteral(".png");
}

QString fixAvatar(const QString& img)
{
    QString out = img;
    const qsizetype at = out.indexOf(QLatin1String(".png.png"));
    // 8 is the length of ".png.png". Only one pass is made, so "a.png.png.png" becomes
    // "a.png.png".
    if (at >= 0)
        out.replace(at, 8, QStringLiteral(".png"));
    return out;
}

NoticeLook noticeLook(const QString& type, const QString& msg, const QString& name, const QString& welcomeText,
                      const NoticeKinds& kinds)
{
    static const QSet<QString> orangeWide{QStringLiteral("like-msg"),   QStringLiteral("moment-like-msg"),
                                          QStringLiteral("gift-msg"),   QStringLiteral("new-comment"),
                                          QStringLiteral("view-msg"),   QStringLiteral("moment-msg")};
    static const QSet<QString> noTap{QStringLiteral("like-msg"),        QStringLiteral("gift-msg"),
                                     QStringLiteral("view-msg"),        QStringLiteral("moment-msg"),
                                     QStringLiteral("moment-published-msg"), QStringLiteral("moment-like-msg"),
                                     QStringLiteral("new-comment"),     QStringLiteral("broadcast-msg"),
                                     QStringLiteral("warring-msg")};
    // An alpha of 51 out of 255 makes this a 20 percent tint.
    const QColor orange(255, 165, 0, 51);
    const QString welcome = QLatin1Char(' ') + welcomeText + QLatin1Char(' ');

    // These defaults stand for "myUser" and for any type that no branch below names, so a new kind
    // of notice still gets a complete card.
    NoticeLook look;
    look.icon = QStringLiteral("join.png");
    look.legacyBackground = QColor(0xE1, 0xFF, 0xE1);
    look.leadingText = welcome;
    // The other spelling of a join or leave keeps the plain look (icon, strip colour) of an
    // unlisted type; only its texts, time and tap are those of a join or leave.
    const bool join = type == QLatin1String("new-user") || (kinds.camelCaseJoinLeave && type == QLatin1String("newUser"));
    const bool leave = type == QLatin1String("dis-user") || (kinds.camelCaseJoinLeave && type == QLatin1String("disUser"));
    // With games off, both types fall through to the defaults, including the welcome text and its
    // tap.
    const bool game = kinds.games
        && (type == QLatin1String("ludo-room-created") || type == QLatin1String("billiards-room-created"));
    if (type == QLatin1String("myUser")) {
    } else if (join) {
        look.showTime = true;
        look.leadingText = QStringLiteral(" انضم للغرفة ");
    } else if (leave) {
        if (type == QLatin1String("dis-user")) {
            look.icon = QStringLiteral("leave.png");
            look.legacyBackground = QColor(0xFA, 0xE8, 0xE8);
        }
        look.showTime = true;
        look.leadingText = QStringLiteral(" غادر الغرفة ");
    } else if (type == QLatin1String("public-msg") || type == QLatin1String("moment-published-msg")) {
        look.icon = type == QLatin1String("public-msg") ? QStringLiteral("alertMessage22.png") : QStringLiteral("moment.png");
        look.legacyBackground = QColor(0xDF, 0xE8, 0xFF);
        look.wide = true;
        look.topAligned = true;
    } else if (type == QLatin1String("broadcast-msg")) {
        look.icon = QStringLiteral("messageIcon7.png");
        look.legacyBackground = QColor(Qt::white);
        look.wide = true;
        look.broadcast = true;
        look.topAligned = true;
    } else if (orangeWide.contains(type)) {
        // The "like" test comes first so that "moment-like-msg" gets the heart; of this set only
        // "moment-msg" reaches the last choice.
        look.icon = type.contains(QLatin1String("like")) ? QStringLiteral("Blue_Heart.png")
            : type == QLatin1String("gift-msg")          ? QStringLiteral("Send_a_Gift.png")
            : type == QLatin1String("new-comment")       ? QStringLiteral("commentMsg.png")
            : type == QLatin1String("view-msg")          ? QStringLiteral("viewMsg.png")
                                                         : QStringLiteral("moment.png");
        look.legacyBackground = orange;
        look.wide = true;
    } else if (type == QLatin1String("warring-msg")) {
        look.icon = QStringLiteral("onImgDelete.png");
        look.legacyBackground = QColor(0xF8, 0xFA, 0xB4);
    } else if (game) {
        look.icon.clear();
        look.legacyBackground = QColor(0xFF, 0xF9, 0xC4);
        look.showTime = true;
        look.leadingText = type == QLatin1String("ludo-room-created") ? QStringLiteral(" قام بإنشاء غرفة لودو ")
                                                                        : QStringLiteral(" أنشأ مباراة بلياردو داخل الغرفة ");
    }
    // Wide cards and "warring-msg" show msg alone. The others put the sender's name with the
    // leading text, so a text left here would be drawn beside a message that is already complete.
    if (look.wide || type == QLatin1String("warring-msg"))
        look.leadingText.clear();
    look.mainText = (look.wide || type == QLatin1String("warring-msg")) ? msg : name;
    look.stripColor = type == QLatin1String("warring-msg") ? QColor(0xF9, 0xFF, 0x00) : QColor(Qt::gray);
    // What remains is "myUser", unlisted types, and the game types when games are off.
    look.light = !look.broadcast && !look.wide && !game && !join && !leave && type != QLatin1String("warring-msg");
    // Leaves, games and the noTap types keep nullopt, so a tap adds nothing. "public-msg" gets an
    // empty but present text, which a caller can tell apart from nullopt.
    if (!leave && !game && !noTap.contains(type)) {
        if (join)
            look.tapText = QStringLiteral(" انضم للغرفة ") + name;
        else if (type == QLatin1String("public-msg"))
            look.tapText = QString();
        else
            look.tapText = welcome + name;
    }
    return look;
}

} // namespace message_look

// The voice test precedes the picture test, so a path with "voice_notes/" is a voice message
// whatever its extension.
QString ReplyPreviewBanner::previewTextFor(const MsgModel& msg)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString collapsed = msg.msg;
    collapsed.replace(QLatin1Char('\n'), QLatin1Char(' '));
    collapsed = collapsed.trimmed().replace(spaces, QStringLiteral(" "));
    // Lower case serves the searches only; the preview keeps the sender's own spelling.
    const QString lower = collapsed.toLower();
    if (msg.type == QLatin1String("voice") || lower.contains(QLatin1String("voice_notes/")))
        return QStringLiteral("رسالة صوتية");
    // The extension may stand anywhere in the text, so "photo.JPG?w=200" counts as a picture, and
    // so does a sentence that mentions "a.png".
    for (const char* ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"}) {
        if (lower.contains(QLatin1String(ext)))
            return QStringLiteral("صورة");
    }
    return collapsed.isEmpty() ? QStringLiteral("رسالة") : collapsed;
}

QString ReplyPreviewBanner::titleFor(const MsgModel& msg)
{
    // A missing user and a name of spaces only both end in the general word below.
    const QString name = msg.user ? msg.user->username.trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("رسالة") : name;
}

// The WCAG relative luminance: each sRGB channel is made linear before weighting. The weights add
// up to 1, so black gives 0 and white gives 1.
double ReplyPreviewBanner::relativeLuminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

QColor ReplyPreviewBanner::readableColor(const QColor& color, const QColor& background, const QColor& secondary)
{
    const double lb = relativeLuminance(background);
    // A luminance gap of 0.18 or more is enough to keep the sender's colour, whichever of the two
    // is lighter.
    if (std::abs(relativeLuminance(color) - lb) >= 0.18)
        return color;
    // True for backgrounds up to a luminance of about 0.337. Yellow text (0.93) on a white card
    // (1.0) is too close and the card is not dark, so it gets secondary; dark grey on black gets
    // white.
    if ((lb + 0.05) * (lb + 0.05) <= 0.15)
        return QColor(Qt::white);
    return secondary;
}

ReplyVisualStyle ReplyVisualStyle::fromEncodedStyle(const QString& style, const QColor& fallback)
{
    ReplyVisualStyle s;
    const QStringList parts = style.split(QLatin1Char('|'));
    bool ok = false;
    const double size = parts.value(0).trimmed().toDouble(&ok);
    s.fontSize = std::clamp(ok && std::isfinite(size) ? size : 13.0, 12.0, 20.0);
    const QString flags = parts.size() >= 2 ? parts.at(1) : QStringLiteral("000");
    s.bold = flags.size() >= 1 && flags.at(0) == QLatin1Char('1');
    s.italic = flags.size() >= 2 && flags.at(1) == QLatin1Char('1');
    s.underline = flags.size() >= 3 && flags.at(2) == QLatin1Char('1');
    // Unlike MessageStyle::parse, each channel falls back by itself: "14|000|300||5" with the
    // fallback (1, 2, 3) gives (44, 2, 5).
    auto channel = [&](int index, int fb) {
        const auto v = parts.size() > index ? readInt(parts.at(index)) : std::nullopt;
        return low8(v.value_or(fb));
    };
    s.color = QColor(channel(2, fallback.red()), channel(3, fallback.green()), channel(4, fallback.blue()));
    return s;
}

std::optional<QColor> RoleNameFrame::frameColorFor(const RemoteUser& user)
{
    // Read by key from the record: serialising the whole app info per row cost more than the row.
    const std::optional<RemoteAppInfoData>& info = AppLook::appInfo();
    if (!info)
        return std::nullopt;
    const qint64 ownType = user.type.value_or(-1);
    // One of the three top roles in the user's own type beats the member type, so own 300 with
    // member 100 is 300. Any other own type yields to the member record: own 5 with member 200 is
    // 200.
    const qint64 role = (ownType == 100 || ownType == 200 || ownType == 300) ? ownType
        : user.member                                                       ? user.member->type
                                                                             : ownType;
    const bool girl = user.member && user.member->isGirl;
    // The prefix selects both keys read below; role 100 for a girl reads
    // "mastermaingirl_enable_outer_name_frame" and "mastermaingirl_frame_color". Only role 100 has
    // a separate set for girls.
    QString prefix;
    if (role == 100)
        prefix = girl ? QStringLiteral("mastermaingirl") : QStringLiteral("mastermain");
    else if (role == 200)
        prefix = QStringLiteral("chat_manager");
    else if (role == 300)
        prefix = QStringLiteral("root");
    else
        return std::nullopt;
    // A key missing from the app info reads as empty text, so both lookups below always get a
    // string.
    const auto text = [&](const QString& key) { return info->text(key).value_or(QString()); };
    // The switch is tested before the colour, so a colour that is set but not enabled draws no
    // frame.
    if (!Constants::appInfoFlagEnabled(text(prefix + QStringLiteral("_enable_outer_name_frame"))))
        return std::nullopt;
    return Constants::tryConvertToColor(text(prefix + QStringLiteral("_frame_color")));
}
