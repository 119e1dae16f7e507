/*
 * Gives room dialogs a shared life cycle: showAs() registers and opens the view, and every way of
 * closing ends in dismissed(). A shown controller then deletes itself.
 */
#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/dialog_registry.h"

RoomDialogController::RoomDialogController(QObject* parent) : QObject(parent) {}

QUrl RoomDialogController::viewUrl(const QString& qmlFile)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Morvex/ChatControllers/") + qmlFile);
}

void RoomDialogController::showAs(const QString& name, const QString& qmlFile, const QVariantMap& extra)
{
    if (m_shown)
        return;
    m_shown = true;
    // Views of other modules come with their full "qrc:" address.
    DialogRegistry::instance().registerDialog(
        name, qmlFile.startsWith(QLatin1String("qrc:")) ? QUrl(qmlFile) : viewUrl(qmlFile));
    connect(&NavigationService::instance(), &NavigationService::dialogsClosed, this, &RoomDialogController::dismissed);
    QVariantMap properties = extra;
    properties.insert(QStringLiteral("dialog"), QVariant::fromValue<QObject*>(this));
    NavigationService::instance().showDialog(name, properties);
}

void RoomDialogController::close()
{
    // Emitted before dismissed(), so listeners get the request ahead of closed() and the scheduled
    // deletion.
    emit closeRequested();
    dismissed();
}

void RoomDialogController::dismissed()
{
    // close() and the navigation service can both lead here; closed() must be emitted once.
    if (m_dismissed)
        return;
    m_dismissed = true;
    emit closed();
    // A controller that was never shown stays with its creator.
    if (m_shown)
        deleteLater();
}

int RoomDialogController::caretAfterTap(int caret, int textLength)
{
    // With a text of length 5, a caret at 4 moves to 5, while one at 3 stays.
    return caret == textLength - 1 ? textLength : caret;
}

QString RoomDialogController::translated(const QString& key)
{
    const Localization* loc = Localization::current();
    return loc ? loc->translate(key) : key;
}

bool RoomDialogController::arabic()
{
    const Localization* loc = Localization::current();
    return loc && loc->locale() == QLatin1String("ar");
}
