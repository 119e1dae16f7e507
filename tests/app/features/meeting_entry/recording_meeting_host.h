/*
 * Implements the chat socket and the meeting host in memory, so that a meeting entry runs without
 * a server or a window. Calls from the code under test become lines in the shared log: socket
 * lines end in "@meeting" or "@room", with any payload after that, and host lines are bare step
 * names. Control goes back the other way through stored callbacks, which a test runs itself: the
 * handlers through fire(), and the started and windowClosed functions directly. Awaited steps
 * finish one event loop turn after they are logged, so code that fails to wait for them shows up
 * as a wrong order in the log.
 */
#pragma once
// Test doubles of the meeting entry's surroundings: a socket owner and a public-room host that
// write every call into one shared log, so that a test reads the order of the steps across both,
// and let the test answer the asynchronous steps and fire server events.

#include "features/meeting_entry/meeting_entry_flow.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>

#include <memory>

using CallLog = std::shared_ptr<QStringList>;

class RecordingSocket : public RealChatRepo {
public:
    explicit RecordingSocket(CallLog log) : m_log(std::move(log)) {}

    struct Handler {
        const QObject* owner;
        QString event;
        ChatEventHandler handler;
        bool isMeeting;
    };
    // Grows with each registration and is not emptied by disconnect(), so a test can still fire an
    // event after the socket was left.
    QList<Handler> handlers;

    // Only the choice of socket is logged. The query and the callbacks are ignored, so no
    // connection event follows by itself.
    void connect(bool isMeeting, const SocketQuery&, const ChatSocketCallbacks&) override
    {
        m_log->append(QStringLiteral("connect@") + where(isMeeting));
    }
    void onEvent(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        // Registrations are not logged, which keeps the log to outgoing steps. The same event
        // registered twice is stored twice and runs twice when fired.
        handlers.append({owner, event, std::move(handler), isMeeting});
    }
    void subscribe(const QObject* owner, const QString& event, ChatEventHandler handler, bool isMeeting) override
    {
        onEvent(owner, event, std::move(handler), isMeeting);
    }
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>& payload) override
    {
        // For example, invite-response on the public socket with {"msg":"1"} is logged as
        // invite-response@room {"msg":"1"}. The compact JSON form lets tests compare whole lines.
        QString line = event + QLatin1Char('@') + where(isMeeting);
        // Without a payload the line ends after the socket name. A payload that is not an object
        // is logged as {}, because toObject() then gives an empty object.
        if (payload)
            line += QLatin1Char(' ') + QString::fromUtf8(QJsonDocument(payload->toObject()).toJson(QJsonDocument::Compact));
        m_log->append(line);
    }
    // Logged under the word "leave", so tests look for leave@meeting and not for a disconnect
    // line.
    void disconnect(bool isMeeting) override { m_log->append(QStringLiteral("leave@") + where(isMeeting)); }
    void reconnect() override {}
    bool isConnected(bool) const override { return true; }

    // Runs every handler registered for the event on that socket; the count of handlers run.
    int fire(const QString& event, bool isMeeting, const QJsonValue& payload)
    {
        int ran = 0;
        // Iterates over a copy because a handler may register further handlers, which would change
        // the list during the loop. Those added meanwhile do not run for this event.
        const QList<Handler> now = handlers;
        for (const Handler& h : now) {
            if (h.event == event && h.isMeeting == isMeeting) {
                // Runs directly, so whatever the handler does synchronously can be checked as soon
                // as fire() returns.
                h.handler(payload);
                ++ran;
            }
        }
        return ran;
    }

private:
    static QString where(bool isMeeting) { return isMeeting ? QStringLiteral("meeting") : QStringLiteral("room"); }
    CallLog m_log;
};

class RecordingHost : public MeetingEntryHost {
public:
    explicit RecordingHost(CallLog log) : m_log(std::move(log)) {}

    // Inputs and answers the test sets.
    MeetingEntryInputs inputs;
    QList<SettingModel> settings;
    // Set to nullopt to make installId() answer with a failure instead of an id.
    std::optional<QString> install = QStringLiteral("install-1");
    bool mediaClient = true;
    bool meetingWindowOpen = false;
    quint64 generation = 7;
    bool onMeetingSocket = false;

