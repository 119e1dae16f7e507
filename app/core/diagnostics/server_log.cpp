/*
 * Static entry points that turn calls into work on one process-wide ServerLogger. Each reporting
 * call fills a Submission and hands it to submit(), which carries it to the application's thread;
 * there logger() makes the object on first use and the logger's allow-list decides whether the
 * event is queued. The desktop and microphone calls activate the logger first, while event, warn
 * and error have no effect until something has activated it.
 */
#include "core/diagnostics/server_log.h"

#include "core/constants/system_settings.h"
#include "core/diagnostics/redaction.h"
#include "core/functions/console.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QThread>

namespace {

QPointer<ServerLogger>& instance()
{
    // A QPointer turns null by itself when the application object deletes its child, so later
    // calls find no logger instead of a dangling pointer.
    static QPointer<ServerLogger> logger;
    return logger;
}

// The logger lives on the application's thread; a call from elsewhere is carried there.
template <typename F>
void onLoggerThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // On the application's thread the work runs before the call returns; from another thread it is
    // queued and runs later, so the lambdas passed in must capture their arguments by value.
    if (QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace

ServerLogger* ServerLog::logger()
{
    QCoreApplication* app = QCoreApplication::instance();
    // The new object gets app as its parent and runs a QTimer, so it has to be made on app's
    // thread; a first call from elsewhere returns null.
    if (!instance() && app && QThread::currentThread() == app->thread()) {
        ServerLogger::Options options;
        options.baseAddress = SystemSettings::instance().logBase().toString();
        // Owned by the application object, so it goes before the network stack does.
        instance() = new ServerLogger(options, app);
    }
    return instance();
}

void ServerLog::initialize()
{
    onLoggerThread([] {
        if (ServerLogger* l = logger())
            l->initialize();
    });
}

void ServerLog::activate()
{
    onLoggerThread([] {
        if (ServerLogger* l = logger())
            l->activate();
    });
}

bool ServerLog::isEnabled()
{
    // Answers without creating the logger: until one exists, the log base gets the same
    // normalisation the constructor applies, so both paths agree.
    if (ServerLogger* l = instance())
        return l->isEnabled();
    return !ServerLogger::normalizeBaseAddress(SystemSettings::instance().logBase().toString()).isEmpty();
}

void ServerLog::submit(ServerLogger::Submission submission, bool activateFirst)
{
    onLoggerThread([s = std::move(submission), activateFirst] {
        ServerLogger* l = logger();
        if (!l)
            return;
        // Activation and submission share one call on the logger's thread, so the event cannot
        // arrive before the activation it needs.
        if (activateFirst)
            l->activate();
        l->submit(s);
    });
}

void ServerLog::event(const QString& message, const QString& tag, const QVariantMap& data)
{
    submit({QStringLiteral("event"), message, data, tag, message, QString(), QString()}, false);
}

void ServerLog::warn(const QString& message, const QString& tag, const QVariantMap& data)
{
    submit({QStringLiteral("warn"), message, data, tag, QString(), QString(), QString()}, false);
}

void ServerLog::error(const QString& message, const QString& error, const QString& tag, const QString& stackTrace,
                      const QVariantMap& data)
{
    submit({QStringLiteral("error"), message, data, tag, QString(), error, stackTrace}, false);
}

void ServerLog::desktopEvent(const QString& message, const QVariantMap& data, const QString& tag)
{
    // The prefix turns "music-player" into "desktop-music-player", which the allow-list does not
    // match by tag; such an event is queued only when its name starts with "[music-upload]" or
    // "[music-player]".
    submit({QStringLiteral("event"), message, data, ServerLogger::desktopTag(tag), message, QString(), QString()},
           true);
}

void ServerLog::desktopWarn(const QString& message, const QVariantMap& data, const QString& tag)
{
    submit({QStringLiteral("warn"), message, data, ServerLogger::desktopTag(tag), QString(), QString(), QString()},
           true);
}

void ServerLog::desktopError(const QString& message, const QVariantMap& data, const QString& error,
                             const QString& tag, const QString& stackTrace)
{
    submit({QStringLiteral("error"), message, data, ServerLogger::desktopTag(tag), QString(), error, stackTrace},
           true);
}

void ServerLog::micInitialization(const QVariantMap& data, const QString& stage)
{
    // The message has the stage and device values appended, so it no longer equals the
    // allow-listed text; the fixed event name together with the tag is what lets the report
    // through.
    submit({QStringLiteral("event"), ServerLogger::micInitializationMessage(data, stage),
            ServerLogger::stageData(stage, data),
            QStringLiteral("mic-init"), QStringLiteral("[mic-init] media-device-initialization"), QString(), QString()},
           true);
}

void ServerLog::setUserContext(const QString& id, const QString& name)
{
    onLoggerThread([id, name] {
        if (ServerLogger* l = logger())
            l->setUserContext(id, name);
    });
}

void ServerLog::setRoomContext(const QString& id, const std::optional<QString>& roomName, std::optional<bool> isMeeting)
{
    onLoggerThread([id, roomName, isMeeting] {
        if (ServerLogger* l = logger())
            l->setRoomContext(id, roomName, isMeeting);
    });
}

QFuture<void> ServerLog::flush()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Off the application's thread nothing is sent and the future is already finished, so a
    // finished future is no proof of a post.
    if (!app || QThread::currentThread() != app->thread())
        return QtFuture::makeReadyFuture();
    if (ServerLogger* l = logger())
        return l->flush();
    return QtFuture::makeReadyFuture();
}

void ServerLog::installConsoleRedaction() { setConsoleFilter(&redaction::redactText); }
