/*
 * Builds display values for chat list rows and flattens them to string-keyed maps for the row
 * component. display() is the entry point: a row with a message record becomes a typed
 * MessageBubble through buildMessage, while other rows are turned from their view map into another
 * map according to kind. Message text takes either a cheap plain-text path or a rich path through
 * ChatBloc::putEmojiInText and piecesToHtml, and openableLink decides which links become anchors.
 * A quoted message is drawn as a theme card by replyBanner in decorated rooms, and elsewhere by a
 * second, nested call of buildMessage. Rows share repeated strings through the set that
 * MessageRowContext points to.
 */
#include "message_rows.h"

#include "core/constants/api_url.h"
#include "core/date_format/date_format.h"
#include "core/services/user_moderation_service.h"
#include "core/theme/room_theme_catalog.h"
#include "core/theme/room_theme_colors.h"
#include "core/widgets/assets.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/functions/display_text.h"
#include "core/general_info/general_info.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/message_text_pieces.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/emoji_image_provider.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "message_look.h"

#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <algorithm>

bool MessageRowContext::decorated() const
{
    return RoomThemeCatalog::usesDecoratedMessageLayout(RoomThemeCatalog::themeIdFromRoom(room));
}

// The result is a reference, not a copy, so a variant set on the context has to stay alive for as
// long as callers use its features.
const RoomVariant& MessageRowContext::roomVariant() const { return variant ? *variant : RoomVariant::publicRoom(); }

using namespace room_theme_colors;

// Returns one common copy of equal texts, so rows that repeat a text hold the same QString buffer
// instead of their own. The method is const but still changes the set, because the context only
// holds a pointer to it.
QString MessageRowContext::shared(const QString& text) const
{
    // The bound is tested before the lookup. With 4096 texts a new one is still added, making
    // 4097, and the next call with a non-empty text clears the set first. Rows built earlier keep
    // their texts, since QString buffers are reference counted.
    if (!sharedTexts || text.isEmpty())
        return text;
    // The set stays small in a normal room; one that grew past the bound starts again rather
    // than keep texts nobody draws any more.
    if (sharedTexts->size() > 4096)
        sharedTexts->clear();
    const auto found = sharedTexts->constFind(text);
    if (found != sharedTexts->cend())
        return *found;
    // Squeezing drops spare capacity before the text is stored, as the stored buffer may live as
    // long as the list does.
    QString kept = text;
    kept.squeeze();
    sharedTexts->insert(kept);
    return kept;
}

// The keys are a contract with whatever reads the map by name, so renaming one here means renaming
// it there too. Content keys differ by kind: a picture has imageUrl, a voice note voiceUrl, and a
// text either the plain keys or html.
QVariantMap MessageBubble::toMap() const
{
    QVariantMap row;
    row.insert(row_view::kKind, row_view::kMsgController);
    row.insert(QStringLiteral("hidden"), hidden);
    row.insert(QStringLiteral("name"), name);
    row.insert(QStringLiteral("userName"), userName);
    row.insert(QStringLiteral("textColor"), textColor);
    row.insert(QStringLiteral("bold"), bold);
    row.insert(QStringLiteral("italic"), italic);
    row.insert(QStringLiteral("underline"), underline);
    row.insert(QStringLiteral("leftToRight"), leftToRight);
    row.insert(QStringLiteral("alignment"), alignment);
    row.insert(QStringLiteral("time"), time);
    row.insert(QStringLiteral("avatar"), avatar);
    row.insert(QStringLiteral("muted"), muted);
    row.insert(QStringLiteral("gameNumber"), gameNumber);
    row.insert(QStringLiteral("gameNumberColor"), gameNumberColor);
    row.insert(QStringLiteral("shield"), shield);
    row.insert(QStringLiteral("memberForm"), memberForm);
    row.insert(QStringLiteral("itsReplay"), itsReplay);
    row.insert(QStringLiteral("onReplay"), onReplay);
    row.insert(QStringLiteral("decorated"), decorated);
    row.insert(QStringLiteral("headerColor"), headerColor);
    row.insert(QStringLiteral("bodyColor"), bodyColor);
    // There is no default branch, and each Content value has its own case. A value added to the
    // enum needs a case here, or its rows would carry no contentKind.
    switch (content) {
    case Content::Image:
    case Content::EmptyImage:
        row.insert(QStringLiteral("contentKind"), content == Content::Image ? QStringLiteral("image") : QStringLiteral("emptyImage"));
        row.insert(QStringLiteral("imageUrl"), mediaUrl);
        break;
    case Content::Voice:
        row.insert(QStringLiteral("contentKind"), QStringLiteral("voice"));
        row.insert(QStringLiteral("voiceUrl"), mediaUrl);
        break;
    case Content::Text:
        row.insert(QStringLiteral("contentKind"), QStringLiteral("text"));
        // Exactly one of plainText and html is written, so a reader can tell the two layouts apart
        // by which key is present.
        if (plain) {
            row.insert(QStringLiteral("plainText"), text);
            row.insert(QStringLiteral("plainColor"), plainColor);
            row.insert(QStringLiteral("plainSize"), plainSize);
            row.insert(QStringLiteral("plainBold"), plainBold);
            row.insert(QStringLiteral("plainItalic"), plainItalic);
            row.insert(QStringLiteral("plainUnderline"), plainUnderline);
        } else {
            row.insert(QStringLiteral("html"), text);
        }
        break;
    }
    row.insert(QStringLiteral("maxLines"), onReplay ? 4 : 0);
    row.insert(QStringLiteral("hasReply"), hasReply);
    // The key tells the reader what shape the map has: "reply" holds the card made by replyBanner,
    // "quoted" holds a complete nested row made by buildMessage and this same method.
    if (hasReply)
        row.insert(decorated ? QStringLiteral("reply") : QStringLiteral("quoted"), reply);
    // The record the row was built from, for the menus.
    row.insert(QStringLiteral("record"), QVariant::fromValue(record));
    return row;
}

