/*
 * Gives the room media client a world without network, devices or real time, steered by the test.
 * FakePorts is the way in: the client gets its signalling, transports and captures from it, and it
 * keeps a record or pointer to each for the test to inspect. Answers are finished at once unless a
 * hold flag is set, in which case their promises are kept, mostly until a release call. Flags are
 * read at the moment the client makes its call, so a test sets them beforehand. FakeClock stands
 * apart and moves only when told to.
 */
#pragma once
// Scripted ports for the room media client: a clock the test moves, signalling whose answers the
// test sets (or holds back), transports that hand out producers when the test says so, and
// captures made of bare tracks. Everything the client sent is recorded.

#include "features/room/room_media_ports.h"

#include "media_stream.h"
#include "track_feed.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>

#include <deque>

// Time starts at a fixed value and moves only inside advance, so a timer never fires by itself,
// however long the test really takes.
class FakeClock : public MediaClock {
public:
    struct Timer {
        qint64 due;
        // Becomes null when the object is destroyed, and the timer is then dropped without
        // running, as with a real single shot.
        QPointer<QObject> context;
        std::function<void()> fn;
        // Counts up with each timer set, so two timers due at the same time fire in the order they
        // were set.
        int order;
    };
    qint64 nowMs() const override { return m_now; }
    void singleShot(int ms, QObject* context, std::function<void()> fn) override
    {
        m_timers.push_back({m_now + ms, context, std::move(fn), m_order++});
    }
    // Moves time on, firing due timers in order and letting queued continuations run between.
    void advance(int ms)
    {
        // At 1,000,000, advance(1000) ends at 1,001,000 and that moment is included. A 300 ms
        // timer fires at 1,000,300; if it sets another for 300 ms, that one is due at 1,000,600
        // and fires within the same call.
        const qint64 end = m_now + ms;
        // Lets work already queued set its timers from the present time, before the clock moves
        // on.
        QCoreApplication::processEvents();
        for (;;) {
            auto next = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == m_timers.end() || next->due > end)
                break;
            // Copied and erased before it runs, because the callback may set a new timer, and
            // growing the vector would leave the iterator dangling.
            Timer t = *next;
            m_timers.erase(next);
            // The callback sees the time it was due, not the end of the whole step, so timers it
            // sets are counted from there.
            m_now = t.due;
            if (t.context)
                t.fn();
            // A continuation may queue another one, so several rounds run before the next timer is
            // chosen.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        m_now = end;
    }

private:
    qint64 m_now = 1'000'000;
    int m_order = 0;
    std::vector<Timer> m_timers;
};

// What one signalling connection saw; outlives the connection so tests can replay its callbacks.
struct SignallingRecord {
    QString peerId;
    QList<QPair<QString, QJsonObject>> requests;
    QList<QPair<QString, QJsonObject>> notifications;
    bool closed = false;
    // Copied from the connection when it connects and empty until then. A test calls them to play
    // the server's part: opening, failing or dropping the connection.
    std::function<void()> onOpen, onFail, onDisconnected;
    std::function<void(const QJsonObject&, const protoo::WebSocket::Accept&, const protoo::WebSocket::Reject&)> onRequest;
    std::function<void(const QJsonObject&)> onNotification;
};

// How the fake server answers a request: a value, or an error to throw; held: never answered.
struct FakeAnswer {
    // When several fields are set, held wins over timeout, timeout over error, and error over the
    // value.
    QJsonValue value;
    QString error;     // RequestError with this reason
    bool timeout = false;
    bool held = false;

    static FakeAnswer of(const QJsonValue& v)
    {
        FakeAnswer a;
        a.value = v;
        return a;
    }
    static FakeAnswer timedOut()
    {
        FakeAnswer a;
        a.timeout = true;
        return a;
    }
};

