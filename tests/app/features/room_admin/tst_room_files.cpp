// Member files: the record read leniently, the expiry text, and the controller against the test
// backend (the page-password gate and its header, privileged viewers, the saved body).

#include "features/room_admin/admin_request.h"
#include "features/room_admin/room_files_controller.h"

#include "room_admin_test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>

namespace {

// gate() checks this id as a segment of the raw request path, so a new id means changing that
// literal too.
const QString kRoom = QStringLiteral("room-files");

// Builds the viewer map given to setup(). Strength and permissions are fixed, so tests differ by
// token, type and spy flag alone; gate() shows that a type 15 viewer starts locked even with every
// permission character set to 1.
QVariantMap actor(const QString& token, int type, bool spy = false)
{
    return {{"token", token}, {"type", type}, {"strong", 500}, {"permissions", QString(17, '1')}, {"is_spy", spy}};
}

// A timeout only logs a warning. result() then blocks until the future has a value, so a future
// that never finishes hangs the test instead of failing it.
template <typename T>
T await(const QFuture<T>& future)
{
    if (!room_admin_test::waitFor(future))
        qWarning("no answer in time");
    return future.result();
}

} // namespace

// One backend serves the whole class and init() refills it before every row, so no test depends on
// what another left behind. Each controller test builds its own controller and checks it from two
// sides: the controller's state and the requests the backend logged.
class TestRoomFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;

    QJsonArray received(const QString& operation)
    {
        return m_backend->control("GET", "/__test/room_admin/received?operation=" + operation).toObject().value("received").toArray();
    }
    // Looks at the newest request, so at least one of that operation must have been sent: last()
    // needs a non-empty array. A header that was not sent reads as empty text, which is why
    // privilegedViewer() tests for absence with contains() instead.
    QString passwordHeader(const QString& operation)
    {
        return received(operation).last().toObject().value("headers").toObject().value("file-management-password").toString();
    }

