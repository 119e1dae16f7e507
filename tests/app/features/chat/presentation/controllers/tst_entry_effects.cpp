// Room-entry effects: reading the server's payloads, the sound and room-on-screen settings, the
// one queue of the run with injected media, sound and shortened durations, and the real download
// cache and libmpv player against a small HTTP server.

#include "features/chat/presentation/controllers/profile_entry_effect.h"
#include "features/chat/presentation/controllers/profile_entry_effect_coordinator.h"
#include "features/chat/presentation/controllers/profile_entry_effect_media.h"

#include "core/constants/api_url.h"
#include "core/functions/console.h"
#include "core/model/room_model.h"
#include "features/chat/data/session/room_session.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QPromise>
#include <QtCore/QStandardPaths>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// How a fake answers a load. Data rows carry it as an int, since that needs no metatype
// registration, and cast it back in the test.
enum class Outcome { Ok, Fail, Never };

// Media whose loads succeed, fail or never answer, by address.
class FakeMedia : public ProfileEntryEffectMedia {
public:
    // Keyed by the full address that the coordinator passes on, so a test inserts rest("fx/a.png")
    // and not the short path in the payload.
    QHash<QString, Outcome> outcomes; // default Ok
    // Both logs keep the order of the calls and include loads that fail or never answer.
    QStringList downloads;
    QStringList images;

    // Invents a cache path from the file name alone, so an address ending in "fx/s.mp3" becomes
    // "/cache/s.mp3". No such file exists; only the path is compared.
    static QString localFor(const QString& address) { return QStringLiteral("/cache/") + QUrl(address).fileName(); }

    QFuture<Result<QString>> download(const QString& address) override
    {
        downloads.append(address);
        return answer<QString>(address, localFor(address));
    }
    QFuture<Result<QUrl>> loadImage(const QString& address) override
    {
        images.append(address);
        return answer<QUrl>(address, QUrl::fromLocalFile(localFor(address)));
    }

private:
    // Success and failure come back as futures that are already finished, so only the Never
    // outcome makes the coordinator reach its time limits.
    template <typename T>
    QFuture<Result<T>> answer(const QString& address, const T& value)
    {
        switch (outcomes.value(address, Outcome::Ok)) {
        case Outcome::Ok:
            return QtFuture::makeReadyFuture(Result<T>::success(value));
        case Outcome::Fail:
            return QtFuture::makeReadyFuture(Result<T>::failure(QStringLiteral("HTTP 404")));
        case Outcome::Never:
            break;
        }
        // A QPromise destroyed before it finishes cancels its future, which would end the wait.
        // The fake therefore holds on to the promise for its own lifetime.
        auto promise = std::make_shared<QPromise<Result<T>>>();
        promise->start();
        m_held.append(promise);
        return promise->future();
    }
    // shared_ptr<void> lets one list hold promises of both result types and still destroy each one
    // correctly.
    QList<std::shared_ptr<void>> m_held;
};

class FakeAudio : public ProfileEntryEffectAudio {
public:
    // Read when load is called, so it has to be set before the effect is enqueued.
    Outcome loadOutcome = Outcome::Ok;
    // Every player call in order, in a form such as "load /cache/s.mp3 local". Tests compare the
    // whole list, so an extra stop or a missing play shows up.
    QStringList calls;

    QFuture<VoidResult> load(const QString& source, bool localFile) override
    {
        calls.append(QStringLiteral("load %1 %2").arg(source, localFile ? "local" : "remote"));
        if (loadOutcome == Outcome::Ok)
            return QtFuture::makeReadyFuture(VoidResult::success({}));
        if (loadOutcome == Outcome::Fail)
            return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("no such file")));
        // Kept in m_held for the same reason as the unanswered media loads: dropping the promise
        // would finish the future.
        auto promise = std::make_shared<QPromise<VoidResult>>();
        promise->start();
        m_held.append(promise);
        return promise->future();
    }
    void play() override { calls.append(QStringLiteral("play")); }
    VoidResult stop() override
    {
        calls.append(QStringLiteral("stop"));
        return VoidResult::success({});
    }
    // Matches by prefix, so "load" counts the loads of any source.
    int count(const QString& prefix) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
    }

private:
    QList<std::shared_ptr<QPromise<VoidResult>>> m_held;
};