QString MessageRowDisplay::kind() const
{
    // A bubble does not store its kind, so it is answered here without building the whole map.
    // Other rows already carry theirs in the map.
    if (std::holds_alternative<MessageBubble>(values))
        return row_view::kMsgController;
    return std::get<QVariantMap>(values).value(row_view::kKind).toString();
}

QVariantMap MessageRowDisplay::toMap() const
{
    if (const auto* bubble = std::get_if<MessageBubble>(&values))
        return bubble->toMap();
    return std::get<QVariantMap>(values);
}


namespace message_rows {
namespace {

// Maps written under this key are read back by MessageRowDisplay::kind through row_view::kKind, so
// both constants must hold the same text.
const QString kKind = QStringLiteral("kind");

// Only a path that begins exactly with "assets/" is taken from the app's own assets; any other
// path, including "/assets/a.png", goes through ApiUrl::remoteMediaUrl.
QString assetOrRemote(const QString& path)
{
    if (path.startsWith(QLatin1String("assets/")))
        return Assets::url(path).toString();
    return ApiUrl::remoteMediaUrl(path);
}

// Turns a piece's style map into inline CSS. Colour, italic and underline are left out when unset,
// while a size is written even without a fontSize, as 14px.
QString spanStyle(const QVariantMap& style)
{
    QString css;
    const QString color = style.value(QStringLiteral("color")).toString();
    if (!color.isEmpty())
        css += QStringLiteral("color:%1;").arg(color);
    css += QStringLiteral("font-size:%1px;").arg(style.value(QStringLiteral("fontSize"), 14).toDouble());
    // The weight is written in both cases, so a run does not inherit boldness from the markup
    // around it.
    css += style.value(QStringLiteral("bold")).toBool() ? QStringLiteral("font-weight:700;") : QStringLiteral("font-weight:400;");
    if (style.value(QStringLiteral("italic")).toBool())
        css += QStringLiteral("font-style:italic;");
    if (style.value(QStringLiteral("underline")).toBool())
        css += QStringLiteral("text-decoration:underline;");
    return css;
}

// White space as rich text lays it out: runs of spaces, tabs and line ends are one space, none
// at the start or the end.
QString collapsedSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool space = false;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
            // A space is only remembered here and written before the next visible character, which
            // drops it at both ends. For " a \n b " the first blank finds out empty, the three in
            // the middle become one space, and the last is never written, giving "a b". Other
            // characters, such as a no-break space, are kept.
            space = !out.isEmpty();
            continue;
        }
        if (space)
            out += u' ';
        space = false;
        out += c;
    }
    return out;
}

