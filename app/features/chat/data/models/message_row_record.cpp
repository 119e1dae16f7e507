#include "message_row_record.h"

namespace {

// Every field of a record, not only its id: a sender who changed his look must not be drawn with
// the old one.
bool sameUser(const std::shared_ptr<const RemoteUser>& a, const std::shared_ptr<const RemoteUser>& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->toJson() == b->toJson();
}

bool sameFields(const MessageFields& a, const MessageFields& b)
{
    return a.type == b.type && a.msg == b.msg && a.style == b.style && a.time == b.time && a.key == b.key && a.id == b.id
        && a.token == b.token && a.chat == b.chat && a.clientId == b.clientId && a.isTextStop == b.isTextStop
        && MsgControllerOptions::sameMessage(a.replay, b.replay);
}

bool sameFields(const MsgModel& a, const MsgModel& b)
{
    return sameFields(MessageFields(a), MessageFields(b))
        && (a.user.has_value() == b.user.has_value() && (!a.user || a.user->toJson() == b.user->toJson()));
}

} // namespace

MessageFields::MessageFields(const MsgModel& m)
    : type(m.type), msg(m.msg), style(m.style), time(m.time), isTextStop(m.isTextStop), key(m.key), id(m.id),
      token(m.token), chat(m.chat), clientId(m.clientId), replay(m.replay)
{
}

MsgModel MessageFields::toMessage() const
{
    MsgModel out;
    out.type = type;
    out.msg = msg;
    out.style = style;
    out.time = time;
    out.isTextStop = isTextStop;
    out.key = key;
    out.id = id;
    out.token = token;
    out.chat = chat;
    out.clientId = clientId;
    out.replay = replay;
    return out;
}

bool MsgControllerOptions::sameMessage(const std::shared_ptr<const MsgModel>& a, const std::shared_ptr<const MsgModel>& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return sameFields(*a, *b);
}

const RemoteUser& MessageRowRecord::shownUser() const
{
    static const RemoteUser none;
    return user ? *user : none;
}

MsgModel MessageRowRecord::message() const
{
    MsgModel out = msg.toMessage();
    if (msgUser)
        out.user = *msgUser;
    return out;
}

bool MessageRowRecord::operator==(const MessageRowRecord& o) const
{
    return img == o.img && name == o.name && sameFields(msg, o.msg) && sameUser(msgUser, o.msgUser) && sameUser(user, o.user)
        && options == o.options;
}

bool sameMessageRecord(const std::shared_ptr<const MessageRowRecord>& a, const std::shared_ptr<const MessageRowRecord>& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}
