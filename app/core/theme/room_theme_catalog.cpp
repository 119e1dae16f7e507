/*
 * Holds the theme table and answers every lookup from it. A room leads to a theme id, byId turns
 * the id into a reference to a stored preset, and resolveChrome merges that preset with the room's
 * stored colour texts. The presets are built on first use, never change afterwards and live until
 * the program ends, so returned references stay valid. Reading a colour text never fails
 * outwardly: the caller's fallback comes back instead.
 */
#include "core/theme/room_theme_catalog.h"

#include "core/model/room_model.h"

#include <array>
#include <limits>

namespace {

using P = RoomThemePattern;

const RoomThemePreset& defaultPresetStorage()
{
    // A single object whose address marks the default theme, so lookups must return a reference to
    // it and not a copy.
    static const RoomThemePreset preset(RoomThemeCatalog::kDefaultThemeId, 0xFFE7E7E7, std::nullopt,
                                        QStringLiteral("افتراضي"));
    return preset;
}

// Catalogue order; lookups scan it in this order.
const std::array<RoomThemePreset, 23>& patternedPresets()
{
    static const std::array<RoomThemePreset, 23> presets = {{
        {1, 0xFF9B8074, P::bubbles},   {2, 0xFFFF8238, P::arcs},       {3, 0xFF4A4A4A, P::diamonds},
        {4, 0xFFF7CB3A, P::sparkles},  {5, 0xFFA59D97, P::panels},     {6, 0xFF345672, P::ribbons},
        {7, 0xFFC1B1DA, P::arcs},      {8, 0xFF177A41, P::ribbons},    {9, 0xFF307030, P::diamonds},
        {10, 0xFF9CBB6E, P::bubbles},  {11, 0xFF4A7C82, P::constellation}, {12, 0xFF7D5BE0, P::sparkles},
        {13, 0xFFDA6E84, P::mosaic},   {14, 0xFFD95C96, P::petals},    {15, 0xFFC160A1, P::chevrons},
        {16, 0xFFD62686, P::lattice},  {17, 0xFF3B97E0, P::orbit},     {18, 0xFF4A8FC5, P::waves},
        {20, 0xFFF3A7C8, P::mosaic},   {21, 0xFFD41126, P::petals},    {22, 0xFF9A4EAC, P::chevrons},
        {23, 0xFFE2B554, P::lattice},  {24, 0xFF1F7895, P::orbit},
    }};
    return presets;
}

// Compares addresses, not ids; a copy of the default preset would not count as default here.
bool isDefault(const RoomThemePreset& preset) { return &preset == &defaultPresetStorage(); }

// Dart-style integer text: optional sign, then decimal digits or "0x"/"0X" and hexadecimal digits.
std::optional<qint64> parseInteger(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    int base = 10;
    // The size test leaves a bare "0x" in decimal mode, where the "x" is then refused as a digit.
    if (text.size() > 2 && text.front() == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated as a negative number so that the most negative value fits.
    qint64 value = 0;
    // The negative range reaches one further than the positive one, so -9223372036854775808 can be
    // held without overflow.
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (QChar c : text) {
        int digit = -1;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Tests before multiplying, because signed overflow is undefined. Division rounds towards
        // zero, which makes the bound exact: in base 10, with value at -922337203685477580, a
        // digit 8 still fits and a digit 9 is refused.
        if (value < (limit + digit) / base)
            return std::nullopt;
        value = value * base - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart, so 9223372036854775808 without a minus
        // sign is refused before the negation could overflow.
        if (value == limit)
            return std::nullopt;
        value = -value;
    }
    return value;
}

} // namespace

const RoomThemePreset& RoomThemeCatalog::defaultPreset() { return defaultPresetStorage(); }

const RoomThemePreset& RoomThemeCatalog::byId(std::optional<qint64> id)
{
    // Id 19 is not in the patterned table; it is answered here along with absent, zero and
    // negative ids.
    if (!id || *id < 1 || *id == kDefaultThemeId)
        return defaultPresetStorage();
    for (const RoomThemePreset& preset : patternedPresets()) {
        if (preset.id() == *id)
            return preset;
    }
    return defaultPresetStorage();
}

qint64 RoomThemeCatalog::themeIdFromRoom(const RoomModel* room)
{
    if (!room)
        return kDefaultThemeId;
    const std::optional<qint64>& id = room->insideStyle.themeId;
    // The id is not checked against the table: 99 is returned as 99, and byId later maps it to the
    // default preset.
    return id && *id > 0 ? *id : kDefaultThemeId;
}

const RoomThemePreset& RoomThemeCatalog::presetForRoom(const RoomModel* room) { return byId(themeIdFromRoom(room)); }

// Goes through byId, so an unknown id such as 99 gives false just as 19 does, while 7 gives true.
bool RoomThemeCatalog::usesDecoratedMessageLayout(qint64 themeId) { return !isDefault(byId(themeId)); }

QList<RoomThemePreset> RoomThemeCatalog::selectablePresets()
{
    QList<RoomThemePreset> list;
    // One default preset plus the 23 patterned ones.
    list.reserve(24);
    list.append(defaultPresetStorage());
    for (const RoomThemePreset& preset : patternedPresets())
        list.append(preset);
    return list;
}

QColor RoomThemeCatalog::parseStoredColor(const QString& text, const QColor& fallback)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    // The parts are views into trimmed, which therefore has to stay alive and unchanged until the
    // loop is done.
    const QList<QStringView> parts = QStringView(trimmed).split(u'|');
    if (parts.size() < 3)
        return fallback;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> value = parseInteger(parts[i].trimmed());
        // One unreadable channel discards the whole colour: "10|x|30" gives the fallback, not a
        // colour with a zero in it.
        if (!value)
            return fallback;
        // Wrapped, not clamped: 300 gives 44 and -1 gives 255.
        channels[i] = int(quint64(*value) & 0xFF);
    }
    return QColor(channels[0], channels[1], channels[2]);
}

RoomThemeChromeColors RoomThemeCatalog::resolveChrome(const QString& background1, const QString& background2,
                                                      const QString& border, const QString& font,
                                                      std::optional<qint64> themeId, const QString& welcomeColor)
{
    const RoomThemePreset& preset = byId(themeId);
    const bool fallbackToBlack = isDefault(preset);
    // These two return before any stored text is read, so a room's own colours have no effect
    // under them.
    if (!fallbackToBlack && (preset.id() == 1 || preset.id() == 2))
        return preset.chromeColors();
    const QColor black(Qt::black);
    auto pick = [&](const QColor& own) { return fallbackToBlack ? black : own; };
    // Each text falls back on its own: under theme 7, a valid border with a blank font gives the
    // stored border and the preset's font colour. The order must match the members of
    // RoomThemeChromeColors.
    return {
        parseStoredColor(background1, pick(preset.baseColor())),
        parseStoredColor(background2, pick(preset.baseColor())),
        parseStoredColor(border, pick(preset.borderColor())),
        parseStoredColor(font, pick(preset.fontColor())),
        parseStoredColor(welcomeColor, pick(preset.welcomeColor())),
    };
}

RoomThemeChromeColors RoomThemeCatalog::resolveChromeFromRoom(const RoomModel* room)
{
    // No theme id selects the default preset, and each empty text then falls back to black.
    if (!room)
        return resolveChrome({}, {}, {}, {}, std::nullopt, {});
    const InsideStyleModel& style = room->insideStyle;
    return resolveChrome(style.background1, style.background2, style.border1, style.fontColor, style.themeId,
                         room->welcome.color);
}
