#pragma once
// The records of message-list rows: a message's typed record (HomeModel::message), a notice's view
// map (HomeModel::view, "kind" "GetInAndGetOut"); the room screen's row components draw them.

#include "core/functions/local_clock.h"
#include "core/model/home_model.h"
#include "features/chat/data/models/message_row_record.h"

#include <QtCore/QString>
#include <QtCore/QTime>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace row_view {
inline const QString kKind = QStringLiteral("kind");
inline const QString kMsgController = QStringLiteral("MsgController");
inline const QString kGetInAndGetOut = QStringLiteral("GetInAndGetOut");
} // namespace row_view

// A message row's record: the body and name cut to what a row shows; sender records equal to one
// of a recent row are shared with it.
std::shared_ptr<const MessageRowRecord> msgControllerRecord(const QString& img, const MsgModel& msg, const QString& name,
                                                            const RemoteUser& user, const MsgControllerOptions& options = {});

// The record as a map, made only when asked (menus, checks). Keys: "kind", "img", "msg" (the
// message's JSON), "name", "user" (the user's JSON), "id", "isLeft", "itsImg", "itsMe",
// "itsPrivate", "itsReplay", "onReplay", "msg_key" (null when none), "replayMsg" (the answered
// message's JSON, or null).
QVariantMap msgControllerView(const MessageRowRecord& record);

// A row's view as a map: a message row's made from its record, any other row's own.
QVariantMap rowView(const HomeModel& row);

// A notice's time stamp: hour on the 12-hour clock without a marker, then two-digit minutes
// (13:05 gives "1:05", 00:30 gives "12:30").
QString noticeTime(const QTime& time);

// Keys: "kind", "text", "name", "type", "imageUrl" (null when none) and "time", the local time of
// making as noticeTime gives it.
QVariantMap getInAndGetOutView(const QString& text, const QString& name, const QString& type,
                               const std::optional<QString>& imageUrl = std::nullopt,
                               const QTime& now = local_clock::now());
