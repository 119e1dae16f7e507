// The main settings controller: what it reads from the room record, the two input filters, the
// speaking-time table, theme choice, and the exact multipart update the test backend received.

#include "features/room_admin/main_setting_controller.h"
#include "features/room_admin/room_setting_controller.h"

#include "core/navigation/navigation_service.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using room_admin_test::waitFor;

namespace {

// Slash and space: the room id travels as one encoded path segment.
const QString kRoom = QStringLiteral("room b/2");
// The value has to match the owner account that init() registers, because the backend knows the
// sender by this token; goldenUpdate() also compares the received header with it.
const QString kToken = QStringLiteral("tok-owner");

// The fixture most tests start from. A talk_dur entry is whole minutes times 100 plus seconds, so
// 130 is 1 min 30 s and reads as "1.5", 45 is 45 s and reads as "0.75", and 120000 is 1200
// minutes. camera_permission is text while mic_permission is a number, so both forms of an access
// level get read.
QJsonObject record()
{
    return QJsonObject{
        {"title", "Friends"},
        {"inside_style", QJsonObject{{"background_1", "10|20|30"}, {"background_2", "40|50|60"}, {"border_1", "70|80|90"},
                                     {"font_color", "250|250|250"}, {"theme_id", 7}}},
        {"welcome", QJsonObject{{"img", "uploads/welcome/w.jpg"}, {"text", "hello"}, {"direction", "center"}, {"color", "255|200|0"}}},
        {"mic", QJsonObject{{"mic_permission", 2}, {"mic_setting", QJsonArray{true, false, true, false, true}},
                            {"shared_mic_capacity", 4}, {"talk_dur", QJsonArray{130, 45, 0, 300, 120000}}}},
        {"camera", QJsonObject{{"camera_permission", "3"}}},
        {"allow_send_imgs", 1},
        {"allow_full_bg", 0},
    };
}


} // namespace

