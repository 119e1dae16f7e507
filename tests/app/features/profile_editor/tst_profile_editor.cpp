// The profile editor against the test backend: reading the member information, the three saves in
// a row with the exact requests the server received, a failure at each step stopping the rest,
// the password change with its answers, and the entry-effect options with a real libmpv preview of
// a clip made for the test.

#include "quick_probe.h"
#include "test_backend.h"
#include "tone_wav.h"

#include "core/constants/system_settings.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/profile_editor/change_user_profile_controller.h"
#include "features/profile_editor/profile_api_service.h"
#include "features/profile_editor/profile_entry_option.h"
#include "features/profile_editor/profile_entry_option_preview.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <memory>

// Drives the editor's controller in one QtTest process, with the QML plugin linked in so that the
// preview dialog can be loaded. One backend runs for the whole class; before a test or data row it
// is reset and given the member and token that editor() uses. A saving test starts a NavLog,
// builds a controller, sets a server fault if wanted, acts and waits for the finish signal. It
// then compares three views of the result: the messages NavLog caught, the requests and stored
// values the backend reports, and what the controller still holds. The log has to exist before the
// action, since it records only what is signalled while it lives.
Q_IMPORT_QML_PLUGIN(Morvex_ProfileEditorPlugin)

using namespace Qt::StringLiterals;

namespace {

// Given to the controllers made by editor(). The time-out rows have to sit through it, so it is
// short, while the waits for a finish signal allow 10000 ms and so outlast it by far.
constexpr int kTimeoutMs = 800;

// What the navigation service was asked to show while a test ran.
struct NavLog {
    // Texts are kept in order of arrival, so comparing the whole list also catches a message too
    // many.
    QStringList toasts;
    QStringList alerts;
    int loadingOpened = 0;
    int loadingClosed = 0; // close requests: one per opened view, never two
    // The log does not own these objects. A QPointer turns null when its object is destroyed, so
    // the later qobject_cast gives null and the test's check fails instead of touching freed
    // memory.
    QList<QPointer<QObject>> previews;
    // Kept so the destructor can cut them: the lambdas capture this log, have no context object
    // that Qt could watch, and listen to a service instance that outlives the log.
    QList<QMetaObject::Connection> connections;

    NavLog()
    {
        auto& nav = NavigationService::instance();
        connections << QObject::connect(&nav, &NavigationService::toastRequested,
                                        [this](const QString& text, int, const QString&) { toasts << text; });
        // One signal carries the different kinds of dialog, told apart by name and by the objects
        // in the argument map. The tests below are independent of each other, not an else chain.
        connections << QObject::connect(&nav, &NavigationService::dialogRequested,
                                        [this](const QString& name, const QVariantMap& args) {
                                            QObject* dialog = args.value(u"dialog"_s).value<QObject*>();
                                            // Both conditions are needed: the name alone does not
                                            // prove the type, and the same controller type under
                                            // another name must not count as a waiting view.
                                            if (auto* view = qobject_cast<RoomDialogController*>(dialog);
                                                view && name == "loading"_L1) {
                                                ++loadingOpened;
                                                // Connected separately for each opened view, so a
                                                // view that asks to close twice is counted twice and
                                                // the balance drops below zero.
                                                connections << QObject::connect(view, &RoomDialogController::closeRequested,
                                                                                [this] { ++loadingClosed; });
                                            }
                                            if (name == PreviewImageBeforeSend::kDialogName)
                                                previews << dialog;
                                            // The text is read at the moment of the request,
                                            // through the property system, so the alert's type
                                            // need not be known here.
                                            if (QObject* alert = args.value(u"alert"_s).value<QObject*>())
                                                alerts << alert->property("message").toString();
                                        });
    }
    // Disconnects first, so close requests caused by closeDialogs() no longer reach the counters;
    // closing then keeps dialogs from staying open into the next test.
    ~NavLog()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        NavigationService::instance().closeDialogs();
    }
    // Gives 1 while the waiting view is up and 0 once it is closed. A second close request would
    // give -1, so comparing with 0 catches both a view left open and one closed twice.
    int openLoadingViews() const { return loadingOpened - loadingClosed; }
};

// Builds a successful member answer. Keys in extra replace the defaults or are added, at the top
// level of "data" only, so a nested object such as "settings" is taken over whole.
QJsonObject info(const QJsonObject& extra = {})
{
    QJsonObject data{{"_id", "m-me"},           {"nickname", "Old name"}, {"gender", "ذكر"},
                     {"job", "Baker"},          {"bio", "hi"},            {"about", "About me"},
                     {"name_color", "10|20|30"}, {"bg_color", "40|50|60"}, {"img_color", "70|80|90"},
                     {"is_animated_text", true}, {"is_girl", false},       {"time_to_end", 1000},
                     {"screenshot", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        data.insert(it.key(), it.value());
    return {{"ok", true}, {"data", data}};
}

// Blocks until the pipeline ends. False means that the tool could not be started, ran past 60000
// ms or returned a non-zero code.
bool runGst(const QStringList& pipeline)
{
    QProcess gst;
    gst.start(u"gst-launch-1.0"_s, QStringList{u"-q"_s} + pipeline);
    return gst.waitForFinished(60000) && gst.exitCode() == 0;
}

// Lossy video encoding and colour conversion shift the values, so each channel may be off by up to
// 63. Against (0, 192, 0) a green of 129 to 255 passes, with red and blue up to 63.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 64 && qAbs(a.green() - b.green()) < 64 && qAbs(a.blue() - b.blue()) < 64;
}

} // namespace

