#pragma once
// The dialogs in which a room shows a supervisor's public alert (messageDialog) and a popup
// message with an optional picture (messageShapeDialog). Both are built here and shown by the
// caller (show()).

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <optional>

class MessageDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by messageDialog()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString displayMessage READ displayMessage CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor secondColor READ secondColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("messageDialog");
    static constexpr int kWidth = 500;

    MessageDialogController(QString senderName, QString message, QColor background, QColor secondColor,
                            QColor buttonTextColor, QObject* parent = nullptr);

    // "رسالة عامة من " and the sender's name.
    QString title() const { return QStringLiteral("رسالة عامة من ") + m_sender; }
    QString displayMessage() const { return QStringLiteral("  ") + m_message + QStringLiteral("  "); }
    QColor background() const { return m_background; }
    QColor secondColor() const { return m_secondColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }

    void show();

private:
    QString m_sender;
    QString m_message;
    QColor m_background;
    QColor m_secondColor;
    QColor m_buttonTextColor;
};

class MessageShapeDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by messageShapeDialog()")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool hasText READ hasText CONSTANT)
    Q_PROPERTY(QString displayMessage READ displayMessage CONSTANT)
    Q_PROPERTY(QUrl imageSource READ imageSource CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColor CONSTANT)
    Q_PROPERTY(QColor secondColor READ secondColor CONSTANT)
    Q_PROPERTY(QColor buttonTextColor READ buttonTextColor CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("messageShapeDialog");
    static constexpr int kMaxWidth = 700;
    static constexpr int kWideWindow = 720;
    static constexpr int kPictureInset = 36;
    static constexpr int kPictureMaxWidth = 620;
    static constexpr int kPictureMaxHeight = 420;

    // imageUrl comes from the server: only a web address or a path under the REST base is shown.
    MessageShapeDialogController(QString title, QString message, QColor buttonColor, QColor secondColor,
                                 QColor buttonTextColor, const std::optional<QString>& imageUrl,
                                 QObject* parent = nullptr);

    QString title() const { return m_title; }
    bool hasText() const { return !m_message.trimmed().isEmpty(); }
    QString displayMessage() const { return QStringLiteral("  ") + m_message + QStringLiteral("  "); }
    // Empty when there is no usable picture.
    QUrl imageSource() const { return m_image; }
    QColor buttonColor() const { return m_buttonColor; }
    QColor secondColor() const { return m_secondColor; }
    QColor buttonTextColor() const { return m_buttonTextColor; }

    // The dialog's width in a window of that width (0 or less: unknown): 700 in a window wider
    // than 720, otherwise the window's width.
    Q_INVOKABLE static int dialogWidth(qreal windowWidth);
    // The widest the picture may be in a dialog of that width.
    Q_INVOKABLE static int pictureMaxWidth(int dialogWidth);

    void show();

private:
    QString m_title;
    QString m_message;
    QColor m_buttonColor;
    QColor m_secondColor;
    QColor m_buttonTextColor;
    QUrl m_image;
};

// The alert dialog of a supervisor's public message; the caller shows it.
MessageDialogController* messageDialog(const QString& senderName, const QString& message, const QColor& background,
                                       const QColor& secondColor, const QColor& buttonTextColor);
// The popup message dialog; the caller shows it.
MessageShapeDialogController* messageShapeDialog(const QString& title, const QString& message,
                                                 const QColor& buttonColor, const QColor& secondColor,
                                                 const QColor& buttonTextColor,
                                                 const std::optional<QString>& imageUrl = std::nullopt);
