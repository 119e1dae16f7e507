#pragma once
// What the room controllers, the room and meeting windows and the settings page share about the
// current stay: the rooms, the member lists, the private composer switches and the 12 general
// settings. Plain data on the UI thread: it notifies nobody, whoever changes a value emits its own
// state.

#include "core/model/room_model.h"
#include "core/model/setting_model.h"
#include "features/chat/data/models/remote_user.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

class RoomSession {
public:
    // The one store of the run, created with its start values on first use.
    static RoomSession& instance();
    // Puts the store back to its start values, so that each test starts clean.
    static void resetForTests();

    // The general settings in their fixed order, with their start values.
    static const QList<SettingModel>& defaultGeneralSettings();

    // --- the meeting flag ---
    bool isMeeting() const { return m_isMeeting; }
    // true first keeps the public room (_capturePublicRoomBeforeMeeting); false forgets the kept
    // public room; then the flag takes the value.
    void setIsMeeting(bool value);
    // Writes the flag alone: nothing is kept and nothing is forgotten.
    void setIsMeetingFlagOnly(bool value) { m_isMeeting = value; }

    // Keeps roomModel as publicRoomBeforeMeeting when nothing is kept yet and roomModel is present
    // and not itself a meeting room; otherwise changes nothing, so the first room kept stays.
    void _capturePublicRoomBeforeMeeting();

    // --- the meeting room ---
    const std::optional<RoomModel>& meetingRoomModel() const { return m_meetingRoomModel; }
    // Stores the record with the kept public room's look applied and returns what was stored, so
    // that a caller can make the same themed record the current room.
    const std::optional<RoomModel>& setMeetingRoomModel(std::optional<RoomModel> room);

    // The record with the public room's look copied in when the kept public room is its theme
    // source; unchanged otherwise. "allow_master_file" is taken only for another meeting room than
    // the one stored, so that a refresh of the same meeting keeps its own.
    std::optional<RoomModel> _applyPublicThemeToMeetingRoom(std::optional<RoomModel> room) const;

    // Whether the meeting belongs to the public room, by "meetingRef", "parentRef" or a shared
    // "roomRef"; values are trimmed and an empty value matches nothing.
    static bool _isMeetingThemeSourceFor(const RoomModel& publicRoom, const RoomModel& meetingRoom);

    // --- the general settings: always the same 12 keys in the same order ---
    const QList<SettingModel>& generalSettings() const { return m_generalSettings; }
    // The value of the first setting with this key; nothing for a key that is not a general setting.
    std::optional<QString> generalSettingValue(const QString& key) const;
    // Sets the value of the first setting with this key; false (and nothing changes) for a key that
    // is not a general setting.
    bool setGeneralSettingValue(const QString& key, const QString& value);
    // Copies each given value into the setting with the same key, in the given order; names are
    // not copied, and a key the store lacks is skipped with a warning.
    void syncGeneralSettings(const QList<SettingModel>& settings);

    // The public room's record: the kept one while the meeting window shows the meeting as the
    // current room, else the current room. The public room's controller reads and updates this
    // one, so that its room events never touch the meeting's record.
    std::optional<RoomModel>& publicRoomRecord()
    {
        return meetingUiActive && publicRoomBeforeMeeting ? publicRoomBeforeMeeting : roomModel;
    }
    const std::optional<RoomModel>& publicRoomRecord() const
    {
        return meetingUiActive && publicRoomBeforeMeeting ? publicRoomBeforeMeeting : roomModel;
    }

    // --- plain fields ---
    bool meetingUiActive = false;            // the meeting window is open
    std::optional<RoomModel> roomModel;      // the current stay's room: public, or the meeting's
    std::optional<RoomModel> publicRoomBeforeMeeting; // the public room kept while a meeting runs
    QList<RemoteUser> joinedUsers;           // members of the public room
    QList<RemoteUser> meetingJoinedUsers;    // members of the meeting
    QList<RemoteUser> ignoredUsers;          // members whose public messages the user ignores
    QList<RemoteUser> meetingIgnoredUsers;   // the same in the meeting
    bool textFieldEnabled = true;            // the open private chat's composer accepts text
    bool meetingPrivateTextFieldEnabled = true; // the same for the meeting's private chats

private:
    RoomSession();
    RoomSession(const RoomSession&) = default;
    RoomSession& operator=(const RoomSession&) = default;

    bool m_isMeeting = false;
    std::optional<RoomModel> m_meetingRoomModel;
    QList<SettingModel> m_generalSettings;
};
