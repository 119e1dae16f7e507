/*
 * Reads a whole room record, with its chats, inside style and welcome block, and writes it back.
 * read takes the plain fields from the given reader, then gives each nested record a reader of its
 * own, runs that record's read on it and hands the reader back through adopt. That way a strict
 * reading can report an error from any depth under its full path, while a lenient one carries on
 * with defaults.
 */
#include "core/model/room_model.h"

#include "core/model/lenient_bool.h"
#include "core/model/record_reading.h"

RoomModel RoomModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<RoomModel>(json); }

Result<RoomModel> RoomModel::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<RoomModel>(json); }

RoomModel RoomModel::read(json::FieldReader& r)
{
    RoomModel m;
    m.id = r.requiredText(QStringLiteral("_id"));
    m.name = r.requiredText(QStringLiteral("name"));
    m.countryName = r.text(QStringLiteral("country_name"));
    m.countryIcon = r.text(QStringLiteral("country_icon"));
    m.icon = r.text(QStringLiteral("icon"));
    m.adText = r.requiredText(QStringLiteral("ad_text"));
    m.description = r.text(QStringLiteral("description"));
    m.serial = r.text(QStringLiteral("serial"));
    m.mainChat = r.text(QStringLiteral("mainChat"));
    m.roomRef = r.text(QStringLiteral("roomRef"));
    m.lockMsg = r.text(QStringLiteral("lock_msg"));
    m.background = r.text(QStringLiteral("background"));
    m.isGold = r.boolean(QStringLiteral("isGold"));
    m.isMeeting = r.boolean(QStringLiteral("isMeeting"));
    m.font = r.text(QStringLiteral("font"));
    m.meetingRef = r.text(QStringLiteral("meetingRef"));
    m.parentRef = r.text(QStringLiteral("parentRef"));
    m.isSpecial = r.boolean(QStringLiteral("isSpecial"));
    m.usersCount = r.integer(QStringLiteral("users_count"));
    m.privateStatus = r.integer(QStringLiteral("private_status"));
    m.lockStatus = r.integer(QStringLiteral("lock_status"));

    const QJsonArray chats = r.list(QStringLiteral("chats"));
    // The index counts the entries as they came, not those kept: reading [chat, 5, chat] leniently
    // gives two chats, and the last one is still "chats[2]".
    for (qsizetype i = 0; i < chats.size(); ++i) {
        const QJsonValue item = chats.at(i);
        if (!item.isObject()) {
            r.fail(QStringLiteral("type error: \"chats[%1]\" is not a map").arg(i));
            continue; // a stray entry is skipped when reading leniently
        }
        // Passing on the mode keeps a chat as strict or as lenient as its room.
        json::FieldReader chat(item.toObject(), r.mode());
        m.chats.append(ChatModel::read(chat));
        // Must follow the chat's read, since the errors exist only then; without it a chat lacking
        // "_id" would not fail the room.
        r.adopt(chat, QStringLiteral("chats[%1]").arg(i));
    }

    // No presence check here, unlike for "welcome": a strict reading requires this block.
    json::FieldReader style = r.child(QStringLiteral("inside_style"), true);
    m.insideStyle = InsideStyleModel::read(style);
    r.adopt(style, QStringLiteral("inside_style"));

    // All four welcome texts are required once the block is read, so a room without one has to
    // skip it to pass the strict reading. Its welcome then keeps four empty texts.
    if (r.has(QStringLiteral("welcome"))) {
        json::FieldReader welcome = r.child(QStringLiteral("welcome"), true);
        m.welcome = WelcomeModel::read(welcome);
        r.adopt(welcome, QStringLiteral("welcome"));
    }

    m.mic = r.map(QStringLiteral("mic"));
    m.camera = r.map(QStringLiteral("camera"));
    // The second arguments repeat the defaults of the header, because these assignments overwrite
    // the members' initial values; a change to one has to be made in both places.
    m.allowSendImgs = r.integer(QStringLiteral("allow_send_imgs"), 0);
    m.allowFullBg = r.integer(QStringLiteral("allow_full_bg"), 1);
    m.allowMasterFile = r.integer(QStringLiteral("allow_master_file"), 1);
    // Kept optional, unlike the member's switch, so a room that says nothing stays distinct from
    // one that says "off". "disabled" also counts as false here.
    m.profileEntryEffectEnabled = readRoomSwitch(r.value(QStringLiteral("profile_entry_effect_enabled")));
    return m;
}

// Welcome is written even if the room came without it, as four empty texts; reading that back
// gives an equal room.
QJsonObject RoomModel::toJson() const
{
    QJsonArray chatList;
    for (const ChatModel& c : chats)
        chatList.append(c.toJson());
    return {
        {QStringLiteral("_id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("country_name"), countryName},
        {QStringLiteral("country_icon"), countryIcon},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("ad_text"), adText},
        {QStringLiteral("description"), description},
        {QStringLiteral("serial"), serial},
        {QStringLiteral("mainChat"), mainChat},
        {QStringLiteral("roomRef"), roomRef},
        {QStringLiteral("lock_msg"), lockMsg},
        {QStringLiteral("background"), background},
        {QStringLiteral("isGold"), isGold},
        {QStringLiteral("isMeeting"), isMeeting},
        {QStringLiteral("font"), font},
        {QStringLiteral("meetingRef"), meetingRef},
        {QStringLiteral("parentRef"), parentRef},
        {QStringLiteral("isSpecial"), isSpecial},
        {QStringLiteral("users_count"), usersCount},
        {QStringLiteral("private_status"), privateStatus},
        {QStringLiteral("lock_status"), lockStatus},
        {QStringLiteral("chats"), chatList},
        {QStringLiteral("inside_style"), insideStyle.toJson()},
        {QStringLiteral("welcome"), welcome.toJson()},
        {QStringLiteral("mic"), mic},
        {QStringLiteral("camera"), camera},
        {QStringLiteral("allow_send_imgs"), allowSendImgs},
        {QStringLiteral("allow_full_bg"), allowFullBg},
        {QStringLiteral("allow_master_file"), allowMasterFile},
        {QStringLiteral("profile_entry_effect_enabled"),
         profileEntryEffectEnabled ? QJsonValue(*profileEntryEffectEnabled) : QJsonValue(QJsonValue::Null)},
    };
}
