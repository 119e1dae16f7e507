#include "features/chat/presentation/widgets/users/user_row_view.h"

#include "core/constants/api_url.h"
#include "core/constants/user_color.h"
#include "core/functions/permissions.h"
#include "features/chat/presentation/widgets/messages/message_look.h"

namespace users_pane {
namespace {

const QString kIcons = QStringLiteral("assets/images/icons/");

bool contains(const QStringList& list, const QString& id) { return !id.isEmpty() && list.contains(id); }

QString statusIconFor(const RemoteUser& user, const UserRowContext& ctx)
{
    if (user.isJoker)
        return QStringLiteral("assets/images/status/joker-min.png");
    std::optional<int> status;
    if (user.status)
        status = int(*user.status);
    if (!canSeeStatusIcon(status, ctx.viewerJson()) || !status || *status < 0 || *status >= ctx.statusItems.size())
        return {};
    return ctx.statusItems.at(*status).icon;
}

QString micIconFor(const RemoteUser& user, const UserRowContext& ctx, bool self)
{
    // The own row is live only while the own microphone is really heard.
    const bool live = contains(ctx.speakerQueue, user.id) && (!self || (ctx.ownMicProducing && !ctx.ownMicPaused));
    if (live)
        return contains(ctx.mutedSpeakers, user.id) ? QStringLiteral("assets/images/stop_talking.png")
                                                    : QStringLiteral("assets/images/miguel.png");
    if (contains(ctx.micQueue, user.id))
        return QStringLiteral("assets/images/microphone-wait.png");
    if (!(user.canUseMic && user.serverCanUseMic))
        return kIcons + QStringLiteral("mic_off.png");
    return {};
}

QString cameraIconFor(const RemoteUser& user, const UserRowContext& ctx)
{
    if (!cameraAllowed(user))
        return kIcons + QStringLiteral("camera_off.png");
    if (contains(ctx.broadcastingCameras, user.id))
        return kIcons + (contains(ctx.pausedCameras, user.id) ? QStringLiteral("Camera_pause.png")
                                                               : QStringLiteral("camera.png"));
    return {};
}

} // namespace

QColor colorFromTriple(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QColor(Qt::black);
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qint64 v = parts.at(i).trimmed().toLongLong(&ok);
        if (!ok)
            return QColor(Qt::black);
        rgb[i] = int(v & 0xFF);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QColor nameColorFor(const RemoteUser& user)
{
    if (!user.userColor.isEmpty())
        return colorFromTriple(user.userColor);
    return getUserColor(user.type.value_or(-1));
}

bool shouldRenderMasterAsPlain(const RemoteUser& user, const std::optional<RoomModel>& room)
{
    const qint64 allowed = room ? room->allowMasterFile : 1;
    if (allowed == 1)
        return false;
    return user.type == 100 || (user.member && user.member->type == 100);
}

bool hasCustomBackground(const QString& path)
{
    QString p = path.trimmed();
    if (p.isEmpty())
        return false;
    p = p.section(QLatin1Char('?'), 0, 0).replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
    static const QStringList rejected{QStringLiteral("null"), QStringLiteral("undefined"),
                                      QStringLiteral("thumbnail.jpg"), QStringLiteral("assets/images/thumbnail.jpg")};
    if (rejected.contains(p))
        return false;
    static const QStringList endings{QStringLiteral("/thumbnail.jpg"), QStringLiteral("/empty.jpg"),
                                     QStringLiteral("/placeholder.jpg"), QStringLiteral("/default.jpg"),
                                     QStringLiteral("/default.png")};
    for (const QString& e : endings) {
        if (p.endsWith(e))
            return false;
    }
    return true;
}

bool isSpeaking(const RemoteUser& user, const UserRowContext& ctx)
{
    const QString peer = user.username.trimmed();
    const double level = peer.isEmpty() ? 0.0 : ctx.levels.value(peer, 0.0);
    return ctx.speakingFrame && level > 0.08 && contains(ctx.speakerQueue, user.id) && !ctx.soundOff;
}

bool memberSwitch(const FileModel& member, const QString& key)
{
    const QJsonValue v = member.settings.value(key);
    return v.isBool() && v.toBool();
}

bool cameraAllowed(const RemoteUser& user) { return user.canUseCamera && user.serverCanUseCamera; }

UserRowView buildUserRow(const RemoteUser& user, const UserRowContext& ctx)
{
    UserRowView v;
    v.id = user.id;
    v.username = user.username;
    v.self = ctx.viewer && ctx.viewer->id == user.id;
    v.ignored = contains(ctx.ignoredIds, user.id);
    v.nameColor = nameColorFor(user);
    v.frameColor = RoleNameFrame::frameColorFor(user).value_or(QColor(Qt::transparent));
    v.card = user.member.has_value() && !shouldRenderMasterAsPlain(user, ctx.room);
    v.speaking = isSpeaking(user, ctx);

    // Marks shared by both kinds.
    v.statusIcon = statusIconFor(user, ctx);
    if (contains(ctx.mutedList, user.id))
        v.mutedIcon = QStringLiteral("assets/images/microphone-mute.png");
    if (!(user.canPublicChat && user.serverCanPublicChat))
        v.typingIcon = kIcons + QStringLiteral("typing_off.png");
    else if (user.isTyping)
        v.typingIcon = kIcons + QStringLiteral("typing.png");
    if (!(user.canPrivateChat && user.serverCanPrivateChat))
        v.privateIcon = kIcons + QStringLiteral("private.png");
    v.micIcon = micIconFor(user, ctx, v.self);
    v.cameraIcon = cameraIconFor(user, ctx);
    const QString flag = user.flag.trimmed();

    if (!v.card) {
        v.nameText = QStringLiteral("  ") + user.username + QStringLiteral(" ");
        v.nameBold = v.nameColor.red() != 0 || v.nameColor.green() != 0 || v.nameColor.blue() != 0;
        if (v.ignored)
            v.pictureAsset = kIcons + QStringLiteral("banned2.png");
        else
            v.pictureUrl = ApiUrl::remoteMediaUrl(user.img);
        const QString device = user.os == QLatin1String("i")   ? QStringLiteral("iphone")
                               : user.os == QLatin1String("a") ? QStringLiteral("chat")
                                                               : QStringLiteral("laptop");
        v.deviceIcon = kIcons + device + QStringLiteral(".png");
        v.flagShown = user.showCountry && ctx.showFlags && !flag.isEmpty();
        if (can(permission::kManageAccounts, user.permissions) && !user.isSpy)
            v.starIcon = kIcons + QStringLiteral("star1.png");
    } else {
        const FileModel& m = *user.member;
        v.nameText = QStringLiteral("  ") + user.username + QStringLiteral("  ");
        v.nameBold = true;
        v.cardNameColor = m.nameColor.isEmpty() ? QColor(Qt::black) : colorFromTriple(m.nameColor);
        v.bgColor = m.bgColor.isEmpty() ? QColor(Qt::transparent) : colorFromTriple(m.bgColor);
        const bool customBg = hasCustomBackground(m.background);
        const bool fullBgRoom = ctx.room && ctx.room->allowFullBg == 1;
        const bool queued = contains(ctx.speakerQueue, user.id) || contains(ctx.micQueue, user.id);
        v.height = (fullBgRoom && m.isFullBg && customBg && !queued && !m.bgColor.isEmpty()) ? 300 : 71;
        if (customBg)
            v.backgroundUrl = ApiUrl::remoteMediaUrl(m.background);
        v.veil = m.isShaderBanner && !(fullBgRoom && m.isFullBg);
        v.flashing = m.isFlash && memberSwitch(m, QStringLiteral("can_flash"));
        const bool animated = m.isAnimatedText && memberSwitch(m, QStringLiteral("can_animated_text"));
        const bool canStatus = memberSwitch(m, QStringLiteral("can_status"));
        v.bio = m.bio;
        v.bioShown = canStatus && !m.bio.isEmpty();
        v.bioScrolls = animated && canStatus;
        v.imageBorder = memberSwitch(m, QStringLiteral("can_image_border"));
        if (v.ignored) {
            v.pictureAsset = kIcons + QStringLiteral("banned2.png");
        } else if (memberSwitch(m, QStringLiteral("can_img"))) {
            v.pictureSmall = false;
            if (m.img.isEmpty())
                v.pictureAsset = QStringLiteral("assets/images/thumbnail.jpg");
            else
                v.pictureUrl = ApiUrl::remoteMediaUrl(m.img);
        } else {
            v.pictureUrl = ApiUrl::remoteMediaUrl(user.img);
        }
        v.likeIcon = QStringLiteral("assets/images/likeLev/") + QString::number(m.likeLevel) + QStringLiteral(".png");
        v.likes = m.likes;
        v.shieldUrl = ApiUrl::remoteMediaUrl(m.userShield);
        v.deviceIcon = kIcons + (user.os == QLatin1String("a") ? QStringLiteral("chat") : QStringLiteral("laptop"))
                       + QStringLiteral(".png");
        v.flagShown = user.showCountry && ctx.showFlags;
        const QChar p4 = user.permissions.size() > 4 ? user.permissions.at(4) : QLatin1Char('0');
        if (p4 != QLatin1Char('0') && !user.isSpy)
            v.starIcon = kIcons + QStringLiteral("star1.png");
    }
    if (v.flagShown && !flag.isEmpty())
        v.flagUrl = ApiUrl::remoteMediaUrl(flag);
    return v;
}

} // namespace users_pane
