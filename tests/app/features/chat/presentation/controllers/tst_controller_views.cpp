// The speaker button, the microphone button and the emoji panel as views: loaded offscreen over their holders, checked
// through their items and models, clicked, and grabbed to PNG in both languages. The emoji
// catalogue and its pictures come from a small HTTP server inside the test.

#include "features/chat/presentation/controllers/emoji_cubit.h"
#include "features/chat/presentation/controllers/emoji_panel_model.h"
#include "features/chat/presentation/controllers/microphone_model.h"
#include "features/chat/presentation/controllers/speaker_btn_model.h"

#include "core/constants/system_settings.h"
#include "core/database/app_database_builder.h"
#include "core/di/service_locator.h"
#include "core/localization/localization.h"
#include "core/widgets/assets.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/service_manager/service_manager.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/data/socket/real_chat_repo.h"
#include "features/media_devices/media_devices_bloc.h"
#include "features/room/recording_room_client_repository.h"
#include "features/peers/peers_bloc.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// Drives three QML controls in offscreen windows and checks both what they show and what they send
// on. One fixture sets up the service locator with shared holders, a recording chat repository,
// scripted media devices and a local HTTP server, then builds one QML engine. The tests write a
// short QML text, load it into a window, reach the view's model through its property and compare
// items, models and recorded calls. The holders and the language outlive a single test, so a test
// first sets the state it depends on and puts the language back to English if it changed it. The
// static QML module has to be imported here, or the engine could not resolve
// Morvex.ChatControllers.
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)

namespace {

// Records what the façade sends on the chat sockets.
class RecordingChatRepo : public RealChatRepo {
public:
    // Keeps the event name and the channel flag; the payload is dropped, so a test cannot check it
    // here.
    struct Emitted {
        QString event;
        bool isMeeting = false;
    };
    QList<Emitted> emitted;

    // The callbacks are ignored and nothing is opened, so no chat event comes back to the code
    // under test.
    void connect(bool, const SocketQuery&, const ChatSocketCallbacks&) override {}
    void onEvent(const QObject*, const QString&, ChatEventHandler, bool) override {}
    void subscribe(const QObject*, const QString&, ChatEventHandler, bool) override {}
    // The payload parameter stays unnamed because nothing reads it.
    void emitEvent(const QString& event, bool isMeeting, const std::optional<QJsonValue>&) override
    {
        emitted.append({event, isMeeting});
    }
    void disconnect(bool) override {}
    void reconnect() override {}
    // Reports a live connection on both channels, so a caller that asks before sending is not held
    // back.
    bool isConnected(bool) const override { return true; }
};

// Serves GET /admin/emojis and the emoji pictures; any other path is 404.
class EmojiServer : public QObject {
public:
    // Keys have no leading slash, for example "uploads/emojis/e1.png", because serve() cuts the
    // slash off the requested path before the lookup.
    QHash<QString, QByteArray> files; // path → PNG
    // Turned into JSON at the moment of a request, so entries added after listen() are served too.
    QJsonArray catalogue;
    // Counts pictures that were found. A request answered with 404 leaves it unchanged, which
    // matters for the number the emoji test waits for.
    int pictureRequests = 0;

