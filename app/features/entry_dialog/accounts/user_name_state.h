#pragma once
// The logic of the entry dialog's name row (UserName): cleans every change of the name field, keeps
// the stored user name in step with it and holds the invalid-name message. The view passes each
// change of the field in and applies the rewrites this object asks for.

#include "room_entry_name_input_formatter.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class UserNameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The translated "InvalidRoomEntryName" while shown, else empty.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // The last name passed on to the store and the dialog.
    Q_PROPERTY(QString lastName READ lastName NOTIFY lastNameChanged)

public:
    using NameStore = std::function<void(const QString&)>;

    explicit UserNameState(QObject* parent = nullptr);

    QString message() const { return m_message; }
    QString lastName() const { return m_lastName; }

    // Where names are stored (default: GeneralInfo's "userName", not awaited).
    void setNameStore(NameStore store) { m_store = std::move(store); }

    // Once, when the row starts, with the field's text and caret: cleans it (no message), stores
    // it, announces it with initialNameSynced, and checks it once the event loop runs again.
    Q_INVOKABLE void start(const QString& text, int caret = -1);
    // Every change of the field's value.
    Q_INVOKABLE void textChanged(const QString& text, int caret);
    // Whether a key press starts the dialog's enter action: the main Enter, not the keypad's, and
    // not a repeat.
    Q_INVOKABLE static bool isSubmitKey(int key, int modifiers, bool autoRepeat);

    // The message calls of the row.
    void showInvalidNameMessage();
    void clearInvalidNameMessage();

signals:
    void messageChanged();
    void lastNameChanged();
    // The view replaces the field's text and caret; changes it causes are ignored.
    void rewriteRequested(const QString& text, int caret);
    // The initial name, for the dialog to take without a rebuild.
    void initialNameSynced(const QString& name);
    // A new name typed: the dialog takes it and rebuilds (the master row and enter button follow).
    void nameChanged(const QString& name);

private:
    void rewrite(const NameEditValue& value);
    void syncNameValue(const QString& text);
    void syncValidationState(const QString& text);
    void store(const QString& name);

    RoomEntryNameInputFormatter m_formatter;
    NameStore m_store;
    NameEditValue m_current;
    QString m_lastName;
    QString m_message;
    bool m_rewriting = false;
};
