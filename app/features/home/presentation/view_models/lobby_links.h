#pragma once
// Addresses the lobby hands to the system (the payment contact): only http, https and mailto
// leave the program; anything else is refused and logged.

#include <QtCore/QUrl>

namespace lobby {

bool isOpenableLink(const QUrl& url);
// False when the address is refused or the system could not open it.
bool openLink(const QUrl& url);
// The WhatsApp chat of the number; a snack bar says when it cannot be opened.
void openWhatsapp(const QString& number);

} // namespace lobby
