#include "features/chat/presentation/widgets/users/user_menus.h"

#include "core/functions/permissions.h"
#include "features/chat/presentation/controllers/ban_duration_menu.h"
#include "features/profile/profile_gift.h"

#include <QtCore/QJsonArray>
#include <QtCore/QVariantMap>

namespace users_pane {
namespace {

MenuEntry separator() { return MenuEntry{}; }
MenuEntry entry(const QString& value, const QString& label, bool enabled = true, bool bold = false)
{
    return MenuEntry{value, label, enabled, bold};
}
QString padded(const QString& text) { return QLatin1Char(' ') + text + QLatin1Char(' '); }
QString pick(bool arabic, const QString& ar, const QString& en) { return arabic ? ar : en; }
bool isTeamStatus(const std::optional<qint64>& status) { return status && *status >= 8 && *status <= 10; }
bool oneOf(const std::optional<qint64>& type, std::initializer_list<qint64> codes)
{
    return type && std::find(codes.begin(), codes.end(), *type) != codes.end();
}

} // namespace

QList<MenuEntry> rowMenu(const RowMenuInput& in, const Translate& tr)
{
    const RemoteUser& viewer = in.viewer;
    const RemoteUser& user = in.user;
    const bool self = viewer.id == user.id;
    const bool staff = viewer.type.value_or(-1) != 0 || viewer.isSpy;
    const bool chat = viewer.canPublicChat && viewer.serverCanPublicChat;
    const bool serverChat = viewer.serverCanPublicChat;
    const bool joker = viewer.isJoker;
    const bool gameNumber = joker && !self && isTeamStatus(user.status);
    const bool cameraShown = !self && user.canUseCamera && user.serverCanUseCamera
                             && in.broadcastingCameras.contains(user.id);
    const bool paused = in.features.cameraItemFeedback && in.pausedCameras.contains(user.id);
    const QString cameraLabel = paused ? pick(in.arabic, QStringLiteral(" الكاميرا موقوفه مؤقتا "),
                                              QStringLiteral(" Camera Paused Temporarily "))
                                       : pick(in.arabic, QStringLiteral(" مشاهدة الكاميرا "), QStringLiteral(" View Camera "));
    const QString ignoreLabel = padded(tr(in.ignored ? QStringLiteral("RemoveIgnore") : QStringLiteral("Ignore")));

    QList<MenuEntry> out;
    if (!in.card) {
        const bool others = in.features.rowItemsNeedFullPublicChat ? chat : serverChat;
        if (!self)
            out << entry(QStringLiteral("5"), padded(tr(QStringLiteral("PrivateChat"))), chat) << separator();
        out << entry(QStringLiteral("2"), in.features.rowMenuFixedLabels ? QStringLiteral("  ") + user.username + QStringLiteral("  ")
                                                         : QStringLiteral("  ") + user.username,
                     chat);
        if (!self || viewer.type.value_or(-1) != 0)
            out << separator();
        if (in.features.ownRowSpeakerSoundItems && self && in.speakerQueue.contains(viewer.id) && in.ownMicProducing) {
            out << (in.ownMicPaused ? entry(QStringLiteral("20"), QStringLiteral(" تشغيل صوت المتكلم "), chat)
                                    : entry(QStringLiteral("19"), QStringLiteral(" ايقاف صوت المتكلم "), chat));
        }
        if (!self)
            out << entry(QStringLiteral("3"), ignoreLabel, others);
        if (self && staff)
            out << separator();
        if (staff && chat)
            out << entry(QStringLiteral("4"), in.features.rowMenuFixedLabels ? QStringLiteral(" خيارات الاشراف ")
                                                              : padded(tr(QStringLiteral("SupervisorOptions"))));
        if (in.features.rowVoteItem && self && staff)
            out << separator() << entry(QStringLiteral("99"), pick(in.arabic, QStringLiteral(" تصويت "), QStringLiteral(" Vote ")));
        if (joker)
            out << separator();
        if (gameNumber)
            out << entry(QStringLiteral("77"), in.features.rowMenuFixedLabels ? QStringLiteral(" تعيين رقم اللعبة ")
                                                               : padded(tr(QStringLiteral("AssignGameNumber"))),
                         others);
        if (!self)
            out << separator();
        if (in.features.rowCameraItem && cameraShown)
            out << separator() << entry(QStringLiteral("78"), cameraLabel);
        if (!self)
            out << entry(QStringLiteral("6"), pick(in.arabic, QStringLiteral(" ابلاغ "), QStringLiteral("Report")), others);
        return out;
    }

    // The member card's menu: separators can be chosen only while the viewer may chat; where
    // nothing is ever greyed, every entry can be chosen whenever it is shown.
    const RoomVariant::Features& f = in.features;
    const bool cardChat = chat || f.allMenuItemsEnabled;
    auto sep = [cardChat] {
        MenuEntry e;
        e.enabled = cardChat;
        return e;
    };
    if (!self)
        out << entry(QStringLiteral("5"), padded(tr(QStringLiteral("PrivateMessage"))), cardChat) << sep();
    out << entry(QStringLiteral("10"), padded(tr(self ? QStringLiteral("ShowMyProfile") : QStringLiteral("ShowProfile"))), cardChat);
    if (profile_gift::canSend(viewer, user))
        out << sep() << entry(QStringLiteral("gift"), pick(in.arabic, QStringLiteral(" إرسال هدية "), QStringLiteral(" Send Gift ")));
    out << sep();
    // Only a registered member has moments; the entry opens the room's moments panel.
    if (f.cardMomentsItem && user.member && !user.member->id.isEmpty())
        out << entry(QStringLiteral("11"), QStringLiteral(" اللحظات ")) << sep();
    out << entry(QStringLiteral("2"), QStringLiteral("  ") + user.username + QStringLiteral("  "), cardChat);
    if (!self || viewer.type.value_or(-1) != 0)
        out << sep();
    if (f.cardSpeakerSoundItems && self && in.speakerQueue.contains(viewer.id) && in.ownMicProducing) {
        out << (in.ownMicPaused ? entry(QStringLiteral("20"), QStringLiteral(" تشغيل صوت المتكلم "), cardChat)
                                : entry(QStringLiteral("19"), QStringLiteral(" ايقاف صوت المتكلم "), cardChat));
    }
    if (!self)
        out << entry(QStringLiteral("3"), ignoreLabel, cardChat);
    if (!self && staff)
        out << sep();
    if (staff && chat)
        out << entry(QStringLiteral("4"), padded(tr(QStringLiteral("SupervisorOptions"))));
    if (f.cardVoteItem && self && staff)
        out << sep() << entry(QStringLiteral("99"), pick(in.arabic, QStringLiteral(" تصويت "), QStringLiteral(" Vote ")));
    if (joker)
        out << sep();
    if (gameNumber)
        out << entry(QStringLiteral("77"), padded(tr(QStringLiteral("AssignGameNumber"))), cardChat);
    const MenuEntry report = entry(QStringLiteral("6"), padded(tr(QStringLiteral("Report"))), cardChat);
    if (f.cardCameraItemLast) {
        if (!self)
            out << report;
        if (cameraShown)
            out << sep() << entry(QStringLiteral("78"), cameraLabel);
        return out;
    }
    if (!self)
        out << sep();
    if (cameraShown)
        out << sep() << entry(QStringLiteral("78"), cameraLabel);
    if (!self)
        out << report;
    return out;
}

QList<MenuEntry> supervisorMenu(const SupervisorInput& in, const Translate& tr)
{
    const QJsonObject target = in.target.toJson();
    const QJsonObject actor = in.actor.toJson();
    const QString& perms = in.actor.permissions;
    const bool self = in.actor.id == in.target.id;
    const bool stronger = isStronger(target, actor);
    const bool warn = canSendWarningMessage(target, actor);
    const bool queued = in.speakerQueue.contains(in.target.id) || in.micQueue.contains(in.target.id);
    const bool kick = stronger && can(permission::kKickUser, perms);
    const bool ban = stronger && can(permission::kLiftBans, perms);
    const bool stop = stronger && can(permission::kStopUser, perms);
    const bool clear = stronger && can(permission::kClearTextForAll, perms);
    const bool jokerEntry = oneOf(in.actor.type, {1, 5, 100, 200, 300}) || (self && in.actor.isJoker);
    const bool invite = in.features.meetingInvitationItem && in.actor.type == 100 && !in.inMeeting && !self;
    const bool a = in.arabic;

    QList<MenuEntry> out;
    out << entry(QStringLiteral("1"), padded(tr(QStringLiteral("UserInfo")))) << separator();
    if (can(permission::kMicTurn, perms) && queued)
        out << entry(QStringLiteral("100"), QStringLiteral(" خيارات المايك "), true, true);
    if (kick)
        out << separator() << entry(QStringLiteral("2"), padded(tr(QStringLiteral("Knock"))));
    if (stronger)
        out << separator();
    if (jokerEntry) {
        out << entry(QStringLiteral("88"), in.target.isJoker ? pick(a, QStringLiteral(" ازالة جوكر "), QStringLiteral("Remove Joker"))
                                                             : pick(a, QStringLiteral(" تعيين جوكر "), QStringLiteral("Assign Joker")));
        out << separator();
    }
    if (ban)
        out << entry(QStringLiteral("3"), pick(a, QStringLiteral(" حظر "), QStringLiteral(" Ban ")));
    if (ban && can(permission::kStopUser, perms))
        out << separator();
    if (stop)
        out << entry(QStringLiteral("4"), pick(a, QStringLiteral(" إيقاف / إلغاء الإيقاف "), QStringLiteral(" pause/resume ")));
    if (stop && warn)
        out << separator();
    if (warn)
        out << entry(QStringLiteral("5"), pick(a, QStringLiteral(" ارسال تحذير "), QStringLiteral(" send alert ")));
    if (clear && in.actor.canPublicChat && in.actor.serverCanPublicChat)
        out << entry(QStringLiteral("10"), QStringLiteral(" مسح النص للجميع "));
    if (clear && invite)
        out << separator();
    if (invite)
        out << entry(QStringLiteral("12"), QStringLiteral(" دعوة لغرفة الإجتماع "));
    return out;
}

QList<MenuEntry> micSubmenu(const SupervisorInput& in)
{
    QList<MenuEntry> out;
    const QString& target = in.target.id;
    if (in.actor.id == target)
        return out;
    const bool a = in.arabic;
    const bool speaks = in.speakerQueue.contains(target);
    const bool actorSpeaks = in.speakerQueue.contains(in.actor.id);
    const QJsonObject mic = in.room ? in.room->mic : QJsonObject();
    const QJsonArray settings = mic.value(QStringLiteral("mic_setting")).toArray();
    auto setting = [&settings](int i) { return i < settings.size() && settings.at(i).toBool(false); };
    const QJsonValue capacity = mic.value(QStringLiteral("shared_mic_capacity"));

    if (!speaks) {
        out << separator()
            << entry(QStringLiteral("6"), pick(a, QStringLiteral(" اعطاء مايك الاسم المختار "), QStringLiteral("give mic for chosen person")));
    }
    if (capacity.isDouble() && in.speakerQueue.size() < capacity.toDouble() && actorSpeaks && !speaks)
        out << entry(QStringLiteral("14"), pick(a, QStringLiteral(" تحدث مشترك "), QStringLiteral(" shared speech ")));
    if (speaks)
        out << entry(QStringLiteral("7"), QStringLiteral(" سحب المايك "));
    if (speaks && !actorSpeaks && setting(1))
        out << entry(QStringLiteral("13"), pick(a, QStringLiteral(" تجديد الوقت التكلم "), QStringLiteral("renew mic")));
    if (setting(2) && speaks)
        out << entry(QStringLiteral("15"), QStringLiteral(" وقت مفتوح للتكلم "));
    if (in.micQueue.contains(target))
        out << entry(QStringLiteral("21"), QStringLiteral(" سحب المايك "));
    out << entry(QStringLiteral("8"), QStringLiteral(" سحب المايك من الجميع "))
        << entry(QStringLiteral("9"), QStringLiteral(" سحب المايك من الجميع الا هذا المتكلم "));
    return out;
}

QList<MenuEntry> banSubmenu(bool arabic)
{
    QList<MenuEntry> out;
    for (const BanDuration& d : banDurations(arabic))
        out << entry(d.value, d.label);
    return out;
}

QStringList values(const QList<MenuEntry>& entries, bool enabledOnly)
{
    QStringList out;
    for (const MenuEntry& e : entries) {
        if (!e.separator() && (!enabledOnly || e.enabled))
            out << e.value;
    }
    return out;
}

QVariantList toVariantList(const QList<MenuEntry>& entries)
{
    QVariantList out;
    for (const MenuEntry& e : entries) {
        out << QVariantMap{{QStringLiteral("value"), e.value},
                           {QStringLiteral("label"), e.label},
                           {QStringLiteral("enabled"), e.enabled},
                           {QStringLiteral("bold"), e.bold},
                           {QStringLiteral("separator"), e.separator()}};
    }
    return out;
}

} // namespace users_pane
