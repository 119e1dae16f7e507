/*
 * Writes a saved account as four texts, both passwords unchanged.
 */
#include "core/model/saving_user_model.h"

QJsonObject SavingUserModel::toJson() const
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("icon"), icon}, {QStringLiteral("rp"), rp}, {QStringLiteral("up"), up}};
}
