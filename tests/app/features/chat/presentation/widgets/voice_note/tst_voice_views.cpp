// The share menu, the composer of a private page while a voice note records (counter and the
// floating cancel/send pair) and voice-note rows in their looks, in English and Arabic; the
// pictures go to the screens folder.

#include "core/localization/localization.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/widgets/voice_note/voice_note_controller.h"
#include "features/chat/presentation/widgets/voice_player/voice_message_player.h"

#include "quick_probe.h"
#include "tone_wav.h"

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtMath>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QTest>

// Loads small QML scenes into a real window, works them by mouse clicks and model calls, and saves
// a picture of each state. One engine and one localization serve the whole run, while show()
// replaces the window for each scene. Everything is repeated per locale, with mirroring switched
// on for Arabic. The imports here link the static QML plugins into the program; without them the
// engine could not load the modules the scenes name.
Q_IMPORT_QML_PLUGIN(Morvex_RoomComposerPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_VoicePlayerPlugin)


class TstVoiceViews : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the window goes before the engine, and the
    // localization before the settings it holds a pointer to.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    // Looks the item up afresh on each call, which lets the QTRY macros poll it, and gives null
    // when it is not shown. Don't keep the result across show(), which destroys the old window.
    QQuickItem* item(const QString& name) { return quick_probe::shown(m_window ? m_window->contentItem() : nullptr, name); }

    bool show(const QByteArray& qml, int width, int height, const QVariantMap& context = {})
    {
        // The old scene goes first, so its bindings do not react while the context properties
        // below are replaced.
        m_window.reset();
        // Context properties must be set before create(), or the scene's first bindings would not
        // find the names. They stay on the root context for later scenes.
        for (auto it = context.cbegin(); it != context.cend(); ++it)
            m_engine->rootContext()->setContextProperty(it.key(), it.value());
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        if (component.isError()) {
            qWarning() << component.errors();
            return false;
        }
        auto* root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning() << component.errors();
            return false;
        }
        m_window = std::make_unique<QQuickWindow>();
        m_window->setColor(QColor(0xee, 0xf2, 0xf6));
        root->setParentItem(m_window->contentItem());
        // setParentItem() only places the item in the scene; this makes the window its owner, so
        // resetting the window deletes the scene. It also lets findChild() on the window reach
        // objects inside it.
        root->setParent(m_window.get());
        root->setSize(QSizeF(width, height));
        m_window->resize(width, height);
        m_window->show();
        // Returns false if the window is not exposed in time, so the caller's QVERIFY stops before
        // clicking or grabbing.
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    void grab(const QString& name)
    {
        // Gives bindings and short animations time to settle, so the picture does not catch them
        // midway.
        QTest::qWait(120);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QDir(quick_probe::screensDir()).filePath(name + QStringLiteral(".png"))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Settings live in the temporary folder, so switching locales does not touch the user's
        // own preferences.
        m_preferences = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        // The current localization is a shared pointer to this object, set before any scene loads
        // and cleared in cleanupTestCase().
        Localization::setCurrent(m_localization.get());
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        VoiceNoteController::sourceProvider = [] { return QStringLiteral("audiotestsrc is-live=true wave=sine"); };
    }

    // Takes things down in order of use: the items in the window, the engine that made them, then
    // the shared localization pointer, which would otherwise outlive its object.
    void cleanupTestCase()
    {
        m_window.reset();
        m_engine.reset();
        Localization::setCurrent(nullptr);
    }

    void screens_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << "en";
        QTest::newRow("ar") << "ar";
    }
    void screens()
    {
        QFETCH(QString, locale);
        QVERIFY(m_localization->setLocale(locale));
        // Pasted into the QML source as text, so it has to be a QML literal and not a C++ bool.
        const QByteArray mirror = locale == QLatin1String("ar") ? "true" : "false";

        // The share menu of the public page.
        AttachmentMenuController menu(false, {}, false);
        // The controller is a local that outlives this scene, since the next show() replaces the
        // window before the function returns. It is passed as QObject*, the form in which QML can
        // use its properties.
        QVERIFY(show("import QtQuick\nimport Morvex.ChatControllers\nItem { LayoutMirroring.enabled: " + mirror
                         + "\n AttachmentMenu { dialog: menuController } }",
                     520, 420, {{QStringLiteral("menuController"), QVariant::fromValue<QObject*>(&menu)}}));
        // A popup is not an item in the window's item tree, so item() is not used; it is found
        // through the QObject parents that show() set up.
        QObject* popup = m_window->findChild<QObject*>(QStringLiteral("attachmentMenu"));
        QVERIFY(popup);
        QVERIFY(QMetaObject::invokeMethod(popup, "open"));
        QTRY_VERIFY(item(QStringLiteral("tileUploadImage")));
        grab(QStringLiteral("share_menu_") + locale);

        // A private page's composer while recording: the counter instead of the button, and the
        // pair above the composer at the window's right edge.
        QVERIFY(show("import QtQuick\nimport Morvex.RoomComposer\nItem { LayoutMirroring.enabled: " + mirror
                         + "\n LayoutMirroring.childrenInherit: true\n"
                           " ComposerBar { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; page: 1 } }",
                     700, 200));
        QQuickItem* voiceButton = item(QStringLiteral("composerVoiceNote"));
        QVERIFY(voiceButton);
        // The click point is worked out from the button's place in the scene, so it hits in both
        // the normal and the mirrored layout.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, voiceButton->mapToScene(voiceButton->boundingRect().center()).toPoint());
        QTRY_VERIFY(item(QStringLiteral("composerVoiceCounter")));
        QQuickItem* overlay = nullptr;
        // The assignment sits inside the condition so the pointer found by the successful poll is
        // kept for the measurements below.
        QTRY_VERIFY((overlay = item(QStringLiteral("recordingOverlay"))));
        QVERIFY(!item(QStringLiteral("composerVoiceNote")));
        const QRectF pair = overlay->mapRectToScene(overlay->boundingRect());
        // The pair stays 5 px from the right edge of the 700 px window in Arabic too: mirroring
        // must not move it to the left.
        QCOMPARE(pair.right(), 700.0 - 5);
        QQuickItem* bar = item(QStringLiteral("composerBar"));
        QCOMPARE(pair.top(), bar->mapToScene(QPointF(0, 0)).y() - 65);
        // The picture is taken once a second has been counted, which shows the counter running and
        // not just its starting text.
        QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("composerVoiceCounter"))->property("text").toString(),
                                  QStringLiteral("1s / 30s"), 3000);
        grab(QStringLiteral("voice_note_recording_") + locale);
        // Cancel from the pair: the button is back, the pair gone.
        QQuickItem* cancel = item(QStringLiteral("voiceNoteCancel"));
        QVERIFY(cancel);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, cancel->mapToScene(cancel->boundingRect().center()).toPoint());
        // The composer must return to its idle look by itself after the cancel, with no new scene
        // loaded.
        QTRY_VERIFY(item(QStringLiteral("composerVoiceNote")));
        QVERIFY(!item(QStringLiteral("recordingOverlay")));

        // Voice-note rows: ready, sending and failed.
        const QString wav = m_dir.filePath(QStringLiteral("row.wav"));
        {
            // The inner scope closes the file, so all of it is on disk before the players open it.
            QFile f(wav);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(makeToneWav(75.4));
        }
        // The three rows share one file and differ only in state and colour. The failed row is
        // white, a colour too light for the button, so its picture also shows the fallback colour.
        QVERIFY(show("import QtQuick\nimport Morvex.VoicePlayer\nItem { LayoutMirroring.enabled: " + mirror
                         + "\n LayoutMirroring.childrenInherit: true\n"
                           " Column { x: 20; y: 0; spacing: -20\n"
                           "  VoiceMessagePlayer { objectName: 'ready'; localFilePath: noteFile; color: '#6a1b9a' }\n"
                           "  VoiceMessagePlayer { objectName: 'sendingRow'; localFilePath: noteFile; sending: true; color: '#2e7d32' }\n"
                           "  VoiceMessagePlayer { objectName: 'failedRow'; localFilePath: noteFile; failed: true; color: 'white' }\n"
                           " } }",
                     320, 260, {{QStringLiteral("noteFile"), wav}}));
        auto* ready = item(QStringLiteral("ready"));
        QVERIFY(ready);
        auto* model = ready->property("model").value<VoiceMessagePlayerModel*>();
        QVERIFY(model);
        // 75.4 s is 1 min 15.4 s, shown as 01:15; waiting for it makes sure the file is loaded
        // before the tap.
        QTRY_COMPARE_WITH_TIMEOUT(model->lengthText(), QStringLiteral("01:15"), 10000);
        model->toggle();
        QTRY_VERIFY_WITH_TIMEOUT(model->positionMs() > 300, 10000);
        // Paused again so the picture shows a note stopped partway. At over 75 s long it cannot
        // reach its end first.
        model->toggle();
        grab(QStringLiteral("voice_note_rows_") + locale);
    }
};

QTEST_MAIN(TstVoiceViews)
#include "tst_voice_views.moc"
