#include "features/home/presentation/view_models/lobby_colors.h"

namespace lobby {

namespace {

int lowByte(qint64 value) { return int(value & 0xFF); }

} // namespace

QStringList parseRGB(const std::optional<QString>& text)
{
    const QStringList zeros{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    if (!text || !text->contains(QLatin1Char('|')))
        return zeros;
    const QStringList parts = text->split(QLatin1Char('|'));
    return parts.size() < 3 ? zeros : parts;
}

QColor parseColor(const std::optional<QString>& text)
{
    const QStringList parts = parseRGB(text);
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qint64 n = parts.at(i).toLongLong(&ok, 10);
        rgb[i] = ok ? lowByte(n) : 0;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QColor dividerColor(const std::optional<QString>& rgbRoomsDivider)
{
    const QColor c = parseColor(rgbRoomsDivider);
    return c.red() == 0 ? QColor(221, 221, 221) : c;
}

std::optional<QColor> backgroundColor(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char('|'));
    if (parts.size() < 3)
        return std::nullopt;
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qint64 n = parts.at(i).toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        rgb[i] = lowByte(n);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

QColor fallbackBackground(const QColor& textColor)
{
    return textColor.lightnessF() > 0.6 ? QColor(0x37, 0x47, 0x4F) : QColor(0xF5, 0xF5, 0xF5);
}

} // namespace lobby
