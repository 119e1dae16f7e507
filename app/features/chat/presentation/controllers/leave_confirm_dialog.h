#pragma once
// The question before leaving a room: a title strip with the question and the server's logo, and
// the translated "agree" and "decline" buttons. "agree" runs the leave, which closes the dialog
// together with the room's route; "decline" only closes the dialog.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <functional>

class LeaveConfirmDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by leaveConfirmDialog()")
    Q_PROPERTY(QString question READ question CONSTANT)
    Q_PROPERTY(QUrl logo READ logo CONSTANT)
    Q_PROPERTY(QColor background1 READ background1 CONSTANT)
    Q_PROPERTY(QColor background2 READ background2 CONSTANT)
    Q_PROPERTY(QColor fontColor READ fontColor CONSTANT)
    Q_PROPERTY(double sideInset READ sideInset CONSTANT)
    Q_PROPERTY(QString agreeText READ agreeText CONSTANT)
    Q_PROPERTY(QString declineText READ declineText CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("leaveConfirm");

    LeaveConfirmDialogController(QString question, QColor background1, QColor background2, QColor fontColor,
                                 double sideInset, std::function<void()> onAgree, QObject* parent = nullptr);

    QString question() const { return m_question; }
    // The server's logo: the REST base and "/global/image?name=logo".
    QUrl logo() const;
    QColor background1() const { return m_background1; }
    QColor background2() const { return m_background2; }
    QColor fontColor() const { return m_fontColor; }
    // Kept free on each side of the dialog.
    double sideInset() const { return m_sideInset; }
    QString agreeText() const { return translated(QStringLiteral("agree")); }
    QString declineText() const { return translated(QStringLiteral("decline")); }

    Q_INVOKABLE void agree();
    Q_INVOKABLE void decline() { close(); }

private:
    QString m_question;
    QColor m_background1;
    QColor m_background2;
    QColor m_fontColor;
    double m_sideInset;
    std::function<void()> m_onAgree;
};

// Builds and shows the dialog.
LeaveConfirmDialogController* leaveConfirmDialog(const QString& question, const QColor& background1,
                                                 const QColor& background2, const QColor& fontColor,
                                                 double sideInset, std::function<void()> onAgree);
