#pragma once
// The welcome block of a room: picture, text, where the picture sits and the text colour.

#include "core/functions/json_fields.h"
#include "core/functions/result.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct WelcomeModel {
    QString img;
    QString text;
    QString direction; // "center", "left" or "right"
    QString color;     // "r|g|b"

    static WelcomeModel fromJson(const QJsonObject& json);
    // Strict: all four keys are required texts.
    static Result<WelcomeModel> tryFromJson(const QJsonObject& json);
    static WelcomeModel read(json::FieldReader& r);
    QJsonObject toJson() const;

    bool operator==(const WelcomeModel&) const = default;
};