    // Binds to the loopback address with no port given, so the system picks a free one; port() is
    // meaningful only after this has returned true.
    bool listen()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                // The socket deletes itself through the event loop once the connection closes,
                // after its own signal handlers have returned.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    // Answers one GET per connection. Data may arrive in pieces, so it is gathered per socket
    // until the blank line that ends the headers; until then the method just returns and waits for
    // the next readyRead.
    void serve(QTcpSocket* socket)
    {
        // This is a reference into the hash, and operator[] creates an empty entry for a socket
        // seen for the first time.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /admin/emojis HTTP/1.1" splits into three parts, of which the second is the path.
        // The parts are copies, so they survive the removal of the buffer below.
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // From here on the buffer reference is dangling and must not be used again.
        m_buffers.remove(socket);
        // value(1) yields an empty array when the request line has no second part, which then ends
        // as a 404. "/admin/emojis" becomes "admin/emojis"; a query string would stay in the path
        // and miss both lookups.
        const QString path = requestLine.value(1).isEmpty() ? QString() : QString::fromUtf8(requestLine.at(1)).mid(1);
        QByteArray body;
        QByteArray type = "application/json";
        int status = 200;
        if (path == QLatin1String("admin/emojis")) {
            // The catalogue is wrapped in an object with "ok" and "data", the envelope the fetcher
            // is given in this test.
            body = QJsonDocument(QJsonObject{{"ok", true}, {"data", catalogue}}).toJson(QJsonDocument::Compact);
        } else if (files.contains(path)) {
            ++pictureRequests;
            body = files.value(path);
            type = "image/png";
        } else {
            status = 404;
        }
        // Content-Length lets the client know where the body ends, and "Connection: close" tells
        // it not to reuse a socket that is about to be closed.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found")
                            + "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
                            + "\r\nConnection: close\r\n\r\n" + body;
        socket->write(answer);
        // Closes after the pending bytes have been written, so the answer queued just above is not
        // cut off.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Draws one glyph centred on a transparent 72 by 72 image and returns it as PNG bytes. Qt
// substitutes another font if the named one is not installed, so the result is still a valid
// picture, though it may look different. Needs a running GUI application because it draws text.
QByteArray emojiPng(const QString& glyph)
{
    QImage image(72, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Color Emoji"));
    font.setPixelSize(54);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, glyph);
    // Painting is finished explicitly before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Gives a "screens" folder beside the data folder and creates it if needed: with MORVEX_DATA_DIR
// set to /work/data the result is /work/screens.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Delegates are visual children only, so the search follows the item tree.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    // Lets callers pass the result of a failed cast straight in and get null back.
    if (!item)
        return nullptr;
    // The item itself is tested before its children, so the search is depth first and the first
    // match wins when a name occurs twice.
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Returns null when the root is not an item, when no item has the name, or when the item found is
// not a T.
template <typename T>
T* childItem(QObject* root, const QString& name)
{
    return qobject_cast<T*>(findItem(qobject_cast<QQuickItem*>(root), name));
}

} // namespace

class TestControllerViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Localization receives this as a raw pointer. It is declared first, so it is destroyed after
    // the Localization that uses it.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    // Handed to each ServiceManager the locator creates, so whatever any of them emits ends up in
    // this one list.
    std::shared_ptr<RecordingChatRepo> m_chatRepo;
    // The same holder the button's model works on, so a click in the view can be checked here and
    // a change made here shows in the view.
    std::shared_ptr<SpeakerCubit> m_speaker;
    std::shared_ptr<EmojiCubit> m_emoji;
    EmojiServer m_server;
    // Shared by the tests and released in cleanupTestCase, before the locator is emptied.
    std::unique_ptr<QQmlEngine> m_engine;
    // The machine's devices as the test scripts them.
    QList<webrtc::MediaDeviceInfo> m_machineDevices;
    // Reads m_machineDevices when it enumerates, so changing that list has no effect until a
    // reload event is added.
    std::shared_ptr<MediaDevicesBloc> m_devices;

    // Plugs in (or pulls out) the one microphone and waits until the devices holder knows it.
    void setMicrophonePlugged(bool plugged)
    {
        // Rebuilding the list from scratch makes repeated calls with the same value harmless:
        // there are never two microphones.
        m_machineDevices.clear();
        if (plugged)
            m_machineDevices.append({QStringLiteral("mic-1"), QStringLiteral("g"), QStringLiteral("audioinput"),
                                     QStringLiteral("Desk microphone")});
        m_devices->add(MediaDeviceReLoading{});
        // The reload is handled asynchronously, so the helper runs the event loop until the holder
        // reports 1 or 0 inputs. Without the wait the next check could still see the old devices.
        QTRY_COMPARE(m_devices->state().audioInputs.size(), plugged ? 1 : 0);
    }

    std::unique_ptr<QQuickWindow> showMicrophone(const QString& locale, bool allowed, bool isSpeaker, QObject** root)
    {
        // The mirroring flag follows the locale by hand, because the QML text is built per call;
        // childrenInherit passes it down into the button. Root is filled in by show().
        return show(QByteArray("import QtQuick\nimport Morvex.ChatControllers\n"
                               "Rectangle { width: 160; height: 48; color: '#2e4a62'\n"
                               "  LayoutMirroring.enabled: ")
                        + (locale == "ar" ? "true" : "false")
                        + "\n  LayoutMirroring.childrenInherit: true\n"
                          "  Microphone { anchors.centerIn: parent; allowed: "
                        + (allowed ? "true" : "false") + "; isSpeaker: " + (isSpeaker ? "true" : "false") + " } }",
                    root);
    }

    // A window with the given QML text as its content, sized to it.
    std::unique_ptr<QQuickWindow> show(const QByteArray& qml, QObject** rootOut)
    {
        // Returns null on a QML error or when the root is not an item, and leaves rootOut
        // untouched then, so callers check the window before they use root.
        QQmlComponent component(m_engine.get());
        // The text is compiled from memory. The URL only names it in error messages and serves as
        // the base for relative addresses; no such resource has to exist.
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return {};
        }
        QObject* object = component.create();
        auto* item = qobject_cast<QQuickItem*>(object);
        if (!item)
            return {};
        auto window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::white);
        // Two parents are needed: the parent item puts the content into the window's scene, and
        // the object parent below makes the window own it. Destroying the returned window
        // therefore destroys the view and invalidates root.
        item->setParentItem(window->contentItem());
        object->setParent(window.get());
        // The size comes from the width and height written in the QML root, so a root without them
        // would give an empty window.
        window->resize(int(item->width()), int(item->height()));
        window->show();
        *rootOut = object;
        return window;
    }

