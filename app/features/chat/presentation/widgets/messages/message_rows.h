#pragma once
// Turns the controllers' row records (HomeModel, with their view kind) into the values one row
// component draws: texts, parsed colours, formatted time, picture addresses that passed the
// media check, and the message text as rich text with emoji pictures and links.

#include "core/model/home_model.h"
#include "core/model/room_model.h"

#include <QtCore/QMetaType>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <memory>

class EmojiCubit;
struct MessageRowRecord;
struct MsgModel;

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

    bool decorated() const;
};

namespace message_rows {

// The app's emoji catalogue for the rows' custom emoji; null when the program has none (the
// rows then show the fallback picture).
const EmojiCubit* emojiCatalogue();

// The identity of a row: client id, else row key, else list key; empty for rows without any.
QString identity(const HomeModel& row);

// The values a row component draws; "kind" picks the component ("MsgController",
// "GetInAndGetOut", "MainChatTitle", "initImg", or "unknown").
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
