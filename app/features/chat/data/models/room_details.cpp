#include "features/chat/data/models/room_details.h"

#include "features/chat/data/models/record_fields.h"

using namespace chat_json;

namespace {

template <typename T>
void putNested(QJsonObject& out, const QString& key, const std::optional<T>& v)
{
    if (v)
        out.insert(key, v->toJson());
}

} // namespace

RoomDetails::Owner RoomDetails::Owner::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<Owner>(json);
}

RoomDetails::Owner RoomDetails::Owner::read(json::FieldReader& r)
{
    Owner v;
    v.name = optText(r, QStringLiteral("name"));
    v.email = optText(r, QStringLiteral("email"));
    return v;
}

QJsonObject RoomDetails::Owner::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), orNull(name)}, {QStringLiteral("email"), orNull(email)}};
}

RoomDetails::OutsideStyle RoomDetails::OutsideStyle::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<OutsideStyle>(json);
}

RoomDetails::OutsideStyle RoomDetails::OutsideStyle::read(json::FieldReader& r)
{
    OutsideStyle v;
    v.background = optText(r, QStringLiteral("background"));
    v.fontColor = optText(r, QStringLiteral("font_color"));
    return v;
}

QJsonObject RoomDetails::OutsideStyle::toJson() const
{
    return QJsonObject{{QStringLiteral("background"), orNull(background)}, {QStringLiteral("font_color"), orNull(fontColor)}};
}

RoomDetails::InsideStyle RoomDetails::InsideStyle::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<InsideStyle>(json);
}

RoomDetails::InsideStyle RoomDetails::InsideStyle::read(json::FieldReader& r)
{
    InsideStyle v;
    v.background1 = optText(r, QStringLiteral("background_1"));
    v.background2 = optText(r, QStringLiteral("background_2"));
    v.border1 = optText(r, QStringLiteral("border_1"));
    v.fontColor = optText(r, QStringLiteral("font_color"));
    v.themeId = decimal(r.value(QStringLiteral("theme_id")));
    return v;
}

QJsonObject RoomDetails::InsideStyle::toJson() const
{
    return QJsonObject{
        {QStringLiteral("background_1"), orNull(background1)},
        {QStringLiteral("background_2"), orNull(background2)},
        {QStringLiteral("border_1"), orNull(border1)},
        {QStringLiteral("font_color"), orNull(fontColor)},
        {QStringLiteral("theme_id"), orNull(themeId)},
    };
}

RoomDetails::Welcome RoomDetails::Welcome::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<Welcome>(json);
}

RoomDetails::Welcome RoomDetails::Welcome::read(json::FieldReader& r)
{
    Welcome v;
    v.img = optText(r, QStringLiteral("img"));
    v.text = optText(r, QStringLiteral("text"));
    v.direction = optText(r, QStringLiteral("direction"));
    v.color = optText(r, QStringLiteral("color"));
    return v;
}

QJsonObject RoomDetails::Welcome::toJson() const
{
    return QJsonObject{
        {QStringLiteral("img"), orNull(img)},
        {QStringLiteral("text"), orNull(text)},
        {QStringLiteral("direction"), orNull(direction)},
        {QStringLiteral("color"), orNull(color)},
    };
}

RoomDetails::ColorsAttr RoomDetails::ColorsAttr::fromJson(const QJsonObject& json)
{
    return model_detail::readLenient<ColorsAttr>(json);
}

RoomDetails::ColorsAttr RoomDetails::ColorsAttr::read(json::FieldReader& r)
{
    ColorsAttr v;
    v.type0 = optText(r, QStringLiteral("0"));
    v.type1 = optText(r, QStringLiteral("1"));
    v.type5 = optText(r, QStringLiteral("5"));
    v.type10 = optText(r, QStringLiteral("10"));
    v.type15 = optText(r, QStringLiteral("15"));
    v.type20 = optText(r, QStringLiteral("20"));
    v.type100 = optText(r, QStringLiteral("100"));
    v.type200 = optText(r, QStringLiteral("200"));
    v.type300 = optText(r, QStringLiteral("300"));
    return v;
}

QJsonObject RoomDetails::ColorsAttr::toJson() const
{
    return QJsonObject{
        {QStringLiteral("0"), orNull(type0)},
        {QStringLiteral("1"), orNull(type1)},
        {QStringLiteral("5"), orNull(type5)},
        {QStringLiteral("10"), orNull(type10)},
        {QStringLiteral("15"), orNull(type15)},
        {QStringLiteral("20"), orNull(type20)},
        {QStringLiteral("100"), orNull(type100)},
        {QStringLiteral("200"), orNull(type200)},
        {QStringLiteral("300"), orNull(type300)},
    };
}

RoomDetails RoomDetails::fromJson(const QJsonObject& json) { return model_detail::readLenient<RoomDetails>(json); }