    void grab(QQuickWindow& window, const QString& name)
    {
        // Runs the event loop briefly so that pending layout and rendering can happen before the
        // picture is taken.
        QTest::qWait(50);
        // The picture is checked for being there and being saved, not for its pixels; the files
        // are meant to be looked at.
        const QImage image = window.grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(screensDir()).filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void initTestCase()
    {
        // Redirects Qt's standard locations to test folders, so the run does not touch the user's
        // own data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        Localization::setCurrent(m_localization.get());

        // Five categories, "5" first by name; one picture is missing on the server.
        const QList<QPair<QString, QStringList>> categories{
            {"1", {"😀", "😁", "😂", "🤣", "😊", "😍", "😘", "😎", "🤔", "😴", "😭", "😡"}},
            {"2", {"💖", "💛", "💚", "💙", "💜"}},
            {"3", {"🐱", "🐶", "🦊", "🐼"}},
            {"4", {"🍕", "🍔", "🍩"}},
            {"5", {"🌹", "🌷", "🌻", "🌼", "🌺", "🌸", "🍀"}}};
        // Runs on across categories, so category "1" holds e1 to e12, "2" e13 to e17, "3" e18 to
        // e21, "4" e22 to e24 and "5" e25 to e31.
        int n = 0;
        for (const auto& [category, glyphs] : categories) {
            for (const QString& glyph : glyphs) {
                const QString code = QStringLiteral("e%1").arg(++n);
                const QString path = QStringLiteral("uploads/emojis/%1.png").arg(code);
                // e12, the last of category "1", is listed in the catalogue below but has no file,
                // so a request for its picture gets a 404.
                if (code != QLatin1String("e12"))
                    m_server.files.insert(path, emojiPng(glyph));
                m_server.catalogue.append(QJsonObject{{"key", code}, {"path", path}, {"category", category}, {"order", n}});
            }
        }
        // The server must be listening before the settings are filled in, since its port is chosen
        // at this point.
        QVERIFY(m_server.listen());
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(QStringLiteral("http://127.0.0.1")));
        settings.setRestPort(m_server.port());
        // Installed before the fetcher is built further down, so the emoji requests go to the
        // local server.
        SystemSettings::setInstance(settings);

        auto& locator = appServiceLocator();
        // Starts from an empty locator, so the registrations below are the ones the views resolve.
        locator.reset();
        m_chatRepo = std::make_shared<RecordingChatRepo>();
        m_speaker = std::make_shared<SpeakerCubit>();
        const QString dbFolder = m_dir.filePath("db");
        QDir().mkpath(dbFolder);
        // The database is passed as a function that builds it, and the folder is created
        // beforehand. The folder name is captured by value because the function may run after this
        // method has returned.
        m_emoji = std::make_shared<EmojiCubit>(GetEmojisUseCase(std::make_shared<ChatFetcherImpl>()), [dbFolder] {
            return AppDatabaseFactory::databaseBuilder().inFolder(dbFolder).build();
        });
        locator.registerLazySingleton<SpeakerCubit>([this] { return m_speaker; });
        // A factory, unlike the singletons around it: a new façade is made per request, but they
        // share the one recording repository.
        locator.registerFactory<ServiceManager>([this] { return std::make_shared<ServiceManager>(m_chatRepo); });
        locator.registerLazySingleton<EmojiCubit>([this] { return m_emoji; });
        MediaDevicesBloc::DeviceSource source;
        // Answers at once with a copy of the list as it is at that moment, so no real hardware is
        // involved.
        source.enumerate = [this] { return QtFuture::makeReadyFuture(m_machineDevices); };
        // The listener is thrown away, so plugging is not announced by itself;
        // setMicrophonePlugged() adds the reload event for that reason.
        source.setChangeListener = [](std::function<void()>) {};
        source.microphonePermission = [] { return std::optional<QString>(); };
        m_devices = std::make_shared<MediaDevicesBloc>(source);
        locator.registerLazySingleton<MediaDevicesBloc>([this] { return m_devices; });

        m_engine = std::make_unique<QQmlEngine>();
        // Where the static modules put their qmldir files.
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void cleanupTestCase()
    {
        // The engine goes first, while the services and the localization its objects may refer to
        // still exist.
        m_engine.reset();
        appServiceLocator().reset();
        // Clears the global pointer before the Localization it points to is destroyed with the
        // fixture.
        Localization::setCurrent(nullptr);
    }

    // --- speaker button ---

    void speakerButtonPresses_data()
    {
        QTest::addColumn<bool>("isMeeting");
        QTest::newRow("public room") << false;
        QTest::newRow("meeting") << true;
    }
    void speakerButtonPresses()
    {
        QFETCH(bool, isMeeting);
        // The speaker holder is shared with other tests, so the starting state is set explicitly;
        // the recorded events are then cleared so that the counts below begin at zero.
        m_speaker->enableSpeaker();
        m_chatRepo->emitted.clear();
        // Declared before the window and therefore destroyed after it, so the model does not
        // outlive the client it was given.
        RecordingRoomClientRepository client;
        QObject* root = nullptr;
        auto window = show(QByteArray("import QtQuick\nimport Morvex.ChatControllers\n"
                                      "Rectangle { width: 200; height: 48; color: '#2e4a62'\n"
                                      "  SpeakerBtn { anchors.centerIn: parent; isMeeting: ")
                               + (isMeeting ? "true" : "false") + " } }",
                           &root);
        QVERIFY(window);
        auto* button = childItem<QQuickItem>(root, "speakerBtn");
        QVERIFY(button);
        auto* model = qvariant_cast<SpeakerBtnModel*>(button->property("model"));
        QVERIFY(model);
        model->setRoomClient(&client);
        auto* label = childItem<QQuickItem>(root, "speakerBtnLabel");
        auto* icon = childItem<QQuickItem>(root, "speakerBtnIcon");
        // The label names what the next press will do, not the present state: with the sound on it
        // reads "Mute".
        QCOMPARE(label->property("text").toString(), QStringLiteral("Mute"));
        QVERIFY(icon->property("source").toUrl().toString().endsWith("mute2.png"));
        QTRY_COMPARE(icon->property("status").toInt(), 1); // Image.Ready: the icon is packaged

        auto* area = childItem<QQuickItem>(root, "speakerBtnArea");
        // The centre of the click area is converted to scene coordinates, which match window
        // coordinates here. The click is delivered synchronously, so the checks below need no
        // waiting.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, area->mapToScene(area->boundingRect().center()).toPoint());
        QCOMPARE(m_chatRepo->emitted.size(), 1);
        QCOMPARE(m_chatRepo->emitted.last().event, QStringLiteral("mute-all"));
        QCOMPARE(m_chatRepo->emitted.last().isMeeting, isMeeting);
        QVERIFY(m_speaker->isMuted());
        QCOMPARE(label->property("text").toString(), QStringLiteral("unMute"));
        QVERIFY(icon->property("source").toUrl().toString().endsWith("mute1.png"));
        // Exactly one call: the press alone reached the media client, and attaching it with the
        // sound on did not pause anything.
        QCOMPARE(client.count("disableSpeaker"), 1);

        QTest::mouseClick(window.get(), Qt::LeftButton, {}, area->mapToScene(area->boundingRect().center()).toPoint());
        QCOMPARE(m_chatRepo->emitted.last().event, QStringLiteral("unmute-all"));
        QCOMPARE(m_chatRepo->emitted.last().isMeeting, isMeeting);
        QVERIFY(!m_speaker->isMuted());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Mute"));
        QCOMPARE(client.count("enableSpeaker"), 1);
        // The recorded argument is false in both rows, so it does not depend on isMeeting.
        QCOMPARE(client.lastArgs("enableSpeaker"), (QVariantList{false}));
    }

    // The muted choice is applied again to new peers and new devices; ignored members stay silent.
    // The view's own model follows the room client's peers and the app's devices by itself.
    void speakerKeepsTheChoiceApplied_data()
    {
        QTest::addColumn<bool>("isMeeting");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QStringList>("silenced");
        QTest::newRow("public, sound on") << false << false << QStringList{"Omar"};
        QTest::newRow("public, muted") << false << true << QStringList{"Omar"};
        QTest::newRow("meeting, sound on") << true << false << QStringList{"Lina"};
    }
    void speakerKeepsTheChoiceApplied()
    {
        QFETCH(bool, isMeeting);
        QFETCH(bool, muted);
        QFETCH(QStringList, silenced);
        // The session is a process-wide instance, so ignored members from an earlier row have to
        // be removed first.
        RoomSession::resetForTests();
        RemoteUser omar;
        omar.id = "u-3";
        omar.username = "Omar";
        RemoteUser lina;
        lina.id = "u-4";
        lina.username = "Lina";
        // Omar is ignored in the public room and Lina in the meeting, so each row shows which list
        // was consulted. Their ids, u-3 and u-4, differ from the peer ids used below, which are
        // the plain names, so the match has to come from the user name.
        RoomSession::instance().ignoredUsers = {omar};
        RoomSession::instance().meetingIgnoredUsers = {lina};
        // Starts without a device, so that plugging one in later is a real change.
        setMicrophonePlugged(false);
        // The choice is made before the view exists, so the muted row also checks that a state set
        // earlier is applied.
        muted ? m_speaker->disableSpeaker() : m_speaker->enableSpeaker();
        RecordingRoomClientRepository client;
        QObject* root = nullptr;
        auto window = show(QByteArray("import QtQuick\nimport Morvex.ChatControllers\n"
                                      "Rectangle { width: 200; height: 48\n"
                                      "  SpeakerBtn { anchors.centerIn: parent; isMeeting: ")
                               + (isMeeting ? "true" : "false") + " } }",
                           &root);
        QVERIFY(window);
        auto* model = qvariant_cast<SpeakerBtnModel*>(childItem<QQuickItem>(root, "speakerBtn")->property("model"));
        QVERIFY(model);
        model->setRoomClient(&client);

        // Members come into the media room.
        for (const char* name : {"Sara", "Omar", "Lina"})
            client.peersBloc()->add(PeerAdd{QJsonObject{{"id", name}, {"displayName", name}, {"device", QJsonObject{}}}});
        // Peers are added through events, so the test waits until the three are in the state
        // before it reads the recorded calls.
        QTRY_COMPARE(client.peersBloc()->state().peers.size(), size_t(3));
        // The same consumer may be disabled more than once as peers arrive, so names are collected
        // without repeats, in the order of their first call.
        QStringList consumers;
        for (const auto& call : client.calls()) {
            if (call.name == QLatin1String("disableConsumer") && !consumers.contains(call.args.value(0).toString()))
                consumers.append(call.args.value(0).toString());
        }
        QCOMPARE(consumers, silenced);
        // Tests whether the call happened at all, since the number of repeats is not fixed by this
        // test.
        QCOMPARE(client.count("disableSpeaker") > 0, muted);

        // A device comes: a muted output stays paused.
        client.clearCalls();
        setMicrophonePlugged(true);
        QCOMPARE(client.count("disableSpeaker") > 0, muted);
        // With the sound on, a new device causes no call either: only the muted choice is applied
        // again.
        QCOMPARE(client.count("enableSpeaker"), 0);

        // A state change made elsewhere reaches the media client too.
        client.clearCalls();
        // In the muted row the speaker is already off, and the call is still expected to reach the
        // client once.
        m_speaker->disableSpeaker();
        QCOMPARE(client.count("disableSpeaker"), 1);
        RoomSession::resetForTests();
    }

    void speakerButtonScreens()
    {
        // Two languages times two states give four pictures, from speaker_btn_en_on.png to
        // speaker_btn_ar_muted.png.
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QVERIFY(m_localization->setLocale(locale));
            for (bool muted : {false, true}) {
                // Set before the view is created, so the label must be right from the start and
                // not just after a change.
                muted ? m_speaker->disableSpeaker() : m_speaker->enableSpeaker();
                QObject* root = nullptr;
                auto window = show(QByteArray("import QtQuick\nimport Morvex.ChatControllers\n"
                                              "Rectangle { width: 220; height: 56; color: '#2e4a62'\n"
                                              "  LayoutMirroring.enabled: ")
                                       + (locale == "ar" ? "true" : "false")
                                       + "\n  LayoutMirroring.childrenInherit: true\n"
                                         "  SpeakerBtn { anchors.centerIn: parent } }",
                                   &root);
                QVERIFY(window);
                auto* label = childItem<QQuickItem>(root, "speakerBtnLabel");
                // The expected text comes from the controller's own function, so this checks the
                // binding rather than the wording.
                QCOMPARE(label->property("text").toString(),
                         SpeakerBtnController::labelFor(muted, locale));
                auto* icon = childItem<QQuickItem>(root, "speakerBtnIcon");
                QTRY_COMPARE(icon->property("status").toInt(), 1);
                // The label sits beside the icon, inside the button.
                auto* button = childItem<QQuickItem>(root, "speakerBtn");
                QVERIFY(label->width() > 10);
                QVERIFY(button->width() >= label->width() + icon->width());
                grab(*window, QStringLiteral("speaker_btn_%1_%2").arg(locale, muted ? "muted" : "on"));
            }
        }
        // Later tests compare English labels, so the shared language and speaker state are put
        // back.
        QVERIFY(m_localization->setLocale("en"));
        m_speaker->enableSpeaker();
    }

