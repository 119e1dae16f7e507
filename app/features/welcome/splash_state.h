#pragma once
// States of the splash's state holder; none carries anything. Every emission reaches the screen,
// also the same state twice in a row.

#include <variant>

struct SplashInitial { };
struct GetEnterIconsLoading { };
struct GetEnterIconsSuccess { };
struct GEtEnterIconsFailure { };
struct GetAppInfoLoading { };
struct GetAppInfoSuccess { };
struct GetAppInfoFailure { };

using SplashState = std::variant<SplashInitial, GetEnterIconsLoading, GetEnterIconsSuccess, GEtEnterIconsFailure,
    GetAppInfoLoading, GetAppInfoSuccess, GetAppInfoFailure>;
