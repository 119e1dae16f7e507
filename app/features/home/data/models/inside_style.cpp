/*
 * Reads a room's inside colours and theme number from JSON, writes them back and prints them; Room
 * calls on these steps for its nested style.
 */
#include "features/home/data/models/inside_style.h"

#include "features/home/data/models/lobby_text.h"

#include "features/chat/data/models/record_fields.h"

namespace lobby {

InsideStyle InsideStyle::read(json::FieldReader& r)
{
    InsideStyle v;
    v.background1 = chat_json::optText(r, QStringLiteral("background_1"));
    v.background2 = chat_json::optText(r, QStringLiteral("background_2"));
    v.border1 = chat_json::optText(r, QStringLiteral("border_1"));
    v.fontColor = chat_json::optText(r, QStringLiteral("font_color"));
    // Taken from the raw value, since a text is accepted here too: "12" gives 12, and a text that
    // is no number leaves the field absent without an error, as decimal is not given the reader.
    v.themeId = chat_json::decimal(r.value(QStringLiteral("theme_id")));
    return v;
}

// Absent fields go through orNull, so the five keys are written even for an empty style.
QJsonObject InsideStyle::toJson() const
{
    using chat_json::orNull;
    return QJsonObject{
        {QStringLiteral("background_1"), orNull(background1)},
        {QStringLiteral("background_2"), orNull(background2)},
        {QStringLiteral("border_1"), orNull(border1)},
        {QStringLiteral("font_color"), orNull(fontColor)},
        {QStringLiteral("theme_id"), orNull(themeId)},
    };
}

QString InsideStyle::toString() const
{
    return QStringLiteral("InsideStyle{background_1: ") + textOf(background1) + QStringLiteral(", background_2: ")
        + textOf(background2) + QStringLiteral(", border_1: ") + textOf(border1) + QStringLiteral(", font_color: ")
        + textOf(fontColor) + QStringLiteral(", theme_id: ") + textOf(themeId) + QLatin1Char('}');
}

} // namespace lobby
