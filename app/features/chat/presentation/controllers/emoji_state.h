#pragma once
// States of the emoji panel's holder; none carries data, every emission reaches the listeners.

#include <variant>

struct EmojiInitial {};
struct EmojiLoadingSuccess {};
struct GetEmojisFailure {};
struct FavEmojiLoaded {};
struct UpdateCurrentPage {};

using EmojiState = std::variant<EmojiInitial, EmojiLoadingSuccess, GetEmojisFailure, FavEmojiLoaded, UpdateCurrentPage>;
