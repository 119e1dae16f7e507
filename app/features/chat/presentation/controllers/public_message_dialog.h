/*
 * Declares the state that the QML view edits and the function that opens it. The view writes the
 * text and both switches through properties, then invokes send(), which passes payload() to the
 * Sender given at construction. The colours are fixed for the life of the dialog.
 */
#pragma once
// A supervisor's public message: the text, "show in a new window" and "supervisors only", sent as
// "public-msg" without waiting for an answer.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QJsonObject>
#include <QtGui/QColor>

#include <functional>

class PublicMessageDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showPublicMessageDialog()")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool newWindow READ newWindow WRITE setNewWindow NOTIFY changed)
    Q_PROPERTY(bool supervisorsOnly READ supervisorsOnly WRITE setSupervisorsOnly NOTIFY changed)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor secondColor READ secondColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    // The name under which showPublicMessageDialog() registers the QML view and then shows it.
    static inline const QString kDialogName = QStringLiteral("publicMessage");
    using Sender = std::function<void(const QJsonObject& payload)>;

    PublicMessageDialogController(QColor background, QColor secondColor, QColor buttonTextColor, Sender sender,
                                  QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool newWindow() const { return m_newWindow; }
    void setNewWindow(bool on);
    bool supervisorsOnly() const { return m_supervisorsOnly; }
    void setSupervisorsOnly(bool on);
    QColor background() const { return m_background; }
    QColor secondColor() const { return m_secondColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }

    // {"text": as typed, "is_admins": 1 or 0, "is_alert": 1 or 0}.
    QJsonObject payload() const;
    // Sends and closes; a blank text sends nothing and keeps the dialog open.
    Q_INVOKABLE void send();

signals:
    // Shared by the three writable properties, so a change to one makes bindings on the other two
    // read again as well.
    void changed();

private:
    QColor m_background;
    QColor m_secondColor;
    QColor m_buttonTextColor;
    // May be empty; send() then closes the dialog without delivering anything.
    Sender m_sender;
    QString m_text;
    // Both switches start off, so an untouched dialog sends 0 for "is_alert" and "is_admins".
    bool m_newWindow = false;
    bool m_supervisorsOnly = false;
};

// The result owns itself and is deleted through the event loop after it closes; hold it in a
// QPointer if it is needed for longer.
PublicMessageDialogController* showPublicMessageDialog(const QColor& background, const QColor& secondColor,
                                                       const QColor& buttonTextColor,
                                                       PublicMessageDialogController::Sender sender);