// QtTest runs the private slots in the order they are declared, feeds a slot from the one of the
// same name ending in _data, and calls init() again for each data row.
class TestProfileEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // The order of these members matters, because they are destroyed in reverse: the localization
    // goes before the settings object it was given a pointer to, and that goes before the
    // directory holding prefs.ini.
    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_prefs;
    std::unique_ptr<Localization> m_loc;

    // The test's own channel to the backend. The paths used with it start with /__test/, which
    // keeps them apart from the /member/ requests that editorRequests() picks out.
    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    // Asks the backend anew on each call, so the result is a snapshot of that moment; call it
    // after the finish signal, not before.
    QJsonObject store() { return control("GET", u"/__test/profiles"_s).toObject(); }
    // The editor's requests the backend received, in order.
    QJsonArray editorRequests()
    {
        QJsonArray out;
        for (const QJsonValue& r : store().value("received").toArray()) {
            // Filters by path so that counts and indexes in the tests refer to the editor's
            // traffic alone, whatever else the backend has recorded.
            if (r.toObject().value("path").toString().startsWith("/member/"_L1))
                out.append(r);
        }
        return out;
    }
    // Reads what the server has stored, not what the controller believes. An unknown id gives an
    // empty object, because the JSON lookups fall back to empty values, so a comparison fails
    // cleanly.
    QJsonObject profile(const QString& id)
    {
        return store().value("members").toObject().value(id).toObject().value("profile").toObject();
    }
    // Sets up a fault on the backend for requests matching the path. Call it before the save it
    // should hit. With "/update" the first request is meant: the row that answers it with 302
    // still expects both picture steps to succeed.
    void fail(const QString& mode, const QString& path)
    {
        control("POST", u"/__test/profiles/fail"_s, QJsonObject{{"mode", mode}, {"path", path}});
    }

    // Gives a controller that is ready to save. The member id and token match what init()
    // registered, and the information and time-out are set before start(). Callers create their
    // NavLog first, so the controller is destroyed while the log is still listening.
    std::unique_ptr<ChangeUserProfileController> editor(const QJsonObject& answer = info())
    {
        auto c = std::make_unique<ChangeUserProfileController>();
        c->setMemberId(u"m-me"_s);
        c->setToken(u"tok-me"_s);
        c->setRoomId(u"room-1"_s);
        c->setInfo(answer.toVariantMap());
        c->setTimeoutMs(kTimeoutMs);
        c->start();
        return c;
    }

    // Writes an 8 by 8 blue picture in the given format, whatever the suffix of the name says. An
    // empty result means that saving failed.
    QString writePicture(const QString& name, const char* format)
    {
        const QString path = m_dir.filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return image.save(path, format) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        // Sends Qt's standard writable locations to separate test directories, so a run does not
        // touch the user's own settings and data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // The ports are known once the backend is running, so this has to follow its start, and it
        // has to precede the first controller, which needs the address.
        SystemSettings settings;
        settings.setBackendHost(u"http://127.0.0.1"_s);
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
        m_prefs = std::make_unique<QSettings>(m_dir.filePath(u"prefs.ini"_s), QSettings::IniFormat);
        // The language data comes from the directory named by MORVEX_DATA_DIR, which the
        // environment of the test run has to provide.
        m_loc = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_prefs.get());
        QVERIFY(m_loc->initialize(QLocale(QLocale::English)).isSuccess());
        Localization::setCurrent(m_loc.get());
        // The video item and the preview's sound player have separate options, so both are set.
        // mpv's null output plays in normal time without a sound device.
        MpvVideoItem::playerOptions().audioOutput = u"null"_s;
        ProfileEntryOptionPreview::soundOptions().audioOutput = u"null"_s;
    }

    // The global pointer is cleared while the object still exists; m_loc itself is freed later,
    // together with the test object.
    void cleanupTestCase() { Localization::setCurrent(nullptr); }

    void init()
    {
        // The reset has to come first, since the token and member registered next would otherwise
        // belong to the old state. It is what lets the tests count requests from zero.
        control("POST", u"/__test/reset"_s);
        control("POST", u"/__test/profiles/token"_s, QJsonObject{{"token", "tok-me"}, {"memberId", "m-me"}});
        control("POST", u"/__test/profiles/member"_s, QJsonObject{{"id", "m-me"}});
        // The password rows switch to Arabic, so the language is set back here for whatever runs
        // next.
        m_loc->setLocale(u"en"_s);
    }

    // ---- Reading the member information ----

    void entryOptions_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QList<int>>("slotList");
        QTest::addColumn<QStringList>("media");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"slot", 1}, {"media", "a.mp4"}}) << QList<int>() << QStringList();
        // Text that happens to contain a valid array is still not an array: it is not parsed and
        // gives no options.
        QTest::newRow("text") << QJsonValue(u"[{\"slot\":1}]"_s) << QList<int>() << QStringList();
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QList<int>() << QStringList();
        // One entry of seven survives. Slots 0 and 5 are out of range, "two" is no number, blank
        // or absent media drops slots 1 and 4, and the last item is no object. Slot "2" is
        // accepted as numeric text and " d.png " is trimmed.
        QTest::newRow("slots 0, 5, words, no media dropped")
            << QJsonValue(QJsonArray{QJsonObject{{"slot", 0}, {"media", "a.mp4"}},
                                     QJsonObject{{"slot", 5}, {"media", "b.mp4"}},
                                     QJsonObject{{"slot", "two"}, {"media", "c.mp4"}},
                                     QJsonObject{{"slot", 1}, {"media", "  "}},
                                     QJsonObject{{"slot", 4}},
                                     QJsonObject{{"slot", "2"}, {"media", " d.png "}},
                                     u"not an object"_s})
            << QList<int>{2} << QStringList{u"d.png"_s};
        // The result follows the slot numbers, not the order of the array: input 4, 3, 1, 3 gives
        // 1, 3, 4, and second.mp4 is dropped because slot 3 is already taken by first.mp4.
        QTest::newRow("first of two slot 3 wins, sorted")
            << QJsonValue(QJsonArray{QJsonObject{{"slot", 4}, {"media", "four.webm"}},
                                     QJsonObject{{"slot", 3}, {"media", "first.mp4"}, {"sound", " s.mp3 "}},
                                     QJsonObject{{"slot", 1}, {"media", "one.png"}},
                                     QJsonObject{{"slot", 3}, {"media", "second.mp4"}}})
            << QList<int>{1, 3, 4} << QStringList{u"one.png"_s, u"first.mp4"_s, u"four.webm"_s};
    }
    void entryOptions()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QList<int>, slotList);
        QFETCH(QStringList, media);
        const QList<ProfileEntryOption> options = ProfileEntryOption::fromJson(value);
        QList<int> gotSlots;
        QStringList gotMedia;
        for (const auto& o : options) {
            gotSlots << o.slot;
            gotMedia << o.media;
        }
        QCOMPARE(gotSlots, slotList);
        QCOMPARE(gotMedia, media);
        // Only the sorted row contains slot 3, and there it is the second of 1, 3, 4, hence index
        // 1. The comparisons above have already returned if the list is shorter. " s.mp3 " shows
        // that the sound address is trimmed as well.
        if (slotList.contains(3))
            QCOMPARE(options[1].sound, u"s.mp3"_s);
    }

    void isVideo_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<bool>("video");
        QTest::newRow("upper MP4") << "uploads/fx/A.MP4" << true;
        // A query or a fragment after the extension must not hide it, as in x.webm?v=2 and
        // x.mp4#t=1.
        QTest::newRow("webm with query") << "https://cdn.example/x.webm?v=2" << true;
        QTest::newRow("mp4 with fragment") << "x.mp4#t=1" << true;
        // The extension has to end where the path ends: in x.mp4a the text ".mp4" is present, but
        // the file is no mp4.
        QTest::newRow("mp4 inside a word") << "uploads/x.mp4a" << false;
        QTest::newRow("picture") << "uploads/x.png" << false;
    }
    void isVideo()
    {
        QFETCH(QString, media);
        QFETCH(bool, video);
        QCOMPARE(ProfileEntryOption::isVideoAddress(media), video);
    }

    void optionalBool_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
        // Unlike "off", the word "no" is not recognised. It counts as no answer, which is
        // different from false.
        QTest::newRow("no") << QJsonValue(u"no"_s) << -1;
        QTest::newRow("false") << QJsonValue(false) << 0;
        QTest::newRow("0") << QJsonValue(0) << 0;
        QTest::newRow("text 0") << QJsonValue(u"0"_s) << 0;
        // Surrounding blanks and letter case are ignored for the words that are recognised.
        QTest::newRow("text FALSE padded") << QJsonValue(u"  FALSE "_s) << 0;
        QTest::newRow("text Off") << QJsonValue(u"Off"_s) << 0;
        // A number counts as true when it is not 0, so 7 reads the same as 1.
        QTest::newRow("7") << QJsonValue(7) << 1;
        QTest::newRow("text on") << QJsonValue(u"on"_s) << 1;
    }
    void optionalBool()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        const std::optional<bool> got = ChangeUserProfileController::readOptionalBool(value);
        // Folds the three states into one number, so that a failure message shows which of them
        // came out.
        QCOMPARE(got.has_value() ? int(*got) : -1, expected);
        // Unread or unrecognised, the entry effect stays on.
        auto c = editor(info(value.isUndefined() ? QJsonObject() : QJsonObject{{"profile_entry_effect_enabled", value}}));
        // Both -1 and 1 expect the effect on; only a clear false, 0 in the table, switches it off.
        // For the missing row the key is left out of the answer altogether.
        QCOMPARE(c->property("entryEffectEnabled").toBool(), expected != 0);
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("255|0|128") << "255|0|128" << QColor(255, 0, 128);
        // Values above 255 are reduced modulo 256 rather than clamped or refused: 300 - 256 = 44.
        QTest::newRow("300 wraps") << "300|0|0" << QColor(44, 0, 0);
        QTest::newRow("extra parts") << "1|2|3|4" << QColor(1, 2, 3);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QCOMPARE(ChangeUserProfileController::parseColorFromString(text), std::optional<QColor>(expected));
        // Checks the way back to text. section() keeps the first three parts, so "1|2|3|4" is
        // expected back as "1|2|3", and "300|0|0" comes back as "44|0|0" because the wrapped value
        // is what was stored.
        QCOMPARE(ChangeUserProfileController::colorText(expected), text.section('|', 0, 2).replace("300"_L1, "44"_L1));
    }

    void selectedSlot_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("withOption3");
        QTest::addColumn<int>("slot");
        QTest::newRow("number 3") << QJsonValue(3) << true << 3;
        QTest::newRow("text 3") << QJsonValue(u"3"_s) << true << 3;
        // A stored choice counts only if an option for that slot exists. Slot 3 with nothing but
        // option 1 on offer falls back to 0, which means none chosen.
        QTest::newRow("3 without that option") << QJsonValue(3) << false << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true << 0;
        QTest::newRow("not a number") << QJsonValue(u"three"_s) << true << 0;
    }
    void selectedSlot()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, withOption3);
        QFETCH(int, slot);
        QJsonArray options{QJsonObject{{"slot", 1}, {"media", "one.png"}}};
        if (withOption3)
            options.append(QJsonObject{{"slot", 3}, {"media", "three.mp4"}});
        QJsonObject extra{{"profile_entry_options", options}};
        // Leaving the key out is how the missing row is expressed; a present key with an odd value
        // is a different case, covered by the row with "three".
        if (!value.isUndefined())
            extra.insert("profile_entry_selected_slot", value);
        QCOMPARE(editor(info(extra))->selectedSlot(), slot);
    }

    // Which appearance and privacy options the member's settings allow.
    void settings_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QVariantMap>("user");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<bool>("master");
        QTest::newRow("nothing allowed") << QJsonObject{{"settings", QJsonObject{}}} << QVariantMap() << QStringList() << false;
        // Text has to be exactly "true" in lower case, stricter than the entry-effect flag above.
        // The expected names are in alphabetical order because that is how the map is walked
        // below.
        QTest::newRow("1, true and text true allow; TRUE and yes do not")
            << QJsonObject{{"settings", QJsonObject{{"can_name_color", 1}, {"can_flash", true}, {"can_country", "true"},
                                                    {"can_img_color", "TRUE"}, {"can_background", "yes"}}}}
            << QVariantMap() << QStringList{u"can_country"_s, u"can_flash"_s, u"can_name_color"_s} << false;
        // When the answer has no settings of its own, those of the member record in the user map
        // are used. The type may also come from there, and the text "100" counts like the number.
        QTest::newRow("member record's settings without data settings, type text 100")
            << QJsonObject{}
            << QVariantMap{{"member", QVariantMap{{"settings", QVariantMap{{"can_background_img", true}}}, {"type", "100"}}}}
            << QStringList{u"can_background_img"_s} << true;
        QTest::newRow("type 100 in the data") << QJsonObject{{"type", 100}} << QVariantMap() << QStringList() << true;
        QTest::newRow("type 20") << QJsonObject{{"type", 20}} << QVariantMap() << QStringList() << false;
    }
    void settings()
    {
        QFETCH(QJsonObject, data);
        QFETCH(QVariantMap, user);
        QFETCH(QStringList, allowed);
        QFETCH(bool, master);
        // Built by hand instead of through editor(), because the user map has to be set before
        // start().
        ChangeUserProfileController c;
        c.setUser(user);
        c.setInfo(info(data).toVariantMap());
        c.start();
        QStringList got;
        const QVariantMap map = c.allowed();
        // QVariantMap iterates in key order, so the collected names can be compared directly with
        // a sorted list.
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().toBool())
                got << it.key();
        }
        QCOMPARE(got, allowed);
        QCOMPARE(c.isMasterType(), master);
    }

    // ---- Saving ----

    // The three requests, each after the previous one answered, carry what the member edited; the
    // next profile load shows it.
    void saveSendsThreeRequestsInOrder()
    {
        NavLog nav;
        auto c = editor(info({{"profile_entry_options", QJsonArray{QJsonObject{{"slot", 2}, {"media", "two.mp4"}}}},
                              {"showCountry", true}}));
        QCOMPARE(c->texts().value("nickname").toString(), u"Old name"_s);
        QCOMPARE(c->nameColor(), QColor(10, 20, 30));
        // The property is the inverse of the server's field: is_animated_text is true in the
        // answer, so the text is not stopped. Setting the flag below must therefore send
        // is_animated_text as false.
        QVERIFY(c->property("statusTextStopped").toBool() == false);
        c->setText(u"nickname"_s, u"  New name  "_s);
        c->setText(u"job"_s, u"Painter"_s);
        c->setFlag(u"flash"_s, true);
        c->setFlag(u"statusTextStopped"_s, true);
        c->setSelectedSlot(2);
        // Index 0 is the name colour. The background and picture colours are not touched and have
        // to go back exactly as they were loaded.
        c->setColor(0, QColor(255, 0, 128));
        // A number here becomes a boolean in the request: 1 is sent as is_girl true.
        c->setProperty("girlStatus", 1);

        // A GIF whose path uses a backslash goes up as picked, under its own base name.
        QDir(m_dir.path()).mkpath(u"gifs"_s);
        // On Linux a backslash is an ordinary character, so this is one file called sub\pic.gif
        // inside gifs. The upload has to treat it as a separator all the same and send the name
        // pic.gif.
        const QString gif = m_dir.filePath(u"gifs/sub\\pic.gif"_s);
        QFile gifFile(gif);
        QVERIFY(gifFile.open(QIODevice::WriteOnly));
        // Qt's image writer cannot produce GIF files, so the bytes are written directly instead of
        // through writePicture().
        gifFile.write(QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
        gifFile.close();
        c->useImage(0, gif);
        // The stored path is still the picked one. Other formats get a converted .jpg copy here,
        // which would cost a GIF its animation.
        QCOMPARE(c->chosenProfileImage(), gif);
        // Index 1 is the background picture. Removing it is what makes the third request carry the
        // field delete with the value YES.
        c->removeImage(1);

        QSignalSpy done(c.get(), &ChangeUserProfileController::saveFinished);
        c->save();
        // The flag and the waiting view have to be in place when save() returns, before any answer
        // arrives; the event loop first runs again in the wait below.
        QVERIFY(c->saving());
        QCOMPARE(nav.openLoadingViews(), 1);
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(!c->saving());
        QCOMPARE(nav.openLoadingViews(), 0);
        QCOMPARE(nav.toasts, QStringList{ChangeUserProfileController::kSaved});
        QVERIFY(nav.alerts.isEmpty());

        const QJsonArray requests = editorRequests();
        // The count is compared before the requests are indexed, since QCOMPARE leaves the test on
        // failure.
        QCOMPARE(requests.size(), 3);
        QStringList paths;
        for (const QJsonValue& r : requests) {
            paths << r.toObject().value("path").toString();
            QCOMPARE(r.toObject().value("token").toString(), u"tok-me"_s);
            QCOMPARE(r.toObject().value("room_id").toString(), u"room-1"_s);
        }
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into further macro arguments.
        QCOMPARE(paths, (QStringList{u"/member/m-me/update"_s, u"/member/m-me/update-img"_s,
                                     u"/member/m-me/update-background"_s}));
        const QJsonObject body = requests[0].toObject().value("body").toObject();
        // Fixes the number of fields, so that a field added or lost shows up even though only some
        // are compared by value below. Update it when the request changes on purpose.
        QCOMPARE(body.size(), 22);
        QCOMPARE(body.value("nickname").toString(), u"New name"_s);
        QCOMPARE(body.value("job").toString(), u"Painter"_s);
        QCOMPARE(body.value("is_flash"), QJsonValue(true));
        QCOMPARE(body.value("is_animated_text"), QJsonValue(false));
        QCOMPARE(body.value("showCountry"), QJsonValue(true));
        QCOMPARE(body.value("profile_entry_selected_slot"), QJsonValue(2));
        QCOMPARE(body.value("is_girl"), QJsonValue(true));
        QCOMPARE(body.value("name_color").toString(), u"255|0|128"_s);
        QCOMPARE(body.value("bg_color").toString(), u"40|50|60"_s);
        QCOMPARE(body.value("img_color").toString(), u"70|80|90"_s);
        // The answer carried no such field, so the default of on is what gets sent.
        QCOMPARE(body.value("profile_entry_effect_enabled"), QJsonValue(true));
        QVERIFY(requests[0].toObject().value("contentType").toString().startsWith("application/json"_L1));

        const QJsonObject icon = requests[1].toObject().value("multipart").toObject();
        // The picture form holds the file and no text fields; the token and room checked above are
        // recorded outside it.
        QCOMPARE(icon.value("fieldOrder").toArray(), QJsonArray());
        QCOMPARE(icon.value("files").toArray().size(), 1);
        const QJsonObject file = icon.value("files").toArray().first().toObject();
        QCOMPARE(file.value("field").toString(), u"img"_s);
        QCOMPARE(file.value("name").toString(), u"pic.gif"_s);
        QCOMPARE(file.value("size").toInt(), int(QFileInfo(gif).size()));
        const QJsonObject background = requests[2].toObject().value("multipart").toObject();
        QCOMPARE(background.value("fields").toObject(), (QJsonObject{{"delete", "YES"}}));
        QCOMPARE(background.value("files").toArray(), QJsonArray());

        const QJsonObject saved = profile(u"m-me"_s);
        QCOMPARE(saved.value("nickname").toString(), u"New name"_s);
        QCOMPARE(saved.value("img").toString(), u"uploads/profiles/m-me/img-pic.gif"_s);
        QCOMPARE(saved.value("background").toString(), QString());
        QCOMPARE(saved.value("profile_entry_selected_slot").toInt(), 2);

        // A save resets nothing: the next one sends the same again.
        QCOMPARE(c->texts().value("job").toString(), u"Painter"_s);
        QCOMPARE(c->chosenProfileImage(), gif);
        QVERIFY(c->backgroundImageRemoved());
    }

    // Nothing chosen and nothing removed: both picture requests still go, each with an empty form.
    void saveWithoutPictures()
    {
        NavLog nav;
        auto c = editor();
        QSignalSpy done(c.get(), &ChangeUserProfileController::saveFinished);
        c->save();
        QVERIFY(done.wait(10000));
        QVERIFY(done.first().first().toBool());
        const QJsonArray requests = editorRequests();
        QCOMPARE(requests.size(), 3);
        for (int i : {1, 2}) {
            const QJsonObject r = requests[i].toObject();
            // With an empty form the backend records no parts at all, yet the content type still
            // has to announce multipart.
            QVERIFY(!r.contains("multipart"));
            QVERIFY(r.value("contentType").toString().startsWith("multipart/form-data"_L1));
        }
        // A picture that is not a GIF is re-encoded before it goes up; removing and then choosing
        // sends the file, not "delete".
        c->removeImage(0);
        c->useImage(0, writePicture(u"photo.png"_s, "PNG"));
        QVERIFY(!c->profileImageRemoved());
        // The choice now points to the converted copy, not to the picked PNG. The copy is read
        // back below to prove that it is a usable picture.
        QVERIFY(c->chosenProfileImage().endsWith(".jpg"_L1));
        QImage reread(c->chosenProfileImage());
        QVERIFY(!reread.isNull());
        done.clear();
        c->save();
        QVERIFY(done.wait(10000));
        // The first save filled indexes 0 to 2, so the second occupies 3 to 5 and its profile
        // picture request is number 4.
        const QJsonObject icon = editorRequests()[4].toObject().value("multipart").toObject();
        QCOMPARE(icon.value("fields").toObject(), QJsonObject());
        QCOMPARE(icon.value("files").toArray().first().toObject().value("type").toString(), u"image/jpeg"_s);
    }

    // A failure at one step stops the steps after it and says which step failed; the waiting view
    // closes, the flag clears and what the member entered stays.
    void saveFailures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("path");
        // Counts the requests up to and including the failing one: 1 for the information, 2 for
        // the profile picture, 3 for the background or for a save that runs through.
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("message"); // empty: the save succeeds
        const QString info = ChangeUserProfileController::kInfoFailed;
        const QString icon = ChangeUserProfileController::kIconFailed;
        const QString bg = ChangeUserProfileController::kBackgroundFailed;
        QTest::newRow("info 500") << "500" << "/update" << 1 << info;
        QTest::newRow("info time-out") << "timeout" << "/update" << 1 << info;
        QTest::newRow("info ok false") << "notok" << "/update" << 1 << info;
        QTest::newRow("info not JSON") << "nonjson" << "/update" << 1 << info;
        // The information step takes a redirect as done and the save goes on to all three
        // requests. The picture steps are stricter, as the 302 row for update-img shows.
        QTest::newRow("info 302 counts as done") << "302" << "/update" << 3 << QString();
        QTest::newRow("picture 500") << "500" << "update-img" << 2 << icon;
        QTest::newRow("picture ok false") << "notok" << "update-img" << 2 << icon;
        QTest::newRow("picture 302 is no success") << "302" << "update-img" << 2 << icon;
        QTest::newRow("background time-out") << "timeout" << "update-background" << 3 << bg;
        QTest::newRow("background not JSON") << "nonjson" << "update-background" << 3 << bg;
    }
    void saveFailures()
    {
        QFETCH(QString, mode);
        QFETCH(QString, path);
        QFETCH(int, requests);
        QFETCH(QString, message);
        NavLog nav;
        auto c = editor();
        c->setText(u"job"_s, u"Pilot"_s);
        // Set after the controller is built and before save(), so that the fault meets the save's
        // own request.
        fail(mode, path);
        QSignalSpy done(c.get(), &ChangeUserProfileController::saveFinished);
        c->save();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.first().first().toBool(), message.isEmpty());
        QVERIFY(!c->saving());
        // Checking the number opened as well as the balance makes sure that the three steps share
        // one waiting view instead of opening one each.
        QCOMPARE(nav.loadingOpened, 1);
        QCOMPARE(nav.openLoadingViews(), 0);
        QCOMPARE(editorRequests().size(), requests);
        if (message.isEmpty()) {
            QCOMPARE(nav.toasts, QStringList{ChangeUserProfileController::kSaved});
            QVERIFY(nav.alerts.isEmpty());
        } else {
            // Exactly one alert and no toast: a stopped save must not also report success, and
            // later steps must not add messages of their own.
            QCOMPARE(nav.alerts, QStringList{message});
            QVERIFY(nav.toasts.isEmpty());
        }
        QCOMPARE(c->texts().value("job").toString(), u"Pilot"_s);
    }

    // ---- The password ----

    void password_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("failMode");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("alert"); // empty: changed
        // Refused before anything is sent. The row after it does the same for a confirmation that
        // differs from the new password.
        QTest::newRow("empty new password") << "en" << "" << "" << "" << "" << false
                                            << ChangeUserProfileController::kNewPasswordMissing;
        QTest::newRow("confirmation differs") << "en" << "secret1" << "abc" << "abd" << "" << false
                                              << ChangeUserProfileController::kPasswordMismatch;
        // No password is stored for the member in this row, so an empty old password is the right
        // one.
        QTest::newRow("changed, empty old password and code allowed") << "en" << "" << "n3w" << "n3w" << "" << true << "";
        QTest::newRow("changed") << "ar" << "secret1" << "n3w" << "n3w" << "" << true << "";
        // The stored password is secret1, so "nope" is refused by the server. The alert shown
        // follows the current language, which the next row checks with Arabic.
        QTest::newRow("403 wrong old password, English") << "en" << "nope" << "n3w" << "n3w" << "" << true
                                                         << "The old password is wrong";
        QTest::newRow("403 wrong old password, Arabic") << "ar" << "nope" << "n3w" << "n3w" << "" << true
                                                        << "كلمة السر القديمة غير صحيحة";
        QTest::newRow("500, Arabic") << "ar" << "secret1" << "n3w" << "n3w" << "500" << true
                                     << ProfileApiService::kPasswordErrorAr;
        QTest::newRow("302, English") << "en" << "secret1" << "n3w" << "n3w" << "302" << true
                                      << ProfileApiService::kPasswordErrorEn;
        // Only the leading words are translated; the reason after the colon stays in English in
        // both languages.
        QTest::newRow("time-out, English") << "en" << "secret1" << "n3w" << "n3w" << "timeout" << true
                                           << "Error: no answer in time";
        QTest::newRow("time-out, Arabic") << "ar" << "secret1" << "n3w" << "n3w" << "timeout" << true
                                          << "حدث خطأ: no answer in time";
        QTest::newRow("not JSON") << "en" << "secret1" << "n3w" << "n3w" << "nonjson" << true
                                  << ChangeUserProfileController::kPasswordUnreadable + u"no readable answer"_s;
        QTest::newRow("ok false without msg_en") << "en" << "secret1" << "n3w" << "n3w" << "notok" << true
                                                 << ChangeUserProfileController::kPasswordUnreadable + u"unexpected answer"_s;
    }
    void password()
    {
        QFETCH(QString, locale);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(QString, failMode);
        QFETCH(bool, sent);
        QFETCH(QString, alert);
        m_loc->setLocale(locale);
        // Rows that type an old password get secret1 stored on the server, whether they type it
        // correctly or not. Rows without one leave the member with no password, which the check at
        // the end expects to read as null.
        const bool hasOld = !oldPassword.isEmpty();
        if (hasOld)
            control("POST", u"/__test/profile_editor/password"_s, QJsonObject{{"memberId", "m-me"}, {"password", "secret1"}});
        if (!failMode.isEmpty())
            fail(failMode, u"update-password"_s);
        NavLog nav;
        auto c = editor();
        c->setOldPassword(oldPassword);
        c->setNewPassword(newPassword);
        c->setConfirmPassword(confirm);
        c->setFileCode(u" code "_s);
        QSignalSpy done(c.get(), &ChangeUserProfileController::passwordFinished);
        c->savePass();
        // A refused change can finish inside savePass(). QSignalSpy::wait() sees only signals that
        // arrive after it is called, so the count has to be looked at first.
        QVERIFY(done.count() == 1 || done.wait(10000));
        QCOMPARE(done.first().first().toBool(), alert.isEmpty());
        QVERIFY(!c->changingPassword());
        // Holds for the refused rows too: the waiting view is opened and closed once even if no
        // request goes out.
        QCOMPARE(nav.loadingOpened, 1);
        QCOMPARE(nav.openLoadingViews(), 0);
        const QJsonArray requests = editorRequests();
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent) {
            // Sent as typed: nothing trimmed.
            QCOMPARE(requests[0].toObject().value("body").toObject(),
                     (QJsonObject{{"old_password", oldPassword}, {"new_password", newPassword}, {"code", " code "}}));
        }
        // Asks the server what it really holds, so success and failure are not judged by the
        // message alone.
        const QJsonValue stored = control("GET", u"/__test/profile_editor/password/m-me"_s).toObject().value("password");
        if (alert.isEmpty()) {
            QCOMPARE(nav.toasts, QStringList{ChangeUserProfileController::kPasswordChanged});
            QVERIFY(nav.alerts.isEmpty());
            QCOMPARE(stored.toString(), newPassword);
            // Done: the typed passwords are gone.
            QCOMPARE(c->oldPassword(), QString());
            QCOMPARE(c->newPassword(), QString());
            QCOMPARE(c->confirmPassword(), QString());
            QCOMPARE(c->fileCode(), QString());
        } else {
            QCOMPARE(nav.alerts, QStringList{alert});
            QVERIFY(nav.toasts.isEmpty());
            // After a failure the old password is still in force, or null if there was none, and
            // the typed one stays in the field for another try.
            QCOMPARE(stored, hasOld ? QJsonValue(u"secret1"_s) : QJsonValue(QJsonValue::Null));
            QCOMPARE(c->newPassword(), newPassword);
        }
    }

    // The picker, the preview and its send: the chosen picture is stored, and the close icon picks
    // again; a cancelled picker changes nothing.
    void choosingAPicture()
    {
        NavLog nav;
        auto c = editor();
        const QString png = writePicture(u"chosen.png"_s, "PNG");
        // Taken one per pick: first the picture, then an empty path, which is how the picker
        // reports that it was cancelled.
        QStringList answers{png, QString()};
        int picks = 0;
        c->setPicker([&](std::function<void(const QString&)> done) {
            ++picks;
            done(answers.isEmpty() ? QString() : answers.takeFirst());
        });
        c->getImg(1);
        QCOMPARE(nav.previews.size(), 1);
        auto* preview = qobject_cast<PreviewImageBeforeSend*>(nav.previews.first().data());
        QVERIFY(preview);
        // The preview shows the file as picked; the conversion to .jpg comes later, when the
        // picture is sent on.
        QCOMPARE(preview->file(), png);
        // Close: the picker opens again, and is cancelled this time.
        preview->closePressed();
        // The second pick took the empty answer, so the count rises to 2 while nothing is stored.
        QCOMPARE(picks, 2);
        QVERIFY(c->chosenBackgroundImage().isEmpty());
        // Both earlier answers are used up by now, so the list is filled again for a fresh round.
        answers = {png};
        c->getImg(1);
        auto* second = qobject_cast<PreviewImageBeforeSend*>(nav.previews.last().data());
        // Each round needs a preview object of its own; reusing the first would mix the state of
        // the two choices.
        QVERIFY(second && second != preview);
        second->sendPressed();
        QVERIFY(c->chosenBackgroundImage().endsWith(".jpg"_L1));
        QCOMPARE(c->backgroundImageSource(), QUrl::fromLocalFile(c->chosenBackgroundImage()));
        QVERIFY(!second->property("open").toBool());
        // A file that is no picture is refused with the toast; the choice stays.
        const QString chosen = c->chosenBackgroundImage();
        QFile junk(m_dir.filePath(u"junk.png"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is plain text, so it is the failed reading of the
        // picture that refuses it, not the suffix.
        junk.write("not a picture");
        junk.close();
        c->useImage(1, junk.fileName());
        QCOMPARE(c->chosenBackgroundImage(), chosen);
        // The only toast of the whole test, which also shows that cancelling and sending above
        // stayed silent. Only its beginning is compared, since more text may follow the constant.
        QCOMPARE(nav.toasts.size(), 1);
        QVERIFY(nav.toasts.first().startsWith(ChangeUserProfileController::kCompressFailed));
    }

    // What the picture views show: removed gives the default picture, the server's picture only
    // from the web.
    void pictureSources_data()
    {
        QTest::addColumn<QString>("img");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("expected"); // "default" or an address
        // REST stands for the backend's base address, which is known only at run time and is put
        // in before comparing.
        QTest::newRow("server path") << "uploads/me.png" << false << "REST/uploads/me.png";
        QTest::newRow("removed") << "uploads/me.png" << true << "default";
        // A file address from the server must not make the client open something on the member's
        // own disk, so the default picture is shown.
        QTest::newRow("file address refused") << "file:///etc/passwd" << false << "default";
        QTest::newRow("empty") << "" << false << "default";
    }
    void pictureSources()
    {
        QFETCH(QString, img);
        QFETCH(bool, removed);
        QFETCH(QString, expected);
        auto c = editor(info({{"img", img}}));
        if (removed)
            c->removeImage(0);
        const QString source = c->profileImageSource().toString();
        if (expected == "default"_L1)
            QVERIFY2(source.endsWith("assets/images/thumbnail.jpg"_L1), qPrintable(source));
        else
            QCOMPARE(source, QString(expected).replace("REST"_L1, m_backend->restBase().toString()));
    }

    // ---- The entry-effect preview, played by libmpv ----

    void previewPlaysAVideo()
    {
        const QString clip = m_dir.filePath(u"green.webm"_s);
        // Makes 90 frames at 30 per second, a clip of 3 seconds in one solid green. The green part
        // c0 is 192, which is the colour looked for in the drawn frame below. The run needs
        // gst-launch-1.0 with the VP8 and WebM elements.
        QVERIFY(runGst({u"videotestsrc"_s, u"num-buffers=90"_s, u"pattern=solid-color"_s,
                        u"foreground-color=0xff00c000"_s, u"!"_s, u"video/x-raw,width=320,height=240,framerate=30/1"_s,
                        u"!"_s, u"vp8enc"_s, u"deadline=1"_s, u"!"_s, u"webmmux"_s, u"!"_s, u"filesink"_s,
                        u"location="_s + clip}));
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        control("POST", u"/__test/profile_editor/media"_s,
                QJsonObject{{"name", "green.webm"}, {"type", "video/webm"}, {"base64", QString::fromLatin1(file.readAll().toBase64())}});
        control("POST", u"/__test/profile_editor/media"_s,
                QJsonObject{{"name", "tone.wav"}, {"type", "audio/wav"}, {"base64", QString::fromLatin1(makeToneWav(3).toBase64())}});
        // Announced as WebM but filled with 4096 equal bytes, so the download succeeds and it is
        // the player that has to fail.
        control("POST", u"/__test/profile_editor/media"_s,
                QJsonObject{{"name", "broken.webm"}, {"type", "video/webm"}, {"base64", QString::fromLatin1(QByteArray(4096, 'x').toBase64())}});

        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        // An id is not visible outside its QML document, so the alias is what lets the test reach
        // the dialog from the window.
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Morvex.ProfileEditor\n"
                          "ApplicationWindow { width: 700; height: 480; visible: true\n"
                          "  property alias dialog: d\n  ProfileEntryOptionPreviewDialog { id: d } }",
                          QUrl(u"qrc:/preview_scene.qml"_s));
        // Declared after the engine and therefore destroyed before it, as objects created by an
        // engine have to be.
        std::unique_ptr<QObject> window(component.create());
        QVERIFY2(window, qPrintable(component.errorString()));
        auto* quickWindow = qobject_cast<QQuickWindow*>(window.get());
        // Nothing is drawn before the window is exposed, and the frame count below depends on real
        // drawing.
        QVERIFY(QTest::qWaitForWindowExposed(quickWindow));
        auto* dialog = window->property("dialog").value<QObject*>();
        QVERIFY(dialog);
        auto* preview = dialog->property("preview").value<ProfileEntryOptionPreview*>();
        QVERIFY(preview);
        // Functions written in QML take their arguments as QVariant, so the map is wrapped once
        // more to match the signature.
        auto show = [&](const QVariantMap& option) { QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, QVariant(option))); };
        // Starts from the topmost item, because Qt Quick Controls puts popups in an overlay beside
        // the page content. Returns null when nothing carries the name, which the checks use to
        // see that an item is gone.
        auto find = [&](const QString& name) -> QQuickItem* {
            QQuickItem* top = quickWindow->contentItem();
            while (top->parentItem())
                top = top->parentItem();
            QList<QQuickItem*> all;
            quick_probe::collect(top, name, all);
            return all.isEmpty() ? nullptr : all.first();
        };

        // A video option plays its clip (its own sound option is ignored).
        show(QVariantMap{{"slot", 2}, {"media", "uploads/entry/green.webm"},
                                                                            {"sound", "uploads/entry/tone.wav"}});
        QTRY_VERIFY(preview->isOpen());
        QCOMPARE(preview->title(), u"معاينة مقطع الدخول 2"_s);
        QCOMPARE(preview->videoSource().toString(), m_backend->restBase().toString() + u"/uploads/entry/green.webm"_s);
        MpvVideoItem* video = nullptr;
        // The assignment sits inside the condition so that the lookup is repeated until the item
        // exists; the video item appears some time after the dialog opens.
        QTRY_VERIFY((video = qobject_cast<MpvVideoItem*>(find(u"entryOptionPreviewVideo"_s))) != nullptr);
        // Several drawn frames prove that the clip is decoded and shown, not merely loaded.
        // Starting the player can be slow, hence the longer limit.
        QTRY_VERIFY_WITH_TIMEOUT(video->framesDrawn() >= 3, 15000);
        QVERIFY(near(video->lastFrame().pixelColor(video->lastFrame().width() / 2, video->lastFrame().height() / 2),
                     QColor(0, 192, 0)));
        QVERIFY(!preview->soundPlayer());
        QVERIFY(preview->errorText().isEmpty());
        QTest::qWait(100);
        QVERIFY(quickWindow->grabWindow().save(quick_probe::screensDir() + u"/editor_preview_video.png"_s));
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!preview->isOpen());
        // The video item has to be removed, not just hidden, when the dialog closes.
        QTRY_VERIFY(!find(u"entryOptionPreviewVideo"_s));

        // A picture option with a sound shows the picture and plays the sound.
        show(QVariantMap{{"slot", 1}, {"media", "uploads/entry/pic.png"},
                                                                            {"sound", "uploads/entry/tone.wav"}});
        QTRY_VERIFY(preview->isOpen());
        // The player object exists as soon as the dialog is open, while playing starts only after
        // the sound has loaded, so just the next check waits.
        QVERIFY(preview->soundPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(preview->soundPlaying(), 10000);
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!preview->isOpen());
        QVERIFY(!preview->soundPlayer());
        // A player error that arrives after closing changes nothing.
        preview->playbackFailed();
        QVERIFY(preview->errorText().isEmpty());

        // A clip that cannot be played says so in place of the video.
        show(QVariantMap{{"slot", 3}, {"media", "uploads/entry/broken.webm"}});
        // The failure is reported by the player after it has tried the file, so the text is polled
        // for rather than read at once.
        QTRY_COMPARE_WITH_TIMEOUT(preview->errorText(), ProfileEntryOptionPreview::kPlaybackFailed, 15000);
        QTRY_VERIFY(find(u"entryOptionPreviewError"_s)->isVisible());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!preview->isOpen());

        // A local file from the server is never played.
        show(QVariantMap{{"slot", 4}, {"media", "file://" + clip}});
        QTRY_VERIFY(preview->isOpen());
        // Read without polling: the address is refused when the dialog opens, and the empty source
        // checked next means that the video has nothing to load.
        QCOMPARE(preview->errorText(), ProfileEntryOptionPreview::kPlaybackFailed);
        QVERIFY(preview->videoSource().isEmpty());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!preview->isOpen());
    }
};

// Supplies main() with the application object and event loop that the windows and signal waits
// need. The moc include after it is required because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_MAIN(TestProfileEditor)
#include "tst_profile_editor.moc"
