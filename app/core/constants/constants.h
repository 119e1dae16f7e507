#pragma once
// App-wide helpers: colour texts, toasts, the WhatsApp chat link, the device key sent at room entry,
// the server's flag texts and the duration format. Only enterIcons keeps state.

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>

#include <optional>

class Constants {
public:
    static constexpr QRgb kToastGreen = 0xFF70AD1F;
    static constexpr QRgb kDoneGreen = 0xFF66BB6A; // green 400
    static constexpr QRgb kToastGrey = 0xFF9E9E9E;
    // Click-to-chat address of WhatsApp; the number follows it.
    static constexpr const char* kWhatsappChatBase = "https://wa.me/";

    // "#rrggbb", or three decimals joined by "|" (each clamped to 0-255); nothing when unreadable.
    static std::optional<QColor> tryConvertToColor(const QString& text);
    // As tryConvertToColor, black when absent or unreadable.
    static QColor convertToColor(const QString& text);
    // The server's look value "rgb_groups_frame" of the app-info record; white while the record is
    // not loaded or the value is unreadable.
    static QColor groupsFrameColor(const std::optional<QJsonObject>& appInfo);

    // Snack bars on the current page through the navigation service.
    static void showMyToast(const QString& text);
    static void makeToast(const QString& text, bool done = false);
    static void showCustomToast(const QString& text, bool withImg = true);

    // The number for the chat link: digits only, with one leading "+" when the text had any.
    static QString whatsappNumber(const QString& number);
    // WhatsApp's chat address for the number.
    static QUrl whatsappUrl(const QString& number);

    // The device key sent as "device" at room and meeting entry: an app-specific hash of the
    // machine id (never the machine id itself or a person's name); nothing when the machine has no
    // id, after printing "Error getting hardware ID: ".
    static QFuture<std::optional<QString>> getDeviceKey();
    static std::optional<QString> deviceKeyFor(const QByteArray& machineId);

    // True for "1", "true", "yes" and "enabled" (trimmed, any case); false otherwise.
    static bool appInfoFlagEnabled(const QString& text);

    // Duration in milliseconds as "hh:mm:ss".
    static QString timeFormatter(double milliseconds);

    // The selectable entry icons ("_id", "key", "path"), filled by the lobby from the server.
    static QList<QJsonObject>& enterIcons();
};