class FakeSignalling : public MediaSignalling {
public:
    FakeSignalling(std::shared_ptr<SignallingRecord> record, std::function<FakeAnswer(const QString&, const QJsonObject&)> answer,
        bool openAtOnce)
        : m_record(std::move(record)), m_answer(std::move(answer)), m_openAtOnce(openAtOnce)
    {
    }
    QString peerId() const override { return m_record->peerId; }
    void connectToServer() override
    {
        // The callbacks are copied at this moment, so the client has to set them before
        // connecting; one set later would not reach the record.
        m_record->onOpen = onOpen;
        m_record->onFail = onFail;
        m_record->onDisconnected = onDisconnected;
        m_record->onRequest = onRequest;
        m_record->onNotification = onNotification;
        // The open is queued so that it never runs inside connectToServer. The lambda holds the
        // record and not this object, so the connection may be destroyed meanwhile, and closing it
        // first cancels the open.
        if (m_openAtOnce && onOpen)
            QMetaObject::invokeMethod(qApp, [cb = onOpen, r = m_record] {
                if (!r->closed)
                    cb();
            }, Qt::QueuedConnection);
    }
    QFuture<QJsonValue> request(const QString& method, const QJsonObject& data) override
    {
        // Noted before the answer is worked out, so requests that fail or stay unanswered are in
        // the record as well.
        m_record->requests.append({method, data});
        const FakeAnswer a = m_answer(method, data);
        auto promise = std::make_shared<QPromise<QJsonValue>>();
        promise->start();
        if (a.held) {
            // The promise must be kept alive: destroying an unfinished QPromise cancels its
            // future, which the client would see as an end and not as silence.
            m_held.push_back(promise);
            return promise->future();
        }
        // Failures arrive as the protoo exception types, so the client's own handling of timeouts
        // and refusals is what runs.
        if (a.timeout)
            promise->setException(std::make_exception_ptr(protoo::TimeoutError(method)));
        else if (!a.error.isEmpty())
            promise->setException(std::make_exception_ptr(protoo::RequestError(a.error, 500)));
        else
            promise->addResult(a.value);
        promise->finish();
        return promise->future();
    }
    bool notify(const QString& method, const QJsonObject& data) override
    {
        m_record->notifications.append({method, data});
        return true;
    }
    void close() override { m_record->closed = true; }

private:
    std::shared_ptr<SignallingRecord> m_record;
    std::function<FakeAnswer(const QString&, const QJsonObject&)> m_answer;
    bool m_openAtOnce;
    std::vector<std::shared_ptr<QPromise<QJsonValue>>> m_held;
};

