#pragma once
// A supervisor's command request, built by the views and dialogs; the chat REST client turns it
// into the body of the command call.

#include <QtCore/QString>

#include <optional>

struct AdminCommands {
    QString roomId = {};
    QString token = {}; // the supervisor's session token
    // "ban", "kick", "alert", "clear-all", "unban", "unstop", "stop", "set-joker" or "ban-ip"
    QString type = {};
    QString userId = {}; // the target member, empty when the command has none
    QString msg = {};    // the alert text
    bool publicChat = false; // "stop": stop public chat
    bool isJoker = false;    // "set-joker": the new joker flag
    std::optional<qint64> durationHours = {}; // "ban": ban length in hours
    std::optional<bool> privateChat = {}; // "stop"
    std::optional<bool> mic = {};  // "stop"
    std::optional<bool> camera = {};  // "stop"
};
