#pragma once
// An emoji as the emoji panel keeps it.

#include "features/chat/data/models/emoji_response.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct EmojiModel {
    QString emojiName;         // the code written between ":" and "." in messages
    QString emojiExt;          // the picture's path on the server
    QString emojiGroup;
    double size = 0;
    qint64 emojiGroupNumber = 0;

    // Name from "key", file from "path", group from "category", number from "order"; size 0.
    // Absent server values give empty texts and 0.
    static EmojiModel fromResponse(const EmojiResponse& response);
    // "emojiName", "emojiExt", "emojiGroup", "size", "emojiGroupNumber".
    QJsonObject toJson() const;
};
