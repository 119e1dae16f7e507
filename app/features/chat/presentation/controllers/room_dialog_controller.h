#pragma once
// The common part of the room's dialog controllers: each is shown through the navigation
// service's dialog host under a name whose view it registers, asks its view to close with
// closeRequested, and deletes itself once the view reports it closed (or every dialog was closed).

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

class RoomDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a base of the room dialogs")
public:
    explicit RoomDialogController(QObject* parent = nullptr);

    // The address of a view of this module: "qrc:/qt/qml/Morvex/ChatControllers/<file>".
    static QUrl viewUrl(const QString& qmlFile);

    // Registers the view under the name and asks the dialog host to open it with this controller
    // as its "dialog" property (plus extra properties). Call once.
    void showAs(const QString& name, const QString& qmlFile, const QVariantMap& extra = {});
    bool isShown() const { return m_shown; }
    bool isOpen() const { return m_shown && !m_dismissed; }

    // Asks the view to close; the controller is done from here on.
    Q_INVOKABLE void close();
    // Called by the view once it is closed, whichever way.
    Q_INVOKABLE void dismissed();

    // The caret of the dialogs' text fields after a tap: a caret one place before the end of the
    // text moves to the end; anywhere else it stays.
    Q_INVOKABLE static int caretAfterTap(int caret, int textLength);

    // The key's text in the current language (the key itself without a localisation).
    static QString translated(const QString& key);
    // Whether the current language is Arabic.
    static bool arabic();

signals:
    void closeRequested();
    // Emitted once, when the view has closed.
    void closed();

private:
    bool m_shown = false;
    bool m_dismissed = false;
};