Result<RoomDetails> RoomDetails::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<RoomDetails>(json); }

RoomDetails RoomDetails::fromJsonValue(const QJsonValue& json) { return readValueLenient<RoomDetails>(json); }

RoomDetails RoomDetails::read(json::FieldReader& r)
{
    RoomDetails d;
    d.name = optText(r, QStringLiteral("name"));
    d.serial = optText(r, QStringLiteral("serial"));
    d.title = optText(r, QStringLiteral("title"));
    d.description = optText(r, QStringLiteral("description"));
    d.groupName = optText(r, QStringLiteral("group_name"));
    d.icon = optText(r, QStringLiteral("icon"));
    d.type = optText(r, QStringLiteral("type"));
    d.owner = optionalChild<Owner>(r, QStringLiteral("owner"));
    d.isGold = optFlag(r, QStringLiteral("isGold"));
    d.isSpecial = optFlag(r, QStringLiteral("isSpecial"));
    d.outsideStyle = optionalChild<OutsideStyle>(r, QStringLiteral("outside_style"));
    d.insideStyle = optionalChild<InsideStyle>(r, QStringLiteral("inside_style"));
    d.lockStatus = optInteger(r, QStringLiteral("lock_status"));
    d.lockMsg = optText(r, QStringLiteral("lock_msg"));
    d.welcome = optionalChild<Welcome>(r, QStringLiteral("welcome"));
    d.startDate = optText(r, QStringLiteral("startDate"));
    d.endDate = optText(r, QStringLiteral("endDate"));
    d.subscribeDays = optInteger(r, QStringLiteral("subscribeDays"));
    d.remainingDays = optInteger(r, QStringLiteral("remainingDays"));
    d.capacity = optInteger(r, QStringLiteral("capacity"));
    d.masterCount = optInteger(r, QStringLiteral("master_count"));
    d.superAdminCount = optInteger(r, QStringLiteral("super_admin_count"));
    d.adminCount = optInteger(r, QStringLiteral("admin_count"));
    d.memberCount = optInteger(r, QStringLiteral("member_count"));
    d.colors = optionalChild<ColorsAttr>(r, QStringLiteral("colors"));
    d.allowSendImgs = optInteger(r, QStringLiteral("allow_send_imgs"));
    d.allowFullBg = optInteger(r, QStringLiteral("allow_full_bg")).value_or(1);
    d.allowMasterFile = optInteger(r, QStringLiteral("allow_master_file")).value_or(1);
    d.mic = r.map(QStringLiteral("mic"));
    d.camera = r.map(QStringLiteral("camera"));
    if (const QJsonValue banned = r.value(QStringLiteral("bannedCountries")); banned.isArray())
        d.bannedCountries = banned.toArray();
    return d;
}

QJsonObject RoomDetails::toJson() const
{
    QJsonObject out{
        {QStringLiteral("name"), orNull(name)},
        {QStringLiteral("serial"), orNull(serial)},
        {QStringLiteral("title"), orNull(title)},
        {QStringLiteral("description"), orNull(description)},
        {QStringLiteral("group_name"), orNull(groupName)},
        {QStringLiteral("icon"), orNull(icon)},
        {QStringLiteral("type"), orNull(type)},
        {QStringLiteral("isGold"), orNull(isGold)},
        {QStringLiteral("isSpecial"), orNull(isSpecial)},
        {QStringLiteral("lock_status"), orNull(lockStatus)},
        {QStringLiteral("lock_msg"), orNull(lockMsg)},
        {QStringLiteral("startDate"), orNull(startDate)},
        {QStringLiteral("endDate"), orNull(endDate)},
        {QStringLiteral("subscribeDays"), orNull(subscribeDays)},
        {QStringLiteral("remainingDays"), orNull(remainingDays)},
        {QStringLiteral("capacity"), orNull(capacity)},
        {QStringLiteral("master_count"), orNull(masterCount)},
        {QStringLiteral("super_admin_count"), orNull(superAdminCount)},
        {QStringLiteral("admin_count"), orNull(adminCount)},
        {QStringLiteral("member_count"), orNull(memberCount)},
        {QStringLiteral("mic"), mic},
        {QStringLiteral("camera"), camera},
        {QStringLiteral("allow_send_imgs"), orNull(allowSendImgs)},
        {QStringLiteral("allow_full_bg"), orNull(allowFullBg)},
        {QStringLiteral("allow_master_file"), orNull(allowMasterFile)},
    };
    putNested(out, QStringLiteral("owner"), owner);
    putNested(out, QStringLiteral("outside_style"), outsideStyle);
    putNested(out, QStringLiteral("inside_style"), insideStyle);
    putNested(out, QStringLiteral("welcome"), welcome);
    putNested(out, QStringLiteral("colors"), colors);
    if (bannedCountries)
        out.insert(QStringLiteral("bannedCountries"), *bannedCountries);
    return out;
}
