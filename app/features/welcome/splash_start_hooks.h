#pragma once
// Work that the splash starts in the background when it opens and does not wait for (the emoji
// set of the chat). The composition root sets it, so the splash needs no link to those features.

#include <QtCore/QString>

#include <functional>

namespace SplashStartHooks {

// Sets the hook of that name (replacing an earlier one of the same name).
void set(const QString& name, std::function<void()> hook);
// Runs every hook in the order first set; a hook that throws is reported and the rest still run.
void runAll();
void clear();

} // namespace SplashStartHooks