QString span(const QString& text, const QVariantMap& style)
{
    // Both values go into one arg() call, which fills the markers in a single pass. With two
    // chained calls, a "%2" typed in the message could be taken for a marker. Escaping keeps typed
    // markup visible as text.
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(spanStyle(style), text.toHtmlEscaped());
}


} // namespace

// The prefix keeps the three id spaces apart: a client id "5" gives "c:5" and a row id "5" gives
// "i:5", so they never compare equal. An id that is set but empty counts as missing, and the next
// one is tried.
QString identity(const HomeModel& row)
{
    if (row.clientId && !row.clientId->isEmpty())
        return QStringLiteral("c:") + *row.clientId;
    if (row.id && !row.id->isEmpty())
        return QStringLiteral("i:") + *row.id;
    if (row.key && !row.key->isEmpty())
        return QStringLiteral("k:") + *row.key;
    return {};
}

// Works on a trimmed copy and returns an empty string for refusal, so callers need only test
// isEmpty().
QString openableLink(const QString& link)
{
    const QString text = link.trimmed();
    if (text.isEmpty())
        return {};
    QUrl url(text, QUrl::StrictMode);
    if (url.scheme().isEmpty()) {
        // Bare addresses and e-mail addresses found in a message; a bare address opens over https,
        // as the room's link launcher opens it.
        url = QUrl(text.contains(QLatin1Char('@')) && !text.contains(QLatin1Char('/')) ? QStringLiteral("mailto:") + text
                                                                                       : QStringLiteral("https://") + text,
                   QUrl::StrictMode);
    }
    const QString scheme = url.scheme().toLower();
    // This is an allow list: a text that brings its own scheme, such as "file:" or "javascript:",
    // skips the completion above and ends here with an empty result.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return {};
    // A mailto address has no host by nature, so the host is required of web addresses only.
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

// Joins the pieces in list order. Four kinds are known (text, richText, emoji, asset), and a piece
// of any other kind adds nothing to the result.
QString piecesToHtml(const QVariantList& pieces)
{
    QString html;
    for (const QVariant& v : pieces) {
        const QVariantMap p = v.toMap();
        const QString kind = p.value(kKind).toString();
        if (kind == QLatin1String("text")) {
            html += span(p.value(QStringLiteral("text")).toString(), p.value(QStringLiteral("style")).toMap());
        } else if (kind == QLatin1String("richText")) {
            const QVariantMap style = p.value(QStringLiteral("style")).toMap();
            const QVariantMap linkStyle = p.value(QStringLiteral("linkStyle")).toMap();
            for (const QVariant& s : p.value(QStringLiteral("spans")).toList()) {
                const QVariantMap sp = s.toMap();
                const QString address = sp.value(QStringLiteral("link")).toBool()
                    ? openableLink(sp.value(QStringLiteral("url")).toString()) : QString();
                // A span whose link was refused, or that was no link at all, still shows its text,
                // but in the ordinary style, so nothing typed by the sender disappears.
                if (address.isEmpty()) {
                    html += span(sp.value(QStringLiteral("text")).toString(), style);
                } else {
                    // The address is escaped again for the attribute, since a fully encoded URL
                    // can still contain "&". The link style sits on a span inside the anchor.
                    html += QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(address.toHtmlEscaped(), span(sp.value(QStringLiteral("text")).toString(), linkStyle));
                }
            }
        } else if (kind == QLatin1String("emoji")) {
            const int size = p.value(QStringLiteral("size")).toInt();
            const QUrl source = EmojiImageProvider::sourceFor(p.value(QStringLiteral("cacheKey")).toString(),
                                                              p.value(QStringLiteral("url")).toString());
            html += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%2\" style=\"vertical-align:middle\">")
                        .arg(source.toString().toHtmlEscaped())
                        .arg(size);
        } else if (kind == QLatin1String("asset")) {
            // The product is cut to whole pixels, not rounded: a height of 25 at scale 1.5 is 37.5
            // and gives 37. Missing values give 40 at scale 1. The one size serves as both width
            // and height.
            const int size = int(p.value(QStringLiteral("height"), 40).toDouble() * p.value(QStringLiteral("scale"), 1).toDouble());
            html += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%2\" style=\"vertical-align:middle\">")
                        .arg(Assets::url(p.value(QStringLiteral("source")).toString()).toString().toHtmlEscaped())
                        .arg(size);
        }
    }
    return html;
}

