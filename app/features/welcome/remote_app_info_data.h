#pragma once
// The server-driven look ("/global/app-info"): colours, icons, shields, frames, badges, image
// names, texts and one flag. Every key is optional; a text key holding anything but text or null
// makes the whole answer unreadable.

#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The 89 text keys, in the server's grouping: main colours, lobby frames, group colours, room
// colours, icons, role colours, role shields, text shields, name frames, member badges, images,
// texts, other colours.
// clang-format off
#define MORVEX_APP_INFO_TEXT_KEYS(X)                                                                                   \
    X(rgb_top_main) X(rgb_bottom_main)                                                                                 \
    X(rgb_groups_frame) X(rgb_rooms_divider)                                                                           \
    X(rgb_special_group_bg) X(rgb_special_group_fnt) X(rgb_gold_group_bg) X(rgb_gold_group_fnt)                        \
    X(rgb_meet_group_bg) X(rgb_meet_group_fnt) X(rgb_all_group_bg) X(rgb_all_group_fnt)                                \
    X(rgb_country_group_bg) X(rgb_country_group_fnt) X(rgb_support_group_bg) X(rgb_support_group_fnt)                  \
    X(rgb_learning_group_bg) X(rgb_learning_group_fnt)                                                                 \
    X(rgb_gold_room_bg) X(rgb_gold_room_fnt) X(rgb_special_room_bg) X(rgb_special_room_fnt)                            \
    X(rgb_meet_room_bg) X(rgb_meet_room_fnt) X(rgb_normal_room_bg) X(rgb_normal_room_fnt)                              \
    X(special_icon) X(gold_icon) X(learning_icon) X(meeting_icon) X(support_icon)                                      \
    X(chat_manager_color) X(root_color) X(mastermain_color) X(mastermaingirl_color) X(special_color)                   \
    X(vip_color) X(king_color) X(protected_color) X(master_color) X(mastergirl_color) X(superadmin_color)              \
    X(admin_color) X(member_color)                                                                                     \
    X(chat_manager_shield) X(mastermaingirl_shield) X(mastermain_shield) X(root_shield) X(protected_shield)            \
    X(vip_shield) X(king_shield) X(special_shield)                                                                     \
    X(king_text_shield) X(vip_text_shield) X(special_text_shield) X(protected_text_shield)                             \
    X(mastermain_text_shield) X(mastermaingirl_text_shield) X(root_text_shield) X(chat_manager_text_shield)            \
    X(mastermain_frame_color) X(mastermaingirl_frame_color) X(root_frame_color) X(chat_manager_frame_color)            \
    X(mastermain_enable_outer_name_frame) X(mastermaingirl_enable_outer_name_frame)                                    \
    X(root_enable_outer_name_frame) X(chat_manager_enable_outer_name_frame)                                            \
    X(mem1000) X(mem1001) X(mem3000) X(mem2000) X(mem00) X(mem50) X(mem100) X(mem150)                                  \
    X(img_welcome) X(img_logo) X(img_splash) X(img_appbg) X(img_terms)                                                 \
    X(loading_text) X(welcome_text) X(whatsapp_number) X(ad_text) X(terms) X(room_serial)                              \
    X(rgb_loading_color) X(rgb_terms_fnt)
// clang-format on

struct RemoteAppInfoData {
#define MORVEX_APP_INFO_FIELD(key) std::optional<QString> key;
    MORVEX_APP_INFO_TEXT_KEYS(MORVEX_APP_INFO_FIELD)
#undef MORVEX_APP_INFO_FIELD
    // Read leniently: never makes the record unreadable.
    std::optional<bool> profile_entry_effect_enabled;

    // The 89 text keys in declaration order.
    static const QStringList& textKeys();

    // Keys not listed are ignored; the failure names the first text key of another kind.
    static Result<RemoteAppInfoData> tryFromJson(const QJsonObject& json);
    // All 90 keys; absent values are written as null.
    QJsonObject toJson() const;

    // A text field by its key; nothing for an unknown key.
    std::optional<QString> text(const QString& key) const;

    bool operator==(const RemoteAppInfoData&) const = default;
};

// The whole app-info answer.
struct RemoteAppInfo {
    std::optional<bool> ok;
    std::optional<RemoteAppInfoData> data; // absent also when the answer's "data" is null

    // Fails when "ok" is neither a flag nor null, or "data" is neither a map nor null, or the
    // data does not read.
    static Result<RemoteAppInfo> tryFromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};
