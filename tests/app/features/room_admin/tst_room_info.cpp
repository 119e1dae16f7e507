// The room information page's controller against the test backend: the facts it shows, the
// master-file switch, the status text and the status picture, and what a viewer who is not
// privileged is refused.

#include "features/room_admin/room_info_controller.h"
#include "features/room_admin/room_setting_controller.h"

#include "core/navigation/navigation_service.h"
#include "room_admin_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using room_admin_test::waitFor;

namespace {

// The space and the slash are deliberate test input: a path built without encoding would split the
// id into two segments and miss the room.
const QString kRoom = QStringLiteral("room d/4");
const QString kAll(17, QLatin1Char('1'));


// The same map serves as the controllers' viewer and, turned into JSON in init(), as the backend's
// account, so the token and type agree on both sides.
QVariantMap user(const QString& token, int type, bool spy = false)
{
    return {{"token", token}, {"type", type}, {"is_spy", spy}, {"permissions", kAll}};
}

} // namespace

// The change tests follow one path: the hub loads the room, the page controller is set up from the
// hub's record, and each change is handed the hub so that its record can follow. Checks then
// compare the page, the hub and the backend's own copy.
class TestRoomInfo : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds the pictures written for the upload rows and is deleted with its contents when the
    // test object goes.
    QTemporaryDir m_dir;

    QJsonArray received(const QString& op)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + op).toObject().value("received").toArray();
    }
    // Reads the room as the backend stores it, which tells a change that was really saved from one
    // made only in the controllers. The id is encoded whole, so "room d/4" becomes "room%20d%2F4"
    // and stays one path segment.
    QJsonObject details()
    {
        return m_backend->control("GET", "/__test/room_admin/rooms/" + QUrl::toPercentEncoding(kRoom)).toObject().value("details").toObject();
    }
    // The room id and viewer are set before start(), which begins the load. The load is still
    // running on return, so callers wait until loading() is false.
    std::unique_ptr<RoomSettingController> hub(const QVariantMap& actor)
    {
        auto h = std::make_unique<RoomSettingController>();
        h->setRoomId(kRoom);
        h->setUserMap(actor);
        h->start();
        return h;
    }
    // Hands over the hub's record as it is at this moment, so the hub must have finished loading
    // first. The viewer should be the one given to the hub.
    std::unique_ptr<RoomInfoController> info(const RoomSettingController& h, const QVariantMap& actor)
    {
        auto c = std::make_unique<RoomInfoController>();
        c->setup(h.roomRecordMap(), kRoom, actor);
        c->onInit();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        // The last two accounts share type 15 and differ in token and spy flag, so a difference in
        // what they may do comes from that flag.
        const QJsonArray accounts{QJsonObject::fromVariantMap(user("tok-owner", 100)),
                                  QJsonObject::fromVariantMap(user("tok-spy", 15, true)),
                                  QJsonObject::fromVariantMap(user("tok-admin", 15))};
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", kRoom}, {"accounts", accounts}})
                     .isUndefined());
    }

    // Only a zero, as number or text, switches the file off. A missing or unreadable value counts
    // as on, so a record without the key shows 1.
    void masterFileValue_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::newRow("0") << QJsonValue(0) << 0;
        QTest::newRow("text 0") << QJsonValue("0") << 0;
        QTest::newRow("1") << QJsonValue(1) << 1;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 1;
        QTest::newRow("abc") << QJsonValue("abc") << 1;
    }

    void masterFileValue()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        QJsonObject r;
        if (!value.isUndefined())
            r.insert("allow_master_file", value);
        QCOMPARE(RoomInfoController::masterFileOf(r), status);
    }

    void facts()
    {
        // The owner object has an email but no name, so the name falls back to "unknown" while the
        // email still shows. The start time is midday UTC, which keeps the day on the 5th even at
        // UTC+11, where it is 23:00; month and day are shown without leading zeros.
        QJsonObject r{{"name", "Room"}, {"type", "gold"}, {"remainingDays", 120}, {"subscribeDays", 366},
                      {"startDate", "2024-03-05T12:00:00.000Z"}, {"serial", "1042"}, {"owner", QJsonObject{{"email", "o@x"}}},
                      {"capacity", 200}, {"member_count", 40}};
        const QVariantMap f = RoomInfoController::facts(r.toVariantMap());
        QCOMPARE(f.value("remaining").toString(), QStringLiteral("( 120 ) يوم"));
        QCOMPARE(f.value("subscription").toString(), QStringLiteral("( 366 ) يوم"));
        QCOMPARE(f.value("owner").toString(), QStringLiteral("unknown"));
        QCOMPARE(f.value("email").toString(), QStringLiteral("o@x"));
        QCOMPARE(f.value("start").toString(), QStringLiteral("2024-3-5"));
        QCOMPARE(f.value("capacity").toString(), QStringLiteral("200"));
        QCOMPARE(f.value("members").toString(), QStringLiteral("40"));
    }

    // Type 100 or a spy switches the master file; the backend, both records and the room model
    // change, and the toast follows the hub's reload.
    void masterFileSwitch_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("spy");
        QTest::newRow("type 100") << "tok-owner" << 100 << false;
        QTest::newRow("spy") << "tok-spy" << 15 << true;
    }

    void masterFileSwitch()
    {
        QFETCH(QString, token);
        QFETCH(int, type);
        QFETCH(bool, spy);
        const QVariantMap actor = user(token, type, spy);
        auto h = hub(actor);
        QTRY_VERIFY_WITH_TIMEOUT(!h->loading(), 10000);
        auto c = info(*h, actor);
        QCOMPARE(c->masterFileStatus(), 1);
        // Created after the hub has loaded, so toasts from loading are not counted, and before the
        // switch, so its own toast is not missed.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        QVERIFY(waitFor(c->toggleMasterFile(h.get())));
        const QJsonArray got = received("update");
        QCOMPARE(got.size(), 1);
        // The status was 1, so the request carries the flipped value 0 and no other field of the
        // room.
        QCOMPARE(got.at(0)["body"].toObject(), (QJsonObject{{"allow_master_file", 0}}));
        QCOMPARE(got.at(0)["headers"]["content-type"].toString(), QStringLiteral("application/json"));
        QCOMPARE(c->masterFileStatus(), 0);
        // The page, the hub's record, the room model and the backend each hold the flag, and the
        // four must agree after one switch.
        QCOMPARE(h->roomRecord().value("allow_master_file").toInt(), 0);
        QCOMPARE(h->roomModel().value("allow_master_file").toInt(), 0);
        QCOMPARE(details().value("allow_master_file").toInt(), 0);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("تم إيقاف ملف الماستر"));
        QCOMPARE(c->progress()->closeCount(), 1);
        // One request comes from the hub's first load and at least one more from the reload after
        // the change. The lower bound leaves room for further reloads.
        QVERIFY(received("info").size() >= 2);
    }

    // Anyone else gets the owner-only alert for every change and nothing is sent; copying the
    // serial is open to all.
    void othersAreRefused()
    {
        const QVariantMap actor = user("tok-admin", 15);
        auto h = hub(actor);
        QTRY_VERIFY_WITH_TIMEOUT(!h->loading(), 10000);
        auto c = info(*h, actor);
        QSignalSpy dialogs(&NavigationService::instance(), &NavigationService::dialogRequested);
        // This check raises the alert itself, so it counts as the first of the four dialogs
        // expected below; the three refused changes add one each.
        QVERIFY(!c->mayChange(Qt::red, Qt::white));
        QVERIFY(waitFor(c->toggleMasterFile(h.get())));
        QVERIFY(waitFor(c->changeDescription(h.get())));
        QVERIFY(waitFor(c->deleteIcon(h.get())));
        QCOMPARE(dialogs.size(), 4);
        // The futures of refused changes still finish, so these empty logs are read after the
        // calls have ended, not while a request might be on its way.
        QVERIFY(received("update").isEmpty());
        QVERIFY(received("delete-icon").isEmpty());
        QCOMPARE(c->masterFileStatus(), 1);

        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->copySerial(h->roomRecordMap());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1042"));
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("تم نسخ الرقم"));
    }

    void descriptionChange()
    {
        const QVariantMap actor = user("tok-owner", 100);
        auto h = hub(actor);
        QTRY_VERIFY_WITH_TIMEOUT(!h->loading(), 10000);
        auto c = info(*h, actor);
        QCOMPARE(c->description(), QStringLiteral("Friends' room"));
        // Sets only the controller's text; nothing is sent until changeDescription() is called.
        c->setDescription("حالة جديدة");
        QVERIFY(waitFor(c->changeDescription(h.get())));
        QCOMPARE(received("update").at(0)["body"].toObject(), (QJsonObject{{"description", "حالة جديدة"}}));
        // The hub's record follows through a reload that may end after the future does, so this
        // check polls instead of comparing once.
        QTRY_COMPARE_WITH_TIMEOUT(h->roomRecord().value("description").toString(), QStringLiteral("حالة جديدة"), 10000);

        // A refusal shows the failure text and leaves the record.
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer",
                                    QJsonObject{{"operation", "update"}, {"status", 400}, {"body", QJsonObject{{"ok", false}}}})
                     .isUndefined());
        // Created after the first, successful change, so the toast at index 0 belongs to the
        // refusal.
        QSignalSpy toasts(&NavigationService::instance(), &NavigationService::toastRequested);
        c->setDescription("ignored");
        QVERIFY(waitFor(c->changeDescription(h.get())));
        QCOMPARE(toasts.at(0).at(0).toString(), QStringLiteral("حدث خطا لدا تنفيذ الامر"));
        QCOMPARE(details().value("description").toString(), QStringLiteral("حالة جديدة"));
    }

    // A name ending in lower-case ".gif" is sent unchanged. The match is case-sensitive, so
    // "anim.GIF" is re-encoded like other pictures. Only the last suffix is replaced: "a.b.png"
    // keeps "a.b" and gains "_compressed.jpg".
    void iconUpload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sent");
        QTest::newRow("gif as picked") << "anim.gif" << "anim.gif";
        QTest::newRow("upper-case GIF re-encoded") << "anim.GIF" << "anim_compressed.jpg";
        QTest::newRow("png with dots") << "a.b.png" << "a.b_compressed.jpg";
    }

    void iconUpload()
    {
        QFETCH(QString, name);
        QFETCH(QString, sent);
        const QVariantMap actor = user("tok-owner", 100);
        auto h = hub(actor);
        QTRY_VERIFY_WITH_TIMEOUT(!h->loading(), 10000);
        auto c = info(*h, actor);
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString path = m_dir.filePath(name);
        // Qt's own GIF support reads but does not write, so saving as GIF fails and the second
        // call stores PNG data under the .gif name. That is enough here, since the rows check the
        // name that is sent.
        QVERIFY(img.save(path, name.endsWith(".png") ? "PNG" : "GIF") || img.save(path, "PNG"));
        QVERIFY(waitFor(c->uploadIcon(h.get(), QUrl::fromLocalFile(path))));
        const QJsonArray got = received("update-icon");
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0)["files"][0]["field"].toString(), QStringLiteral("img"));
        QCOMPARE(got.at(0)["files"][0]["name"].toString(), sent);
        // The stored path is built from the name that was sent, not the one picked, and reaches
        // the hub's record only after its reload.
        QTRY_COMPARE_WITH_TIMEOUT(h->roomRecord().value("icon").toString(), "uploads/rooms/" + sent, 10000);
        QCOMPARE(c->progress()->closeCount(), 1);
    }

    void iconDeletion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("404 keeps the dialog") << 404 << false;
    }

    void iconDeletion()
    {
        QFETCH(int, status);
        QFETCH(bool, deleted);
        // The answer must be in place before the deletion is sent. The 200 row sets none, so there
        // the backend really removes the icon.
        if (status != 200) {
            QVERIFY(!m_backend->control("POST", "/__test/room_admin/answer",
                                        QJsonObject{{"operation", "delete-icon"}, {"status", status}, {"body", QJsonObject{}}})
                         .isUndefined());
        }
        const QVariantMap actor = user("tok-owner", 100);
        auto h = hub(actor);
        QTRY_VERIFY_WITH_TIMEOUT(!h->loading(), 10000);
        auto c = info(*h, actor);
        // The signal tells the dialog to close, so it must come once on success and not at all on
        // a failure, where the dialog stays open.
        QSignalSpy closed(c.get(), &RoomInfoController::iconDeleted);
        QFuture<bool> done = c->deleteIcon(h.get());
        QVERIFY(waitFor(done));
        QCOMPARE(done.result(), deleted);
        QCOMPARE(closed.size(), deleted ? 1 : 0);
        // The 404 row expects an icon to remain, so the room must have one from the start.
        QCOMPARE(details().value("icon").toString().isEmpty(), deleted);
    }
};

// The clipboard and image checks need a GUI application object, which this macro creates when the
// test is built with Qt's GUI module.
QTEST_MAIN(TestRoomInfo)
#include "tst_room_info.moc"