    // What the flow handed over.
    std::optional<SocketQuery> query;
    // Calling it with a JSON value plays the server's answer to the meeting connection.
    std::function<void(const QJsonValue&)> started;
    std::function<void(bool)> windowClosed;
    QVariantMap windowArguments;
    int windowsOpened = 0;

    // This and the two answers below are ready futures; only the steps built with step() take a
    // turn of the event loop.
    QFuture<QList<SettingModel>> generalSettings() override { return QtFuture::makeReadyFuture(settings); }
    QFuture<Result<QString>> installId() override
    {
        return QtFuture::makeReadyFuture(install ? Result<QString>::success(*install)
                                                 : Result<QString>::failure(QStringLiteral("no store")));
    }
    QFuture<std::optional<QString>> deviceKey() override
    {
        return QtFuture::makeReadyFuture(std::optional<QString>(QStringLiteral("device-1")));
    }
    MeetingEntryInputs publicInputs() override { return inputs; }
    QString publicAnswerMeetingRef() override { return QStringLiteral("answer-meeting"); }
    QString displayName() override { return QStringLiteral("Sami"); }
    bool answersOnMeetingSocket() override { return onMeetingSocket; }
    QFuture<void> leavePublicMic() override { return step(QStringLiteral("leavePublicMic")); }
    void connectMeeting(const SocketQuery& q, std::function<void(const QJsonValue&)> onStarted) override
    {
        m_log->append(QStringLiteral("connectMeeting"));
        query = q;
        // The callback is moved into the member before the connector runs, so the connector is
        // given the member: onStarted is empty by then.
        started = std::move(onStarted);
        if (connector)
            connector(q, started);
    }
    // Opens a real meeting socket, where a test has one.
    std::function<void(const SocketQuery&, std::function<void(const QJsonValue&)>)> connector;
    void keepMeetingAnswer(const EnterModel&) override { m_log->append(QStringLiteral("keepMeetingAnswer")); }
    void showFirstPage() override { m_log->append(QStringLiteral("showFirstPage")); }
    void suspendSharedVideo() override { m_log->append(QStringLiteral("suspendSharedVideo")); }
    void suspendSharedMusic() override { m_log->append(QStringLiteral("suspendSharedMusic")); }
    bool hasMediaClient() override { return mediaClient; }
    QFuture<void> suspendRemotePlayback() override { return step(QStringLiteral("suspendRemotePlayback")); }
    void closeMediaClient() override { m_log->append(QStringLiteral("closeMediaClient")); }
    void markBusy() override { m_log->append(QStringLiteral("markBusy")); }
    void openMeetingWindow(const QVariantMap& arguments, const EnterModel&, std::function<void(bool)> closed) override
    {
        m_log->append(QStringLiteral("openMeetingWindow"));
        ++windowsOpened;
        windowArguments = arguments;
        // Kept so that a test decides when the meeting window closes; nothing here calls it.
        windowClosed = std::move(closed);
    }
    void restoreStatus() override { m_log->append(QStringLiteral("restoreStatus")); }
    void resumeSharedVideo() override { m_log->append(QStringLiteral("resumeSharedVideo")); }
    void resumeSharedMusic() override { m_log->append(QStringLiteral("resumeSharedMusic")); }
    void resumeRemotePlayback() override { m_log->append(QStringLiteral("resumeRemotePlayback")); }
    QFuture<void> clearPublicMic() override { return step(QStringLiteral("clearPublicMic")); }
    void rejoinMediaClient() override { m_log->append(QStringLiteral("rejoinMediaClient")); }
    void restoreWindowColour() override { m_log->append(QStringLiteral("restoreWindowColour")); }
    bool meetingUiActive() override { return meetingWindowOpen; }
    quint64 publicGeneration() override { return generation; }

private:
    // An awaited step: logged when it starts, finished on the next turn of the event loop.
    QFuture<void> step(const QString& name)
    {
        m_log->append(name);
        // The queued lambda shares ownership of the promise. If the promise were destroyed when
        // this function returns, the future would be cancelled instead of finished.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> future = promise->future();
        // Needs an application object and a running event loop; without them the step stays
        // unfinished and whoever waits for it does not go on.
        QMetaObject::invokeMethod(qApp, [promise] { promise->finish(); }, Qt::QueuedConnection);
        return future;
    }

    CallLog m_log;
};