// The backend process is shared by the whole run and wiped before each test, while controllers are
// built per test. A test edits a controller, waits for save(), and then judges the result from
// received(), which is what arrived, or details(), which is what the backend stored.
class TestMainSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds the image files handed to pickWelcomeImage(). It lives as long as the test object, so
    // a picked file is still on disk when save() reads it.
    QTemporaryDir m_dir;

    // Builds a controller that is ready to edit. The getters are compared straight after this
    // returns, so the record has to be readable as soon as onInit() is done, without an event loop
    // turn in between. The hub is borrowed and may be null; a test that passes one has to keep it
    // alive longer than the controller.
    std::unique_ptr<MainSettingController> controller(const QJsonObject& rec, RoomSettingController* hub = nullptr)
    {
        auto c = std::make_unique<MainSettingController>();
        // The five hub colours are all different, so a test can tell which one a getter fell back
        // to: (1, 2, 3) can only be the first and (4, 5, 6) the second.
        c->setup(rec.toVariantMap(), QColor(1, 2, 3), QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12),
                 QColor(13, 14, 15), kRoom, kToken, hub);
        c->setActingUser({{"token", kToken}, {"permissions", QString(17, '1')}, {"type", 100}});
        c->onInit();
        return c;
    }
    // The updates the backend has logged since the last reset. Its size is used as well as its
    // content: an empty array proves that nothing was sent, and a size of 1 that a save was not
    // repeated.
    QJsonArray received()
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=update").toObject().value("received").toArray();
    }
    QJsonObject details()
    {
        // The id has to be encoded here too: "room b/2" becomes "room%20b%2F2". Left raw, its
        // slash would split it into two path segments and the lookup would miss the room.
        return m_backend->control("GET", "/__test/room_admin/rooms/" + QUrl::toPercentEncoding(kRoom)).toObject().value("details").toObject();
    }
    // Writes a small blue image and returns its path, or an empty string when saving fails. The
    // format is passed explicitly because QImage otherwise derives it from the suffix, and
    // welcomeImageOrder() needs a file name without one.
    QString picture(const QString& name, const char* format)
    {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::blue);
        const QString path = m_dir.filePath(name);
        return img.save(path, format) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_backend = room_admin_test::startBackend();
        // A failure in initTestCase() makes Qt Test skip the remaining tests, so a backend that
        // did not start is reported once with its own error text.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Runs before each test and before each data row. The reset has to come first, since it would
    // otherwise wipe the room created below; it also empties the log that received() reads.
    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        const QJsonObject owner{{"_id", "u-owner"}, {"username", "Owner"}, {"token", kToken}, {"type", 100},
                                {"strong", 1000}, {"permissions", QString(17, '1')}};
        // Of the 17 permission flags just the first three are set. refusedForALesserSupervisor()
        // acts with this account's token to get an update turned down.
        const QJsonObject admin{{"_id", "u-admin"}, {"username", "Lina"}, {"token", "tok-admin"}, {"type", 15},
                                {"strong", 500}, {"permissions", "11100000000000000"}};
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{owner, admin}}})
                     .isUndefined());
    }

    void readsTheRecord()
    {
        auto c = controller(record());
        QCOMPARE(c->micAccess(), 2);
        QCOMPARE(c->cameraAccess(), 3);
        QCOMPARE(c->micSwitches(), (QList<bool>{true, false, true, false, true}));
        QCOMPARE(c->sharedMicLimit(), 4);
        // The capacity is held twice: as the text in the field and as the number that is sent.
        // They agree here, but capacityFilter() shows them parting when the field is cleared.
        QCOMPARE(c->micCapacity(), QStringLiteral("4"));
        QCOMPARE(c->durationTexts(), (QStringList{"1.5", "0.75", "00", "3", "1200"}));
        QCOMPARE(c->sendImagesFlag(), 1);
        QCOMPARE(c->fullBackgroundFlag(), 0);
        QCOMPARE(c->chosenThemeId(), 7);
        QCOMPARE(c->themeLabel(), QStringLiteral("الثيم الحالي: 7"));
        QCOMPARE(c->firstColor(), QColor(10, 20, 30));
        QCOMPARE(c->welcomeMsgColor(), QColor(255, 200, 0));
        QCOMPARE(c->direction(), QStringLiteral("center"));
        QCOMPARE(c->roomName(), QStringLiteral("Friends"));
    }

    // A broken "mic" part keeps the defaults of everything it did not reach; missing colours
    // come from the hub; an unknown theme counts as the default.
    void unreadableRecordKeepsDefaults()
    {
        QJsonObject rec = record();
        // mic_permission can be read and mic_setting is a string instead of an array. Access
        // therefore becomes 3, while the switches, the capacity and the five times stay at the
        // controller's own defaults, which the comparisons below spell out.
        rec.insert("mic", QJsonObject{{"mic_permission", 3}, {"mic_setting", "oops"}});
        rec.insert("inside_style", QJsonObject{{"theme_id", 999}});
        auto c = controller(rec);
        QCOMPARE(c->micAccess(), 3);
        QCOMPARE(c->micSwitches(), (QList<bool>{false, true, true, false, false}));
        QCOMPARE(c->sharedMicLimit(), 3);
        QCOMPARE(c->durationTexts(), QStringList(5, "3"));
        QCOMPARE(c->chosenThemeId(), 0);
        QCOMPARE(c->themeLabel(), QStringLiteral("الوضع الحالي: افتراضي"));
        // Theme 999 is no theme: the stored hub colours are used as they are.
        QCOMPARE(c->firstColor(), QColor(1, 2, 3));
        QCOMPARE(c->secondColor(), QColor(4, 5, 6));
    }

    // Accepted rows follow minutes times 100 plus seconds: "1.5" gives 1 * 100 + 30 = 130 and
    // "0.75" gives 45. In refused rows the stored value is a filler, because durationField()
    // returns before it is used.
    void durationField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("3") << "3" << true << qint64(300);
        QTest::newRow("1.5") << "1.5" << true << qint64(130);
        QTest::newRow("0.75") << "0.75" << true << qint64(45);
        QTest::newRow("0") << "0" << true << qint64(0);
        QTest::newRow("1200") << "1200" << true << qint64(120000);
        // A trailing point has to be accepted, or "12.5" could not be typed one character at a
        // time. It counts as 12 whole minutes, so 1200 is sent.
        QTest::newRow("12.") << "12." << true << qint64(1200);
        // The upper bound is 1200 minutes inclusive: "1200" passes above, while half a minute more
        // here and "1201" below are refused.
        QTest::newRow("1200.5") << "1200.5" << false << qint64(0);
        QTest::newRow(".5") << ".5" << false << qint64(0);
        QTest::newRow("1,5") << "1,5" << false << qint64(0);
        QTest::newRow("0.001") << "0.001" << false << qint64(0);
        QTest::newRow("-1") << "-1" << false << qint64(0);
        QTest::newRow("1.5.2") << "1.5.2" << false << qint64(0);
        QTest::newRow("1201") << "1201" << false << qint64(0);
    }

    // What a field keeps, and what an accepted time is sent as in all five places.
    void durationField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(qint64, stored);
        auto c = controller(record());
        // editDuration() returns the text the field should show: the typed text when accepted, the
        // previous text when refused. The same input goes to all five fields, so a filter that
        // treats one index differently is caught.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(c->editDuration(i, typed), accepted ? typed : c->durationTexts().at(i));
        if (!accepted) {
            QCOMPARE(c->durationTexts(), (QStringList{"1.5", "0.75", "00", "3", "1200"}));
            return;
        }
        QVERIFY(waitFor(c->save(nullptr)));
        const QJsonArray got = received();
        QCOMPARE(got.size(), 1);
        const QString s = QString::number(stored);
        // The mic part is text with unquoted keys, not JSON, so it is compared as a string and the
        // order of the keys and the spacing count. arg() replaces all five %1 marks at once; for
        // "1.5" the list reads [130, 130, 130, 130, 130].
        QCOMPARE(got.at(0).toObject().value("fields").toObject().value("mic").toString(),
                 QStringLiteral("{mic_permission: 2, talk_dur: [%1, %1, %1, %1, %1], mic_setting: [true, false, true, false, true], "
                                "shared_mic_capacity: 4}").arg(s));
    }

    // The filter lets a field be cleared, so the check for an empty time belongs to save(). The
    // future still finishes, one toast explains the problem, and a close count of 0 shows that the
    // progress view did not go through an open and close.
    void emptyTimeStopsTheSave()
    {
        auto c = controller(record());
        QCOMPARE(c->editDuration(2, ""), QString());
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QVERIFY(waitFor(c->save(nullptr)));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("أدخل مدة التحدث بالدقائق بشكل صحيح"));
        QCOMPARE(c->progress()->closeCount(), 0);
        QVERIFY(received().isEmpty());
    }

    // "kept" is the text left in the field and "limit" the number behind it; the record starts
    // both at 4. Text that yields no number, such as "ab" or an emptied field, blanks the field
    // but leaves the limit at 4.
    void capacityFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("snackBar");
        QTest::newRow("5") << "5" << "5" << 5 << false;
        QTest::newRow("06") << "06" << "06" << 6 << false;
        // The maximum is 6, so 7 puts the old text "4" back and shows the snack bar. The pasted
        // "-7" in the next row is treated the same way and does not slip under the maximum as a
        // negative number.
        QTest::newRow("7 refused") << "7" << "4" << 4 << true;
        QTest::newRow("-7 pasted") << "-7" << "4" << 4 << true;
        QTest::newRow("letters only") << "ab" << "" << 4 << false;
        QTest::newRow("cleared keeps limit") << "" << "" << 4 << false;
        // 23 digits overflow even a 64-bit integer. The old text and limit stay, and this case is
        // silent, unlike 7.
        QTest::newRow("huge") << "99999999999999999999999" << "4" << 4 << false;
    }

    void capacityFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(int, limit);
        QFETCH(bool, snackBar);
        auto c = controller(record());
        // The spy has to exist before the edit, since the toast is emitted while editCapacity()
        // runs.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QCOMPARE(c->editCapacity(typed), kept);
        QCOMPARE(c->micCapacity(), kept);
        QCOMPARE(c->sharedMicLimit(), limit);
        QCOMPARE(toasts.size(), snackBar ? 1 : 0);
        if (snackBar)
            QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("الحد الأقصى للمايك المشترك هو 6"));
    }

    // The whole update, part by part, as the backend read it; then the room's look changed.
    void goldenUpdate()
    {
        RoomSettingController hub;
        hub.setRoomId(kRoom);
        hub.setUserMap({{"token", kToken}});
        // The hub starts with private status 2 so that the 0 set further down is visible as a
        // change once the save has gone through.
        hub.setRoomModelMap({{"private_status", 2}});
        auto c = controller(record(), &hub);
        c->setRoomName("New title");
        c->setRoomWelcome("أهلاً");
        c->setDirection("left");
        c->setPrivateChatAccess(0);
        c->setColor(MainSettingController::TopFrame, QColor(200, 100, 50));
        c->setMicSwitch(0, false);
        QCOMPARE(c->editCapacity("6"), QStringLiteral("6"));
        // Two dots in the name check that only the last suffix is exchanged: my.photo.png has to
        // arrive as my.photo_compressed.jpg.
        const QString png = picture("my.photo.png", "PNG");
        QVERIFY(!png.isEmpty());
        c->pickWelcomeImage(QUrl::fromLocalFile(png));

        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        // Created after the edits, so it counts the save alone: one change when the view opens and
        // one when it closes gives 2.
        QSignalSpy shown(c->progress(), &ProgressView::shownChanged);
        QVERIFY(waitFor(c->save(&hub)));
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("تم تعديل الاعدادات بنجاح"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(c->progress()->closeCount(), 1);
        QVERIFY(!c->progress()->shown());
        // Compared as soon as save() finishes, before the test waits for the hub's reload below.
        QCOMPARE(hub.privateStatus(), 0);

        const QJsonArray got = received();
        QCOMPARE(got.size(), 1);
        const QJsonObject entry = got.at(0).toObject();
        QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(entry.value("rawPath").toString(), QStringLiteral("/room_admin/room%20b%2F2/update"));
        QCOMPARE(entry.value("headers").toObject().value("token").toString(), kToken);
        // A multipart type carries a generated boundary after its name, so just the beginning can
        // be compared.
        QVERIFY2(entry.value("headers").toObject().value("content-type").toString().startsWith("multipart/form-data"),
                 qPrintable(entry.value("headers").toObject().value("content-type").toString()));
        // The order of the parts is fixed, with the image last. Both allow_send_imgs and
        // allow_send_images are expected, so dropping either one fails here.
        const QStringList order{"title", "welcome_text", "welcome_direction", "private_status", "allow_send_imgs",
                                "allow_full_bg", "mic", "camera", "allow_send_images", "welcome_color", "background_1",
                                "background_2", "border_1", "font_color", "theme_id", "welcome_img"};
        QStringList gotOrder;
        for (const QJsonValue& v : entry.value("fieldOrder").toArray())
            gotOrder << v.toString();
        QCOMPARE(gotOrder, order);
        const QJsonObject f = entry.value("fields").toObject();
        // Multipart values arrive as text, hence "0" and "7" in quotes. The whole object is
        // compared, so an extra field such as delete_welcome_img would fail too. The image is
        // absent because the backend lists it under "files".
        const QJsonObject expected{
            {"title", "New title"}, {"welcome_text", "أهلاً"}, {"welcome_direction", "left"}, {"private_status", "0"},
            {"allow_send_imgs", "1"}, {"allow_full_bg", "0"},
            {"mic", "{mic_permission: 2, talk_dur: [130, 45, 0, 300, 120000], mic_setting: [false, false, true, false, true], "
                    "shared_mic_capacity: 6}"},
            {"camera", "{camera_permission: 3}"}, {"allow_send_images", "1"}, {"welcome_color", "255|200|0"},
            {"background_1", "200|100|50"}, {"background_2", "40|50|60"}, {"border_1", "70|80|90"},
            {"font_color", "250|250|250"}, {"theme_id", "7"}};
        QCOMPARE(f, expected);
        const QJsonArray files = entry.value("files").toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0)["field"].toString(), QStringLiteral("welcome_img"));
        QCOMPARE(files.at(0)["name"].toString(), QStringLiteral("my.photo_compressed.jpg"));

        // The backend applied it and the hub reloads the changed record.
        QTRY_COMPARE_WITH_TIMEOUT(hub.mainColor(), QColor(200, 100, 50), 10000);
        QCOMPARE(details().value("title").toString(), QStringLiteral("New title"));
    }

    // A GIF is sent under its own name, without the _compressed.jpg ending other images get. The
    // upper-case suffix checks that case does not matter, and the content is no real image, so an
    // attempt to decode it could not succeed.
    void gifIsSentAsPicked()
    {
        auto c = controller(record());
        QFile gif(m_dir.filePath("anim.GIF"));
        QVERIFY(gif.open(QIODevice::WriteOnly));
        gif.write("GIF89a not really");
        // Closing writes the buffered bytes to disk before the controller gets the path.
        gif.close();
        c->pickWelcomeImage(QUrl::fromLocalFile(gif.fileName()));
        QVERIFY(waitFor(c->save(nullptr)));
        const QJsonArray files = received().at(0)["files"].toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0)["name"].toString(), QStringLiteral("anim.GIF"));
    }

    void welcomeImageOrder_data()
    {
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("delete then pick: only the new image") << true;
        QTest::newRow("pick then delete: only the deletion") << false;
    }

    // Picking and deleting cancel each other and the last action wins, so a save carries either a
    // file or delete_welcome_img=yes. welcomeImage() has to follow at once, because it is read
    // before the save.
    void welcomeImageOrder()
    {
        QFETCH(bool, deleteFirst);
        auto c = controller(record());
        const QString png = picture("noext", "PNG");
        if (deleteFirst) {
            c->deleteWelcomeImage();
            c->pickWelcomeImage(QUrl::fromLocalFile(png));
            QCOMPARE(c->welcomeImage(), QUrl::fromLocalFile(png));
        } else {
            c->pickWelcomeImage(QUrl::fromLocalFile(png));
            c->deleteWelcomeImage();
            QVERIFY(c->welcomeImage().isEmpty());
        }
        QVERIFY(waitFor(c->save(nullptr)));
        const QJsonObject entry = received().at(0).toObject();
        const QJsonArray files = entry["files"].toArray();
        QCOMPARE(files.size(), deleteFirst ? 1 : 0);
        if (deleteFirst)
            QCOMPARE(files.at(0)["name"].toString(), QStringLiteral("noext_compressed.jpg"));
        QCOMPARE(entry["fields"].toObject().contains("delete_welcome_img"), !deleteFirst);
        if (!deleteFirst)
            QCOMPARE(entry["fields"]["delete_welcome_img"].toString(), QStringLiteral("yes"));
    }

    // Four ways to fail: an explicit ok:false, an error status, a redirect status with no "ok" in
    // its body, and a body that is an array where an object is expected.
    void refusals_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::newRow("200 ok:false") << QJsonObject{{"operation", "update"}, {"body", QJsonObject{{"ok", false}, {"msg_ar", "لا"}}}};
        QTest::newRow("403") << QJsonObject{{"operation", "update"}, {"status", 403}, {"body", QJsonObject{{"ok", false}}}};
        QTest::newRow("302 without ok") << QJsonObject{{"operation", "update"}, {"status", 302}, {"body", QJsonObject{}}};
        QTest::newRow("200 not an object") << QJsonObject{{"operation", "update"}, {"status", 200}, {"body", QJsonArray{1}}};
    }

    // Every refusal reports failure, closes the progress view once and asks for no reload.
    void refusals()
    {
        QFETCH(QJsonObject, answer);
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer", answer).isUndefined());
        int loads = 0;
        // The loader is static and would stay replaced for later tests, so the guard below clears
        // it even when a check returns early. The counter is declared first and therefore outlives
        // both the guard and the hub that may still call the lambda.
        RoomSettingController::setDetailsLoader([&loads](const QString&, const QString&) {
            ++loads;
            return QtFuture::makeReadyFuture(Result<QJsonObject>::failure("unused"));
        });
        auto restore = qScopeGuard([] { RoomSettingController::setDetailsLoader({}); });
        RoomSettingController hub;
        auto c = controller(record(), &hub);
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QVERIFY(waitFor(c->save(&hub)));
        QCOMPARE(toasts.size(), 1);
        // The toast is the page's own fixed text, even in the row whose body carries msg_ar.
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("تعذر حفظ الإعدادات، حاول مرة أخرى"));
        QCOMPARE(c->progress()->closeCount(), 1);
        QCOMPARE(loads, 0);
        QCOMPARE(c->roomName(), QStringLiteral("Friends"));
    }

    // A supervisor without the settings right is refused by the backend, which keeps the room.
    void refusedForALesserSupervisor()
    {
        auto c = controller(record());
        // Replaces the full-rights user that controller() set, after onInit() has already run, so
        // canEdit() has to follow the new user at once.
        c->setActingUser({{"token", "tok-admin"}, {"permissions", "11100000000000000"}});
        QVERIFY(!c->canEdit());
        c->setRoomName("Hijacked");
        QVERIFY(waitFor(c->save(nullptr)));
        // One request did arrive, so the refusal is the backend's. The title compared next is the
        // one its new rooms start with.
        QCOMPARE(received().size(), 1);
        QCOMPARE(details().value("title").toString(), QStringLiteral("أهلاً بكم"));
    }

    // Applying a preset and then the default has to bring back the colours read at the start, not
    // fixed ones. The default chosen here is id 19, while an unknown id in a record reads as 0;
    // both show the same default label.
    void defaultThemeRestoresOpeningColours()
    {
        auto c = controller(record());
        const QColor first = c->firstColor();
        const QColor text = c->textColor();
        c->applyThemePreset(2);
        QCOMPARE(c->chosenThemeId(), 2);
        QVERIFY(c->firstColor() != first);
        QCOMPARE(c->firstColorTest(), c->firstColor());
        c->applyDefaultTheme();
        QCOMPARE(c->chosenThemeId(), 19);
        QCOMPARE(c->firstColor(), first);
        QCOMPARE(c->textColor(), text);
        const auto parts = c->settingsParts();
        // theme_id closes the list of settings; in goldenUpdate() the image is the one part that
        // follows it.
        QCOMPARE(parts.last(), qMakePair(QStringLiteral("theme_id"), QStringLiteral("19")));
        QCOMPARE(c->themeLabel(), QStringLiteral("الوضع الحالي: افتراضي"));
    }
};

// Creates the application object, without which signals and timers would not run, and calls the
// private slots as tests. The moc file has to be included below because a Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestMainSettings)
#include "tst_main_settings.moc"