    // --- microphone button ---

    // What the button shows for the own rights, speaker place and producer, in both languages.
    void microphoneShowsTheOwnMicrophone_data()
    {
        // The rows follow one rule: "stop" with the talking picture needs both a speaker place and
        // a live producer. Otherwise the label is "talk", and the right decides between the talk
        // picture and the disabled one. For example, isSpeaker false with a live producer still
        // gives "talk".
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("isSpeaker");
        QTest::addColumn<QString>("producer"); // "", "live" or "paused"
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::newRow("listener") << "en" << true << false << "" << "talk" << "icons/talk.png";
        QTest::newRow("listener, Arabic") << "ar" << true << false << "" << "تحدث" << "icons/talk.png";
        QTest::newRow("no right") << "en" << false << false << "" << "talk" << "icons/mic_disabled.png";
        QTest::newRow("speaker still starting") << "en" << true << true << "" << "talk" << "icons/talk.png";
        QTest::newRow("talking") << "en" << true << true << "live" << "stop" << "icons/talking.png";
        QTest::newRow("talking, Arabic") << "ar" << true << true << "live" << "توقف" << "icons/talking.png";
        QTest::newRow("paused by a supervisor") << "en" << true << true << "paused" << "talk" << "icons/talk.png";
        QTest::newRow("producer left over without a place") << "en" << true << false << "live" << "talk" << "icons/talk.png";
        // Talking wins over the right: the picture says what is heard.
        QTest::newRow("talking without the right") << "en" << false << true << "live" << "stop" << "icons/talking.png";
    }
    void microphoneShowsTheOwnMicrophone()
    {
        QFETCH(QString, locale);
        QFETCH(bool, allowed);
        QFETCH(bool, isSpeaker);
        QFETCH(QString, producer);
        QFETCH(QString, label);
        QFETCH(QString, icon);
        setMicrophonePlugged(true);
        QVERIFY(m_localization->setLocale(locale));
        RecordingRoomClientRepository client;
        // A paused producer still exists, so both "live" and "paused" create one, and the second
        // is then muted.
        if (!producer.isEmpty())
            client.setActiveMicProducer(true);
        if (producer == QLatin1String("paused"))
            client.muteMic();
        QObject* root = nullptr;
        auto window = showMicrophone(locale, allowed, isSpeaker, &root);
        QVERIFY(window);
        auto* button = childItem<QQuickItem>(root, "microphone");
        // The client is attached after the view is built, so the label and picture have to update
        // from their first values.
        qvariant_cast<MicrophoneModel*>(button->property("model"))->setRoomClient(&client);
        QCOMPARE(childItem<QQuickItem>(root, "microphoneLabel")->property("text").toString(), label);
        auto* picture = childItem<QQuickItem>(root, "microphoneIcon");
        QVERIFY2(picture->property("source").toUrl().toString().endsWith(icon),
                 qPrintable(picture->property("source").toUrl().toString()));
        QTRY_COMPARE(picture->property("status").toInt(), 1); // the picture is packaged
        // With a microphone plugged in, the no-input picture must stay hidden whatever the other
        // inputs are.
        QVERIFY(!childItem<QQuickItem>(root, "microphoneNoInput")->isVisible());
        QVERIFY(m_localization->setLocale("en"));
    }

