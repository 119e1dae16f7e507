/*
 * Small tag types and the variant that holds exactly one of them at a time. A value therefore
 * tells about one operation only and says nothing of how the others stand.
 */
#pragma once
// States of the root state holder: loading, then success or failure, for each operation.

#include <QtCore/QString>

#include <variant>

// First in the variant, so a default-built MainState holds it.
struct MainInitial {};

struct CreateUniqueIDLoading {};
struct CreateUniqueIDSuccess {};
struct CreateUniqueIDFailure {};

struct GetLanguageLoading {};
struct GetLanguageSuccess {
    QString lang; // "" when none is stored
};
struct GetLanguageFailure {};

struct SelectLanguageLoading {};
struct SelectLanguageSuccess {};
struct SelectLanguageFailure {};

struct GetAgreementLoading {};
// Says that the question was answered, not that the user agreed: agreed is false without an
// agreement and, from MainBloc, after a failed read.
struct GetAgreementSuccess {
    bool agreed = false;
};
struct GetAgreementFailure {};

struct SignAgreementLoading {};
struct SignAgreementSuccess {};
struct SignAgreementFailure {};

using MainState = std::variant<MainInitial,
                               CreateUniqueIDLoading, CreateUniqueIDSuccess, CreateUniqueIDFailure,
                               GetLanguageLoading, GetLanguageSuccess, GetLanguageFailure,
                               SelectLanguageLoading, SelectLanguageSuccess, SelectLanguageFailure,
                               GetAgreementLoading, GetAgreementSuccess, GetAgreementFailure,
                               SignAgreementLoading, SignAgreementSuccess, SignAgreementFailure>;
