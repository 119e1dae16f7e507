#pragma once
// Turns the controllers' row records (HomeModel, with their view kind) into the values one row
// component draws: texts, parsed colours, formatted time, picture addresses that passed the
// media check, and the message text as rich text with emoji pictures and links.

#include "core/model/home_model.h"
#include "core/model/room_model.h"

#include <QtCore/QMetaType>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <memory>
#include <variant>

class EmojiCubit;
struct MessageRowRecord;
struct MsgModel;
struct RoomVariant;

// A built message row's record, carried in the row for the menus without turning it into maps.
struct MessageRowHandle {
    std::shared_ptr<const MessageRowRecord> record;
    bool operator==(const MessageRowHandle& o) const { return record == o.record; }
};
Q_DECLARE_METATYPE(MessageRowHandle)

// What every row of one list shares: the room, its theme, the controller's colours and lists.
struct MessageRowContext {
    const RoomModel* room = nullptr;
    QColor background2Color = QColor(Qt::red);
    QStringList mutedList;
    QString welcomeText;
    const EmojiCubit* emojiCubit = nullptr;
    double fontSize = 14;
    // Texts that many rows repeat (a sender's picture and shield addresses, times, colours) are
    // kept once here and shared by the rows; none when null.
    QSet<QString>* sharedTexts = nullptr;
    // The room the list belongs to (the public room when null): which rows it hides and how it
    // reads voice messages and notices.
    const RoomVariant* variant = nullptr;

    bool decorated() const;
    const RoomVariant& roomVariant() const;
    QString shared(const QString& text) const;
};

// A message row's display values, built once per row: typed and small, its texts shared with the
// record and with the other rows where they repeat. The map the row component takes is made from
// it only when a view asks.
struct MessageBubble {
    enum class Content : quint8 { Text, Image, EmptyImage, Voice };

    MessageRowHandle record;
    QString name;
    QString userName;
    QString alignment;
    QString time;
    QString avatar;
    QString gameNumber;
    QString shield;
    QString mediaUrl;   // a picture's or a voice note's address
    QString text;       // the plain text, or the rich text when not plain
    QString plainColor;
    QColor textColor;
    QColor gameNumberColor;
    QColor headerColor;
    QColor bodyColor;
    QVariantMap reply;  // the answered message: its banner, or its row when not decorated
    double plainSize = 14;
    Content content = Content::Text;
    bool hidden = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool leftToRight = false;
    bool muted = false;
    bool memberForm = false;
    bool itsReplay = false;
    bool onReplay = false;
    bool decorated = false;
    bool plain = false;
    bool plainBold = false;
    bool plainItalic = false;
    bool plainUnderline = false;
    bool hasReply = false;

    QVariantMap toMap() const;
    bool operator==(const MessageBubble&) const = default;
};

// One row ready to draw: a message's bubble, or the values of any other row (notices, titles,
// pictures), which are few.
struct MessageRowDisplay {
    std::variant<QVariantMap, MessageBubble> values;

    QString kind() const;
    QVariantMap toMap() const;
    bool operator==(const MessageRowDisplay&) const = default;
};

namespace message_rows {

// The app's emoji catalogue for the rows' custom emoji; null when the program has none (the
// rows then show the fallback picture).
const EmojiCubit* emojiCatalogue();

// The identity of a row: client id, else row key, else list key; empty for rows without any.
QString identity(const HomeModel& row);

// The values a row component draws; "kind" picks the component ("MsgController",
// "GetInAndGetOut", "MainChatTitle", "initImg", or "unknown").
MessageRowDisplay display(const HomeModel& row, const MessageRowContext& ctx);
// The same values as the map the row component takes.
QVariantMap build(const HomeModel& row, const MessageRowContext& ctx);

// The record a built message row was made from as a map (see msgControllerView): made on asking,
// for the menus; a row without a record gives its "source" map.
QVariantMap source(const QVariantMap& row);

// The reply card of a quoted message: title, summary (plain and rich), style and the theme's
// colours, as ReplyPreviewBanner draws it.
QVariantMap replyCard(const MsgModel& quoted, const MessageRowContext& ctx);

// The message pieces (ChatBloc::putEmojiInText) as one rich text; links only with http(s) or
// mailto addresses.
QString piecesToHtml(const QVariantList& pieces);

// A tapped link as the address the system may open: http, https or mailto; empty otherwise.
QString openableLink(const QString& link);

} // namespace message_rows
