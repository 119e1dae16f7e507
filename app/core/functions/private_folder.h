#pragma once
// Files the program writes for its own use during a run (sounds handed to the player, voice notes
// being recorded) go into a private folder: mode 0700, one per run and purpose, removed at exit.
// Nothing lands under a guessable name in the shared temporary folder, nothing accumulates.

#include "core/functions/result.h"

#include <QtCore/QString>

namespace private_folder {

// The run's folder for the purpose (a short name such as "sounds"), made on first use; the
// failure text when it cannot be made.
Result<QString> forRun(const QString& purpose);

} // namespace private_folder
