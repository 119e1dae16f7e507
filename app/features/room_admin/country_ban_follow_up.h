#pragma once
// What a saved country ban asks of the rest of the settings hub: the hub reloads the room record
// and the room information page, when shown, takes the record's banned countries.

#include <QtCore/QFuture>

namespace country_ban {

// Finished at once when no hub is open.
QFuture<void> followUp();

} // namespace country_ban