class FakeTransport : public MediaTransportPort {
public:
    FakeTransport(QString id, bool send) : m_id(std::move(id)), m_send(send) {}
    QString id() const override { return m_id; }
    bool closed() const override { return m_closed; }
    QString connectionState() const override { return state; }
    // The handlers are dropped, so producing here never triggers the connect and produce exchange
    // over signalling that a real transport would start.
    void setHandlers(mediasoup::Transport::ConnectHandler, mediasoup::Transport::ProduceHandler,
        mediasoup::Transport::ProduceDataHandler) override
    {
    }
    QFuture<webrtc::Result<LocalProducer>> produce(const mediasoup::ProducerOptions& options) override
    {
        produced.append(options);
        auto promise = std::make_shared<QPromise<webrtc::Result<LocalProducer>>>();
        promise->start();
        LocalProducer p;
        // Counted after the append, so the first id is producer-1. Each transport counts for
        // itself.
        p.id = QStringLiteral("producer-%1").arg(produced.size());
        p.source = options.appData.value(QLatin1String("source")).toString();
        p.kind = options.track ? options.track->kind() : QString();
        // The call is already listed in produced, yet its future stays open until releaseProduces,
        // which lets a test act while producing is under way.
        if (holdProduce) {
            heldProduces.push_back({promise, p});
        } else {
            promise->addResult(webrtc::Result<LocalProducer>::success(p));
            promise->finish();
        }
        return promise->future();
    }
    void releaseProduces()
    {
        // Finishes the waiting calls oldest first. The holdProduce flag is left as it is, so later
        // calls are held again until the test clears it.
        for (auto& [promise, p] : heldProduces) {
            promise->addResult(webrtc::Result<LocalProducer>::success(p));
            promise->finish();
        }
        heldProduces.clear();
    }
    QFuture<webrtc::Result<PeerConsumer>> consume(const mediasoup::ConsumerOptions& options) override
    {
        PeerConsumer c;
        c.id = options.id;
        c.kind = options.kind;
        // A bare remote track, so tests see whether the client lets it play.
        c.stream = std::make_shared<webrtc::MediaStream>(options.id);
        c.stream->addTrack(webrtc::MediaStreamTrack::create(
            options.kind, options.kind, true, {}, std::make_shared<webrtc::TrackFeed>(options.kind)));
        return QtFuture::makeReadyFuture(webrtc::Result<PeerConsumer>::success(c));
    }
    QFuture<webrtc::Status> produceData(const mediasoup::DataProducerOptions&) override
    {
        return QtFuture::makeReadyFuture(webrtc::Status::success());
    }
    QFuture<webrtc::Status> consumeData(const mediasoup::DataConsumerOptions&) override
    {
        return QtFuture::makeReadyFuture(webrtc::Status::success());
    }
    void close() override { m_closed = true; }

    // Set by the test to imitate a lost or failed connection; the client reads it through
    // connectionState.
    QString state = QStringLiteral("connected");
    bool holdProduce = false;
    QList<mediasoup::ProducerOptions> produced;
    std::vector<std::pair<std::shared_ptr<QPromise<webrtc::Result<LocalProducer>>>, LocalProducer>> heldProduces;

private:
    QString m_id;
    bool m_send;
    bool m_closed = false;
};

class FakePorts : public RoomMediaPorts {
public:
    std::unique_ptr<MediaSignalling> openSignalling(const QString& peerId, const QString&, std::function<bool()>) override
    {
        auto record = std::make_shared<SignallingRecord>();
        record->peerId = peerId;
        sockets.append(record);
        // The lambda looks up answer at each request, so a test can replace it while a connection
        // is open. It refers to this object, which therefore has to outlive the connections it
        // made.
        return std::make_unique<FakeSignalling>(
            record, [this](const QString& m, const QJsonObject& d) { return answer(m, d); }, openAtOnce);
    }
    std::unique_ptr<MediaTransportPort> createTransport(
        const mediasoup::Device&, bool send, const mediasoup::TransportOptions& options, QString*) override
    {
        // Both directions are created from the same fixture answer by default, so the suffix keeps
        // their ids apart.
        auto t = std::make_unique<FakeTransport>(options.id + (send ? "-send" : "-recv"), send);
        // Copied when the transport is created. To hold or free produces afterwards, set the flag
        // on the transport itself.
        t->holdProduce = holdProduce;
        (send ? sendTransport : recvTransport) = t.get();
        return t;
    }
    // Captures of bare tracks (no device behind them); the answer may be held back until released.
    QFuture<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>> getUserMedia(const webrtc::MediaConstraints& c) override
    {
        using R = webrtc::Result<std::shared_ptr<webrtc::MediaStream>>;
        // A failing capture takes no number and leaves lastStream as it was.
        if (!captureError.isEmpty())
            return QtFuture::makeReadyFuture(R::failure(captureError));
        auto stream = std::make_shared<webrtc::MediaStream>(QStringLiteral("capture-%1").arg(++captures));
        // A stream gets exactly one track: video if the constraints ask for it, otherwise audio.
        const QString kind = c.video ? QStringLiteral("video") : QStringLiteral("audio");
        stream->addTrack(webrtc::MediaStreamTrack::create(
            kind, QStringLiteral("test ") + kind, false, {}, std::make_shared<webrtc::TrackFeed>(kind)));
        // Set even when the answer is held, so a test can look at the track before the client
        // receives it.
        lastStream = stream;
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        if (holdCapture) {
            heldCaptures.push_back({promise, R::success(stream)});
        } else {
            promise->addResult(R::success(stream));
            promise->finish();
        }
        return promise->future();
    }
    void releaseCaptures()
    {
        // Each held capture was stored with its finished result, so changing captureError in
        // between does not alter it.
        for (auto& [promise, result] : heldCaptures) {
            promise->addResult(result);
            promise->finish();
        }
        heldCaptures.clear();
    }
    void selectAudioOutput(const QString& id) override { outputs << id; }
    QFuture<webrtc::Status> switchCamera(const std::shared_ptr<webrtc::MediaStreamTrack>&) override
    {
        ++cameraSwitches;
        return QtFuture::makeReadyFuture(webrtc::Status::success());
    }

