#pragma once
// Events of the root state holder.

#include <QtCore/QString>

#include <variant>

struct CreateUniqueID {};
struct GetLanguage {};
struct SelectLanguage {
    QString lang; // "ar" or "en"
};
struct GetAgreement {};
struct SignAgreement {};

using MainEvent = std::variant<CreateUniqueID, GetLanguage, SelectLanguage, GetAgreement, SignAgreement>;
