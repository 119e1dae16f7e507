#include "features/chat/data/models/emoji_model.h"

EmojiModel EmojiModel::fromResponse(const EmojiResponse& r)
{
    return EmojiModel{r.key.value_or(QString()), r.path.value_or(QString()), r.category.value_or(QString()), 0,
        r.order.value_or(0)};
}

QJsonObject EmojiModel::toJson() const
{
    return QJsonObject{
        {QStringLiteral("emojiName"), emojiName},
        {QStringLiteral("emojiExt"), emojiExt},
        {QStringLiteral("emojiGroup"), emojiGroup},
        {QStringLiteral("size"), size},
        {QStringLiteral("emojiGroupNumber"), emojiGroupNumber},
    };
}