    // The same reports for every producer and consumer, or the failure when statsError is set.
    QFuture<webrtc::Result<QJsonArray>> producerStats(const LocalProducer& p) override { return stats(p.id); }
    QFuture<webrtc::Result<QJsonArray>> consumerStats(const PeerConsumer& c) override { return stats(c.id); }
    QFuture<webrtc::Result<QJsonArray>> stats(const QString& id)
    {
        // Noted on failure too, so a test can count the questions asked whatever the outcome.
        statsAsked << id;
        using R = webrtc::Result<QJsonArray>;
        return QtFuture::makeReadyFuture(statsError.isEmpty() ? R::success(statsReports) : R::failure(statsError));
    }

    // Every method answered as a real server would, unless the test replaces answer.
    static QJsonObject fixture(const char* name)
    {
        // The folder comes from a build definition. A file that cannot be read gives an empty
        // object, and no error is raised here.
        QFile f(QStringLiteral(MORVEX_MEDIASOUP_FIXTURES "/") + QLatin1String(name));
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // Unknown methods get an empty object, which counts as success. The lambda points to this
    // object for joinPeers, read at the moment of the join, so the list must be filled before
    // that.
    std::function<FakeAnswer(const QString&, const QJsonObject&)> answer = [this](const QString& method, const QJsonObject&) {
        if (method == QLatin1String("getRouterRtpCapabilities"))
            return FakeAnswer::of(fixture("router_rtp_capabilities.json"));
        if (method == QLatin1String("createWebRtcTransport"))
            return FakeAnswer::of(fixture("transport_info.json"));
        if (method == QLatin1String("join"))
            return FakeAnswer::of(QJsonObject{{QStringLiteral("peers"), joinPeers}});
        return FakeAnswer::of(QJsonObject{});
    };

    // One record for each connection opened, in order, so after a reconnect the newest is last and
    // the old one can still be examined.
    QList<std::shared_ptr<SignallingRecord>> sockets;
    QJsonArray joinPeers;
    // When false, the connection stays silent until the test calls onOpen or onFail from its
    // record.
    bool openAtOnce = true;
    bool holdCapture = false;
    QString captureError; // set: every capture fails with it, as the engine's would
    bool holdProduce = false;
    int captures = 0;
    int cameraSwitches = 0;
    QStringList outputs;
    QJsonArray statsReports;
    QString statsError;
    QStringList statsAsked;
    std::shared_ptr<webrtc::MediaStream> lastStream;
    std::vector<std::pair<std::shared_ptr<QPromise<webrtc::Result<std::shared_ptr<webrtc::MediaStream>>>>,
        webrtc::Result<std::shared_ptr<webrtc::MediaStream>>>>
        heldCaptures;
    // Points to the newest transport of each direction. The client owns it, and the pointer turns
    // null once the client destroys it.
    QPointer<FakeTransport> sendTransport;
    QPointer<FakeTransport> recvTransport;
};
