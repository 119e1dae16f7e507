#pragma once
// The dialog in which a supervisor writes a warning to a member: a two-line text and "ارسال" /
// "الغاء". "ارسال" hands the dialog to the caller, which reads the text and closes it.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtGui/QColor>

#include <functional>

class WarningDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by warningDialog()")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("warningDialog");

    // Receives the dialog with its text; the dialog stays open until the caller closes it.
    using OnSend = std::function<void(WarningDialogController& dialog)>;

    WarningDialogController(OnSend onSend, QColor textColor, QColor buttonColor, QObject* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QColor textColor() const { return m_textColor; }
    QColor buttonColor() const { return m_buttonColor; }

    // "ارسال".
    Q_INVOKABLE void send();
    // "الغاء".
    Q_INVOKABLE void cancel() { close(); }

signals:
    void textChanged();

private:
    OnSend m_onSend;
    QColor m_textColor;
    QColor m_buttonColor;
    QString m_text;
};

WarningDialogController* warningDialog(WarningDialogController::OnSend onSend, const QColor& textColor,
                                       const QColor& buttonColor);