namespace {

MessageBubble buildMessage(const std::shared_ptr<const MessageRowRecord>& shared, const MessageRowContext& ctx, bool decorated);

// Builds the theme card for an answered message. The colours come from the room's preset, the text
// style from the quoted message, and the summary is delivered both as plain text and as HTML.
QVariantMap replyBanner(const MsgModel& quoted, const MessageRowContext& ctx)
{
    const RoomThemePreset& preset = RoomThemeCatalog::presetForRoom(ctx.room);
    const QColor accent = mix(shiftLightness(preset.baseColor(), -0.2), QColor::fromRgba(0xFF4F9CF7), 0.35);
    // The background must be settled before readableColor is called below, because the text colour
    // is judged against it.
    const QColor background = mix(preset.notificationBackgroundColor(), QColor(Qt::white),
                                  preset.fontColor() == QColor(Qt::white) ? 0.06 : 0.22);
    const QColor secondary = preset.notificationSecondaryTextColor();
    const ReplyVisualStyle style = ReplyVisualStyle::fromEncodedStyle(quoted.style, secondary);
    const QString summary = ReplyPreviewBanner::previewTextFor(quoted);
    // The quoted size is raised by 2 and then kept between 14.5 and 22: 14 gives 16, 10 gives 14.5
    // and 24 gives 22.
    const double fontSize = std::clamp(style.fontSize + 2, 14.5, 22.0);
    const QColor color = ReplyPreviewBanner::readableColor(style.color, background, secondary);
    // Emoji codes become pictures; the rest of the summary keeps its own style.
    const QVariantList pieces = ChatBloc::putEmojiInText(summary, QStringLiteral("000"), {0, 0, 0}, QStringLiteral("1"),
                                                         true, ctx.emojiCubit);
    QString html;
    for (const QVariant& v : pieces) {
        const QVariantMap p = v.toMap();
        // Text is escaped but gets no span of its own, because one colour, size and weight apply
        // to the whole summary and travel as separate values in the map.
        if (p.value(kKind) == QLatin1String("text") || p.value(kKind) == QLatin1String("richText")) {
            QString text = p.value(QStringLiteral("text")).toString();
            if (p.value(kKind) == QLatin1String("richText")) {
                // A richText piece keeps its text in spans. Joining them turns links into ordinary
                // words, so the card contains no anchors.
                text.clear();
                for (const QVariant& s : p.value(QStringLiteral("spans")).toList())
                    text += s.toMap().value(QStringLiteral("text")).toString();
            }
            html += text.toHtmlEscaped();
        } else {
            QVariantMap pic = p;
            // Pictures follow the text size. As fontSize lies between 14.5 and 22, the side comes
            // out between 21 and 29 pixels.
            const int side = int(std::clamp(fontSize + 7, 20.0, 30.0));
            // piecesToHtml reads "size" for an emoji but "height" times "scale" for an asset.
            // Setting all three gives either kind the same side without testing which one it is.
            pic.insert(QStringLiteral("size"), side);
            pic.insert(QStringLiteral("height"), side);
            pic.insert(QStringLiteral("scale"), 1.0);
            html += piecesToHtml({pic});
        }
    }
    return {{QStringLiteral("title"), ReplyPreviewBanner::titleFor(quoted)},
            {QStringLiteral("summary"), summary},
            {QStringLiteral("summaryHtml"), html},
            {QStringLiteral("fontSize"), fontSize},
            {QStringLiteral("bold"), style.bold},
            {QStringLiteral("italic"), style.italic},
            {QStringLiteral("underline"), style.underline},
            {QStringLiteral("color"), color},
            {QStringLiteral("accent"), accent},
            {QStringLiteral("titleColor"), accent},
            {QStringLiteral("background"), background},
            {QStringLiteral("secondary"), secondary}};
}

// Fills a bubble from one record. The pointer is dereferenced at once, so it must not be null. The
// function calls itself for the quoted message of an undecorated row, and that inner call sets
// itsReplay, which stops it after one level.
MessageBubble buildMessage(const std::shared_ptr<const MessageRowRecord>& shared, const MessageRowContext& ctx, bool decorated)
{
    const MessageRowRecord& record = *shared;
    const MessageFields& msg = record.msg;
    const RemoteUser& user = record.shownUser();
    const MsgControllerOptions& options = record.options;
    const bool itsReplay = options.itsReplay;
    const bool onReplay = options.onReplay;
    // A quote is parsed with the alignment handed over in isLeft, which the outer call fills from
    // its own style; an ordinary row passes nothing and relies on its own style text.
    const MessageStyle style = MessageStyle::parse(msg.style, itsReplay ? std::optional<QString>(options.isLeft) : std::nullopt);
    const qint64 allowMaster = ctx.room ? ctx.room->allowMasterFile : 1;

    const UserModerationService& moderation = UserModerationService::instance();

    MessageBubble row;
    // The handle shares ownership, so the record stays alive while the row or a map made from it
    // exists.
    row.record = MessageRowHandle{shared};
    const RoomVariant::Features& features = ctx.roomVariant().features;
    // The flag applies only in rooms whose features ask for it, and then one match is enough: a
    // blocked sender, a reported sender or a reported message. A message without an id skips the
    // last test. The other values are still filled in for a hidden row.
    row.hidden = features.hidesBlockedMessages
        && (moderation.isUserBlocked(user.id) || moderation.isContentReported(user.id)
            || (msg.id && moderation.isContentReported(*msg.id)));
    row.name = record.name;
    row.userName = user.username;
    row.textColor = style.color;
    row.bold = style.bold;
    row.italic = style.italic;
    row.underline = style.underline;
    row.leftToRight = style.leftToRight();
    row.alignment = ctx.shared(style.alignment);
    // An empty time stays empty and never reaches the formatter.
    row.time = msg.time.isEmpty() ? QString() : ctx.shared(chatTimeFormat(msg.time));
    row.avatar = ctx.shared(ApiUrl::remoteMediaUrl(message_look::fixAvatar(record.img)));
    // A quote is never marked as muted, even when its sender is on the muted list.
    row.muted = !itsReplay && ctx.mutedList.contains(user.id);
    const QString gameNumber = user.gameNumber.value_or(QString());
    row.gameNumber = gameNumber.isEmpty() ? QString() : ctx.shared(QLatin1Char(' ') + gameNumber + QLatin1Char(' '));
    row.gameNumberColor = message_look::gameNumberColor(user.gameNumberColor);
    row.shield = ctx.shared(assetOrRemote(message_look::shieldSource(user, allowMaster)));
    row.memberForm = user.member.has_value() && !message_look::drawnPlain(user, allowMaster);
    row.itsReplay = itsReplay;
    row.onReplay = onReplay;
    row.decorated = decorated;
    row.headerColor = mix(ctx.background2Color, QColor(Qt::white), 0.78);
    row.bodyColor = mix(ctx.background2Color, QColor(Qt::white), 0.94);

    // The order of the branches matters: the image option wins over the voice test, and whatever
    // matches neither is text. An image without an address becomes EmptyImage.
    if (options.itsImg) {
        row.content = msg.msg.isEmpty() ? MessageBubble::Content::EmptyImage : MessageBubble::Content::Image;
        // Either the type or the "voice_notes/" path in the body marks a voice note. In rooms
        // without voiceMessageBodies the same message falls through and its body is shown as text.
        row.mediaUrl = ApiUrl::remoteMediaUrl(msg.msg);
    } else if (features.voiceMessageBodies
               && (msg.type == QLatin1String("voice") || msg.msg.contains(QLatin1String("voice_notes/")))) {
        row.content = MessageBubble::Content::Voice;
        row.mediaUrl = ApiUrl::remoteMediaUrl(msg.msg);
    } else {
        // One styled run is laid out as plain text, which costs a fraction of rich text. Most lines
        // hold nothing rich; their run is made here without the pieces and their maps.
        struct PlainRun {
            QString text;
            QString color;
            double size = 14;
            bool bold = false;
            bool italic = false;
            bool underline = false;
        };
        // An empty run after the branches below means the message needs rich text, and pieces then
        // holds what to draw.
        std::optional<PlainRun> run;
        QVariantList pieces;
        if (message_text::cannotBeRich(msg.msg)) {
            // Positions 0, 1 and 2 of the flags are bold, italic and underline, so "101" is bold
            // and underlined. The size test makes a position absent from a short flags string
            // count as off.
            const auto flag = [&](int i) { return style.flags.size() > i && style.flags.at(i) == QLatin1Char('1'); };
            run = PlainRun{msg.msg, QColor(style.color.red(), style.color.green(), style.color.blue()).name(),
                           GeneralInfo::fontSize, flag(0), flag(1), flag(2)};
        } else {
            pieces = ChatBloc::putEmojiInText(msg.msg, style.flags, {style.color.red(), style.color.green(), style.color.blue()},
                                              style.alignment, onReplay, ctx.emojiCubit);
            // The full parse may still find a single text piece, which can use the plain layout
            // too. One emoji, a richText piece or several pieces stay rich, and an empty list
            // gives an empty div.
            const QVariantMap only = pieces.size() == 1 ? pieces.first().toMap() : QVariantMap();
            if (only.value(kKind) == QLatin1String("text")) {
                const QVariantMap runStyle = only.value(QStringLiteral("style")).toMap();
                run = PlainRun{only.value(QStringLiteral("text")).toString(), runStyle.value(QStringLiteral("color")).toString(),
                               runStyle.value(QStringLiteral("fontSize"), 14).toDouble(),
                               runStyle.value(QStringLiteral("bold")).toBool(), runStyle.value(QStringLiteral("italic")).toBool(),
                               runStyle.value(QStringLiteral("underline")).toBool()};
            }
        }
        if (run) {
            // A leading direction mark keeps the style's paragraph direction whatever script the
            // text starts with.
            row.plain = true;
            // Blanks are collapsed because plain text, unlike rich text, would show each of them,
            // and the two layouts would differ. The mark is added afterwards, so a body of blanks
            // leaves the mark alone: U+200E for left to right, U+200F for right to left.
            row.text = QChar(style.leftToRight() ? 0x200E : 0x200F) + collapsedSpaces(run->text);
            row.text.squeeze();
            row.plainColor = ctx.shared(run->color);
            row.plainSize = run->size;
            row.plainBold = run->bold;
            row.plainItalic = run->italic;
            row.plainUnderline = run->underline;
        } else {
            // The paragraph direction is the style's, whatever script the text starts with.
            row.text = QStringLiteral("<div dir=\"%1\">").arg(style.leftToRight() ? QStringLiteral("ltr") : QStringLiteral("rtl"))
                + piecesToHtml(pieces) + QStringLiteral("</div>");
            row.text.squeeze();
        }
    }

    const bool hasReply = options.replayMsg != nullptr;
    // A row that is itself a quote reports no reply even if its options hold one. This condition
    // ends the recursion.
    row.hasReply = hasReply && !itsReplay;
    if (hasReply && !itsReplay) {
        // The answered message as a row shows it: its body cut like any other.
        MsgModel quoted = *options.replayMsg;
        quoted.msg = display_text::body(quoted.msg);
        if (decorated) {
            row.reply = replyBanner(quoted, ctx);
        } else {
            // A quoted message without a user is drawn with an empty one, so its name and picture
            // come from empty fields.
            const RemoteUser qUser = quoted.user.value_or(RemoteUser{});
            MsgControllerOptions quotedOptions;
            // The quote takes the outer message's alignment, so both read in the same direction.
            // Both replay flags are set: itsReplay prevents a further reply, and onReplay gives
            // the 4-line limit.
            quotedOptions.isLeft = style.alignment;
            quotedOptions.itsReplay = true;
            quotedOptions.onReplay = true;
            quotedOptions.itsImg = quoted.type == QLatin1String("img");
            row.reply = buildMessage(msgControllerRecord(qUser.img, quoted, qUser.username, qUser, quotedOptions), ctx, false)
                            .toMap();
        }
    }
    return row;
}

// Builds a join, leave, broadcast or similar notice. noticeLook picks wording and appearance from
// the type, text and room features. The map then carries values for the themed card and the legacy
// strip together, with "themed" telling them apart.
QVariantMap buildNotice(const QVariantMap& view, const MessageRowContext& ctx, bool decorated)
{
    const QString type = view.value(QStringLiteral("type")).toString();
    const QString text = view.value(QStringLiteral("text")).toString();
    const QString name = view.value(QStringLiteral("name")).toString();
    const RoomVariant::Features& features = ctx.roomVariant().features;
    const message_look::NoticeLook look = message_look::noticeLook(
        type, text, name, ctx.welcomeText, {.camelCaseJoinLeave = features.camelCaseJoinLeaveNotices, .games = features.gameNotices});
    const RoomThemePreset& preset = RoomThemeCatalog::presetForRoom(ctx.room);
    // A "myUser" notice gets the themed card in every room, other notices only in decorated ones.
    const bool themed = type == QLatin1String("myUser") || decorated;

    QString image;
    if (look.broadcast) {
        const QString raw = view.value(QStringLiteral("imageUrl")).toString().trimmed();
        // The literal word "null" is treated like an empty address, so such a broadcast has no
        // picture.
        if (!raw.isEmpty() && raw != QLatin1String("null"))
            image = ApiUrl::remoteMediaUrl(raw);
    }
    // Broadcast is tested before light, so a notice that is both gets the fully opaque white.
    const QColor themedBackground = look.broadcast ? QColor(Qt::white)
        : look.light ? withAlpha(QColor(Qt::white), 0.97)
                     : mix(preset.notificationBackgroundColor(), shiftLightness(preset.baseColor(), -0.2), 0.22);

    // The themed card's one text block: leading text, the broadcast's sender, the main text, the time.
    const int leadSize = look.broadcast ? 14 : 12;
    // The leading text is inserted last, after the size has been filled in, so a percent sign
    // followed by a digit in it is not mistaken for a marker.
    QString themedHtml = QStringLiteral("<span style=\"color:#de000000;font-size:%1px\">%2</span>")
                             .arg(leadSize).arg(look.leadingText.toHtmlEscaped());
    if (look.broadcast && !name.trimmed().isEmpty())
        themedHtml += QStringLiteral("<font color=\"red\"><b>%1</b></font><br>").arg(name.trimmed().toHtmlEscaped());
    // Escaping has to come first. If the line ends were replaced before it, the inserted break
    // tags would be escaped and shown as text.
    themedHtml += look.mainText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (look.showTime)
        themedHtml += QStringLiteral("  <span style=\"color:#de000000;font-size:11px\">%1</span>")
                          .arg(view.value(QStringLiteral("time")).toString().toHtmlEscaped());

    // "tappable" is separate from "tapText" because a missing tap text is sent as an empty string,
    // and the text alone could not tell the two apart. An empty icon name stays empty rather than
    // becoming the address of the icon folder.
    return {{kKind, row_view::kGetInAndGetOut},
            {QStringLiteral("themedHtml"), themedHtml},
            {QStringLiteral("type"), type},
            {QStringLiteral("themed"), themed},
            {QStringLiteral("icon"), look.icon.isEmpty() ? QString() : Assets::url(QStringLiteral("assets/images/icons/") + look.icon).toString()},
            {QStringLiteral("legacyBackground"), look.legacyBackground},
            {QStringLiteral("stripColor"), look.stripColor},
            {QStringLiteral("wide"), look.wide},
            {QStringLiteral("broadcast"), look.broadcast},
            {QStringLiteral("light"), look.light},
            {QStringLiteral("topAligned"), look.topAligned},
            {QStringLiteral("leadingText"), look.leadingText},
            {QStringLiteral("mainText"), look.mainText},
            {QStringLiteral("broadcastName"), look.broadcast ? name.trimmed() : QString()},
            {QStringLiteral("time"), look.showTime ? view.value(QStringLiteral("time")).toString() : QString()},
            {QStringLiteral("imageUrl"), image},
            {QStringLiteral("tappable"), look.tapText.has_value()},
            {QStringLiteral("tapText"), look.tapText.value_or(QString())},
            {QStringLiteral("cardColor"), themedBackground},
            {QStringLiteral("cardBorder"), withAlpha(preset.notificationBorderColor(), look.light ? 0.42 : 0.65)},
            {QStringLiteral("shadowColor"), preset.notificationShadowColor()}};
}

// Builds a title card from text, colour and direction, and replaces colours that are too light.
QVariantMap buildTitle(const QVariantMap& view, const MessageRowContext& ctx)
{
    const RoomThemePreset& preset = RoomThemeCatalog::presetForRoom(ctx.room);
    // The colour may be stored as a QColor or as text such as "#ff0000". If neither form gives a
    // valid colour, black is used.
    QColor color = view.value(QStringLiteral("color")).value<QColor>();
    if (!color.isValid())
        color = QColor(view.value(QStringLiteral("color")).toString());
    if (!color.isValid())
        color = QColor(Qt::black);
    const double l = ReplyPreviewBanner::relativeLuminance(color);
    // Colours with a luminance above about 0.337 give way to a shade of the theme's base colour.
    // For example, 0.3 gives 0.35 squared, or 0.1225, and is kept; 0.4 gives 0.2025 and is
    // replaced.
    if ((l + 0.05) * (l + 0.05) > 0.15)
        color = shiftLightness(preset.baseColor(), -0.2);
    const QString direction = view.value(QStringLiteral("direction")).toString();
    return {{kKind, QStringLiteral("MainChatTitle")},
            {QStringLiteral("text"), view.value(QStringLiteral("text")).toString()},
            {QStringLiteral("align"), direction == QLatin1String("center") ? QStringLiteral("center")
                                      : direction == QLatin1String("left") ? QStringLiteral("left")
                                                                           : QStringLiteral("right")},
            {QStringLiteral("color"), color},
            {QStringLiteral("cardBorder"), withAlpha(preset.notificationBorderColor(), 0.42)},
            {QStringLiteral("shadowColor"), withAlpha(preset.notificationShadowColor(), 0.24)}};
}

} // namespace