    // One button over a media client whose producer comes, is paused by a supervisor, resumes and
    // goes, and over a machine whose microphone is pulled out and plugged in again.
    void microphoneFollowsProducerAndDevices()
    {
        // The plugged state is left over from earlier tests, so it is set here before the view
        // appears.
        setMicrophonePlugged(true);
        RecordingRoomClientRepository client;
        QObject* root = nullptr;
        auto window = showMicrophone("en", true, true, &root);
        QVERIFY(window);
        auto* button = childItem<QQuickItem>(root, "microphone");
        auto* model = qvariant_cast<MicrophoneModel*>(button->property("model"));
        model->setRoomClient(&client);
        // The string form is used because the variable is a plain QQuickItem, which has no
        // activated member to point to in C++.
        QSignalSpy presses(button, SIGNAL(activated()));
        auto* label = childItem<QQuickItem>(root, "microphoneLabel");
        auto* area = childItem<QQuickItem>(root, "microphoneArea");
        // The position is worked out anew for each click, because a change of label can move or
        // resize the area.
        const auto click = [&] {
            QTest::mouseClick(window.get(), Qt::LeftButton, {}, area->mapToScene(area->boundingRect().center()).toPoint());
        };
        // A speaker place alone is not enough for "stop"; the producer has not come yet.
        QCOMPARE(label->property("text").toString(), QStringLiteral("talk"));

        client.setActiveMicProducer(true);
        QCOMPARE(label->property("text").toString(), QStringLiteral("stop"));
        client.muteMic();
        QCOMPARE(label->property("text").toString(), QStringLiteral("talk"));
        client.unmuteMic();
        QCOMPARE(label->property("text").toString(), QStringLiteral("stop"));
        click();
        QCOMPARE(presses.size(), 1);
        // The model has let go of its busy state once the press was handled, so the next press is
        // not swallowed.
        QVERIFY(!model->busy());
        client.setActiveMicProducer(false);
        QCOMPARE(label->property("text").toString(), QStringLiteral("talk"));

        // Without a microphone the button is the crossed-out picture and a press does nothing.
        setMicrophonePlugged(false);
        QTRY_VERIFY(childItem<QQuickItem>(root, "microphoneNoInput")->isVisible());
        QVERIFY(!label->isVisible());
        grab(*window, QStringLiteral("microphone_no_input"));
        click();
        // Still the one press from before: the click on the crossed-out button was not passed on.
        QCOMPARE(presses.size(), 1);

        setMicrophonePlugged(true);
        QTRY_VERIFY(label->isVisible());
        click();
        // Counting up to 2 shows that the button recovers after the microphone returns.
        QCOMPARE(presses.size(), 2);
    }

