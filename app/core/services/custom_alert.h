#pragma once
// The plain alert with one "موافق" button that controllers show for kicks, stops and other
// notices. customAlert builds it; show() hands it to the navigation service's dialog host, which
// draws it with CustomAlertDialog.qml.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>

class CustomAlert : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by customAlert()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool hasTitle READ hasTitle CONSTANT)
    Q_PROPERTY(QString displayTitle READ displayTitle CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString displayMessage READ displayMessage CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(int dialogWidth READ dialogWidth CONSTANT)
    Q_PROPERTY(int verticalInset READ verticalInset CONSTANT)
    Q_PROPERTY(int elevation READ elevation CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("customAlert");
    static inline const QString kButtonText = QStringLiteral("موافق");
    static constexpr int kWidth = 500;
    static constexpr int kVerticalInset = 8;
    static constexpr int kElevation = 2;

    CustomAlert(QString message, QColor buttonColor, QColor buttonTextColor, std::function<void()> action,
                QString title, QObject* parent = nullptr);

    QString title() const { return m_title; }
    bool hasTitle() const { return !m_title.isEmpty(); }
    QString displayTitle() const { return QStringLiteral("  ") + m_title + QStringLiteral("  "); }
    QString message() const { return m_message; }
    QString displayMessage() const { return QStringLiteral("  ") + m_message + QStringLiteral("  "); }
    QColor buttonColor() const { return m_buttonColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }
    QString buttonText() const { return kButtonText; }
    int dialogWidth() const { return kWidth; }
    int verticalInset() const { return kVerticalInset; }
    int elevation() const { return kElevation; }
    bool hasAction() const { return bool(m_action); }

    // Side insets that centre the dialog in a window of that width.
    Q_INVOKABLE static double horizontalInset(double windowWidth) { return (windowWidth - kWidth) / 2; }

    // Asks the dialog host to show this alert. From then on the alert deletes itself once its
    // view has closed (or every dialog was closed); before show() the caller owns it.
    void show();

    // The button: runs the action, or, without one, closes this alert.
    Q_INVOKABLE void press();
    // Called by the view once it is closed.
    Q_INVOKABLE void dismissed();

signals:
    void closeRequested();

private:
    QString m_message;
    QColor m_buttonColor;
    QColor m_buttonTextColor;
    std::function<void()> m_action;
    QString m_title;
    bool m_shown = false;
};

// Builds the alert; the caller shows it (alert->show()).
CustomAlert* customAlert(const QString& message, const QColor& buttonColor, const QColor& buttonTextColor,
                         std::function<void()> action = {}, const QString& title = {});
