/*
 * Reads and writes a room's welcome block, four texts that a strict reading requires together.
 */
#include "core/model/welcome_model.h"

#include "core/model/record_reading.h"

WelcomeModel WelcomeModel::fromJson(const QJsonObject& json) { return model_detail::readLenient<WelcomeModel>(json); }

Result<WelcomeModel> WelcomeModel::tryFromJson(const QJsonObject& json)
{
    return model_detail::readStrict<WelcomeModel>(json);
}

WelcomeModel WelcomeModel::read(json::FieldReader& r)
{
    WelcomeModel m;
    m.img = r.requiredText(QStringLiteral("img"));
    m.text = r.requiredText(QStringLiteral("text"));
    // Neither this nor the colour is compared with the forms listed in the header, so another text
    // is kept as it came.
    m.direction = r.requiredText(QStringLiteral("direction"));
    m.color = r.requiredText(QStringLiteral("color"));
    return m;
}

QJsonObject WelcomeModel::toJson() const
{
    return {{QStringLiteral("img"), img},
            {QStringLiteral("text"), text},
            {QStringLiteral("direction"), direction},
            {QStringLiteral("color"), color}};
}