    // A press that arrives while the owner still handles the first one does not reach it again.
    void microphoneIgnoresAPressDuringThePress()
    {
        setMicrophonePlugged(true);
        // No view is needed here: the model is built directly on the shared devices holder.
        MicrophoneModel model(m_devices);
        int handled = 0;
        // Both objects live in one thread, so the handler runs inside press(). The inner press()
        // therefore arrives while busy is true and is dropped; if it were passed on, the handler
        // would call itself again without end.
        connect(&model, &MicrophoneModel::activated, this, [&] {
            ++handled;
            QVERIFY(model.busy());
            model.press();
        });
        model.press();
        QCOMPARE(handled, 1);
        QVERIFY(!model.busy());
    }

    void microphoneScreens()
    {
        setMicrophonePlugged(true);
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QVERIFY(m_localization->setLocale(locale));
            for (bool live : {false, true}) {
                RecordingRoomClientRepository client;
                // False means no producer at all, so the first picture shows "talk" and the second
                // "stop".
                client.setActiveMicProducer(live);
                QObject* root = nullptr;
                auto window = showMicrophone(locale, true, true, &root);
                QVERIFY(window);
                auto* button = childItem<QQuickItem>(root, "microphone");
                qvariant_cast<MicrophoneModel*>(button->property("model"))->setRoomClient(&client);
                auto* label = childItem<QQuickItem>(root, "microphoneLabel");
                auto* icon = childItem<QQuickItem>(root, "microphoneIcon");
                QTRY_COMPARE(icon->property("status").toInt(), 1);
                // Guards against a label that collapsed to nothing, which the width comparison
                // below would not notice.
                QVERIFY(label->width() > 10);
                QVERIFY(button->width() >= label->width() + icon->width());
                grab(*window, QStringLiteral("microphone_%1_%2").arg(locale, live ? "talking" : "talk"));
            }
        }
        QVERIFY(m_localization->setLocale("en"));
    }

    // --- emoji panel ---

    void emojiPanel()
    {
        // This test relies on the shared emoji holder not having been loaded before, as the first
        // checks expect an empty panel. The text field stands in for the message composer and is
        // handed to the sheet as textInput.
        QObject* root = nullptr;
        auto window = show("import QtQuick\nimport QtQuick.Controls.Basic\nimport Morvex.ChatControllers\n"
                           "Column { width: 420; height: 330\n"
                           "  TextField { id: input; objectName: 'composerInput'; width: parent.width; height: 40 }\n"
                           "  EmojiBottomSheet { width: parent.width; height: 290;"
                           "    textInput: input; tabColor: '#e8eef5' } }",
                           &root);
        QVERIFY(window);
        auto* sheet = childItem<QQuickItem>(root, "emojiBottomSheet");
        QVERIFY(sheet);
        auto* panel = qvariant_cast<EmojiPanelModel*>(sheet->property("panel"));
        QVERIFY(panel);
        QCOMPARE(panel->cubit(), m_emoji.get());
        // The tester stays attached while the catalogue loads and tabs change, so it also checks
        // the signals the model sends during those steps.
        QAbstractItemModelTester pagesTester(panel->pages(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy typing(panel, &EmojiPanelModel::userIsTyping);
        // Nothing shows before the catalogue has loaded.
        QVERIFY(!panel->shown());
        auto* tabRow = childItem<QQuickItem>(root, "emojiTabRow");
        QVERIFY(!tabRow->isVisible());

        // Loading goes through the local server and takes several turns of the event loop, hence
        // the long timeout.
        m_emoji->loadEmoji();
        QTRY_VERIFY_WITH_TIMEOUT(panel->shown(), 10000);
        QVERIFY(tabRow->isVisible());
        // Five categories plus the favourites page, which comes last at index 5. Categories run
        // from "5" at index 0 down to "1" at index 4, and the panel opens on index 4.
        QCOMPARE(panel->pages()->rowCount(), 6);
        QCOMPARE(panel->favouritesPage(), 5);
        QCOMPARE(panel->currentPage(), 4);
        auto* pager = childItem<QQuickItem>(root, "emojiPager");
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 4);
        const QModelIndex clockTab = panel->pages()->index(5);
        const QUrl clock = clockTab.data(EmojiPagesModel::TabSourceRole).toUrl();
        QCOMPARE(clock, Assets::url(EmojiPanelModel::kClockIcon));
        // The icon must exist as a real file, since a well-formed address alone would still show
        // nothing.
        QVERIFY(QFile::exists(clock.toLocalFile()));
        QCOMPARE(panel->pages()->index(4).data(EmojiPagesModel::IsCurrentRole).toBool(), true);
        QCOMPARE(panel->pages()->index(0).data(EmojiPagesModel::ColumnsRole).toInt(), 6);
        QCOMPARE(panel->pages()->index(4).data(EmojiPagesModel::ColumnsRole).toInt(), 8);
        // The role hands out the page's model as a plain QObject pointer, so it is unpacked from
        // the variant first and then cast to the grid type.
        auto* grid4 = qobject_cast<EmojiGridModel*>(qvariant_cast<QObject*>(panel->pages()->index(4).data(EmojiPagesModel::EmojisRole)));
        QVERIFY(grid4);
        QAbstractItemModelTester gridTester(grid4, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Page 4 is category "1", so it has 12 rows; e12 counts although its picture is missing.
        QCOMPARE(grid4->rowCount(), 12);
        QCOMPARE(grid4->index(0).data(EmojiGridModel::CodeRole).toString(), QStringLiteral("e1"));

        // The pictures arrive; the one the server lacks shows the error mark.
        QTRY_VERIFY(childItem<QQuickItem>(root, "emojiGrid4"));
        // The open page has 12 emojis, of which 11 have a picture on the server. The count may go
        // higher if other pages load as well, so it is a lower bound.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.pictureRequests >= 11, 10000);
        // The 404 for e12 is not counted, so the test allows some extra time for it to arrive.
        QTest::qWait(300);

        auto* input = childItem<QQuickItem>(root, "composerInput");
        input->setProperty("text", QStringLiteral("hi"));
        // The cursor is put at the start to show that an emoji is added at the end regardless of
        // it.
        input->setProperty("cursorPosition", 0);
        // Row 2 of page 4 is e3, inserted as ":e3.". "hi" has 2 characters and the code 4, so the
        // cursor ends at 6.
        panel->tapEmoji(4, 2);
        QCOMPARE(typing.count(), 1);
        QCOMPARE(input->property("text").toString(), QStringLiteral("hi:e3."));
        QCOMPARE(input->property("cursorPosition").toInt(), 6);
        // The use is counted; the favourites page shows it once opened.
        QTRY_COMPARE_WITH_TIMEOUT(m_emoji->favEmojis.size(), 1, 5000);
        grab(*window, QStringLiteral("emoji_panel_en"));

        panel->selectTab(5);
        QCOMPARE(panel->currentPage(), 5);
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 5);
        auto* favourites = qobject_cast<EmojiGridModel*>(qvariant_cast<QObject*>(panel->pages()->index(5).data(EmojiPagesModel::EmojisRole)));
        // Opening the page refreshes it, which may take a moment, so the row count is waited for.
        QTRY_COMPARE(favourites->rowCount(), 1);
        QCOMPARE(favourites->index(0).data(EmojiGridModel::PathRole).toString(), QStringLiteral("uploads/emojis/e3.png"));
        panel->tapEmoji(5, 0);
        QCOMPARE(input->property("text").toString(), QStringLiteral("hi:e3.:e3."));
        QCOMPARE(typing.count(), 2);
        // Gives a wrongly counted use time to show up before the order is checked.
        QTest::qWait(300);
        QCOMPARE(m_emoji->favEmojis.first().order, 0); // a favourite's tap does not count
        grab(*window, QStringLiteral("emoji_panel_favourites_en"));

        // Tapping a tab changes the page and the tab strength.
        auto* tab0 = childItem<QQuickItem>(root, "emojiTab0");
        QVERIFY(tab0);
        // Index 0 is category "5", which is why the picture below carries that name.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, tab0->mapToScene(tab0->boundingRect().center()).toPoint());
        QCOMPARE(panel->currentPage(), 0);
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 0);
        // Leaves time for the pager to come to rest, so the picture does not catch it halfway.
        QTest::qWait(400);
        grab(*window, QStringLiteral("emoji_panel_category5_en"));

        // The panel stays open while the language changes, so this also covers a switch on a live
        // view.
        QVERIFY(m_localization->setLocale("ar"));
        input->setProperty("text", QStringLiteral("مرحبا"));
        panel->selectTab(4);
        panel->tapEmoji(4, 0);
        QCOMPARE(input->property("text").toString(), QStringLiteral("مرحبا:e1."));
        QTest::qWait(400);
        grab(*window, QStringLiteral("emoji_panel_ar"));
        QVERIFY(m_localization->setLocale("en"));
    }
};

// Provides main() with the application object that windows, fonts and the event loop need.
QTEST_MAIN(TestControllerViews)
#include "tst_controller_views.moc"
