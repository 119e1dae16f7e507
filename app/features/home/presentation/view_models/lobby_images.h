#pragma once
// Where the lobby's pictures come from: server addresses are loaded only when they are absolute
// http(s) addresses, used unchanged; the program's own pictures are named by their asset path.

#include <QtCore/QString>

#include <optional>

namespace lobby {

// The address when it is an absolute http or https address; "" otherwise (the view's fallback).
QString remoteImage(const std::optional<QString>& address);
// The file address of an asset path ("assets/images/...") of the program's data folder when that
// file exists; "" otherwise.
QString localAsset(const std::optional<QString>& assetPath);

} // namespace lobby
