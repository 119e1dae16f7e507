#include "features/chat/data/session/room_session.h"

#include <QtCore/QLoggingCategory>

Q_LOGGING_CATEGORY(lcRoomSession, "morvex.session")

namespace {

// A reference counts only when it holds something besides spaces.
bool sameReference(const QString& a, const QString& b)
{
    const QString left = a.trimmed();
    return !left.isEmpty() && left == b.trimmed();
}

} // namespace

RoomSession::RoomSession() : m_generalSettings(defaultGeneralSettings()) {}

RoomSession& RoomSession::instance()
{
    static RoomSession session;
    return session;
}

void RoomSession::resetForTests() { instance() = RoomSession(); }

const QList<SettingModel>& RoomSession::defaultGeneralSettings()
{
    // name, key, value
    static const QList<SettingModel> settings{
        {QStringLiteral("تعطيل الرسائل الخاصة"), QStringLiteral("RSM"), QStringLiteral("false")},
        {QStringLiteral("إلغاء التنبيهات الصوتية لجميع التطبيق"), QStringLiteral("RSN"), QStringLiteral("false")},
        {QStringLiteral("اظهار علم الدولة للاشخاص"), QStringLiteral("SFP"), QStringLiteral("true")},
        {QStringLiteral("إلغاء التنبيهات الصوتية أثناء التحدث (مايك)"), QStringLiteral("RSNT"), QStringLiteral("false")},
        {QStringLiteral("تحويل الحالة ل هاتف اثناء المكالمات الهاتفية"), QStringLiteral("TPWPC"), QStringLiteral("false")},
        {QStringLiteral("عند وجود مكالمة هاتفية اسحب مني المايك"), QStringLiteral("DMWPC"), QStringLiteral("false")},
        {QStringLiteral("إلغاء تنبيهات تذكير (نسخ الاسم)"), QStringLiteral("RRN"), QStringLiteral("false")},
        {QStringLiteral("الغاء تنبيهات الرسائل الخاصة"), QStringLiteral("RSMN"), QStringLiteral("false")},
        {QStringLiteral("تنبيهات الدخول و الخروج"), QStringLiteral("ION"), QStringLiteral("false")},
        {QStringLiteral("تفعيل التنبيهات الصوتية للكيبورد"), QStringLiteral("KSN"), QStringLiteral("false")},
        {QStringLiteral("صوت دخول الملفات"), QStringLiteral("FES"), QStringLiteral("true")},
        {QStringLiteral("الغاء تصوير الشاشة لرسائل الخاصة"), QStringLiteral("PSS"), QStringLiteral("false")},
    };
    return settings;
}

void RoomSession::setIsMeeting(bool value)
{
    if (value)
        _capturePublicRoomBeforeMeeting();
    else
        publicRoomBeforeMeeting.reset();
    m_isMeeting = value;
}

void RoomSession::_capturePublicRoomBeforeMeeting()
{
    if (publicRoomBeforeMeeting || !roomModel || roomModel->isMeeting)
        return;
    publicRoomBeforeMeeting = roomModel;
}

const std::optional<RoomModel>& RoomSession::setMeetingRoomModel(std::optional<RoomModel> room)
{
    m_meetingRoomModel = _applyPublicThemeToMeetingRoom(std::move(room));
    return m_meetingRoomModel;
}

std::optional<RoomModel> RoomSession::_applyPublicThemeToMeetingRoom(std::optional<RoomModel> room) const
{
    if (!room || !publicRoomBeforeMeeting || !_isMeetingThemeSourceFor(*publicRoomBeforeMeeting, *room))
        return room;
    const RoomModel& publicRoom = *publicRoomBeforeMeeting;

    // A refresh of the stored meeting keeps the master-file choice made for it.
    const bool sameMeeting = m_meetingRoomModel && m_meetingRoomModel->id.trimmed() == room->id.trimmed();
    if (!sameMeeting)
        room->allowMasterFile = publicRoom.allowMasterFile;

    room->insideStyle = publicRoom.insideStyle;
    room->welcome = publicRoom.welcome;

    // An empty public value would blank the meeting's own look, so it is left in place.
    const QString background = publicRoom.background.trimmed();
    if (!background.isEmpty())
        room->background = background;
    const QString font = publicRoom.font.trimmed();
    if (!font.isEmpty())
        room->font = font;

    room->allowFullBg = publicRoom.allowFullBg;
    if (publicRoom.profileEntryEffectEnabled)
        room->profileEntryEffectEnabled = publicRoom.profileEntryEffectEnabled;
    return room;
}

bool RoomSession::_isMeetingThemeSourceFor(const RoomModel& publicRoom, const RoomModel& meetingRoom)
{
    return sameReference(publicRoom.meetingRef, meetingRoom.id)
        || sameReference(meetingRoom.parentRef, publicRoom.id)
        || sameReference(publicRoom.roomRef, meetingRoom.roomRef);
}

std::optional<QString> RoomSession::generalSettingValue(const QString& key) const
{
    for (const SettingModel& setting : m_generalSettings) {
        if (setting.key == key)
            return setting.value;
    }
    return std::nullopt;
}

bool RoomSession::setGeneralSettingValue(const QString& key, const QString& value)
{
    for (SettingModel& setting : m_generalSettings) {
        if (setting.key == key) {
            setting.value = value;
            return true;
        }
    }
    return false;
}

void RoomSession::syncGeneralSettings(const QList<SettingModel>& settings)
{
    for (const SettingModel& setting : settings) {
        if (!setGeneralSettingValue(setting.key, setting.value))
            qCWarning(lcRoomSession) << "Ignored unknown general setting" << setting.key;
    }
}