private slots:
    void initTestCase()
    {
        m_backend = room_admin_test::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Runs before each test function and each data row. The reset comes first because it would
    // otherwise undo the room set up after it; the controller tests then count on the room holding
    // two files.
    void init()
    {
        QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined());
        const QJsonObject owner{{"_id", "owner"}, {"username", "Owner"}, {"token", "tok-owner"}, {"type", 100}, {"strong", 1000}};
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/rooms", QJsonObject{{"roomId", kRoom}, {"accounts", QJsonArray{owner}}})
                     .isUndefined());
        QVERIFY(!m_backend->control("POST", "/__test/room_admin/sample-lists", QJsonObject{{"roomId", kRoom}}).isUndefined());
    }

    void record_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("kind");
        QTest::newRow("file password first") << QJsonObject{{"file_password", "a"}, {"room_password", "b"}, {"type", 0}} << "a" << "مميز";
        QTest::newRow("room password next") << QJsonObject{{"room_password", "b"}, {"password", "c"}, {"type", "15"}} << "b" << "محمي";
        // A null file_password counts as absent, and with no room_password key the lookup goes on
        // to "c".
        QTest::newRow("plain password last") << QJsonObject{{"file_password", QJsonValue::Null}, {"password", "c"}, {"type", 7}} << "c" << "ملف";
        QTest::newRow("none, no type") << QJsonObject{} << "" << "مميز";
        // Text that is no number gets the same label as a missing type or type 0, while "15" as
        // text in the row above is read as the number 15.
        QTest::newRow("type not a number") << QJsonObject{{"type", "vip"}} << "" << "مميز";
        QTest::newRow("VIP and royal") << QJsonObject{{"type", 5}} << "" << "VIP";
    }
    void record()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, password);
        QFETCH(QString, kind);
        const RoomManagedFile f = RoomManagedFile::fromJson(json);
        QCOMPARE(f.password, password);
        QCOMPARE(RoomManagedFile::kindLabel(f.type), kind);
    }

    // The rows start from the current day because the text is relative to it. Each readable date
    // also uses another notation: ISO with a T, eight digits without separators, and ISO with a
    // space.
    void expiry_data()
    {
        QTest::addColumn<QJsonValue>("endDate");
        QTest::addColumn<QString>("text");
        const QDate today = QDate::currentDate();
        QTest::newRow("late today") << QJsonValue(today.toString(Qt::ISODate) + "T23:59:00") << "ينتهي اليوم";
        QTest::newRow("yesterday") << QJsonValue(today.addDays(-1).toString("yyyyMMdd")) << "انتهى منذ 1 يوم";
        // Calendar days are counted, not hours. Run at 20:00, this end is only two days and twelve
        // hours away, yet the text still says 3.
        QTest::newRow("in three days") << QJsonValue(today.addDays(3).toString(Qt::ISODate) + " 08:00") << "باقي 3 يوم على الانتهاء";
        // A number is not taken as epoch milliseconds; it gives the same text as a missing date.
        QTest::newRow("milliseconds") << QJsonValue(1767225600000.0) << "تاريخ الانتهاء غير متاح";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "تاريخ الانتهاء غير متاح";
    }
    void expiry()
    {
        QFETCH(QJsonValue, endDate);
        QFETCH(QString, text);
        QJsonObject json;
        if (!endDate.isUndefined())
            json.insert("endDate", endDate);
        QCOMPARE(RoomManagedFile::fromJson(json).expirationInfo(), text);
    }

    // 10:00 at +02:00 is 08:00 UTC. Comparing in UTC keeps the result independent of the machine's
    // time zone. Month 13 must give no value at all, not a date rolled over into the next year.
    void zonedDate()
    {
        const auto at = RoomManagedFile::parseDate(QJsonValue("2026-03-01T10:00:00+02:00"));
        QVERIFY(at);
        QCOMPARE(at->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
        QVERIFY(!RoomManagedFile::parseDate(QJsonValue("2026-13-01")));
    }

    // The gate: a blank text sends nothing; a wrong one stays locked with the server's message and
    // is still kept for later requests; the right one opens the list.
    void gate()
    {
        RoomFilesController c;
        c.setup(kRoom, actor("tok-admin", 15), Qt::blue, Qt::white);
        c.onInit();
        QVERIFY(!c.unlocked());
        QCOMPARE(await(c.unlock("   ")).value("msg_ar").toString(), QStringLiteral("أدخل رمز صفحة إدارة الملفات"));
        // Zero requests also shows that onInit() asked for nothing while the page was locked; for
        // a privileged viewer it loads the list at once.
        QCOMPARE(received("files-list").size(), 0);

        // The text is trimmed before it goes into the header, so " nope " arrives as "nope".
        const QVariantMap wrong = await(c.unlock(" nope "));
        QVERIFY(!wrong.value("ok").toBool());
        QCOMPARE(wrong.value("msg_ar").toString(), QStringLiteral("رمز الصفحة غير صحيح"));
        QCOMPARE(passwordHeader("files-list"), QStringLiteral("nope"));
        QVERIFY(!c.unlocked());
        await(c.getFiles());
        QCOMPARE(passwordHeader("files-list"), QStringLiteral("nope"));

        // A successful unlock also fills the list, so the rows can be read without another
        // getFiles().
        QVERIFY(await(c.unlock("files-1234")).value("ok").toBool());
        QVERIFY(c.unlocked());
        QCOMPARE(c.files().size(), 2);
        QCOMPARE(c.files().at(1).password, QStringLiteral("adel-room"));

        // Saving sends the one password twice and the kept page password; the row is replaced.
        const QVariantMap saved = await(c.updateFile(c.files().at(0), "  np ", " Nour2 "));
        QVERIFY(saved.value("ok").toBool());
        const QJsonObject put = received("files-update").last().toObject();
        QCOMPARE(put.value("body").toObject(), (QJsonObject{{"username", "Nour2"}, {"file_password", "np"}, {"room_password", "np"}}));
        // The row's own id ends the path, so this also proves that the first file was the one
        // addressed.
        QCOMPARE(put.value("rawPath").toString(), QStringLiteral("/room_admin/room-files/members/file-1"));
        QCOMPARE(passwordHeader("files-update"), QStringLiteral("files-1234"));
        QCOMPARE(c.files().at(0).username, QStringLiteral("Nour2"));
        // A new name alone is sent without a password, and the stored one stays.
        QVERIFY(await(c.updateFile(c.files().at(0), " ", " Nour3 ")).value("ok").toBool());
        // Comparing the whole body proves that both password keys are left out, not sent as empty
        // text.
        QCOMPARE(received("files-update").last().toObject().value("body").toObject(), (QJsonObject{{"username", "Nour3"}}));
        QCOMPARE(c.files().at(0).username, QStringLiteral("Nour3"));
        QCOMPARE(c.files().at(0).password, QStringLiteral("np"));
        // A blank name is refused even with a password given, and before anything is sent: the log
        // below still holds the two earlier updates.
        QCOMPARE(await(c.updateFile(c.files().at(0), "x", "  ")).value("msg_ar").toString(), QStringLiteral("اسم الملف مطلوب"));
        QCOMPARE(received("files-update").size(), 2);

        // Only privileged viewers may change the page password; the refusal is the server's.
        QVERIFY(!await(c.changePagePassword("other")).value("ok").toBool());
    }

    // A server that answers a byte now and then keeps every silence short, yet the request ends
    // at its total limit as a failure to reach the server; the list stays as it was.
    void tricklingAnswerEndsAtTheTotalLimit()
    {
        // Both limits are static and so shared by every request. The guard puts them back even
        // when a failed check returns from the test early.
        const int silenceBefore = AdminRequest::timeLimitMs;
        const int totalBefore = AdminRequest::totalLimitMs;
        // The silence limit is set far above the total one, so only the total limit can end this
        // request in time.
        AdminRequest::timeLimitMs = 20000;
        AdminRequest::totalLimitMs = 1500;
        const auto restore = qScopeGuard([&] {
            AdminRequest::timeLimitMs = silenceBefore;
            AdminRequest::totalLimitMs = totalBefore;
        });
        RoomFilesController c;
        c.setup(kRoom, actor("tok-owner", 100), Qt::blue, Qt::white);
        c.onInit();
        // The first load has to finish before the slow answer is set up. Otherwise that load could
        // take the slow answer, and there would be no rows to keep.
        QTRY_COMPARE(c.files().size(), 2);
        // Pauses of 300 ms stay far below the 20000 ms silence limit. The body is a valid but
        // empty list, so accepting it would drop the count from 2 to 0 and the last check would
        // notice.
        QVERIFY(m_backend->control("POST", "/__test/room_admin/answer", QJsonObject{{"operation", "files-list"}, {"trickleMs", 300},
                                                                             {"body", QJsonObject{{"ok", true}, {"data", QJsonObject{{"data", QJsonArray{}}}}}}})
                    .isObject());
        QElapsedTimer clock;
        clock.start();
        const QVariantMap result = await(c.getFiles());
        // The bound leaves ample room above the 1500 ms total for a slow machine, yet lies below
        // the 20000 ms silence limit, so ending on the wrong limit fails here.
        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!result.value("ok").toBool());
        QCOMPARE(result.value("msg_ar").toString(), QStringLiteral("تعذر الاتصال بالخادم"));
        QCOMPARE(result.value("msg_en").toString(), QStringLiteral("request timed out"));
        QVERIFY(!c.loading());
        QCOMPARE(c.files().size(), 2);
    }

    void privilegedViewer_data()
    {
        // The column holds a whole viewer map, so another kind of privileged viewer needs only a
        // new row.
        QTest::addColumn<QVariantMap>("user");
        QTest::newRow("type 100") << actor("tok-owner", 100);
    }
    void privilegedViewer()
    {
        QFETCH(QVariantMap, user);
        RoomFilesController c;
        c.setup(kRoom, user, Qt::blue, Qt::white);
        c.onInit();
        QVERIFY(c.unlocked());
        QTRY_COMPARE(c.files().size(), 2);
        // No page password was entered, so the header must be absent altogether, not merely empty.
        QVERIFY(!received("files-list").last().toObject().value("headers").toObject().contains("file-management-password"));
        QVERIFY(await(c.changePagePassword(" fresh ")).value("ok").toBool());
        QCOMPARE(received("files-page-password").last().toObject().value("body").toObject(), (QJsonObject{{"password", "fresh"}}));
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included below it.
QTEST_MAIN(TestRoomFiles)
#include "tst_room_files.moc"
