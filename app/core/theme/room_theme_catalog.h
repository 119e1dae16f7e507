#pragma once
// The 24 room themes and every colour the room views take from them: the preset for a theme id
// or a room, the decorated-layout switch, and the five chrome colours resolved from a room's
// stored colour texts. Constant data and pure functions only.

#include "core/theme/room_theme_preset.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct RoomModel;

class RoomThemeCatalog {
public:
    static constexpr int kDefaultThemeId = 19;

    // The default preset for an absent id, an id below 1, 19 or an unknown id; else that preset.
    static const RoomThemePreset& byId(std::optional<qint64> id);
    static const RoomThemePreset& defaultPreset();

    // The room's inside-style theme id when present and above 0, else 19; unknown ids pass through.
    // A null room counts as absent.
    static qint64 themeIdFromRoom(const RoomModel* room);
    static const RoomThemePreset& presetForRoom(const RoomModel* room);

    // False exactly when byId gives the default preset.
    static bool usesDecoratedMessageLayout(qint64 themeId);

    // A new list on every call: the default preset, then the 23 patterned ones in catalogue order.
    static QList<RoomThemePreset> selectablePresets();

    // The chrome from the stored colour texts (a null or blank text is absent). Themes 1 and 2
    // keep their own chrome; other themes fall back to their own colours, the default theme to black.
    static RoomThemeChromeColors resolveChrome(const QString& background1, const QString& background2,
                                               const QString& border, const QString& font,
                                               std::optional<qint64> themeId, const QString& welcomeColor = {});
    // resolveChrome with the room's inside style and welcome colour; a null room gives five blacks.
    static RoomThemeChromeColors resolveChromeFromRoom(const RoomModel* room);

    // A stored colour text: exactly three integers (decimal, or hexadecimal after "0x", optional
    // sign) joined by "|", each taken modulo 256; anything unreadable gives the fallback.
    static QColor parseStoredColor(const QString& text, const QColor& fallback);
};
