#pragma once
// Giving a member a game number and its colour: the game-number dialog, the grid of preset
// colours and the free colour picker. The chosen game colour is kept by the room controller for
// the whole run (GameColorHolder); these dialogs reach the controller through RoomDialogHost.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariantList>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

// The game colour of the room controller; black until the picker stores another.
class GameColorHolder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("kept by the room controller")
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
public:
    explicit GameColorHolder(QObject* parent = nullptr) : QObject(parent) {}
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void colorChanged();

private:
    QColor m_color = QColor(Qt::black);
};

// What the game dialogs need of the room controller.
struct RoomDialogHost {
    std::shared_ptr<GameColorHolder> gameColor;
    std::function<QColor()> fontColor;                              // the room's chrome font colour
    std::function<void()> roomModelUpdate;                          // adds RoomModelUpdate with the current room
    std::function<void(const QJsonObject&, bool isMeeting)> setUserGame; // ServiceManager::setUserGame
};

// "r|g|b" of a colour, as "game_number_color" carries it.
QString gameColorText(const QColor& color);

class GameNumberDialogController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by setGameNumber()")
    Q_PROPERTY(QString number READ number WRITE setNumber NOTIFY numberChanged)
    Q_PROPERTY(QColor gameColor READ gameColor NOTIFY gameColorChanged)
public:
    static inline const QString kDialogName = QStringLiteral("gameNumber");
    static inline const QString kSentToast = QStringLiteral("تم ارسال اللعبة بنجاح");

    GameNumberDialogController(RoomDialogHost host, QString number, QString userId, QObject* parent = nullptr);

    QString number() const { return m_number; }
    void setNumber(const QString& number);
    QColor gameColor() const;

    // The "لون اللعبة" row: the preset colour grid.
    Q_INVOKABLE void chooseColor();
    // "Send": closes, sends "set-user-game" with the number as typed and the game colour, thanks.
    Q_INVOKABLE void send();
    // "decline".
    Q_INVOKABLE void decline() { close(); }

signals:
    void numberChanged();
    void gameColorChanged();

private:
    RoomDialogHost m_host;
    QString m_number;
    QString m_userId;
};

class ColorGridController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by colorDialog()")
    Q_PROPERTY(QVariantList colors READ colors CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("gameColorGrid");

    explicit ColorGridController(RoomDialogHost host, QObject* parent = nullptr);

    // The 28 preset message colours, in list order.
    static QVariantList colors();
    // A swatch: the picker starts at that colour.
    Q_INVOKABLE void pick(int index);
    // "المزيد من الالوان": the picker starts at the room's font colour.
    Q_INVOKABLE void more();

private:
    RoomDialogHost m_host;
};

class ColorPickerController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by colorPicker()")
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)
    Q_PROPERTY(qreal hue READ hue NOTIFY colorChanged)
    Q_PROPERTY(qreal saturation READ saturation NOTIFY colorChanged)
    Q_PROPERTY(qreal value READ value NOTIFY colorChanged)
    Q_PROPERTY(QString rgbText READ rgbText NOTIFY colorChanged)
    Q_PROPERTY(QString hsvText READ hsvText NOTIFY colorChanged)
    Q_PROPERTY(QString hslText READ hslText NOTIFY colorChanged)
public:
    static inline const QString kDialogName = QStringLiteral("gameColorPicker");

    ColorPickerController(RoomDialogHost host, const QColor& initial, QObject* parent = nullptr);

    QColor color() const;
    qreal hue() const { return m_hue; }
    qreal saturation() const { return m_saturation; }
    qreal value() const { return m_value; }
    QString rgbText() const;
    QString hsvText() const;
    QString hslText() const;

    // The palette: hue and saturation from 0 to 1 (clamped).
    Q_INVOKABLE void setHueSaturation(qreal hue, qreal saturation);
    // The brightness slider, 0 to 1.
    Q_INVOKABLE void setValue(qreal value);
    // "موافق": stores the colour as the game colour, closes and has every view rebuild.
    Q_INVOKABLE void accept();
    // "الغاء".
    Q_INVOKABLE void cancel() { close(); }

signals:
    void colorChanged();

private:
    RoomDialogHost m_host;
    qreal m_hue = 0;
    qreal m_saturation = 0;
    qreal m_value = 0;
    // The starting colour exactly, until the user moves the palette or the slider.
    std::optional<QColor> m_exact;
};

// Opens the game-number dialog for the member (currentNumber "" when none).
GameNumberDialogController* setGameNumber(const RoomDialogHost& host, const QString& currentNumber,
                                          const QString& userId);
ColorGridController* colorDialog(const RoomDialogHost& host);
ColorPickerController* colorPicker(const RoomDialogHost& host, const QColor& initial);