QVariantMap replyCard(const MsgModel& quoted, const MessageRowContext& ctx) { return replyBanner(quoted, ctx); }

const EmojiCubit* emojiCatalogue()
{
    auto& locator = appServiceLocator();
    // Asking first makes a program without a catalogue an ordinary case that returns null
    // silently. The catch below is for a registered catalogue that fails to be created, which is
    // logged and also gives null.
    if (!locator.isRegistered<EmojiCubit>())
        return nullptr;
    try {
        // The container keeps the one instance for the run.
        return locator.get<EmojiCubit>().get();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("Message rows have no emoji catalogue: ") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

// A message record takes precedence, and the view map is read only when there is none. A view with
// an unrecognised or missing kind still yields a row, marked "unknown", so each input row has one
// output.
MessageRowDisplay display(const HomeModel& row, const MessageRowContext& ctx)
{
    const bool decorated = ctx.decorated();
    if (row.message)
        return {buildMessage(row.message, ctx, decorated)};
    const QString kind = row.view.value(kKind).toString();
    QVariantMap out;
    if (kind == row_view::kGetInAndGetOut)
        out = buildNotice(row.view, ctx, decorated);
    else if (kind == QLatin1String("MainChatTitle"))
        out = buildTitle(row.view, ctx);
    else if (kind == QLatin1String("initImg"))
        out = {{kKind, kind},
               {QStringLiteral("imageUrl"), ApiUrl::remoteMediaUrl(row.view.value(QStringLiteral("imageUrl")).toString())},
               {QStringLiteral("height"), row.view.value(QStringLiteral("height")).toDouble()},
               {QStringLiteral("align"), row.view.value(QStringLiteral("alignment")).toString()}};
    else if (kind == QLatin1String("voiceNote"))
        // The composer's note being sent (or failed): it plays only from this computer's file.
        out = {{kKind, kind},
               {QStringLiteral("localPath"), row.view.value(QStringLiteral("localPath")).toString()},
               {QStringLiteral("sending"), row.view.value(QStringLiteral("sending")).toBool()},
               {QStringLiteral("failed"), row.view.value(QStringLiteral("failed")).toBool()},
               {QStringLiteral("color"), ctx.background2Color}};
    else
        out = {{kKind, QStringLiteral("unknown")}};
    // Added once for all map rows, whichever branch built them; a bubble carries the same value in
    // its own field.
    out.insert(QStringLiteral("decorated"), decorated);
    return {out};
}

QVariantMap build(const HomeModel& row, const MessageRowContext& ctx) { return display(row, ctx).toMap(); }

QVariantMap source(const QVariantMap& row)
{
    // A row without the key, or with another type under it, gives a default handle whose record is
    // null, and the "source" map is used instead.
    const MessageRowHandle handle = row.value(QStringLiteral("record")).value<MessageRowHandle>();
    return handle.record ? msgControllerView(*handle.record) : row.value(QStringLiteral("source")).toMap();
}

} // namespace message_rows
