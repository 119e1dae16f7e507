/*
 * Builds a room session's starting state and swaps its media client. The constructor creates the
 * message controllers, binds each stream to its own, and indexes the status labels by title.
 * setRoomClientRepository() moves the microphone-presence callback from the old client to the new
 * one and then tells the subclass through onRoomClientChanged().
 */
#include "features/chat/presentation/bloc/room_attrs.h"

#include "core/localization/localization.h"

#include <utility>

namespace {

QString translated(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

} // namespace

RoomAttrs::RoomAttrs()
    : roomMsgsController(std::make_unique<RowListStreamController>()),
      meetingMsgsController(std::make_unique<RowListStreamController>()),
      msgsStream(std::make_unique<RowListStream>()),
      meetingMsgsStream(std::make_unique<RowListStream>()),
      statusItems(buildStatusItems())
{
    msgsStream->bind(roomMsgsController.get());
    meetingMsgsStream->bind(meetingMsgsController.get());
    for (int i = 0; i < statusItems.size(); ++i)
        statusIndexes.insert(statusItems.at(i).title, i);
}

RoomAttrs::~RoomAttrs() = default;

QList<ItemModel> RoomAttrs::buildStatusItems()
{
    struct Entry {
        const char* key;
        const char* suffix;
        const char* picture;
    };
    static const Entry entries[] = {
        {"Available", "", "empty-check.png"}, {"OutDoor", "", "away.png"},    {"Busy", "", "busy.png"},
        {"Phone", "", "phone.png"},           {"Food", "", "food.png"},       {"Sleep", "", "zz.png"},
        {"InCar", "", "car.png"},             {"Pray", "", "pray.png"},       {"Team", "1", "f1-min.png"},
        {"Team", "2", "f2-min.png"},          {"Team", "3", "f3-min.png"},    {"UnAvailable", "", "out-min.png"},
    };
    QList<ItemModel> items;
    for (const auto& e : entries) {
        // The suffix tells equal keys apart: "Team" with "2" gives the translated word followed by
        // 2. Titles keep the language in force at this call.
        items.append(ItemModel{0, translated(QString::fromLatin1(e.key)) + QLatin1String(e.suffix),
                               QStringLiteral("assets/images/status/") + QLatin1String(e.picture)});
    }
    return items;
}

void RoomAttrs::setRoomClientRepository(std::shared_ptr<RoomClientRepository> client)
{
    if (!client || client == roomClientRepository)
        return;
    if (roomClientRepository) {
        // Must come before the callback is cleared, or the "not present" report would have nothing
        // to go through.
        if (auto callback = roomClientRepository->micPresenceCallback())
            callback(false);
        roomClientRepository->setMicPresenceCallback({});
    }
    // Keeps the old client alive until onRoomClientChanged() has returned, as that hook gets only
    // a raw pointer.
    const std::shared_ptr<RoomClientRepository> previous = std::exchange(roomClientRepository, std::move(client));
    roomClientRepository->setMicPresenceCallback([this](bool active) { onMicPresence(active); });
    onRoomClientChanged(previous.get());
}
