// Camera sharing through a room controller that entered the test backend's room: the own camera's
// start, pause, resume and stop as the backend receives them, the request and answer handshake in
// both directions, the viewers, the room lists, and the clean-up on leave, close and loss of the
// camera right.

#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/camera/camera_devices.h"

#include "joined_room.h"

#include "webrtc_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace {

// A media client whose camera start can fail.
class CameraClient : public RecordingRoomClientRepository {
public:
    // Set per data row before the start. When true, the start yields an empty producer id, which
    // the manager must treat as a camera that never came on.
    bool failStart = false;
    QFuture<QString> enableCamera(const QString& deviceId) override
    {
        if (!failStart)
            return RecordingRoomClientRepository::enableCamera(deviceId);
        // The base call still runs on the failing path so that it lands in the call record: the
        // failing row expects one enableCamera with "cam-1". Its future is dropped, and the
        // producing flag it may have raised is taken back on the next line.
        RecordingRoomClientRepository::enableCamera(deviceId);
        setCameraProducing(false);
        return QtFuture::makeReadyFuture(QString());
    }
};

// Ids and labels count from 1 while list indexes count from 0: someCameras(2) gives cam-1 and
// cam-2, so index 1 is cam-2. Zero gives an empty list, the no-camera case.
QList<CameraDeviceInfo> someCameras(int n)
{
    QList<CameraDeviceInfo> out;
    for (int i = 1; i <= n; ++i)
        out.append({u"cam-%1"_s.arg(i), u"Camera %1"_s.arg(i)});
    return out;
}

} // namespace

// Drives a real DesktopCameraBroadcastManager between a recording media client and a room on the
// test backend. The backend lives for the whole run; room, manager and client are built anew for
// each test and data row. Tests check three sides: the media client's recorded calls, the shared
// room state, and the events the backend received.
class TstCameraBroadcast : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // The manager's hooks reach into this object when they run, so it has to exist before the
    // manager is used.
    std::unique_ptr<JoinedRoom> m_room;
    // Shared with the room, which gets the same pointer before it is entered; resetting this
    // member alone does not end the manager while the room still holds it.
    std::shared_ptr<DesktopCameraBroadcastManager> m_manager;
    std::shared_ptr<CameraClient> m_client;
    // What the enumerateCameras hook reports. The hook reads it at the time of the call, so a test
    // can replace the list after init().
    QList<CameraDeviceInfo> m_cameras;
    // The answer the chooser gives; an empty optional stands for a dismissed choice.
    std::optional<CameraDeviceInfo> m_choice;
    int m_choicesAsked = 0;
    int m_alerts = 0;

    // The public room's state, the one selected by false; true selects the meeting's. Both are
    // reached through a static accessor and not through m_room, which is why init() clears them by
    // hand.
    CameraRoomState& chat() { return CameraRoomState::of(false); }

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    // The payloads this client's room socket sent under that event.
    QJsonArray sent(const QString& event)
    {
        QJsonArray out;
        for (const QJsonValue& entry : m_room->received(event)) {
            const QJsonObject e = entry.toObject();
            // The backend's record is filtered down to this room's own socket, so events from
            // another path or connection do not disturb the counts.
            if (e.value("path"_L1).toString() != "/socket.io"_L1 || e.value("socketId"_L1).toString() != m_room->socketId)
                continue;
            const QJsonArray args = e.value("args"_L1).toArray();
            // An event sent without arguments still adds an entry, a null value, so size() remains
            // the number of events sent. Arguments after the first are ignored.
            out.append(args.isEmpty() ? QJsonValue() : args.first());
        }
        return out;
    }

    int soundsPlayed() const { return int(m_room->soundsPlayed().count("/sounds/Camera_notification.mp3"_L1)); }

    // Ids come in the order the state lists them, and callers compare whole lists, so order
    // matters as well as membership.
    QStringList pendingIds()
    {
        QStringList ids;
        for (const CameraViewRequest& r : chat().pendingRequests())
            ids << r.requesterId;
        return ids;
    }
    QStringList acceptedIds()
    {
        QStringList ids;
        for (const CameraViewRequest& r : chat().acceptedViewers())
            ids << r.requesterId;
        return ids;
    }

    // The event travels through the backend and the socket, so it has not necessarily been handled
    // when this returns. Callers poll the room state before they go on.
    void serverRequest(const QJsonObject& payload)
    {
        m_room->serverEmits("camera-view-request"_L1, payload);
    }

