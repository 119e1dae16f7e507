// The composer, the control bar, the status chooser and the user counter over a real room
// controller in the test backend's room: typed keys, clicks, what reached the server, and screens
// in both languages.

#include "joined_room.h"

#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/widgets/camera/camera_broadcast_manager.h"
#include "features/chat/presentation/widgets/composer/composer_model.h"
#include "features/chat/presentation/widgets/composer/small_views.h"
#include "features/chat/presentation/widgets/composer/status_chooser_model.h"
#include "features/chat/presentation/widgets/composer/user_counter_model.h"

#include "core/constants/constants.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/di/service_locator.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <cmath>
#include <numbers>

Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)

namespace {

QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const auto children = item->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class tst_RoomComposerViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<JoinedRoom> m_room;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_root = nullptr;

    ChatBloc& bloc() { return *m_room->bloc; }

    QQuickItem* item(const QString& name) { return findItem(m_window ? m_window->contentItem() : nullptr, name); }

    // A window of the given size showing the QML text.
    bool show(const QByteArray& qml, int width, int height)
    {
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return false;
        }
        m_root = qobject_cast<QQuickItem*>(component.create());
        if (!m_root)
            return false;
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(Qt::white);
        m_root->setParentItem(m_window->contentItem());
        m_root->setParent(m_window.get());
        m_root->setSize(QSizeF(width, height));
        m_window->resize(width, height);
        m_window->show();
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    bool showComposer(int page = 0)
    {
        return show("import QtQuick\nimport Morvex.RoomComposer\nItem { ComposerBar { anchors.left: parent.left;"
                    " anchors.right: parent.right; anchors.bottom: parent.bottom; page: "
                        + QByteArray::number(page) + " } }",
                    700, 120);
    }

    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable(name));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    }

    void typeInField(const QString& text)
    {
        QQuickItem* field = item("composerField");
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        typeText(text);
    }

    // QTest::keyClicks is for widgets; a window gets one key event per character.
    void typeText(const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString unit = text.mid(i, length);
            i += length - 1;
            QTest::sendKeyEvent(QTest::Press, m_window.get(), Qt::Key_unknown, unit, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, m_window.get(), Qt::Key_unknown, unit, Qt::NoModifier);
        }
    }

    void grab(const QString& name)
    {
        QTest::qWait(80);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(screensDir()).filePath(name + QStringLiteral(".png"))));
    }

    int publicRowsWithText(const QString& text)
    {
        int n = 0;
        for (const MsgModel& m : bloc().publicChatMessages)
            n += m.msg == text ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        Localization::setCurrent(m_localization.get());
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        // The room-sound button takes its holders from the container.
        auto& locator = appServiceLocator();
        locator.reset();
        locator.registerFactory<SpeakerCubit>([this] { return m_room->speaker; });
        locator.registerFactory<ServiceManager>([this] { return std::make_shared<ServiceManager>(m_room->repo); });
        // The meeting entry dialog answers on the room's sockets.
        locator.registerFactory<RealChatRepo>([this] { return std::static_pointer_cast<RealChatRepo>(m_room->repo); });
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        appServiceLocator().reset();
        Localization::setCurrent(nullptr);
    }

    void init()
    {
        QVERIFY(m_backend->control("POST", "/__test/reset").isObject());
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
        // A visitor of this room may write and ask for the microphone.
        auto& own = *MainUserSession::instance().user;
        own.canPublicChat = own.serverCanPublicChat = own.canUseMic = own.serverCanUseMic = true;
    }

    void cleanup()
    {
        m_window.reset();
        m_root = nullptr;
        RoomContext::setCurrent(nullptr);
        m_room->leave();
        m_room.reset();
    }

    // --- composer ---

    void enterSendsOnce()
    {
        QVERIFY(showComposer());
        typeInField("hello room");
        QCOMPARE(bloc().msgController.text, QString("hello room"));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
        const QJsonObject sent = m_room->received("send-msg").first()["args"][0].toObject();
        QCOMPARE(sent["msg"].toString(), QString("hello room"));
        // The row is there and the field is empty, with no line break left behind.
        QCOMPARE(publicRowsWithText("hello room"), 1);
        QTRY_COMPARE(item("composerField")->property("text").toString(), QString());
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("send-msg"), 1);
    }

    void otherEntersBreakTheLine_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("lineBreak");
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Control+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
    }
    void otherEntersBreakTheLine()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, lineBreak);
        QVERIFY(showComposer());
        typeInField("one");
        QTest::keyClick(m_window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        typeText("two");
        const QString text = item("composerField")->property("text").toString();
        QCOMPARE(text.contains('\n'), lineBreak);
        QCOMPARE(bloc().msgController.text, text);
        QTest::qWait(150);
        QCOMPARE(m_room->receivedCount("send-msg"), 0);
        // The send button sends the two lines as one message.
        click("composerSend");
        QTRY_COMPARE(m_room->receivedCount("send-msg"), 1);
    }

    void barredUserCannotSend_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("public stopped, button") << 0 << "can_public_chat" << false;
        QTest::newRow("public stopped, Enter") << 0 << "can_public_chat" << true;
        QTest::newRow("server stopped, button") << 0 << "server_can_public_chat" << false;
        QTest::newRow("server stopped, Enter") << 0 << "server_can_public_chat" << true;
    }
    void barredUserCannotSend()
    {
        QFETCH(int, page);
        QFETCH(QString, flag);
        QFETCH(bool, byEnter);
        QVERIFY(showComposer(page));
        typeInField("typed before the stop");
        auto& own = *MainUserSession::instance().user;
        (flag == "can_public_chat" ? own.canPublicChat : own.serverCanPublicChat) = false;
        bloc().add(MainUserUpdate{own});
        auto* composer = qvariant_cast<ComposerModel*>(item("composerBar")->property("model"));
        QTRY_VERIFY(!composer->canWrite());
        QTRY_VERIFY(!item("composerField")->isEnabled());
        QVERIFY(!item("composerSend")->isEnabled());
        if (byEnter)
            QVERIFY(composer->keyPressed(Qt::Key_Return, 0)); // the key is used up, no line break
        else
            composer->send();
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("send-msg"), 0);
        QCOMPARE(publicRowsWithText("typed before the stop"), 0);
        QCOMPARE(bloc().msgController.text, QString("typed before the stop"));
    }

    void typingGoesThroughTheController()
    {
        QVERIFY(showComposer());
        typeInField("abc");
        QTRY_VERIFY(m_room->stateCount<UserIsTypingSuccess>() + m_room->stateCount<UserIsTypingLoading>() >= 1);
        QTRY_VERIFY(KeyboardEmojiSession::instance().keyboardVisible);
    }

    // After typing, one press of the exit control acts (the desktop has no on-screen keyboard to
    // put away first); an open emoji panel is closed by the first press.
    void exitAfterTypingActsAtOnce_data()
    {
        QTest::addColumn<bool>("emojiPanel");
        QTest::addColumn<int>("pressesToAct");
        QTest::newRow("typed text") << false << 1;
        QTest::newRow("emoji panel open") << true << 2;
    }
    void exitAfterTypingActsAtOnce()
    {
        QFETCH(bool, emojiPanel);
        QFETCH(int, pressesToAct);
        QVERIFY(showComposer(2));
        bloc().currentPageCubit()->setNewPage(2);
        typeInField("abc");
        QTRY_VERIFY(KeyboardEmojiSession::instance().keyboardVisible);
        if (emojiPanel)
            KeyboardEmojiSession::instance().emojiPanelVisible = true;
        for (int press = 1; press < pressesToAct; ++press) {
            click("composerExit");
            QTRY_VERIFY(!KeyboardEmojiSession::instance().emojiPanelVisible);
            QCOMPARE(bloc().currentPageCubit()->currentIndex, 2);
        }
        click("composerExit");
        QTRY_COMPARE(bloc().currentPageCubit()->currentIndex, 1);
        QTRY_VERIFY(!KeyboardEmojiSession::instance().keyboardVisible);
    }

    // --- control bar ---

    void micButtonRequestsTheMic()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nControlBar {}", 400, 50));
        auto& own = *MainUserSession::instance().user;
        own.canUseMic = true;
        own.serverCanUseMic = true;
        click("controlMic");
        QTRY_COMPARE(m_room->receivedCount("request-mic"), 1);
        QCOMPARE(m_room->received("request-mic").first()["args"][0]["userId"].toString(), m_room->ownId);
        QTRY_VERIFY(m_room->receivedCount("change-user") >= 1);
        // Without the server's microphone right nothing is sent.
        own.serverCanUseMic = false;
        click("controlMic");
        QTest::qWait(200);
        QCOMPARE(m_room->receivedCount("request-mic"), 1);
    }

    void titleFollowsTheSpeakers()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nControlBar {}", 400, 50));
        QQuickItem* title = item("controlTitle");
        bloc().add(UpdateSpeakerQueue{QJsonObject{{"speaker-queue", QJsonArray{m_room->ownId}}}});
        QTRY_COMPARE(title->property("text").toString(), MainUserSession::instance().user->username);
        QVERIFY(item("controlTimer")->isVisible());
        grab("control_bar_en_speaking");
    }

    // The camera button binds the run's camera manager to this room's media client, then starts
    // or stops the own camera; a user the room does not allow only gets the alert.
    void cameraButtonDrivesTheManager()
    {
        DesktopCameraBroadcastManager::Hooks hooks;
        hooks.enumerateCameras = [] { return QtFuture::makeReadyFuture(QList<CameraDeviceInfo>{{"cam-1", "Camera 1"}}); };
        hooks.chooseCamera = [](const QList<CameraDeviceInfo>& cams) {
            return QtFuture::makeReadyFuture(std::optional<CameraDeviceInfo>(cams.value(0)));
        };
        auto manager = std::make_shared<DesktopCameraBroadcastManager>(hooks);
        DesktopCameraBroadcastManager::setInstance(manager);
        auto restore = qScopeGuard([&] {
            manager->unregister();
            DesktopCameraBroadcastManager::setInstance(nullptr);
        });
        QStringList alerts;
        connect(&NavigationService::instance(), &NavigationService::dialogRequested, this,
                [&alerts](const QString& name, const QVariantMap& args) {
                    if (auto* alert = qobject_cast<CustomAlert*>(args.value("alert").value<QObject*>()); name == CustomAlert::kDialogName && alert)
                        alerts << alert->message();
                });
        auto& own = *MainUserSession::instance().user;
        own.type = 0;
        own.canUseCamera = own.serverCanUseCamera = true;
        RoomSession::instance().roomModel->camera = QJsonObject{{"camera_permission", 1}};
        auto& media = *m_room->media;
        auto called = [&media](const QString& name) {
            int n = 0;
            for (const auto& call : media.calls())
                n += call.name == name ? 1 : 0;
            return n;
        };
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nControlBar {}", 400, 50));
        QVERIFY(m_root->property("model").value<QObject*>()->property("cameraAllowed").toBool());

        click("controlCamera");
        QTRY_COMPARE(called("enableCamera"), 1);
        QVERIFY(manager->isRegistered());
        QVERIFY(!manager->registeredIsMeeting());
        QCOMPARE(manager->roomClient(), m_room->media.get());

        media.setCameraProducing(true);
        click("controlCamera");
        QTRY_COMPARE(called("disableCamera"), 1);
        QCOMPARE(called("enableCamera"), 1);
        media.setCameraProducing(false);

        // Members only: a visitor reads why, and the camera is not touched.
        RoomSession::instance().roomModel->camera = QJsonObject{{"camera_permission", 2}};
        click("controlCamera");
        QTRY_COMPARE(alerts, QStringList{"الاعضاء والمشرفين فقط من يستطيع استخدام الكاميرا"});
        QTest::qWait(200);
        QCOMPARE(called("enableCamera"), 1);
        disconnect(&NavigationService::instance(), &NavigationService::dialogRequested, this, nullptr);
        NavigationService::instance().closeDialogs();
    }

    // --- status chooser ---

    void statusChooserSendsTheStatus()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nItem { StatusChooser {} }", 700, 700));
        auto& own = *MainUserSession::instance().user;
        own.canPublicChat = own.serverCanPublicChat = true;
        bloc().add(MainUserUpdate{own});
        auto* model = qvariant_cast<StatusChooserModel*>(item("statusChooser")->property("model"));
        QAbstractItemModelTester tester(model->statuses(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(model->enabled());
        click("statusChooserArea");
        QTRY_VERIFY(item("statusChooser")->property("dialog").value<QObject*>()->property("opened").toBool());
        QTRY_VERIFY(item("statusCell2"));
        click("statusCell2");
        QTRY_VERIFY(m_room->receivedCount("change-user") >= 1);
        const QJsonObject sent = m_room->received("change-user").last()["args"][0].toObject();
        QCOMPARE(sent["type"].toString(), QString("info-change"));
        QCOMPARE(sent["user"]["status"].toInt(), 2);
        QVERIFY(model->statuses()->rows().at(2).selected);
        // The dialog stays open; status 11 needs a microphone-queue place.
        QVERIFY(item("statusChooser")->property("dialog").value<QObject*>()->property("opened").toBool());
        const int sends = m_room->receivedCount("change-user");
        QVERIFY(!model->choose(11));
        QCOMPARE(m_room->receivedCount("change-user"), sends);
        QVERIFY(model->statuses()->rows().at(11).icon.toString().endsWith("talk_unavailable.svg"));
        grab("status_chooser_en");
    }

    // The files tool of a member: the own profile opens in the side panel with the member file of
    // the room's entry answer, and the chooser closes.
    void filesToolShowsTheOwnProfile()
    {
        const QJsonObject file{{"_id", "m-own"}, {"name", "Tester"}, {"type", 5}};
        QVERIFY(m_backend->control("POST", "/__test/room/play/started", QJsonObject{{"member", file}}).isObject());
        m_room->leave();
        JoinedRoom::resetStores();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        QVERIFY(m_room->enter());
        RoomContext::setCurrent(m_room->bloc.get());
        auto& own = *MainUserSession::instance().user;
        own.canPublicChat = own.serverCanPublicChat = true;
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nItem { StatusChooser {} }", 700, 700));
        auto* model = qvariant_cast<StatusChooserModel*>(item("statusChooser")->property("model"));
        QTRY_VERIFY(model->enabled());
        QVERIFY(model->filesAllowed());
        click("statusChooserArea");
        QQuickItem* files = nullptr;
        QTRY_VERIFY((files = item("tool_files")) && files->isVisible());
        QObject* dialog = item("statusChooser")->property("dialog").value<QObject*>();
        QTRY_VERIFY(dialog->property("opened").toBool());
        grab("status_chooser_files_en");
        click("tool_files");
        QTRY_VERIFY(bloc().showUserProfile);
        QVERIFY(bloc().profileUser);
        QCOMPARE(bloc().profileUser->id, m_room->ownId);
        QVERIFY(bloc().profileUser->member);
        QCOMPARE(bloc().profileUser->member->id, QString("m-own"));
        QTRY_VERIFY(!dialog->property("opened").toBool());
    }

    // The arrows step through the icon catalogue in memory and stop at both ends; "SaveC" keeps the
    // entry name, icon and passwords as a saved account and sends the icon. The files tool does
    // nothing without a member file in the entry answer.
    void statusChooserSavesTheAccount()
    {
        auto icon = [](const char* key) {
            return QJsonObject{{"_id", QString("id-") + key}, {"key", key}, {"path", QString("uploads/icons/") + key + ".png"}};
        };
        Constants::enterIcons() = {icon("a"), icon("b"), icon("c")};
        GeneralInfo::userIcon = RemoteEnterIconData::fromJson(icon("b"));
        GeneralInfo::cachedUserName = QString("Tester");
        GeneralInfo::cachedRoomPassword = QString("room-pass");
        GeneralInfo::cachedUserPassword = QString("file-pass");
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nItem { StatusChooser {} }", 700, 700));
        auto* model = qvariant_cast<StatusChooserModel*>(item("statusChooser")->property("model"));
        QList<SavingUserModel> saved;
        model->saveAccount = [&saved](const SavingUserModel& account) { saved << account; };
        QTRY_VERIFY(model->enabled());
        click("statusChooserArea");
        QTRY_VERIFY(item("statusIconForward"));
        QVERIFY(item("tool_adminBoard") && item("tool_settings") && item("tool_lockRoom") && item("tool_localMessages"));
        QVERIFY(item("tool_files") && item("tool_files")->isVisible());
        QVERIFY(!model->filesAllowed());
        QVERIFY(!model->tool("files"));
        QVERIFY(!bloc().showUserProfile);
        // A public room offers the meeting entry, which opens its dialog above the chooser.
        QVERIFY(model->meetingOffered());
        QVERIFY(item("tool_meeting") && item("tool_meeting")->isVisible());
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        QVERIFY(!model->tool("meeting"));
        QCOMPARE(dialogs.count(), 1);
        QCOMPARE(dialogs.first().first().toString(), QString("enterMeeting"));
        NavigationService::instance().closeDialogs();
        // A user without the public-message right gets no dialog from that tool.
        QVERIFY(!model->localMessagesAllowed());
        QVERIFY(!model->tool("localMessages"));

        click("statusIconForward");
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>("c"));
        QVERIFY(!model->nextIcon());
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>("c"));
        QVERIFY(model->entryIcon().toString().endsWith("uploads/icons/c.png"));
        click("statusIconBack");
        click("statusIconBack");
        QCOMPARE(GeneralInfo::userIcon.key, std::optional<QString>("a"));
        QVERIFY(!model->previousIcon());
        // Nothing is sent before "SaveC".
        QCOMPARE(m_room->receivedCount("change-user"), 0);

        click("statusSave");
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.at(0), (SavingUserModel{"Tester", "a", "room-pass", "file-pass"}));
        QTRY_COMPARE(m_room->receivedCount("change-user"), 1);
        const QJsonObject sent = m_room->received("change-user").last()["args"][0].toObject();
        QCOMPARE(sent["user"]["img_key"].toString(), QString("a"));
        QCOMPARE(sent["user"]["img"].toString(), QString("uploads/icons/a.png"));
        QTRY_VERIFY(!item("statusChooser")->property("dialog").value<QObject*>()->property("opened").toBool());
        Constants::enterIcons().clear();
    }

    // --- user counter ---

    void counterFollowsJoinsAndLeaves()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        auto* model = qvariant_cast<UserCounterModel*>(m_root->property("model"));
        QAbstractItemModelTester tester(model->dots(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int before = model->count();
        QCOMPARE(before, int(RoomSession::instance().joinedUsers.size()));
        QSignalSpy bounces(model, &UserCounterModel::bounce);
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "member"}});
        QTRY_COMPARE(model->count(), before + 1);
        QCOMPARE(item("userCount")->property("text").toString(), QString::number(before + 1));
        QCOMPARE(bounces.size(), 1);
        QCOMPARE(model->dots()->rowCount(), 3);
        QCOMPARE(model->dots()->dots().first().color, QColor(0x66, 0xBB, 0x6A));
        // The counter draws these dots, moved by its wave.
        QCOMPARE(item("waveDots")->property("dots").value<WaveDotModel*>(), model->dots());
        QTRY_VERIFY(item("waveDots")->property("wave").toDouble() > 0);
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "dis-user"}, {"user", "member"}});
        QTRY_COMPARE(model->count(), before);
        // The second burst flies with the first; both end with the last wave.
        QCOMPARE(model->dots()->rowCount(), 6);
        QCOMPARE(model->dots()->dots().last().color, QColor(0xEF, 0x53, 0x50));
        QTRY_COMPARE_WITH_TIMEOUT(model->dots()->rowCount(), 0, 4000);
    }

    void counterDotsStayBoundedWhileMembersKeepComing()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        auto* model = qvariant_cast<UserCounterModel*>(m_root->property("model"));
        QAbstractItemModelTester tester(model->dots(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int before = model->count();
        // Changes closer together than a wave: no wave ever completes, so nothing clears the dots.
        for (int i = 0; i < 14; ++i) {
            const bool join = i % 2 == 0;
            m_backend->control("POST", "/__test/room/play/presence",
                               QJsonObject{{"type", join ? "new-user" : "dis-user"}, {"user", "member"}});
            QTRY_COMPARE(model->count(), join ? before + 1 : before);
            QCOMPARE(model->dots()->rowCount(), std::min(3 * (i + 1), int(WaveDotModel::kMaxDots)));
            QCOMPARE(model->dots()->dots().last().color, join ? QColor(0x66, 0xBB, 0x6A) : QColor(0xEF, 0x53, 0x50));
        }
        // The newest bursts are the ones kept: the last three dots are the last change's, and
        // the three before them the change before it.
        const auto& dots = model->dots()->dots();
        QCOMPARE(dots.at(dots.size() - 4).color, QColor(0x66, 0xBB, 0x6A));
        QTRY_COMPARE_WITH_TIMEOUT(model->dots()->rowCount(), 0, 4000);
    }

    // The bounce's four equal parts, read off its (eased) progress: the count row takes the scale.
    void counterBounceScalesThroughItsParts_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("scale");
        QTest::newRow("at rest") << 1.0 << 1.0;
        QTest::newRow("start") << 0.0 << 1.0;
        QTest::newRow("halfway up") << 0.125 << 1.25;
        QTest::newRow("top") << 0.25 << 1.5;
        QTest::newRow("on the way down") << 0.375 << 1.15;
        QTest::newRow("dip") << 0.5 << 0.8;
        QTest::newRow("rebound") << 0.75 << 1.2;
        QTest::newRow("settling") << 0.875 << 1.1;
    }

    void counterBounceScalesThroughItsParts()
    {
        QFETCH(double, progress);
        QFETCH(double, scale);
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        m_root->setProperty("bounce", progress);
        QQuickItem* row = item("userCount")->parentItem();
        QVERIFY(qAbs(row->scale() - scale) < 1e-9);
        QVERIFY(qAbs(m_root->property("bounceScale").toDouble() - scale) < 1e-9);
    }

    // Each dot at its place on the wave, faded by it, whichever side of the counter it flies to.
    void counterDotsDrawnWhereTheWaveTakesThem_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("wave");
        QTest::newRow("on the ring, right") << 0.0 << 0.0;
        QTest::newRow("halfway, left of the counter") << std::numbers::pi << 0.5;
        QTest::newRow("halfway, above the counter") << -std::numbers::pi / 2 << 0.5;
        QTest::newRow("nearly out, down and right") << std::numbers::pi / 4 << 0.9;
        QTest::newRow("wave ended") << 0.0 << 1.0;
    }

    void counterDotsDrawnWhereTheWaveTakesThem()
    {
        QFETCH(double, angle);
        QFETCH(double, wave);
        // The counter's corner 80 in, as far as a dot can fly before it.
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\n"
                     "Item { WaveDots { objectName: 'waveDots'; width: 200; height: 200; origin: Qt.point(80, 80) } }",
                     200, 200));
        WaveDotModel dots;
        const QColor red(0xEF, 0x53, 0x50);
        dots.append({WaveDotModel::Dot{angle, red, 1.0, 6.0}});
        QQuickItem* painted = item("waveDots");
        painted->setProperty("dots", QVariant::fromValue(&dots));
        painted->setProperty("wave", wave);

        const double r = 30 * wave + 20;
        const QPoint centre(qRound(80 + std::cos(angle) * r + 20 + 3), qRound(80 + std::sin(angle) * r + 20 + 3));
        const double alpha = (1 - wave) * 0.8;
        const QColor expected(qRound(255 * (1 - alpha) + red.red() * alpha), qRound(255 * (1 - alpha) + red.green() * alpha),
                              qRound(255 * (1 - alpha) + red.blue() * alpha));
        QImage frame;
        QTRY_VERIFY((frame = m_window->grabWindow()).pixelColor(centre) != QColor(Qt::white) || alpha == 0);
        const QColor got = frame.pixelColor(centre);
        const auto near = [](int a, int b) { return std::abs(a - b) <= 4; };
        QVERIFY2(near(got.red(), expected.red()) && near(got.green(), expected.green()) && near(got.blue(), expected.blue()),
                 qPrintable(got.name() + " instead of " + expected.name()));
        // Nothing but the dot: 8 away from its centre the window is white.
        QCOMPARE(frame.pixelColor(centre + QPoint(8, 0)), QColor(Qt::white));
        QCOMPARE(frame.pixelColor(centre - QPoint(0, 8)), QColor(Qt::white));
    }

    void counterPulseRestsWhileTheWindowIsAway_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }

    void counterPulseRestsWhileTheWindowIsAway()
    {
        QFETCH(bool, minimise);
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        QVERIFY(m_root->property("pulsing").toBool());
        if (minimise)
            m_window->showMinimized();
        else
            m_window->hide();
        QTRY_VERIFY(!m_root->property("pulsing").toBool());
        // A frame already asked for may still come; after that, nothing is drawn.
        QTest::qWait(100);
        int frames = 0;
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [&frames] { ++frames; });
        QTest::qWait(500);
        QCOMPARE(frames, 0);
        m_window->showNormal();
        QTRY_VERIFY(m_root->property("pulsing").toBool());
        QTRY_VERIFY(frames > 0);
    }

    // The idle pulse steps twice a second rather than drawing every frame: under GL each frame
    // redraws the whole window.
    void counterPulseDrawsFewFrames()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        QVERIFY(m_root->property("pulsing").toBool());
        QList<qreal> scales;
        for (QQuickItem* item : m_root->findChildren<QQuickItem*>())
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickCanvasItem"))
                connect(item, &QQuickItem::scaleChanged, this, [&scales, item] { scales << item->scale(); });
        int frames = 0;
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [&frames] { ++frames; });
        QTest::qWait(2000);
        QVERIFY2(frames <= 8, qPrintable(QString::number(frames)));
        QVERIFY(!scales.isEmpty()); // it still pulses
        for (qreal s : std::as_const(scales))
            QVERIFY(s >= 1.0 && s <= 1.15 + 1e-9);
    }

    // A member coming in bounces the counter and throws its dots in steps: at every frame, members
    // coming and going every second would keep the window drawing 60 frames a second.
    void counterChangeDrawsInSteps()
    {
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nUserCounter {}", 80, 80));
        auto* model = qvariant_cast<UserCounterModel*>(m_root->property("model"));
        const int before = model->count();
        QList<qreal> scales;
        QQuickItem* row = item("userCount")->parentItem();
        connect(row, &QQuickItem::scaleChanged, this, [&scales, row] { scales << row->scale(); });
        int frames = 0;
        connect(m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [&frames] { ++frames; });
        m_backend->control("POST", "/__test/room/play/presence", QJsonObject{{"type", "new-user"}, {"user", "member"}});
        QTRY_COMPARE(model->count(), before + 1);
        frames = 0;
        QTest::qWait(2300);
        // 17 steps of the bounce, 30 of the wave and the pulse's 5: at most 52 frames, not 140.
        QVERIFY2(frames <= 55, qPrintable(QString::number(frames)));
        QVERIFY2(frames >= 10, qPrintable(QString::number(frames)));
        // The bounce in its 16 steps still reaches its top and its dip, and comes to rest.
        QVERIFY2(scales.size() <= 17, qPrintable(QString::number(scales.size())));
        QVERIFY(scales.contains(1.5));
        QVERIFY(scales.contains(0.8));
        QCOMPARE(row->scale(), 1.0);
    }

    void stopCountdownKeepsItsFirstEnd()
    {
        StopCountdown countdown;
        qint64 now = 1'000'000;
        countdown.setClock([&now] { return now; });
        countdown.setEndTime(now + 90 * 60 * 1000);
        QCOMPARE(countdown.text(), QString("1 : 30 : 0"));
        countdown.setEndTime(now + 5000); // not taken over
        now += 1000;
        countdown.tick();
        QCOMPARE(countdown.text(), QString("1 : 29 : 59"));
        now += 90 * 60 * 1000;
        countdown.tick();
        QCOMPARE(countdown.text(), QString());
        QVERIFY(!countdown.running());
    }

    // --- screens ---

    void screens()
    {
        auto& own = *MainUserSession::instance().user;
        own.canPublicChat = own.serverCanPublicChat = own.canUseMic = own.serverCanUseMic = true;
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            QVERIFY(m_localization->setLocale(locale));
            const QByteArray mirror = locale == "ar" ? "true" : "false";
            QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nimport Morvex.RoomMessages\n"
                         "Rectangle { color: '#eef2f6'\n LayoutMirroring.enabled: " + mirror + "\n LayoutMirroring.childrenInherit: true\n"
                         " Row { id: header; x: 10; y: 10; spacing: 10\n"
                         "   StatusChooser {}\n UserCounter {}\n }\n"
                         " Column { x: 10; y: 110; width: 680; spacing: 10\n"
                         "   StateText { text: '  Lina  '; textColor: '#1565c0'; frameColor: '#ffd54f' }\n"
                         "   ControlBar { width: 400 }\n"
                         "   ComposerBar { width: parent.width; height: 60 }\n"
                         " } }",
                         700, 460));
            typeInField(locale == "ar" ? QStringLiteral("مرحبا Hello 👋") : QStringLiteral("Hello مرحبا 👋"));
            grab("room_small_views_" + locale);
            m_window.reset();
            QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nItem { StatusChooser {} }", 700, 700));
            click("statusChooserArea");
            QTRY_VERIFY(item("statusCell0"));
            grab("status_chooser_" + locale);
            m_window.reset();
        }
        QVERIFY(m_localization->setLocale("en"));
    }
};

QTEST_MAIN(tst_RoomComposerViews)
#include "tst_room_composer_views.moc"
