/*
 * Registers the entry dialog's view under kDialogName, and the password form under
 * "changePassWidget" only when that name has no view yet, so an earlier registration of the form
 * is kept.
 */
#include "features/entry_dialog/dialog/entry_dialog_registration.h"

#include "core/widgets/dialog_registry.h"

#include <QtCore/QUrl>

namespace entry_dialog {

void registerEntryDialog()
{
    auto& registry = DialogRegistry::instance();
    registry.registerDialog(QString::fromLatin1(kDialogName),
                            QUrl(QStringLiteral("qrc:/qt/qml/Morvex/EntryDialog/EntryRoomDialog.qml")));
    // The master's room-code button opens the change form under this name.
    if (!registry.hasView(QStringLiteral("changePassWidget")))
        registry.registerDialog(QStringLiteral("changePassWidget"),
                                QUrl(QStringLiteral("qrc:/qt/qml/Morvex/EntryAccounts/ChangePassWidget.qml")));
}

} // namespace entry_dialog
