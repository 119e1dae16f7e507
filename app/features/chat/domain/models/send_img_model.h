#pragma once
// A picture message to upload.

#include "features/chat/data/models/remote_user.h"

#include <QtCore/QString>

struct SendImgModel {
    QString file; // the picture's local path
    QString token;
    QString chatId;
    QString key;       // the message key
    QString style;     // the message style text
    QString isPrivate; // the private flag, as a text
    RemoteUser user;   // the sender
};
