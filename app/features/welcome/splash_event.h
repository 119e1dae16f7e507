#pragma once
// Events of the splash's state holder; neither carries anything.

#include <variant>

struct GetEnterIcons { };
struct GetAppInfo { };

using SplashEvent = std::variant<GetEnterIcons, GetAppInfo>;