// Builds a payload as the server would send it. The default of 2000 ms is the shortest duration
// the reader leaves unchanged.
QJsonObject payload(const QString& eventId, const QString& roomId, const QString& media, int durationMs = 2000,
                    const QJsonObject& extra = {})
{
    QJsonObject p{{"event_id", eventId}, {"room_id", roomId}, {"media_url", media}, {"duration_ms", durationMs}};
    // Extra fields go in last and replace a standard field of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// Makes this the public room on screen. The visibility rules read the session, so this is also how
// a test leaves one room for another.
void showRoom(const QString& id)
{
    RoomModel room;
    room.id = id;
    RoomSession::instance().roomModel = room;
}

// What the room views saw: each change of the current effect with its time.
struct Shown {
    // A snapshot taken while the signal is being delivered. Sound and source have to be copied
    // then, since the coordinator has moved on by the time a test looks.
    struct Change {
        QString eventId; // "none" between effects
        qint64 atMs = 0;
        bool sound = false;
        QUrl source;
    };
    QList<Change> changes;
    QElapsedTimer clock;

    // The connected function keeps a pointer to this object, so a Shown must stay where it is for
    // as long as the coordinator can emit.
    explicit Shown(ProfileEntryEffectCoordinator& c)
    {
        clock.start();
        QObject::connect(&c, &ProfileEntryEffectCoordinator::currentEffectChanged, &c, [this, &c] {
            changes.append({c.currentEffect() ? c.currentEffect()->eventId : QStringLiteral("none"), clock.elapsed(),
                            c.soundEnabled(), c.mediaSource()});
        });
    }
    // An effect that came and went reads as its id followed by "none", so {"a", "none", "b",
    // "none"} also proves that the two never overlapped.
    QStringList ids() const
    {
        QStringList list;
        for (const Change& change : changes)
            list.append(change.eventId);
        return list;
    }
    // How long the effect stayed, from its appearance to the next change.
    qint64 durationOf(const QString& eventId) const
    {
        // Stops one short of the end, because the last change has nothing after it to measure
        // against. An effect that never appeared, or is still showing, gives -1.
        for (qsizetype i = 0; i + 1 < changes.size(); ++i) {
            if (changes.at(i).eventId == eventId)
                return changes.at(i + 1).atMs - changes.at(i).atMs;
        }
        return -1;
    }
};

// Captures console lines for the length of a scope. The earlier sink comes back in the destructor,
// so a test that returns early on a failed check does not leave its capture installed.
struct Console {
    QStringList lines;
    ConsoleSink old;
    Console() { old = setConsoleSink([this](const QString& line) { lines.append(line); }); }
    ~Console() { setConsoleSink(old); }
    // Compares whole lines, not parts of them, so expected messages must be spelled out in full.
    bool has(const QString& text) const { return lines.contains(text); }
};

// Serves files by path and counts the requests; anything else is 404. An unsized file is sent
// without a length, ended by the connection's close; a trickled path announces a long body and
// sends one byte of it every 100 ms, noting when the client closes the connection first.
class FileServer : public QObject {
public:
    // Paths are keys with their leading slash and without the host, as they stand in the request
    // line.
    QHash<QString, QByteArray> files;
    QHash<QString, QByteArray> unsized;
    QSet<QString> trickled;
    QStringList closedByClient;
    // Counts requests whose header arrived in full, including those answered with 404. An
    // unchanged count is how tests recognise an answer from the cache.
    int requests = 0;

    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so all of them
            // are taken.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    // A request can arrive in pieces. The bytes are gathered per socket until the
                    // blank line that ends the header.
                    m_buffers[socket] += socket->readAll();
                    if (!m_buffers[socket].contains("\r\n\r\n"))
                        return;
                    // Taking the entry out also stops the map from keeping a key for a socket that
                    // is about to be deleted.
                    const QByteArray request = m_buffers.take(socket);
                    // The second word of the request line is the path: "GET /fx/pic.png HTTP/1.1"
                    // gives "/fx/pic.png". A line without one gives an empty path and ends as a
                    // 404.
                    const QString path = QString::fromUtf8(request.split(' ').value(1));
                    ++requests;
                    if (trickled.contains(path)) {
                        trickle(socket, path);
                        return;
                    }
                    if (unsized.contains(path)) {
                        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + unsized.value(path));
                        // disconnectFromHost sends what is still buffered before it closes. The
                        // close is also the only sign to the client that this body is complete.
                        socket->disconnectFromHost();
                        return;
                    }
                    const bool found = files.contains(path);
                    const QByteArray body = files.value(path);
                    // An unknown path has an empty body, so the 404 goes out with a length of 0.
                    socket->write(QByteArray("HTTP/1.1 ") + (found ? "200 OK" : "404 Not Found") +
                                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is named, so the system picks a free one. url() therefore only gives a usable
        // address after listen() has succeeded.
        return m_server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path); }

private:
    void trickle(QTcpSocket* socket, const QString& path)
    {
        // A thousand bytes at one every 100 ms would take 100 s, far longer than any test waits,
        // so the transfer can only end from the client's side.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
        // The timer belongs to the socket and goes with it, so nothing is written after the
        // connection has been deleted.
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(100);
        // The server never closes a trickled connection itself, so a disconnect here is the
        // client's doing.
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, path] { closedByClient.append(path); });
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// The result of a future that the event loop completes.
template <typename T>
T awaited(QFuture<T> future)
{
    // The file server runs on this same thread, so the event loop has to turn for it to answer at
    // all. Calling result() straight away would block the very side that is being waited for.
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 10000)
        QTest::qWait(5);
    return future.result();
}

