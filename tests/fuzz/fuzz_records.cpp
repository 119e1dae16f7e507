// Server payloads read into records: the lenient number readers and the member, message and room
// records, which must take any JSON without crashing or undefined behaviour.

#include "core/functions/json_fields.h"
#include "core/functions/json_read.h"
#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/data/models/room_details.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonObject o = json::parseObject(input);
    for (auto it = o.begin(); it != o.end(); ++it) {
        json::toInt(it.value());
        json::toInt64(it.value());
        json::toDouble(it.value());
        json::toString(it.value());
        json::toBool(it.value());
        // A whole number written as such reads as itself, up to the ends of the 64-bit range.
        const QByteArray written = QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact);
        bool whole = false;
        const qint64 literal = written.mid(1, written.size() - 2).toLongLong(&whole);
        if (whole && json::exactInteger(it.value()) != literal)
            std::abort();
    }
    const RemoteUser user = RemoteUser::fromJson(o);
    // A written record reads back as itself.
    const QJsonObject written = user.toJson();
    if (RemoteUser::fromJson(written).toJson() != written)
        std::abort();
    RemoteUser::tryFromJson(o);
    MsgModel::tryFromJson(o);
    MsgModel::fromJson(o).toJson();
    RoomDetails::fromJson(o);
    return 0;
}
