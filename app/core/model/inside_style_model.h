#pragma once
// The inside colours of a room (colour texts) and its theme number.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <optional>

struct InsideStyleModel {
    QString background1; // "background_1"
    QString background2; // "background_2"
    QString fontColor;   // "font_color"
    QString border1;     // "border_1"
    std::optional<qint64> themeId; // "theme_id"; an integer, or a text holding one

    static InsideStyleModel fromJson(const QJsonObject& json);
    // Strict: the two backgrounds and the font colour are required texts.
    static Result<InsideStyleModel> tryFromJson(const QJsonObject& json);
    static InsideStyleModel read(json::FieldReader& r);
    // "theme_id" without a value is written as null.
    QJsonObject toJson() const;
    // "InsideStyleModel{background_1: ..., background_2: ..., font_color: ..., border_1: ..., theme_id: ...}"
    QString toString() const;

    bool operator==(const InsideStyleModel&) const = default;
};