private slots:
    // Qt Test runs this once before the tests; if the check that the backend runs fails here, none
    // of the tests are run.
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
    }

    // Runs before every test function and every data row. Stores and states are emptied first,
    // then the room is entered with the manager already in place, and the records are wiped last
    // so that tests count from zero.
    void init()
    {
        QVERIFY(control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        CameraRoomState::of(false).clear();
        CameraRoomState::of(true).clear();
        // One camera is the default because it is taken without asking, which lets most tests
        // start broadcasting with no further setup.
        m_cameras = someCameras(1);
        m_choice.reset();
        m_choicesAsked = 0;
        m_alerts = 0;

        m_room = std::make_unique<JoinedRoom>(*m_backend);
        DesktopCameraBroadcastManager::Hooks hooks;
        hooks.enumerateCameras = [this] { return QtFuture::makeReadyFuture(m_cameras); };
        // The offered list is ignored; the hook counts the question and returns m_choice as a
        // finished future, so no dialog is needed.
        hooks.chooseCamera = [this](const QList<CameraDeviceInfo>&) {
            ++m_choicesAsked;
            return QtFuture::makeReadyFuture(m_choice);
        };
        hooks.showNoCameraAlert = [this] { ++m_alerts; };
        hooks.loadSound = [this](const QString& file) { return m_room->services.ui->loadSound(file); };
        // The player writes to the room's log, so a played sound can be counted without any audio
        // output.
        hooks.makePlayer = [this] { return std::make_unique<RecordingRoomSoundPlayer>(m_room->services.log); };
        m_manager = std::make_shared<DesktopCameraBroadcastManager>(hooks);
        // Must be set before enter(), so that the room meets this manager while it is being
        // entered.
        m_room->cameras = m_manager;
        QVERIFY(m_room->enter());

        m_client = std::make_shared<CameraClient>();
        // Comes after enter() because it takes the service manager from the entered room's bloc.
        // From here on the manager works with the client whose calls the tests inspect; false
        // binds it to the same room kind that chat() reads.
        m_manager->ensureRegistered(false, m_client, m_room->bloc->serviceManager());
        // Drops what entering the room put on record, at the backend here and in the local call
        // log on the next line. Without this, exact counts such as one camera-start could include
        // traffic from the setup.
        control("DELETE", "/__test/received");
        m_room->forgetCalls();
    }

    // Qt Test calls this after a failed test too. The manager is unregistered first, while the
    // room and the client it works with still exist; only then is the room left and everything
    // released.
    void cleanup()
    {
        m_manager->unregister();
        m_room->leave();
        m_room.reset();
        m_manager.reset();
        m_client.reset();
    }

    // ---- the own camera ---------------------------------------------------------------------

    void startBroadcasting_data()
    {
        QTest::addColumn<int>("cameraCount");
        QTest::addColumn<int>("chosen");    // index of the chosen camera, -1: dismissed
        QTest::addColumn<bool>("failStart");
        QTest::addColumn<QString>("device"); // the device the client was asked for, empty: none
        QTest::addColumn<bool>("on");

        QTest::newRow("no camera: alert, nothing sent") << 0 << -1 << false << QString() << false;
        QTest::newRow("one camera is taken without asking") << 1 << -1 << false << u"cam-1"_s << true;
        QTest::newRow("two cameras: the chosen one") << 2 << 1 << false << u"cam-2"_s << true;
        QTest::newRow("two cameras, choice dismissed") << 2 << -1 << false << QString() << false;
        // The client is asked for cam-1 but returns no producer id, so the broadcast must end up
        // off and nothing may be announced.
        QTest::newRow("producer not created") << 1 << -1 << true << u"cam-1"_s << false;
    }

    // Runs one start to its end and checks it from all sides: alert and chooser counts, the device
    // asked for, the flags, and the event at the backend.
    void startBroadcasting()
    {
        QFETCH(int, cameraCount);
        QFETCH(int, chosen);
        QFETCH(bool, failStart);
        QFETCH(QString, device);
        QFETCH(bool, on);
        m_cameras = someCameras(cameraCount);
        // With chosen = 1 and two cameras, m_choice becomes cam-2. With -1 it stays empty from
        // init(), which the manager sees as a dismissal.
        if (chosen >= 0)
            m_choice = m_cameras.at(chosen);
        m_client->failStart = failStart;
        // Requests of an earlier broadcast do not carry over.
        m_manager->addPendingViewRequest(u"old"_s, u"Old"_s);

        // Created after the old request is added, so that change is not counted. At least two
        // changes are expected once a device was asked for.
        QSignalSpy flags(&chat(), &CameraRoomState::changed);
        auto done = m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(done.isFinished(), 5000);

        QCOMPARE(m_alerts, cameraCount == 0 ? 1 : 0);
        // The chooser is expected from two cameras upwards: 0 leads to the alert and 1 is taken
        // directly, both with no question.
        QCOMPARE(m_choicesAsked, cameraCount > 1 ? 1 : 0);
        QCOMPARE(m_client->count(u"enableCamera"_s), device.isEmpty() ? 0 : 1);
        if (!device.isEmpty())
            QCOMPARE(m_client->lastArgs(u"enableCamera"_s).value(0).toString(), device);
        // A failed start has to switch the client's camera off again, once; a successful or
        // abandoned start must not touch it.
        QCOMPARE(m_client->count(u"disableCamera"_s), failStart ? 1 : 0);
        QCOMPARE(chat().localBroadcasting(), on);
        QCOMPARE(m_manager->isBroadcasting(), on);
        QVERIFY(chat().pendingRequests().isEmpty());
        // The views saw the flag go up before the media was asked for.
        if (!device.isEmpty())
            QVERIFY(flags.count() >= 2);

        if (on) {
            QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-start"_s).size(), 1, 5000);
            // The room is told the producer id the client returned, "camera-1", and not the device
            // id, "cam-1".
            QCOMPARE(sent(u"camera-start"_s).first().toObject(), (QJsonObject{{"producerId"_L1, "camera-1"_L1}}));
        } else {
            // Nothing goes to the server for a camera that did not start.
            QTest::qWait(200);
            // An event that must not come cannot be polled for, so the fixed wait gives it time to
            // show up before the count is checked.
            QCOMPARE(sent(u"camera-start"_s).size(), 0);
        }
    }

    // The second start is made once the camera is on. The client must have been asked once and the
    // room told once, and the short wait leaves time for a surplus event to arrive.
    void startWhileOnDoesNothing()
    {
        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isBroadcasting(), 5000);
        m_manager->startBroadcasting();
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-start"_s).size(), 1, 5000);
        QTest::qWait(150);
        QCOMPARE(m_client->count(u"enableCamera"_s), 1);
        QCOMPARE(sent(u"camera-start"_s).size(), 1);
    }

    // After a media rejoin the client produces the camera again; the room hears the new id, and a
    // client the manager no longer holds is not listened to.
    void reproducedCameraIsAnnounced()
    {
        m_manager->startBroadcasting();
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-start"_s).size(), 1, 5000);
        // The signal is emitted by hand in place of a real rejoin. The manager has to forward the
        // id it carries as another camera-start, with no new call to startBroadcasting().
        emit m_client->cameraReproduced(u"camera-after-rejoin"_s);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-start"_s).size(), 2, 5000);
        QCOMPARE(sent(u"camera-start"_s).last().toObject(),
                 (QJsonObject{{"producerId"_L1, "camera-after-rejoin"_L1}}));

        // Keeps the replaced client alive so that it can still emit after the manager has been
        // given another one.
        const auto old = m_client;
        m_client = std::make_shared<CameraClient>();
        m_manager->ensureRegistered(false, m_client, m_room->bloc->serviceManager());
        emit old->cameraReproduced(u"stale"_s);
        QTest::qWait(200);
        // Still the two events from before: neither the change of client nor the old client's
        // signal may announce anything.
        QCOMPARE(sent(u"camera-start"_s).size(), 2);
    }

    // Walks one broadcast through its whole life. Repeated calls are deliberate: the second pause
    // and the second resume must have no effect, neither on the client nor at the server.
    void pauseResumeStop()
    {
        // Off: nothing is sent.
        m_manager->pauseCamera();
        m_manager->stopBroadcasting();

        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isBroadcasting(), 5000);
        m_manager->pauseCamera();
        m_manager->pauseCamera();
        QVERIFY(chat().cameraPaused());
        // The pause reaches the media client's track once, and so does the resume.
        QVERIFY(m_client->isCameraPaused());
        QCOMPARE(m_client->count(u"setCameraPaused"_s), 1);
        m_manager->resumeCamera();
        m_manager->resumeCamera();
        QVERIFY(!chat().cameraPaused());
        QVERIFY(!m_client->isCameraPaused());
        // One call for the pause and one for the resume, although each was requested twice.
        QCOMPARE(m_client->count(u"setCameraPaused"_s), 2);
        m_manager->pauseCamera();
        m_manager->switchCamera();
        QCOMPARE(m_client->count(u"switchCamera"_s), 1);
        // Switching to another camera must not undo a pause, or the new picture would go out while
        // the room believes the camera is paused.
        QVERIFY(m_client->isCameraPaused());

        // Prepares something for the stop to clear in both lists: u-b is admitted as a viewer and
        // u-c stays pending. Each request is awaited before the next step, since an answer admits
        // only someone who is still pending.
        serverRequest({{"requesterId", "u-b"}, {"requesterName", "Bea"}});
        QTRY_COMPARE_WITH_TIMEOUT(pendingIds(), QStringList{u"u-b"_s}, 5000);
        m_manager->handleViewResponse(u"u-b"_s, true);
        serverRequest({{"requesterId", "u-c"}, {"requesterName", "Cem"}});
        QTRY_COMPARE_WITH_TIMEOUT(pendingIds(), QStringList{u"u-c"_s}, 5000);

        // Returns a future, so the checks below run against the finished stop and need no polling
        // of their own.
        auto stopped = m_manager->stopBroadcastingAsync();
        QTRY_VERIFY_WITH_TIMEOUT(stopped.isFinished(), 5000);
        QVERIFY(!m_manager->isBroadcasting());
        QVERIFY(!chat().localBroadcasting());
        QVERIFY(!chat().cameraPaused());
        QVERIFY(!m_client->isCameraPaused());
        QVERIFY(chat().pendingRequests().isEmpty());
        QVERIFY(chat().acceptedViewers().isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-stop"_s).size(), 1, 5000);
        // Traced over the test: the pause while off sends nothing, then pause (1), repeated pause
        // (still 1), resume (1), repeated resume (still 1), pause (2). That makes two pauses and
        // one resume, and the stop called while off is not counted either.
        QCOMPARE(sent(u"camera-pause"_s).size(), 2);
        QCOMPARE(sent(u"camera-resume"_s).size(), 1);
        // toObject() on a null value also gives an empty object, so this holds whether the event
        // carried {} or no argument at all.
        QCOMPARE(sent(u"camera-stop"_s).first().toObject(), QJsonObject());
        QCOMPARE(sent(u"camera-pause"_s).first().toObject(), QJsonObject());
    }

    // ---- requests to watch the own camera ----------------------------------------------------

    // Steps: "req:<id>" a request from the server, "req-text-cancel:<id>" / "req-cancel:<id>" a
    // withdrawal with "cancel" as text or as a boolean, "allow:<id>", "reject:<id>",
    // "ignore:<id>", "remove:<id>".
    void handshake_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<int>("sounds");
        QTest::addColumn<QString>("answers"); // the camera-view-response payloads, as "id=bool" joined by ","

        QTest::newRow("a second request while pending adds nothing and plays no sound")
            << QStringList{"req:u-b", "req:u-b"} << QStringList{"u-b"} << QStringList{} << 1 << QString();
        // Traced: u-b and u-c each ask and play a sound, which makes 2; allowing u-b moves it from
        // pending to accepted and sends u-b=true, while u-c stays pending.
        QTest::newRow("allow admits and answers")
            << QStringList{"req:u-b", "req:u-c", "allow:u-b"} << QStringList{"u-c"} << QStringList{"u-b"} << 2
            << u"u-b=true"_s;
        QTest::newRow("a request from an admitted viewer adds nothing")
            << QStringList{"req:u-b", "allow:u-b", "req:u-b"} << QStringList{} << QStringList{"u-b"} << 1
            << u"u-b=true"_s;
        QTest::newRow("reject answers and admits nobody")
            << QStringList{"req:u-b", "reject:u-b"} << QStringList{} << QStringList{} << 1 << u"u-b=false"_s;
        // The answer goes out even though the request is gone, but admission needs a pending
        // entry, so the accepted list stays empty.
        QTest::newRow("allow after a withdrawal still answers and admits nobody")
            << QStringList{"req:u-b", "req-cancel:u-b", "allow:u-b"} << QStringList{} << QStringList{} << 1
            << u"u-b=true"_s;
        QTest::newRow("cancel given as text withdraws like true")
            << QStringList{"req:u-b", "req:u-c", "req-text-cancel:u-b"} << QStringList{"u-c"} << QStringList{} << 2
            << QString();
        QTest::newRow("a withdrawal removes an admitted viewer silently")
            << QStringList{"req:u-b", "allow:u-b", "req-cancel:u-b"} << QStringList{} << QStringList{} << 1
            << u"u-b=true"_s;
        QTest::newRow("ignore drops the request without an answer")
            << QStringList{"req:u-b", "req:u-c", "ignore:u-b"} << QStringList{"u-c"} << QStringList{} << 2 << QString();
        // Two answers for the same id, in order: the yes that admitted the viewer and then a no
        // that tells them they were removed.
        QTest::newRow("removing a viewer answers no")
            << QStringList{"req:u-b", "allow:u-b", "remove:u-b"} << QStringList{} << QStringList{} << 1
            << u"u-b=true,u-b=false"_s;
    }

    void handshake()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, accepted);
        QFETCH(int, sounds);
        QFETCH(QString, answers);

        for (const QString& step : steps) {
            // "req-cancel:u-b" splits at the colon into the operation "req-cancel" and the id
            // "u-b".
            const QString op = step.section(u':', 0, 0);
            const QString id = step.section(u':', 1);
            if (op == "req"_L1) {
                // The name is the id in capitals, so the check after the loop can tell that each
                // pending entry kept the name sent with it.
                serverRequest({{"requesterId", id}, {"requesterName", id.toUpper()}});
                // The server's events arrive in order; wait until this one is handled.
                QTRY_VERIFY_WITH_TIMEOUT(chat().hasRequester(id), 5000);
            } else if (op == "req-cancel"_L1 || op == "req-text-cancel"_L1) {
                serverRequest({{"requesterId", id}, {"cancel", op == "req-cancel"_L1 ? QJsonValue(true) : QJsonValue("true")}});
                // hasRequester() is true for admitted viewers as well as pending requests, so this
                // wait also covers the withdrawal of someone already allowed.
                QTRY_VERIFY_WITH_TIMEOUT(!chat().hasRequester(id), 5000);
            } else if (op == "allow"_L1) {
                m_manager->handleViewResponse(id, true);
            } else if (op == "reject"_L1) {
                m_manager->handleViewResponse(id, false);
            } else if (op == "ignore"_L1) {
                m_manager->ignoreViewRequest(id);
            } else if (op == "remove"_L1) {
                m_manager->removeViewer(id);
            }
        }
        QCOMPARE(pendingIds(), pending);
        QCOMPARE(acceptedIds(), accepted);
        QCOMPARE(soundsPlayed(), sounds);
        for (const CameraViewRequest& r : chat().pendingRequests())
            QCOMPARE(r.requesterName, r.requesterId.toUpper());

        // Splitting an empty string would give a list with one empty entry, so a row that expects
        // no answers needs its own empty list.
        QStringList expected = answers.isEmpty() ? QStringList() : answers.split(u',');
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-response"_s).size(), expected.size(), 5000);
        QStringList got;
        for (const QJsonValue& v : sent(u"camera-view-response"_s)) {
            const QJsonObject o = v.toObject();
            // keys() is sorted, so this compares the exact set of fields: anything extra in the
            // payload fails the test.
            QCOMPARE(o.keys(), (QStringList{"accepted", "requesterId"}));
            got << o.value("requesterId"_L1).toString() + u'=' + (o.value("accepted"_L1).toBool() ? "true"_L1 : "false"_L1);
        }
        QCOMPARE(got, expected);
    }

    // With the manager unregistered the request still reaches the room state, but no sound is
    // played. The payload has no requesterName, so the entry falls back to "User".
    void requestWithoutBoundManagerIsKeptWithoutSound()
    {
        m_manager->unregister();
        serverRequest({{"requesterId", "u-b"}});
        QTRY_COMPARE_WITH_TIMEOUT(pendingIds(), QStringList{u"u-b"_s}, 5000);
        QCOMPARE(chat().pendingRequests().first().requesterName, u"User"_s);
        QCOMPARE(soundsPlayed(), 0);
    }

    // ---- watching another user's camera ------------------------------------------------------

    void requestToView()
    {
        // The trailing space is intended: status and viewer are both stored under the trimmed
        // name, so "Ann " and "Ann" mean the same broadcaster.
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann "_s);
        QCOMPARE(chat().requestStatusOf(u"Ann"_s), u"pending"_s);
        QCOMPARE(m_manager->viewers()->keys(), QStringList{u"Ann"_s});
        // The same broadcaster under the untrimmed or trimmed name: one viewer, the request again.
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        QCOMPARE(m_manager->viewers()->count(), 1);
        m_manager->requestToViewCamera(u"u-b"_s, u"Bea"_s);
        m_manager->requestToViewCamera(u"u-c"_s, u"Cem"_s);
        QCOMPARE(m_manager->viewers()->count(), 3);
        // A fourth while three are open: nothing opens and nothing is sent.
        m_manager->requestToViewCamera(u"u-d"_s, u"Dan"_s);
        QCOMPARE(m_manager->viewers()->count(), 3);
        QCOMPARE(chat().requestStatusOf(u"Dan"_s), QString());

        // Four requests for three viewers: u-a was asked twice, u-b and u-c once each, and Dan,
        // over the limit of three, not at all.
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-request"_s).size(), 4, 5000);
        QStringList targets;
        for (const QJsonValue& v : sent(u"camera-view-request"_s)) {
            QCOMPARE(v.toObject().keys(), QStringList{u"targetUserId"_s});
            targets << v.toObject().value("targetUserId"_L1).toString();
        }
        QCOMPARE(targets, (QStringList{"u-a", "u-a", "u-b", "u-c"}));

        // Closing a viewer withdraws the request and clears its status.
        m_manager->stopConsumingCamera(u"Ann "_s, u"u-a"_s);
        QCOMPARE(m_manager->viewers()->keys(), (QStringList{"Bea", "Cem"}));
        QCOMPARE(chat().requestStatusOf(u"Ann"_s), QString());
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-view-request"_s).size(), 5, 5000);
        // A withdrawal uses the same event as a request, with cancel added, and goes to the same
        // target.
        QCOMPARE(sent(u"camera-view-request"_s).last().toObject(),
                 (QJsonObject{{"targetUserId"_L1, "u-a"_L1}, {"cancel"_L1, true}}));
    }

    // Two states are expected per answer. An accepted one shows "accepted" and then loses its
    // status once consuming starts, while a refusal stays "rejected".
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("status");   // right after the answer
        QTest::addColumn<QString>("settled"); // after the consuming delay
        QTest::addColumn<QString>("name");

        QTest::newRow("accepted: connecting, then the viewer stays")
            << QJsonObject{{"accepted", true}, {"broadcasterId", "u-a"}, {"broadcasterName", "Ann"}, {"producerId", "p1"}}
            << u"accepted"_s << QString() << u"Ann"_s;
        QTest::newRow("accepted without a producer counts as refused")
            << QJsonObject{{"accepted", true}, {"broadcasterId", "u-a"}, {"broadcasterName", "Ann"}}
            << u"rejected"_s << u"rejected"_s << u"Ann"_s;
        QTest::newRow("refused") << QJsonObject{{"accepted", false}, {"broadcasterName", "Ann"}} << u"rejected"_s
                                 << u"rejected"_s << u"Ann"_s;
        QTest::newRow("accepted missing counts as false")
            << QJsonObject{{"broadcasterName", "Ann"}, {"producerId", "p1"}} << u"rejected"_s << u"rejected"_s << u"Ann"_s;
        // The viewer is opened under "User" as well, so the answer without a broadcasterName has
        // to find it by that fallback name.
        QTest::newRow("no name reads User")
            << QJsonObject{{"accepted", false}} << u"rejected"_s << u"rejected"_s << u"User"_s;
    }

    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, status);
        QFETCH(QString, settled);
        QFETCH(QString, name);
        m_manager->requestToViewCamera(u"u-a"_s, name);
        m_room->serverEmits(u"camera-view-response"_s, answer);
        // Polled first because "accepted" is a passing state; the next line then waits for the
        // status that remains.
        QTRY_COMPARE_WITH_TIMEOUT(chat().requestStatusOf(name), status, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(chat().requestStatusOf(name), settled, 5000);
        // The viewer stays open after a refusal too; the answer changes its status but does not
        // close it.
        QCOMPARE(m_manager->viewers()->keys(), QStringList{name});
    }

    // No request is made here. The accepted answer alone is enough to open the viewer under the
    // broadcaster's name, and it leaves no request status behind.
    void acceptedAnswerReopensAClosedViewer()
    {
        m_room->serverEmits(u"camera-view-response"_s,
                            QJsonObject{{"accepted", true}, {"broadcasterId", "u-a"}, {"broadcasterName", "Ann"},
                                        {"producerId", "p1"}});
        QTRY_COMPARE_WITH_TIMEOUT(m_manager->viewers()->keys(), QStringList{u"Ann"_s}, 5000);
        QCOMPARE(chat().requestStatusOf(u"Ann"_s), QString());
    }

    // ---- room lists and clean-up ---------------------------------------------------------------

    void cameraUsersUpdate()
    {
        m_room->serverEmits(u"camera-users-update"_s,
                            QJsonObject{{"cameraUsers", QJsonArray{"u-a", 7}}, {"pausedCameras", QJsonArray{"u-a"}}});
        // Ids are kept as text, so the number 7 in the payload becomes "7".
        QTRY_COMPARE_WITH_TIMEOUT(chat().broadcastingCameras(), (QStringList{"u-a", "7"}), 5000);
        QCOMPARE(chat().pausedCameras(), QStringList{u"u-a"_s});
        // A field that is absent leaves its list alone, while an empty array clears it: the paused
        // list empties and the broadcasters remain.
        m_room->serverEmits(u"camera-users-update"_s, QJsonObject{{"pausedCameras", QJsonArray{}}});
        QTRY_VERIFY_WITH_TIMEOUT(chat().pausedCameras().isEmpty(), 5000);
        QCOMPARE(chat().broadcastingCameras(), (QStringList{"u-a", "7"}));
        // The update belongs to the public room, so the meeting's state must not pick it up.
        QVERIFY(CameraRoomState::of(true).broadcastingCameras().isEmpty());
    }

    // The window closing removes the registration: the camera stops, viewers close, the bound
    // kind's requests and viewers go; the room's camera lists are the room state's to clear.
    void closeStep()
    {
        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isBroadcasting(), 5000);
        serverRequest({{"requesterId", "u-b"}});
        serverRequest({{"requesterId", "u-c"}});
        QTRY_COMPARE_WITH_TIMEOUT(pendingIds().size(), 2, 5000);
        // Admits u-b and leaves u-c pending, so that unregister() has a viewer and a request to
        // drop, besides the running camera and the open viewer for Ann.
        m_manager->handleViewResponse(u"u-b"_s, true);
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);

        m_manager->unregister();
        QVERIFY(!m_manager->isRegistered());
        QCOMPARE(m_client->count(u"disableCamera"_s), 1);
        QCOMPARE(m_manager->viewers()->count(), 0);
        QVERIFY(chat().pendingRequests().isEmpty());
        QVERIFY(chat().acceptedViewers().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-stop"_s).size(), 1, 5000);
        // Nothing is sent for what the manager no longer holds.
        m_manager->pauseCamera();
        m_manager->handleViewResponse(u"u-c"_s, true);
        QTest::qWait(150);
        QCOMPARE(sent(u"camera-pause"_s).size(), 0);
        // The one response is the earlier yes to u-b; the answer to u-c given after unregistering
        // is not sent.
        QCOMPARE(sent(u"camera-view-response"_s).size(), 1);
    }

    void leavingClearsTheRoomState()
    {
        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isBroadcasting(), 5000);
        m_room->serverEmits(u"camera-users-update"_s, QJsonObject{{"cameraUsers", QJsonArray{"u-a"}}});
        QTRY_COMPARE_WITH_TIMEOUT(chat().broadcastingCameras(), QStringList{u"u-a"_s}, 5000);
        m_manager->requestToViewCamera(u"u-a"_s, u"Ann"_s);
        // Written straight into the meeting's state, so the last check can show that leaving the
        // public room does not clear it.
        CameraRoomState::of(true).setBroadcastingCameras({u"u-m"_s});

        m_room->bloc->leaveRoom();
        // The test never unregisters the manager itself: leaving the room has to do it, and the
        // checks below rely on that having happened.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isRegistered(), 5000);
        QVERIFY(chat().broadcastingCameras().isEmpty());
        QVERIFY(!chat().localBroadcasting());
        QVERIFY(chat().requestStatuses().isEmpty());
        QCOMPARE(m_manager->viewers()->count(), 0);
        QCOMPARE(m_client->count(u"disableCamera"_s), 1);
        // The meeting's lists are not the public room's.
        QCOMPARE(CameraRoomState::of(true).broadcastingCameras(), QStringList{u"u-m"_s});
    }

    void losingTheCameraRightStopsTheCamera()
    {
        m_manager->startBroadcasting();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->isBroadcasting(), 5000);
        // The notice concerns this user, by ownId. can_use_camera set to false must be enough to
        // stop the camera even though server_can_use_camera is still true.
        const QJsonObject me{{"_id", m_room->ownId}, {"username", "Tester"}, {"can_use_camera", false},
                             {"server_can_use_camera", true}};
        control("POST", "/__test/room/notice",
                QJsonObject{{"payload", QJsonObject{{"type", "info-change"}, {"data", me}}}});
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->isBroadcasting(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sent(u"camera-stop"_s).size(), 1, 5000);
    }

    // ---- the camera list ------------------------------------------------------------------------

    void cameraChoices_data()
    {
        QTest::addColumn<QStringList>("devices"); // "kind|label"
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("two unlabelled") << QStringList{"videoinput|", "videoinput|"}
                                        << QStringList{u"كاميرا 1"_s, u"كاميرا 2"_s};
        // Numbers count video inputs, labelled ones included, and skip other kinds: the microphone
        // gets no number, USB Cam takes place 2 but keeps its label, and the last camera therefore
        // reads 3.
        QTest::newRow("labelled keeps its label, numbered by position")
            << QStringList{"videoinput|", "audioinput|Mic", "videoinput|USB Cam", "videoinput|"}
            << QStringList{u"كاميرا 1"_s, u"USB Cam"_s, u"كاميرا 3"_s};
        QTest::newRow("no video input") << QStringList{"audioinput|Mic", "audiooutput|"} << QStringList{};
    }

    void cameraChoices()
    {
        QFETCH(QStringList, devices);
        QFETCH(QStringList, labels);
        QList<webrtc::MediaDeviceInfo> list;
        for (int i = 0; i < devices.size(); ++i)
            list.append({u"d%1"_s.arg(i), QString(), devices.at(i).section(u'|', 0, 0), devices.at(i).section(u'|', 1)});
        QStringList got;
        // The leading :: selects the free function under test; without it the name would resolve
        // to this test slot.
        for (const CameraDeviceInfo& c : ::cameraChoices(list)) {
            QVERIFY(c.deviceId.startsWith(u'd'));
            got << c.label;
        }
        QCOMPARE(got, labels);
    }
};

// Supplies main(), which runs the private slots as tests, with init() and cleanup() around each;
// slots ending in _data only provide the rows for the test of the same name.
QTEST_MAIN(TstCameraBroadcast)
#include "tst_camera_broadcast.moc"
