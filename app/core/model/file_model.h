#pragma once
// A registered member's file (profile), as it arrives under "member" of a user and in the entry
// answer.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct FileModel {
    QString id; // "_id"
    QString img;
    QString liveAddress;
    QString background;
    QString birthAddress;
    QString userColor;  // "user_color"
    QString userShield; // "user_shield"
    QString textShield; // "text_shield"
    QString relationship;
    QString birthDate;
    bool acceptPhotos = false; // "accept_photos"
    QString bio;
    QString job;
    QString password;
    bool isFullBg = false; // "is_full_bg"
    qint64 likeLevel = 0;  // "like_level"
    qint64 likes = 0;
    QString about;
    QString nameColor; // "name_color"
    QString bgColor;   // "bg_color"
    QString gender;
    // Abilities granted by the server: "can_flash", "can_animated_text", "can_img", "can_album".
    QJsonObject settings;
    bool isFlash = false;        // "is_flash"
    bool isGirl = false;         // "is_girl"
    bool isAnimatedText = false; // "is_animated_text"
    qint64 type = 0;
    bool isShaderBanner = false; // "is_shader_banner"
    bool profileEntryEffectEnabled = true; // "profile_entry_effect_enabled"

    // Lenient: never fails.
    static FileModel fromJson(const QJsonObject& json);
    // Strict: every present value must have its type ("is_spy", which is not kept, a boolean).
    static Result<FileModel> tryFromJson(const QJsonObject& json);
    static FileModel read(json::FieldReader& r);
    QJsonObject toJson() const;
    // For the console; never contains the password.
    QString toString() const;

    bool operator==(const FileModel&) const = default;
};
