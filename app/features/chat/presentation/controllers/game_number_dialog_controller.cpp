/*
 * Drives three dialogs that lead into one another: the game number, a grid of preset colours and a
 * free colour picker. Each gets its own copy of RoomDialogHost, and all copies share one
 * GameColorHolder. A colour accepted in the picker goes into that holder, whose signal updates the
 * number dialog still open behind it. Where a dialog closes itself and then goes on working, it
 * first copies what it needs, so the later steps don't rely on the dialog still existing.
 */
#include "features/chat/presentation/controllers/game_number_dialog_controller.h"

#include "core/constants/constants.h"
#include "core/general_info/general_info.h"
#include "features/chat/data/session/room_session.h"

#include <algorithm>

void GameColorHolder::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
}

// Alpha is dropped: an orange of 255, 128, 0 gives "255|128|0".
QString gameColorText(const QColor& color)
{
    return QStringLiteral("%1|%2|%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

// --- game number ---

GameNumberDialogController::GameNumberDialogController(RoomDialogHost host, QString number, QString userId,
                                                       QObject* parent)
    : RoomDialogController(parent), m_host(std::move(host)), m_number(std::move(number)), m_userId(std::move(userId))
{
    // Passes the holder's change on as this dialog's own signal, so the gameColor property
    // refreshes when the picker stores a colour. The connection ends with the dialog, though the
    // holder lives on.
    if (m_host.gameColor)
        connect(m_host.gameColor.get(), &GameColorHolder::colorChanged, this,
                &GameNumberDialogController::gameColorChanged);
}

void GameNumberDialogController::setNumber(const QString& number)
{
    if (number == m_number)
        return;
    m_number = number;
    emit numberChanged();
}

QColor GameNumberDialogController::gameColor() const
{
    return m_host.gameColor ? m_host.gameColor->color() : QColor(Qt::black);
}

void GameNumberDialogController::chooseColor()
{
    // This dialog stays open, so the typed number is kept while a colour is chosen.
    colorDialog(m_host);
}

void GameNumberDialogController::send()
{
    // The host and the payload are both taken from members before close(). The callbacks may be
    // unset, and calling an empty std::function throws, hence the check below.
    const RoomDialogHost host = m_host;
    const QJsonObject payload{{QStringLiteral("user_id"), m_userId},
                              {QStringLiteral("game_number"), m_number},
                              {QStringLiteral("game_number_color"), gameColorText(gameColor())}};
    close();
    if (host.setUserGame)
        host.setUserGame(payload, RoomSession::instance().isMeeting());
    Constants::makeToast(kSentToast, true);
}

// --- colour grid ---

ColorGridController::ColorGridController(RoomDialogHost host, QObject* parent)
    : RoomDialogController(parent), m_host(std::move(host))
{
}

QVariantList ColorGridController::colors()
{
    QVariantList list;
    for (const QColor& color : GeneralInfo::msgColor)
        list.append(color);
    return list;
}

void ColorGridController::pick(int index)
{
    // An index outside the list leaves the grid open and changes nothing.
    if (index < 0 || index >= GeneralInfo::msgColor.size())
        return;
    const RoomDialogHost host = m_host;
    close();
    colorPicker(host, GeneralInfo::msgColor.at(index));
}

void ColorGridController::more()
{
    const RoomDialogHost host = m_host;
    close();
    colorPicker(host, host.fontColor ? host.fontColor() : QColor(Qt::black));
}

// --- colour picker ---

ColorPickerController::ColorPickerController(RoomDialogHost host, const QColor& initial, QObject* parent)
    : RoomDialogController(parent), m_host(std::move(host))
{
    const QColor hsv = initial.toHsv();
    // An achromatic colour has no hue; the palette starts at red then.
    m_hue = std::max<qreal>(0, hsv.hsvHueF());
    m_saturation = hsv.hsvSaturationF();
    m_value = hsv.valueF();
    // Kept beside the three fractions because converting to HSV and back can shift a channel by
    // rounding; accepting an untouched picker must return the very colour it was given.
    m_exact = initial.toRgb();
}

QColor ColorPickerController::color() const
{
    return m_exact ? *m_exact : QColor::fromHsvF(m_hue, m_saturation, m_value);
}

QString ColorPickerController::rgbText() const
{
    const QColor c = color();
    return QStringLiteral("RGB  %1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

QString ColorPickerController::hsvText() const
{
    // The modulo folds a full turn back to 0°: hue 1.0 gives 360, shown as 0. This reads the
    // stored fractions and not color(), so the chosen hue remains visible even when saturation is
    // 0.
    return QStringLiteral("HSV  %1°, %2%, %3%")
        .arg(qRound(m_hue * 360) % 360)
        .arg(qRound(m_saturation * 100))
        .arg(qRound(m_value * 100));
}

QString ColorPickerController::hslText() const
{
    // Computed from the resulting colour, so a grey has no hue (-1) and shows 0°. Pure red reads
    // 0°, 100%, 50% here but 0°, 100%, 100% as HSV.
    const QColor c = color().toHsl();
    return QStringLiteral("HSL  %1°, %2%, %3%")
        .arg(qRound(std::max<qreal>(0, c.hslHueF()) * 360) % 360)
        .arg(qRound(c.hslSaturationF() * 100))
        .arg(qRound(c.lightnessF() * 100));
}

void ColorPickerController::setHueSaturation(qreal hue, qreal saturation)
{
    m_hue = std::clamp<qreal>(hue, 0, 1);
    m_saturation = std::clamp<qreal>(saturation, 0, 1);
    // From here on color() is computed from the fractions. They were filled from the starting
    // colour, so the part not being moved keeps its initial value.
    m_exact.reset();
    emit colorChanged();
}

void ColorPickerController::setValue(qreal value)
{
    m_value = std::clamp<qreal>(value, 0, 1);
    m_exact.reset();
    emit colorChanged();
}

void ColorPickerController::accept()
{
    const RoomDialogHost host = m_host;
    // Stored before roomModelUpdate(), so the views that rebuild read the new colour, and before
    // close(), while color() can still read the members.
    if (host.gameColor)
        host.gameColor->setColor(color());
    close();
    if (host.roomModelUpdate)
        host.roomModelUpdate();
}

GameNumberDialogController* setGameNumber(const RoomDialogHost& host, const QString& currentNumber,
                                          const QString& userId)
{
    auto* dialog = new GameNumberDialogController(host, currentNumber, userId);
    dialog->showAs(GameNumberDialogController::kDialogName, QStringLiteral("GameNumberDialog.qml"));
    return dialog;
}

ColorGridController* colorDialog(const RoomDialogHost& host)
{
    auto* dialog = new ColorGridController(host);
    dialog->showAs(ColorGridController::kDialogName, QStringLiteral("ColorGridDialog.qml"));
    return dialog;
}

// The initial colour just sets where the picker starts; the game colour stays as it was until
// accept(), so cancelling needs no undo.
ColorPickerController* colorPicker(const RoomDialogHost& host, const QColor& initial)
{
    auto* dialog = new ColorPickerController(host, initial);
    dialog->showAs(ColorPickerController::kDialogName, QStringLiteral("ColorPickerDialog.qml"));
    return dialog;
}
