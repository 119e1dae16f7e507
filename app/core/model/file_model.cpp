/*
 * Reads a member's profile from JSON, writes it back and prints a short form of it. fromJson and
 * tryFromJson both run read, and the reader's mode decides whether a wrong type becomes a default
 * or an error. No key is required, so even an empty object passes the strict reading. The key
 * texts in read and toJson have to match, or a field is lost on a round trip.
 */
#include "core/model/file_model.h"

#include "core/model/lenient_bool.h"
#include "core/model/record_reading.h"

FileModel FileModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<FileModel>(json); }

Result<FileModel> FileModel::tryFromJson(const QJsonObject& json) { return model_detail::readStrict<FileModel>(json); }

FileModel FileModel::read(json::FieldReader& r)
{
    FileModel m;
    m.id = r.text(QStringLiteral("_id"));
    m.img = r.text(QStringLiteral("img"));
    m.liveAddress = r.text(QStringLiteral("liveAddress"));
    m.background = r.text(QStringLiteral("background"));
    m.birthAddress = r.text(QStringLiteral("birthAddress"));
    m.userColor = r.text(QStringLiteral("user_color"));
    m.userShield = r.text(QStringLiteral("user_shield"));
    m.textShield = r.text(QStringLiteral("text_shield"));
    m.relationship = r.text(QStringLiteral("relationship"));
    m.birthDate = r.text(QStringLiteral("birthDate"));
    m.acceptPhotos = r.boolean(QStringLiteral("accept_photos"));
    m.bio = r.text(QStringLiteral("bio"));
    m.job = r.text(QStringLiteral("job"));
    m.password = r.text(QStringLiteral("password"));
    m.isFullBg = r.boolean(QStringLiteral("is_full_bg"));
    m.likeLevel = r.integer(QStringLiteral("like_level"));
    m.likes = r.integer(QStringLiteral("likes"));
    m.about = r.text(QStringLiteral("about"));
    m.nameColor = r.text(QStringLiteral("name_color"));
    m.bgColor = r.text(QStringLiteral("bg_color"));
    m.gender = r.text(QStringLiteral("gender"));
    m.settings = r.map(QStringLiteral("settings"));
    m.isFlash = r.boolean(QStringLiteral("is_flash"));
    m.isGirl = r.boolean(QStringLiteral("is_girl"));
    m.isAnimatedText = r.boolean(QStringLiteral("is_animated_text"));
    m.type = r.integer(QStringLiteral("type"));
    m.isShaderBanner = r.boolean(QStringLiteral("is_shader_banner"));
    // The member form of the switch reader gives false for 0 or "off", while null and unreadable
    // texts give nothing and fall back to true. "disabled" is unreadable in this form, so it
    // leaves the effect on.
    m.profileEntryEffectEnabled = readMemberSwitch(r.value(QStringLiteral("profile_entry_effect_enabled"))).value_or(true);
    // Without this call a strict reading would accept a record whose "is_spy" is a text.
    r.boolean(QStringLiteral("is_spy")); // checked, not kept
    return m;
}

// Writes every kept field, defaults included, and with them the password, which toString leaves
// out.
QJsonObject FileModel::toJson() const
{
    return {
        {QStringLiteral("_id"), id},
        {QStringLiteral("img"), img},
        {QStringLiteral("liveAddress"), liveAddress},
        {QStringLiteral("background"), background},
        {QStringLiteral("birthAddress"), birthAddress},
        {QStringLiteral("user_color"), userColor},
        {QStringLiteral("user_shield"), userShield},
        {QStringLiteral("text_shield"), textShield},
        {QStringLiteral("relationship"), relationship},
        {QStringLiteral("birthDate"), birthDate},
        {QStringLiteral("accept_photos"), acceptPhotos},
        {QStringLiteral("bio"), bio},
        {QStringLiteral("job"), job},
        {QStringLiteral("password"), password},
        {QStringLiteral("is_full_bg"), isFullBg},
        {QStringLiteral("like_level"), likeLevel},
        {QStringLiteral("likes"), likes},
        {QStringLiteral("about"), about},
        {QStringLiteral("name_color"), nameColor},
        {QStringLiteral("bg_color"), bgColor},
        {QStringLiteral("gender"), gender},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("is_flash"), isFlash},
        {QStringLiteral("is_girl"), isGirl},
        {QStringLiteral("is_animated_text"), isAnimatedText},
        {QStringLiteral("type"), type},
        {QStringLiteral("is_shader_banner"), isShaderBanner},
        {QStringLiteral("profile_entry_effect_enabled"), profileEntryEffectEnabled},
    };
}

QString FileModel::toString() const
{
    // One arg call with eight texts fills all places in a single pass, so a "%5" typed into a bio
    // stays as it is; chained calls would replace it. The number becomes a text first because this
    // form takes strings.
    return QStringLiteral("FileModel{id: %1, img: %2, birthDate: %3, bio: %4, job: %5, gender: %6, type: %7, is_flash: %8}")
        .arg(id, img, birthDate, bio, job, gender, QString::number(type),
             isFlash ? QStringLiteral("true") : QStringLiteral("false"));
}