QByteArray png()
{
    // A real picture made in memory, since the tests of the actual cache need bytes that decode.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor("#7E57C2"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestEntryEffects : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeMedia> m_media;
    // Both fakes are replaced on every coordinator() call and shared with the new coordinator.
    // Outcomes must be set after that call and before the payload they concern is enqueued.
    std::shared_ptr<FakeAudio> m_audio;

    // Durations at 2 %: 2 s → 40 ms, 10 s → 200 ms.
    std::unique_ptr<ProfileEntryEffectCoordinator> coordinator(int mediaTimeoutMs = 80, int audioTimeoutMs = 60,
                                                               double durationScale = 0.02)
    {
        m_media = std::make_shared<FakeMedia>();
        m_audio = std::make_shared<FakeAudio>();
        ProfileEntryEffectTimings timings;
        // The scale applies to how long effects stay, not to these limits: they are real
        // milliseconds, and the log names them as given, for example "timed out after 80 ms".
        timings.mediaTimeoutMs = mediaTimeoutMs;
        timings.audioTimeoutMs = audioTimeoutMs;
        timings.durationScale = durationScale;
        return std::make_unique<ProfileEntryEffectCoordinator>(m_media, m_audio, timings);
    }

    // Gives the form in which addresses reach the media and audio objects. Payloads say
    // "fx/a.png", while logs and outcomes use rest("fx/a.png").
    QString rest(const QString& path) const { return ApiUrl::mediaUrl(path); }

private slots:
    // Sends standard paths to Qt's test locations, so that a run leaves the user's own data alone.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // The session is a singleton and outlives each test. Without the reset, a setting or
        // meeting flag from one row would carry over into the next.
        RoomSession::resetForTests();
        showRoom(QStringLiteral("room-1"));
    }

    // --- reading payloads ---

    void payloadReading_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("sound");
        // The ids arrive with spaces around them.
        auto with = [](const QJsonObject& fields) {
            QJsonObject p{{"event_id", " e1 "}, {"room_id", " room-1 "}};
            // Fields given by the row are added after the ids and could replace them.
            for (auto it = fields.begin(); it != fields.end(); ++it)
                p.insert(it.key(), it.value());
            return p;
        };
        // Durations are held between 2000 and 10000 ms: 500 becomes 2000, and 60000 in the next
        // row becomes 10000.
        QTest::newRow("short duration is raised to 2 s")
            << with({{"media_url", "fx/a.png"}, {"duration_ms", 500}}) << true << 2000 << false << "fx/a.png" << "";
        QTest::newRow("long duration is cut to 10 s")
            << with({{"media_url", "fx/a.png"}, {"duration_ms", 60000}}) << true << 10000 << false << "fx/a.png" << "";
        // Text that is not a number counts as a missing duration and gets the default of 2500 ms,
        // not the lower bound.
        QTest::newRow("unreadable duration is 2.5 s")
            << with({{"media_url", "fx/a.png"}, {"duration_ms", "soon"}}) << true << 2500 << false << "fx/a.png" << "";
        QTest::newRow("missing duration is 2.5 s") << with({{"media_url", "fx/a.png"}}) << true << 2500 << false << "fx/a.png" << "";
        QTest::newRow("duration as text")
            << with({{"media_url", "fx/a.png"}, {"duration_ms", "3000"}}) << true << 3000 << false << "fx/a.png" << "";
        // Only the path decides the type, in any letter case. The query and fragment are ignored
        // for that but stay in the address.
        QTest::newRow("capital WEBM with a query is a video")
            << with({{"media_url", "https://cdn.example.org/fx/Clip.WEBM?v=2#t"}}) << true << 2500 << true
            << "https://cdn.example.org/fx/Clip.WEBM?v=2#t" << "";
        // The stated type is trimmed and compared without case, so " IMAGE " makes even an .mp4
        // address a picture.
        QTest::newRow("media_type wins over the extension")
            << with({{"media_url", "fx/a.mp4"}, {"media_type", " IMAGE "}}) << true << 2500 << false << "fx/a.mp4" << "";
        // A null media_url counts as absent, and image_url takes its place.
        QTest::newRow("image_url when media_url is null")
            << with({{"media_url", QJsonValue::Null}, {"image_url", "fx/b.png"}, {"sound_url", "fx/s.mp3"}}) << true << 2500
            << false << "fx/b.png" << "fx/s.mp3";
        // For invalid payloads the remaining columns are fillers; the test returns before it reads
        // them.
        QTest::newRow("no event id") << QJsonObject{{"room_id", "room-1"}, {"media_url", "fx/a.png"}} << false << 0 << false
                                     << "" << "";
        QTest::newRow("blank room id") << QJsonObject{{"event_id", "e1"}, {"room_id", "  "}, {"media_url", "fx/a.png"}}
                                       << false << 0 << false << "" << "";
        QTest::newRow("no media") << with({}) << false << 0 << false << "" << "";
        QTest::newRow("local file media is refused") << with({{"media_url", "file:///etc/passwd"}}) << false << 0 << false
                                                     << "" << "";
        // Only the main medium decides whether an effect is valid. A refused sound address costs
        // the sound and nothing else.
        QTest::newRow("unsafe sound is dropped, the picture stays")
            << with({{"media_url", "fx/a.png"}, {"sound_url", "file:///tmp/x.wav"}}) << true << 2500 << false << "fx/a.png"
            << "";
    }
    void payloadReading()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, valid);
        QFETCH(int, durationMs);
        QFETCH(bool, video);
        QFETCH(QString, media);
        QFETCH(QString, sound);
        const std::optional<ProfileEntryEffect> effect = profileEntryEffectFromPayload(json);
        QCOMPARE(effect.has_value(), valid);
        if (!valid)
            return;
        // The payload carried " e1 " and " room-1 ", so this also checks that ids are trimmed
        // before they are compared anywhere.
        QCOMPARE(effect->eventId, QStringLiteral("e1"));
        QCOMPARE(effect->roomId, QStringLiteral("room-1"));
        QCOMPARE(effect->durationMs, durationMs);
        QCOMPARE(effect->mediaType, video ? ProfileEntryMediaType::video : ProfileEntryMediaType::image);
        QCOMPARE(effect->mediaUrl, rest(media));
        QCOMPARE(effect->soundUrl, sound.isEmpty() ? QString() : rest(sound));
        // Only pictures get a provider, and straight after reading it is still the remote address.
        QCOMPARE(effect->imageProvider, video ? std::nullopt : std::optional<QUrl>(QUrl(rest(media))));
        // Reading fetches nothing, so there is no local path yet.
        QCOMPARE(effect->localMediaPath, QString());
    }

    void payloadThatIsNotAMap_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("null") << QJsonValue();
        QTest::newRow("text") << QJsonValue("e1");
        // A list is refused as a whole; an object inside it is not looked for.
        QTest::newRow("list") << QJsonValue(QJsonArray{QJsonObject{{"event_id", "e1"}}});
        QTest::newRow("number") << QJsonValue(4);
    }
    void payloadThatIsNotAMap()
    {
        QFETCH(QJsonValue, value);
        QVERIFY(!profileEntryEffectFromPayload(value));
    }

    // --- settings ---

    void soundPreference_data()
    {
        // Sound needs FES to read "true" and RSN not to read "true", both in any letter case. An
        // empty FES counts as off.
        QTest::addColumn<QString>("fes");
        QTest::addColumn<QString>("rsn");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("defaults") << "true" << "false" << true;
        QTest::newRow("FES in capitals") << "TRUE" << "false" << true;
        QTest::newRow("FES off in capitals") << "FALSE" << "false" << false;
        QTest::newRow("all app sounds off") << "true" << "True" << false;
        QTest::newRow("FES empty") << "" << "false" << false;
    }
    void soundPreference()
    {
        QFETCH(QString, fes);
        QFETCH(QString, rsn);
        QFETCH(bool, enabled);
        // Both settings are written in every row, so no row leans on a default.
        QVERIFY(RoomSession::instance().setGeneralSettingValue("FES", fes));
        QVERIFY(RoomSession::instance().setGeneralSettingValue("RSN", rsn));
        QCOMPARE(isProfileEntryEffectSoundEnabled(), enabled);
    }

    void roomOnScreen_data()
    {
        QTest::addColumn<bool>("meetingUi");
        QTest::addColumn<bool>("inMeeting");
        QTest::addColumn<bool>("hasMeetingRoom");
        QTest::addColumn<QString>("visible"); // null: none
        // Having a meeting room is not enough: without either meeting flag the public room remains
        // the visible one.
        QTest::newRow("public room") << false << false << true << "room-1";
        QTest::newRow("meeting view") << true << false << true << "meet-1";
        QTest::newRow("in a meeting") << false << true << true << "meet-1";
        // A null QString stands for "no room", which differs from an empty id. The public room is
        // not used as a substitute when the meeting has no record.
        QTest::newRow("meeting without its record") << true << false << false << QString();
    }
    void roomOnScreen()
    {
        QFETCH(bool, meetingUi);
        QFETCH(bool, inMeeting);
        QFETCH(bool, hasMeetingRoom);
        QFETCH(QString, visible);
        RoomSession& session = RoomSession::instance();
        if (hasMeetingRoom) {
            RoomModel meeting;
            meeting.id = QStringLiteral("meet-1");
            session.setMeetingRoomModel(meeting);
        }
        // Either flag alone switches the visible room to the meeting's; the rows set them one at a
        // time.
        session.meetingUiActive = meetingUi;
        session.setIsMeetingFlagOnly(inMeeting);
        QCOMPARE(visibleProfileEntryEffectRoomId(), visible.isNull() ? std::nullopt : std::optional<QString>(visible));
        // The id is given with spaces to show that it is trimmed. Only the first row expects
        // room-1 to be visible.
        QCOMPARE(isProfileEntryEffectRoomVisible(QStringLiteral(" room-1 ")), visible == QLatin1String("room-1"));
        // With the public room gone and both flags off there is no visible room at all.
        RoomSession::instance().roomModel.reset();
        session.meetingUiActive = false;
        session.setIsMeetingFlagOnly(false);
        QCOMPARE(visibleProfileEntryEffectRoomId(), std::nullopt);
        // An empty id must not match the absence of a room, or effects without a proper room would
        // pass as visible.
        QVERIFY(!isProfileEntryEffectRoomVisible(QString()));
    }

    // --- the queue ---

    // One effect at a time, each for its own (clamped) duration, in arrival order.
    void effectsFollowOneAnother()
    {
        auto c = coordinator();
        Shown shown(*c);
        // 500 ms is raised to 2 s and shown for 40 ms. The next payload is cut to 10 s and shown
        // for 200 ms, and the third keeps its 2.5 s and stays 50 ms.
        c->enqueuePayload(payload("a", "room-1", "fx/a.png", 500), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("b", "room-1", "fx/b.png", 60000), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("c", "room-1", "fx/c.png", 2500), QStringLiteral("room-1"), false);
        // The first payload leaves the queue within the enqueue call itself, so only the two that
        // wait are counted.
        QCOMPARE(c->queuedCount(), 2); // a is being prepared already
        QTRY_COMPARE_WITH_TIMEOUT(shown.ids(), (QStringList{"a", "none", "b", "none", "c", "none"}), 3000);
        // The bounds lie a little under 40, 200 and 50 ms to allow for a timer that fires slightly
        // early. There is no upper bound, since a busy machine only makes an effect last longer.
        QVERIFY(shown.durationOf("a") >= 38);
        QVERIFY(shown.durationOf("b") >= 195);
        QVERIFY(shown.durationOf("c") >= 48);
        QVERIFY(shown.durationOf("b") > shown.durationOf("a"));
        QVERIFY(!c->isDraining());
        // Each picture is loaded once, in the order the payloads came in.
        QCOMPARE(m_media->images, (QStringList{rest("fx/a.png"), rest("fx/b.png"), rest("fx/c.png")}));
        // The view shows the loaded picture.
        QCOMPARE(shown.changes.first().source, QUrl::fromLocalFile("/cache/a.png"));
    }

    void whatIsQueued_data()
    {
        // A payload is taken only if a room is given and it equals the effect's own room. Unless
        // it is the initial entry, that room must also be the one on screen.
        QTest::addColumn<QString>("roomGiven");
        QTest::addColumn<QString>("effectRoom");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<bool>("queued");
        QTest::newRow("room on screen") << "room-1" << "room-1" << false << true;
        QTest::newRow("another room") << "room-2" << "room-2" << false << false;
        // The user's own entry may be announced before the session shows the new room, so the
        // initial flag lifts the on-screen condition. It does not lift the match between the two
        // rooms, as the next row shows.
        QTest::newRow("another room, own entry") << "room-2" << "room-2" << true << true;
        QTest::newRow("effect of another room than given") << "room-1" << "room-2" << true << false;
        QTest::newRow("no room given") << "" << "room-1" << true << false;
    }
    void whatIsQueued()
    {
        QFETCH(QString, roomGiven);
        QFETCH(QString, effectRoom);
        QFETCH(bool, initial);
        QFETCH(bool, queued);
        auto c = coordinator();
        Shown shown(*c);
        c->enqueuePayload(payload("e1", effectRoom, "fx/a.png"), roomGiven.isEmpty() ? std::nullopt : std::optional<QString>(roomGiven), initial);
        // The picture load starts inside enqueuePayload, so acceptance can be read off at once,
        // without waiting for the effect to appear.
        QCOMPARE(m_media->images.size(), queued ? 1 : 0);
        QTRY_COMPARE(shown.ids(), queued ? (QStringList{"e1", "none"}) : QStringList());
    }

    void theSamePayloadIsShownOnce()
    {
        auto c = coordinator();
        Shown shown(*c);
        const QJsonObject p = payload("e1", "room-1", "fx/a.png");
        c->enqueuePayload(p, QStringLiteral("room-1"), false);
        c->enqueuePayload(p, QStringLiteral("room-1"), false);
        QTRY_COMPARE(shown.ids(), (QStringList{"e1", "none"}));
        // The initial flag does not get a payload past the check for ones already seen.
        c->enqueuePayload(p, QStringLiteral("room-1"), true);
        // An effect would be over after 40 ms, so 100 ms is enough for a wrongly accepted one to
        // show up.
        QTest::qWait(100);
        QCOMPARE(shown.ids(), (QStringList{"e1", "none"}));
        QCOMPARE(m_media->images.size(), 1);
    }

    // A non-initial effect is dropped when its room is no longer on screen by its turn.
    void roomLeftWhileWaiting()
    {
        auto c = coordinator();
        Shown shown(*c);
        // Ten seconds scale to 200 ms, which leaves time to change the room while this effect is
        // still on show.
        c->enqueuePayload(payload("a", "room-1", "fx/a.png", 10000), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("b", "room-1", "fx/b.png"), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("mine", "room-1", "fx/m.png"), QStringLiteral("room-1"), true);
        QTRY_COMPARE(shown.ids(), (QStringList{"a"}));
        // The room is checked again when an entry's turn comes. By then b has lost its room, while
        // "mine" was enqueued as initial and is exempt.
        showRoom(QStringLiteral("room-9"));
        QTRY_COMPARE_WITH_TIMEOUT(shown.ids(), (QStringList{"a", "none", "mine", "none"}), 2000);
    }

    // Leaving a room hides its effect at once; the next room's effect follows.
    void clearRoomEndsTheShownEffect()
    {
        auto c = coordinator(80, 60, 0.1); // a stays 1 s
        Shown shown(*c);
        c->enqueuePayload(payload("a", "room-1", "fx/a.png", 10000), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("a2", "room-1", "fx/a2.png"), QStringLiteral("room-1"), false);
        // Room-2 is not on screen, so this entry is accepted only because it is initial.
        c->enqueuePayload(payload("next", "room-2", "fx/n.png"), QStringLiteral("room-2"), true);
        QTRY_COMPARE(shown.ids(), (QStringList{"a"}));
        const qint64 shownAt = shown.changes.first().atMs;
        // Emptied so that the stop counted below can only come from clearRoom.
        m_audio->calls.clear();
        c->clearRoom(QStringLiteral(" room-1 "));
        // Compared without waiting: the effect must be gone by the time clearRoom returns, not at
        // the next turn of the event loop.
        QCOMPARE(shown.ids(), (QStringList{"a", "none"})); // at once
        QCOMPARE(c->currentEffect(), std::nullopt);
        QVERIFY(m_audio->count("stop") >= 1);
        // Only entries of the cleared room are removed; the one for room-2 keeps its place.
        QCOMPARE(c->queuedCount(), 1); // a2 is gone
        QTRY_COMPARE(shown.ids(), (QStringList{"a", "none", "next"}));
        // Left alone, the first effect would stay for 1000 ms. A start within 500 ms shows that
        // clearing cut the wait short.
        QVERIFY(shown.changes.at(2).atMs - shownAt < 500); // well before a's second was over
        QTRY_COMPARE(shown.ids(), (QStringList{"a", "none", "next", "none"}));
        // Accepted entries stay seen after the room is cleared.
        c->enqueuePayload(payload("a2", "room-1", "fx/a2.png"), QStringLiteral("room-1"), true);
        // Loads begin when a payload is accepted, so a, a2 and next make three, although a2 was
        // never shown. A fourth would mean that a2 had been accepted again.
        QCOMPARE(m_media->images.size(), 3);
        // An empty room id clears nothing.
        c->clearRoom(std::nullopt);
        c->clearRoom(QStringLiteral("  "));
    }

    void clearRoomSkipsTheEntryBeingPrepared()
    {
        // A media limit of 500 ms keeps the first entry in preparation long enough to be cleared
        // in the middle of it.
        auto c = coordinator(500);
        Shown shown(*c);
        Console console;
        std::shared_ptr<FakeMedia> media = m_media;
        media->outcomes.insert(rest("fx/slow.png"), Outcome::Never);
        c->enqueuePayload(payload("slow", "room-1", "fx/slow.png"), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("b", "room-1", "fx/b.png"), QStringLiteral("room-1"), false);
        c->clearRoom(QStringLiteral("room-1"));
        // Waits beyond the 500 ms limit, so an entry that came back to life when its load timed
        // out would be noticed.
        QTest::qWait(650);
        QCOMPARE(shown.ids(), QStringList{});
        // The queue has to come to rest as well; a run stuck on the cleared entry would hold up
        // every later effect.
        QVERIFY(!c->isDraining());
    }

    // Sound: preloaded for pictures when allowed, played while shown, stopped after.
    void separateSound_data()
    {
        QTest::addColumn<QString>("fes");
        QTest::addColumn<int>("soundDownload"); // Outcome
        QTest::addColumn<int>("audioLoad");     // Outcome
        QTest::addColumn<QStringList>("audio"); // the player calls while and after shown
        QTest::addColumn<bool>("soundEnabled");
        QTest::addColumn<QString>("log");
        const QString local = QStringLiteral("load /cache/s.mp3 local");
        QTest::newRow("cached sound plays") << "true" << int(Outcome::Ok) << int(Outcome::Ok)
                                            << QStringList{"stop", local, "play", "stop"} << true << QString();
        // If the download fails, the player gets the remote address instead. The %1 is filled in
        // by the test with the full address.
        QTest::newRow("sound download fails: streamed")
            << "true" << int(Outcome::Fail) << int(Outcome::Ok)
            << QStringList{"stop", "load %1 remote", "play", "stop"} << true
            << "[PROFILE_ENTRY_EFFECT] sound preload failed: HTTP 404";
        // soundEnabled reflects the user's setting, not whether a sound could be loaded, so it
        // stays true for an effect shown in silence.
        QTest::newRow("player cannot load: shown silently")
            << "true" << int(Outcome::Ok) << int(Outcome::Fail) << QStringList{"stop", local, "stop"} << true
            << "[PROFILE_ENTRY_EFFECT] audio prepare failed: no such file";
        // The player never answers, so its 60 ms limit ends the wait. The picture is still shown,
        // but play is never called.
        QTest::newRow("player too slow: shown silently")
            << "true" << int(Outcome::Ok) << int(Outcome::Never) << QStringList{"stop", local, "stop"} << true
            << "[PROFILE_ENTRY_EFFECT] audio prepare failed: timed out after 60 ms";
        QTest::newRow("FES off: no sound at all") << "FALSE" << int(Outcome::Ok) << int(Outcome::Ok)
                                                  << QStringList{"stop"} << false << QString();
    }
    void separateSound()
    {
        QFETCH(QString, fes);
        QFETCH(int, soundDownload);
        QFETCH(int, audioLoad);
        QFETCH(QStringList, audio);
        QFETCH(bool, soundEnabled);
        QFETCH(QString, log);
        QVERIFY(RoomSession::instance().setGeneralSettingValue("FES", fes));
        auto c = coordinator();
        // Set after coordinator(), which creates the fakes, and before the payload starts the
        // download.
        m_media->outcomes.insert(rest("fx/s.mp3"), Outcome(soundDownload));
        m_audio->loadOutcome = Outcome(audioLoad);
        Shown shown(*c);
        Console console;
        c->enqueuePayload(payload("e1", "room-1", "fx/a.png", 2000, {{"sound_url", "fx/s.mp3"}}),
                          QStringLiteral("room-1"), false);
        QTRY_COMPARE(shown.ids(), (QStringList{"e1", "none"}));
        QCOMPARE(shown.changes.first().sound, soundEnabled);
        QCOMPARE(c->soundEnabled(), soundEnabled);
        // With sound switched off the file is not even fetched.
        QCOMPARE(m_media->downloads, fes == "FALSE" ? QStringList{} : QStringList{rest("fx/s.mp3")});
        for (QString& call : audio) {
            if (call.contains("%1"))
                call = call.arg(rest("fx/s.mp3"));
        }
        // Compared as soon as "none" has been seen, so the closing stop must have been made by the
        // time that change is announced.
        QCOMPARE(m_audio->calls, audio);
        if (!log.isEmpty())
            QVERIFY2(console.has(log), qPrintable(console.lines.join('\n')));
    }

    // Videos carry no separate sound; their view follows soundEnabled.
    void videoEffects_data()
    {
        QTest::addColumn<int>("download");
        QTest::addColumn<QString>("fes");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<int>("volume");
        QTest::newRow("downloaded, with sound") << int(Outcome::Ok) << "true" << false << 100;
        QTest::newRow("download fails: streamed") << int(Outcome::Fail) << "true" << true << 100;
        // The unanswered download is given up after the 80 ms media limit, and the remote address
        // is played instead.
        QTest::newRow("download too slow: streamed") << int(Outcome::Never) << "true" << true << 100;
        // Switching sound off mutes a video but does not change how it is fetched.
        QTest::newRow("FES off: muted") << int(Outcome::Ok) << "false" << false << 0;
    }
    void videoEffects()
    {
        QFETCH(int, download);
        QFETCH(QString, fes);
        QFETCH(bool, streamed);
        QFETCH(int, volume);
        QVERIFY(RoomSession::instance().setGeneralSettingValue("FES", fes));
        auto c = coordinator();
        m_media->outcomes.insert(rest("fx/v.mp4"), Outcome(download));
        Shown shown(*c);
        Console console;
        int shownVolume = -1;
        bool shownVideo = false;
        // Volume and type have to be read while the effect is current. The guard keeps the later
        // change to "none" from overwriting them.
        connect(c.get(), &ProfileEntryEffectCoordinator::currentEffectChanged, this, [&] {
            if (c->hasEffect()) {
                shownVolume = c->videoVolume();
                shownVideo = c->isVideo();
            }
        });
        // The payload carries a sound on purpose, to show that it is ignored for a video.
        c->enqueuePayload(payload("v1", "room-1", "fx/v.mp4", 2000, {{"sound_url", "fx/s.mp3"}}),
                          QStringLiteral("room-1"), false);
        QTRY_COMPARE(shown.ids(), (QStringList{"v1", "none"}));
        QVERIFY(shownVideo);
        QCOMPARE(shownVolume, volume);
        QCOMPARE(shown.changes.first().source, streamed ? QUrl(rest("fx/v.mp4")) : QUrl::fromLocalFile("/cache/v.mp4"));
        QCOMPARE(m_media->downloads, QStringList{rest("fx/v.mp4")}); // never the sound
        QCOMPARE(m_audio->count("load"), 0);
        QCOMPARE(m_audio->count("play"), 0);
        if (streamed) {
            // Only the start of the line is compared, because its end gives the reason, which
            // differs between a failed and a late download.
            QVERIFY(std::any_of(console.lines.begin(), console.lines.end(), [](const QString& l) {
                return l.startsWith("[PROFILE_ENTRY_EFFECT] video preload failed for v1; falling back to streaming: ");
            }));
        }
    }

    // A picture that does not load within the limit is never shown; the queue goes on.
    void failedPictureIsSkipped_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("log");
        QTest::newRow("load fails") << int(Outcome::Fail) << "[PROFILE_ENTRY_EFFECT] image preload failed for a: HTTP 404";
        QTest::newRow("load too slow")
            << int(Outcome::Never) << "[PROFILE_ENTRY_EFFECT] image preload failed for a: timed out after 80 ms";
    }
    void failedPictureIsSkipped()
    {
        QFETCH(int, outcome);
        QFETCH(QString, log);
        auto c = coordinator();
        // Only the first picture is affected; the second keeps the default outcome and loads at
        // once.
        m_media->outcomes.insert(rest("fx/a.png"), Outcome(outcome));
        Shown shown(*c);
        Console console;
        QElapsedTimer clock;
        clock.start();
        c->enqueuePayload(payload("a", "room-1", "fx/a.png"), QStringLiteral("room-1"), false);
        c->enqueuePayload(payload("b", "room-1", "fx/b.png"), QStringLiteral("room-1"), false);
        // The failed entry leaves no trace in the list, not even a "none" of its own.
        QTRY_COMPARE(shown.ids(), (QStringList{"b", "none"}));
        QVERIFY(console.has(log));
        // The limit is 80 ms, with a little slack for an early timer. The second picture was
        // already loaded during that wait, so it adds no delay of its own.
        if (Outcome(outcome) == Outcome::Never)
            QVERIFY(shown.changes.first().atMs >= 75); // b waited for a's limit, no longer
    }

    void seenKeysAreBounded()
    {
        auto c = coordinator();
        Shown shown(*c);
        Console console;
        // The bound is inclusive, so this enqueues one key more than the coordinator remembers.
        for (int i = 0; i <= ProfileEntryEffectCoordinator::kMaxSeenKeys; ++i) {
            const QString address = QStringLiteral("fx/%1.png").arg(i);
            // Failing loads let the queue run through hundreds of entries without showing any of
            // them.
            m_media->outcomes.insert(rest(address), Outcome::Fail);
            c->enqueuePayload(payload(QString::number(i), "room-1", address), QStringLiteral("room-1"), false);
        }
        QCOMPARE(m_media->images.size(), 513);
        // 513 keys were accepted: the oldest is forgotten, the second is still remembered.
        c->enqueuePayload(payload("1", "room-1", "fx/1.png"), QStringLiteral("room-1"), false);
        // Key 1 has to be tried before key 0. Accepting 0 again adds a key to a full memory and
        // would push out the oldest one, which by then is 1.
        QCOMPARE(m_media->images.size(), 513);
        c->enqueuePayload(payload("0", "room-1", "fx/0.png"), QStringLiteral("room-1"), false);
        // One load more than before: the forgotten key was treated as a new effect.
        QCOMPARE(m_media->images.size(), 514);
        QTRY_VERIFY(!c->isDraining());
        QCOMPARE(shown.ids(), QStringList{});
    }

    void soundPreferenceChange()
    {
        auto c = coordinator();
        QSignalSpy changed(c.get(), &ProfileEntryEffectCoordinator::soundEnabledChanged);
        // Nothing has changed since the coordinator was made, so the call must neither signal nor
        // stop the player.
        c->onSoundPreferenceChanged();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_audio->count("stop"), 0);
        // Writing the setting is not enough by itself; the coordinator compares old and new value
        // when it is told of a change.
        QVERIFY(RoomSession::instance().setGeneralSettingValue("RSN", "true"));
        c->onSoundPreferenceChanged();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!c->soundEnabled());
        QCOMPARE(c->videoVolume(), 0);
        // Switching sound off also stops whatever the player might be playing, even when no effect
        // is shown.
        QCOMPARE(m_audio->count("stop"), 1);
    }

    // --- the real download cache and player ---

    void networkMediaCache()
    {
        FileServer server;
        // A plain download does not look at the content, so these bytes are stored as they are.
        // Only loadImage checks that a file decodes.
        server.files.insert("/fx/clip.mp4", QByteArray("not really a video"));
        server.files.insert("/fx/pic.png", png());
        server.files.insert("/fx/broken.png", QByteArray("garbage"));
        QVERIFY(server.listen());
        QTemporaryDir dir;
        ProfileEntryEffectNetworkMedia media(dir.filePath("cache"));

        const Result<QString> first = awaited(media.download(server.url("/fx/clip.mp4")));
        QVERIFY2(first.isSuccess(), qPrintable(first.isFailure() ? first.error() : QString()));
        QVERIFY(first.value().startsWith(dir.filePath("cache") + '/'));
        // The extension of the address is kept on the cached file.
        QVERIFY(first.value().endsWith(".mp4"));
        QFile file(first.value());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not really a video"));
        // Remembered so that the second download can be shown to have made no request.
        const int requests = server.requests;
        QCOMPARE(awaited(media.download(server.url("/fx/clip.mp4"))).value(), first.value());
        QCOMPARE(server.requests, requests); // from the cache

        const Result<QUrl> picture = awaited(media.loadImage(server.url("/fx/pic.png")));
        QVERIFY(picture.isSuccess());
        QVERIFY(!QImage(picture.value().toLocalFile()).isNull());

        // The cache path follows from the address alone and can be asked for before anything has
        // been downloaded.
        const QString brokenFile = media.cacheFileFor(server.url("/fx/broken.png"));
        QVERIFY(awaited(media.loadImage(server.url("/fx/broken.png"))).isFailure());
        QVERIFY(!QFile::exists(brokenFile)); // not served from the cache next time

        const Result<QString> missing = awaited(media.download(server.url("/fx/none.png")));
        QVERIFY(missing.isFailure());
        QCOMPARE(missing.error(), QStringLiteral("HTTP 404"));
        // Addresses other than web ones are refused before any connection is made, so the server's
        // count must not move.
        const int before = server.requests;
        QVERIFY(awaited(media.download(QStringLiteral("file:///etc/passwd"))).isFailure());
        QVERIFY(awaited(media.download(QStringLiteral("ftp://127.0.0.1/x"))).isFailure());
        QCOMPARE(server.requests, before);
        // Names in the cache come from a hash, never from the address.
        QVERIFY(!media.cacheFileFor(server.url("/x/../../etc/passwd")).contains(".."));
    }

    // Other members name these files: a download stops at the size cap, whether or not the
    // server says the length, and at the time limit, however slowly bytes keep coming.
    void downloadLimits_data()
    {
        QTest::addColumn<QString>("kind"); // "sized", "unsized" or "trickled"
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("error"); // empty: stored
        // The same 65536 bytes are passed to the media object in the test and appear in the
        // expected error text.
        constexpr int cap = 64 * 1024;
        QTest::newRow("at the cap") << "sized" << cap << QString();
        // The limit itself is allowed; a single byte more is refused.
        QTest::newRow("length over the cap") << "sized" << cap + 1 << "answer larger than 65536 bytes";
        QTest::newRow("no length, at the cap") << "unsized" << cap << QString();
        // No length is announced here, so the excess can only be noticed while the body is coming
        // in.
        QTest::newRow("no length, over the cap") << "unsized" << 4 * cap << "answer larger than 65536 bytes";
        QTest::newRow("trickled past the time limit") << "trickled" << 0 << "request timed out";
    }
    void downloadLimits()
    {
        QFETCH(QString, kind);
        QFETCH(int, bytes);
        QFETCH(QString, error);
        FileServer server;
        const QString path = QStringLiteral("/fx/clip.mp4");
        const QByteArray body(bytes, 'v');
        // The path goes into just one of the server's three collections, which decides how it is
        // served.
        if (kind == "sized")
            server.files.insert(path, body);
        else if (kind == "unsized")
            server.unsized.insert(path, body);
        else
            server.trickled.insert(path);
        QVERIFY(server.listen());
        QTemporaryDir dir;
        // The values are a time limit of 2000 ms, the size cap in bytes, and the cache bound of 8
        // files, where -1 sets no limit on the total bytes.
        ProfileEntryEffectNetworkMedia media(dir.filePath("cache"), {2000, 64 * 1024, {8, -1}});
        QFuture<Result<QString>> download = media.download(server.url(path));
        // The trickled body would need 100 s, so finishing within 15 s means the client ended it.
        // New bytes must not restart the time limit.
        QTRY_VERIFY_WITH_TIMEOUT(download.isFinished(), 15000);
        const Result<QString> r = download.result();
        QCOMPARE(r.isFailure() ? r.error() : QString(), error);
        const QString cached = media.cacheFileFor(server.url(path));
        // QFileInfo gives a missing file the size 0, so for a refused download this also shows
        // that no partial file stays under the cache name.
        QCOMPARE(QFileInfo(cached).size(), error.isEmpty() ? qint64(bytes) : 0);
        if (kind == "trickled") // the server sees the connection go
            QTRY_COMPARE_WITH_TIMEOUT(server.closedByClient, QStringList{path}, 10000);
    }

    // The cache keeps the newest files within its bound; the file just stored always stays.
    void cacheBound_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QList<int>>("kept"); // of files 1 to 5, stored in turn, each 10 bytes
        // With -1 the total size is not limited, and the count alone decides: the three newest
        // stay.
        QTest::newRow("count") << 3 << qint64(-1) << QList<int>{3, 4, 5};
        // Two files make 20 bytes and fit within 25, while a third would make 30.
        QTest::newRow("bytes") << 10 << qint64(25) << QList<int>{4, 5};
        // Even one file of 10 bytes exceeds the bound of 5, yet the newest is kept, because its
        // caller has just been given the path.
        QTest::newRow("a file beyond the bytes alone") << 10 << qint64(5) << QList<int>{5};
    }
    void cacheBound()
    {
        QFETCH(int, maxFiles);
        QFETCH(qint64, maxBytes);
        QFETCH(QList<int>, kept);
        FileServer server;
        for (int i = 1; i <= 5; ++i)
            server.files.insert(QStringLiteral("/fx/%1.png").arg(i), QByteArray(10, char('0' + i)));
        QVERIFY(server.listen());
        QTemporaryDir dir;
        ProfileEntryEffectNetworkMedia media(dir.filePath("cache"), {6000, 1024, {maxFiles, maxBytes}});
        // Each stored file is dated a minute after the one before, so "oldest" does not hang on
        // the clock's resolution.
        const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
        // One download at a time, each dated before the next begins. The dates lie about an hour
        // back, so a file just stored, still carrying the current time, is always the newest when
        // the cache is trimmed.
        for (int i = 1; i <= 5; ++i) {
            const Result<QString> r = awaited(media.download(server.url(QStringLiteral("/fx/%1.png").arg(i))));
            QVERIFY2(r.isSuccess(), qPrintable(r.isFailure() ? r.error() : QString()));
            QFile file(r.value());
            // setFileTime works only on an open file.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(start.addSecs(60 * i), QFileDevice::FileModificationTime));
        }
        QList<int> present;
        for (int i = 1; i <= 5; ++i) {
            if (QFile::exists(media.cacheFileFor(server.url(QStringLiteral("/fx/%1.png").arg(i)))))
                present.append(i);
        }
        QCOMPARE(present, kept);
        // Counts everything in the folder, so a leftover temporary file would be noticed too.
        QCOMPARE(QDir(dir.filePath("cache")).entryList(QDir::Files).size(), kept.size());
    }

    void mpvPlayerLoadsSounds()
    {
        ProfileEntryEffectMpvAudio audio;
        // Needs MORVEX_DATA_DIR in the environment to point to the folder that holds the assets.
        const QString sound = QDir(qEnvironmentVariable("MORVEX_DATA_DIR")).filePath("assets/sounds/add.wav");
        // The second argument says that the source is a local path; without it the source is
        // treated as a remote address.
        QFuture<VoidResult> loaded = audio.load(sound, true);
        QTRY_VERIFY_WITH_TIMEOUT(loaded.isFinished(), 5000);
        QVERIFY2(loaded.result().isSuccess(), qPrintable(loaded.result().isFailure() ? loaded.result().error() : QString()));
        audio.play();
        QVERIFY(audio.stop().isSuccess());
        // A file address passed as remote is refused, so a payload cannot make the player open a
        // local file by that route.
        QFuture<VoidResult> refused = audio.load(QStringLiteral("file:///etc/hostname"), false);
        QTRY_VERIFY(refused.isFinished());
        QVERIFY(refused.result().isFailure());
        // A missing file has to be reported as a failed load, since the coordinator relies on that
        // to go on without sound.
        QFuture<VoidResult> missing = audio.load(QStringLiteral("/nonexistent/sound.wav"), true);
        QTRY_VERIFY_WITH_TIMEOUT(missing.isFinished(), 5000);
        QVERIFY(missing.result().isFailure());
    }

    // The whole path with the real cache and player: a picture with its sound from the server.
    void realMediaEndToEnd()
    {
        FileServer server;
        server.files.insert("/fx/pic.png", png());
        // A sound the player can really decode, read from the assets and served over HTTP like a
        // member's upload.
        QFile wav(QDir(qEnvironmentVariable("MORVEX_DATA_DIR")).filePath("assets/sounds/add.wav"));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        server.files.insert("/fx/enter.wav", wav.readAll());
        QVERIFY(server.listen());
        QTemporaryDir dir;
        ProfileEntryEffectTimings timings;
        // Two seconds become 100 ms. The limits for media and audio keep their defaults, as real
        // loading needs more time than the fakes do.
        timings.durationScale = 0.05;
        ProfileEntryEffectCoordinator c(std::make_shared<ProfileEntryEffectNetworkMedia>(dir.filePath("cache")),
                                        std::make_shared<ProfileEntryEffectMpvAudio>(), timings);
        Shown shown(c);
        Console console;
        c.enqueuePayload(payload("e1", "room-1", server.url("/fx/pic.png"), 2000, {{"sound_url", server.url("/fx/enter.wav")}}),
                         QStringLiteral("room-1"), false);
        QTRY_COMPARE_WITH_TIMEOUT(shown.ids(), (QStringList{"e1", "none"}), 10000);
        // A local source shows that the picture came through the cache and not straight from the
        // server.
        QVERIFY(shown.changes.first().source.isLocalFile());
        QVERIFY(QFile::exists(shown.changes.first().source.toLocalFile()));
        // Failed preloads and a failed audio load are logged with this prefix. Its absence shows
        // that picture and sound both went through without a fallback.
        QVERIFY2(!std::any_of(console.lines.begin(), console.lines.end(),
                              [](const QString& l) { return l.startsWith("[PROFILE_ENTRY_EFFECT]"); }),
                 qPrintable(console.lines.join('\n')));
    }
};

QTEST_MAIN(TestEntryEffects)
#include "tst_entry_effects.moc"
