#pragma once
// The client's remote diagnostics log, one per process: code anywhere submits events here; only
// the allow-listed ones (microphone start-up, music upload and player) are queued and posted to
// <log base>/api/logs/batch. Nothing is shown to the user and no call ever fails the caller.

#include "core/diagnostics/server_logger.h"

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <optional>

class ServerLog {
public:
    // The process-wide logger, made on first use with the log base of SystemSettings; null when
    // there is no application object.
    static ServerLogger* logger();

    static void initialize();
    static void activate();
    static bool isEnabled();

    // Level "event", with the message as the event name.
    static void event(const QString& message, const QString& tag = {}, const QVariantMap& data = {});
    // Level "warn", without an event name.
    static void warn(const QString& message, const QString& tag = {}, const QVariantMap& data = {});
    // Level "error" with the error's and stack trace's text (left out when null).
    static void error(const QString& message, const QString& error = {}, const QString& tag = {},
                      const QString& stackTrace = {}, const QVariantMap& data = {});

    // The room, socket, message and camera code reports through these: each activates the log,
    // then submits like event/warn/error with a "desktop-" tag.
    static void desktopEvent(const QString& message, const QVariantMap& data = {}, const QString& tag = {});
    static void desktopWarn(const QString& message, const QVariantMap& data = {}, const QString& tag = {});
    static void desktopError(const QString& message, const QVariantMap& data = {}, const QString& error = {},
                             const QString& tag = {}, const QString& stackTrace = {});

    // The microphone start-up report: activates the log, then submits under tag "mic-init".
    static void micInitialization(const QVariantMap& data, const QString& stage);

    static void setUserContext(const QString& id, const QString& name);
    static void setRoomContext(const QString& id, const std::optional<QString>& roomName = std::nullopt,
                               std::optional<bool> isMeeting = std::nullopt);

    static QFuture<void> flush();

    // Makes every developer-console line go through the same redaction as the diagnostics, so a
    // printed query or map never shows a password or token. Called once at start.
    static void installConsoleRedaction();

private:
    static void submit(ServerLogger::Submission submission, bool activateFirst);
};
