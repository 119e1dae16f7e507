#pragma once
// What one row of the room's user list draws, worked out once per user from the user record, the
// viewer and the room's lists: the row kind (plain row or member card), the name colour, the
// marks strip, the speaking frame and the card's look. The view only paints these values.

#include "core/model/item_model.h"
#include "core/model/room_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

// The room as the rows see it at one moment.
struct UserRowContext {
    std::optional<RemoteUser> viewer;      // the signed-in user of the public room
    std::optional<RoomModel> room;         // the current room record
    QStringList speakerQueue;
    QStringList micQueue;
    QStringList mutedSpeakers;
    QStringList mutedList;                 // the room's "muted-list"
    QList<ItemModel> statusItems;          // by status number
    QStringList ignoredIds;                // ids on the viewer's ignore list
    bool showFlags = false;                // general setting "SFP" is "true"
    bool soundOff = false;                 // the room sound is switched off
    QHash<QString, double> levels;         // speaking level by trimmed display name
    bool ownMicProducing = false;          // the own microphone producer exists and is not closed
    bool ownMicPaused = false;             // ... and is paused (a supervisor's mute)
    QStringList broadcastingCameras;
    QStringList pausedCameras;
    bool speakingFrame = true;             // the room frames its speaking members' rows

    // The viewer's record as the permission rules read it: made once for all the rows a context
    // builds, not once per row.
    const QJsonObject& viewerJson() const
    {
        if (!m_viewerJson)
            m_viewerJson = viewer ? viewer->toJson() : QJsonObject();
        return *m_viewerJson;
    }

private:
    mutable std::optional<QJsonObject> m_viewerJson;
};

struct UserRowView {
    QString id;
    QString username;
    bool card = false;          // member card instead of the plain row
    bool ignored = false;
    bool self = false;
    QColor nameColor;
    bool nameBold = true;
    QString nameText;           // as drawn, with its blanks
    bool speaking = false;
    int height = 71;
    // Picture: an asset (ignored users, the card's thumbnail) or a network address.
    QString pictureAsset;
    QString pictureUrl;
    bool pictureSmall = true;   // the 29 by 29 picture with a margin, not the covering one
    // Marks, as asset paths ("" when the slot is empty).
    QString deviceIcon;
    bool flagShown = false;
    QString flagUrl;
    QString starIcon;
    QString statusIcon;
    QString mutedIcon;
    QString typingIcon;
    QString privateIcon;
    QString micIcon;
    QString cameraIcon;
    // The card's look.
    QColor bgColor;             // transparent when none
    QColor cardNameColor;       // the member file's name colour (bio, picture border)
    QString backgroundUrl;
    bool veil = false;
    bool imageBorder = false;
    QString likeIcon;
    qint64 likes = 0;
    QString shieldUrl;
    QString bio;
    bool bioShown = false;
    bool bioScrolls = false;
    bool flashing = false;
    // The role's outer name frame; transparent when the role has none.
    QColor frameColor = QColor(Qt::transparent);

    bool operator==(const UserRowView&) const = default;
};

namespace users_pane {
// "r|g|b" with each part's low 8 bits, opaque; black when the text is not three decimal numbers.
QColor colorFromTriple(const QString& text);
// The name colour: the user's own colour when set, else the colour of the role.
QColor nameColorFor(const RemoteUser& user);
// A role-100 user (or a member file of type 100) is drawn plainly unless the room allows master
// files; with no current room they are allowed.
bool shouldRenderMasterAsPlain(const RemoteUser& user, const std::optional<RoomModel>& room);
// Whether a member background path names a real picture (not empty, a placeholder or a default).
bool hasCustomBackground(const QString& path);
// Speaking: level above 0.08 for the trimmed name, in the speaker queue, room sound on.
bool isSpeaking(const RemoteUser& user, const UserRowContext& ctx);
// A boolean switch of the member file's settings; missing or not a boolean is off.
bool memberSwitch(const FileModel& member, const QString& key);
// Camera rights not withdrawn.
bool cameraAllowed(const RemoteUser& user);

UserRowView buildUserRow(const RemoteUser& user, const UserRowContext& ctx);
} // namespace users_pane
