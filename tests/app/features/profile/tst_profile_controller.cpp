// The profile controller, its picture viewer and gifts against the test backend: loads, likes,
// album uploads and deletes, comments and gifts, each also driven to the server's failures
// (500, time-out, ok:false, a body that is no JSON, a redirect).

#include "test_backend.h"

#include "core/constants/system_settings.h"
#include "core/navigation/navigation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/profile/profile_gift.h"
#include "features/profile/profile_image_files.h"
#include "features/profile/profile_image_preview.h"
#include "features/profile/user_profile_controller.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr int kTimeoutMs = 800;

QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// What the navigation service was asked to show while a test ran.
struct NavLog {
    QStringList toasts;
    QStringList dialogs;      // dialog names in order
    QStringList alerts;       // custom alert messages
    int pops = 0;
    QList<QPointer<QObject>> dialogObjects;
    QList<QMetaObject::Connection> connections;

    NavLog()
    {
        auto& nav = NavigationService::instance();
        connections << QObject::connect(&nav, &NavigationService::toastRequested,
                                        [this](const QString& text, int, const QString&) { toasts << text; });
        connections << QObject::connect(&nav, &NavigationService::routePopped, [this] { ++pops; });
        connections << QObject::connect(&nav, &NavigationService::dialogRequested,
                                        [this](const QString& name, const QVariantMap& args) {
                                            dialogs << name;
                                            QObject* dialog = args.value(QStringLiteral("dialog")).value<QObject*>();
                                            dialogObjects << dialog;
                                            if (QObject* alert = args.value(QStringLiteral("alert")).value<QObject*>())
                                                alerts << alert->property("message").toString();
                                        });
    }
    ~NavLog()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        NavigationService::instance().closeDialogs();
    }
    // Loading views that were opened and are not closed yet.
    int openLoadingViews() const
    {
        int open = 0;
        for (int i = 0; i < dialogs.size(); ++i) {
            if (dialogs[i] == QLatin1String("loading") && dialogObjects[i] && dialogObjects[i]->property("open").toBool())
                ++open;
        }
        return open;
    }
};

// The server's five ways of failing, each with the words the user then sees; a body without
// words of the server's gives the fallback.
void addFailureRows(const QString& fallback)
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("500") << "500" << "server error";
    QTest::newRow("time-out") << "timeout" << UserProFileController::kConnectionText;
    QTest::newRow("ok false") << "notok" << "رفض الخادم الطلب";
    QTest::newRow("no JSON") << "nonjson" << fallback;
    QTest::newRow("302") << "302" << fallback;
}

} // namespace

class TestProfileController : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }
    void seed(const QJsonObject& member) { control("POST", "/__test/profiles/member", member); }
    void fail(const QString& mode, const QString& path = {})
    {
        control("POST", "/__test/profiles/fail", QJsonObject{{"mode", mode}, {"path", path}});
    }
    QJsonObject store() { return control("GET", "/__test/profiles").toObject(); }
    QJsonArray received() { return store().value("received").toArray(); }
    QJsonObject member(const QString& id) { return store().value("members").toObject().value(id).toObject(); }

    std::unique_ptr<UserProFileController> controller(const QString& memberId, bool isMe = false)
    {
        auto c = std::make_unique<UserProFileController>();
        c->setUser(QVariantMap{{"_id", "user-" + memberId},
                               {"username", "Name " + memberId},
                               {"member", QVariantMap{{"_id", memberId},
                                                      {"settings", QVariantMap{{"can_album", true}}}}}});
        c->setToken("tok-viewer");
        c->setRoomId("room-1");
        c->setIsMe(isMe);
        c->setForm("window"); // keeps the given token and isMe: no signed-in session in these tests
        c->setTimeoutMs(kTimeoutMs);
        return c;
    }
    bool load(UserProFileController& c)
    {
        c.start();
        return QTest::qWaitFor([&] { return !c.isLoading(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Riyadh");
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        settings.setBackendHost(QStringLiteral("http://127.0.0.1"));
        settings.setRestPort(m_backend->restPort());
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);
    }

    void init()
    {
        control("POST", "/__test/reset");
        control("POST", "/__test/profiles/token", QJsonObject{{"token", "tok-viewer"}, {"memberId", "m-viewer"}});
        MainUserSession::resetForTests();
    }

    void countdownText_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        const qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        QTest::newRow("negative") << qint64(-1) << "انتهى الوقت";
        QTest::newRow("zero") << qint64(0) << "0 ثانية ";
        QTest::newRow("59 s") << 59 * s << "59 ثانية ";
        QTest::newRow("65 s") << 65 * s << "1 دقيقة : 5 ثانية ";
        QTest::newRow("1 h 5 s") << h + 5 * s << "1 ساعة : 0 دقيقة : 5 ثانية ";
        QTest::newRow("1 d 1 h 1 m 1 s") << d + h + m + s << "1 يوم : 1 ساعة : 1 دقيقة : 1 ثانية ";
        QTest::newRow("31 d 5 m 9 s") << 31 * d + 5 * m + 9 * s << "1 شهر : 1 يوم : 0 ساعة : 5 دقيقة : 9 ثانية ";
        QTest::newRow("60 d") << 60 * d << "2 شهر : 0 ساعة : 0 دقيقة : 0 ثانية ";
        QTest::newRow("part of a second") << qint64(999) << "0 ثانية ";
    }
    void countdownText()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(UserProFileController::formatDuration(std::chrono::milliseconds(ms)), expected);
    }

    // The countdown runs from the answer's time_to_end on the controller's clock.
    void countdownTicksOnTheClock_data()
    {
        QTest::addColumn<qint64>("timeToEnd");
        QTest::addColumn<QString>("firstTick");
        QTest::addColumn<QString>("secondTick");
        QTest::newRow("1500 ms") << qint64(1500) << "0 ثانية " << "انتهى الوقت";
        QTest::newRow("zero") << qint64(0) << "انتهى الوقت" << "انتهى الوقت";
        QTest::newRow("a day and a second") << qint64(86401000) << "1 يوم : 0 ساعة : 0 دقيقة : 0 ثانية "
                                             << "23 ساعة : 59 دقيقة : 59 ثانية ";
    }
    void countdownTicksOnTheClock()
    {
        QFETCH(qint64, timeToEnd);
        QFETCH(QString, firstTick);
        QFETCH(QString, secondTick);
        seed({{"id", "m1"}, {"profile", QJsonObject{{"time_to_end", double(timeToEnd)}}}});
        QDateTime now = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59), QTimeZone("Asia/Riyadh"));
        auto c = controller("m1");
        c->setClock([&now] { return now; });
        QVERIFY(load(*c));
        QVERIFY(c->hasData());
        QCOMPARE(c->countdownText(), QString()); // nothing before the first tick
        now = now.addSecs(1);
        c->tick();
        QCOMPARE(c->countdownText(), firstTick);
        now = now.addSecs(1);
        c->tick();
        QCOMPARE(c->countdownText(), secondTick);
    }

    void loadsTheMembersProfile()
    {
        seed({{"id", "m1"},
              {"profile", QJsonObject{{"username", "Salma"}, {"likes", 1500}, {"bg_color", "10|20|30"},
                                      {"img", "file:///etc/passwd"}, {"flag", "uploads/flags/eg.png"},
                                      {"showCountry", true}}},
              {"photoCount", 2}});
        auto c = controller("m1");
        QSignalSpy countdown(c.get(), &UserProFileController::countdownTextChanged);
        QVERIFY(load(*c));
        QVERIFY(!c->loadFailed());
        QCOMPARE(c->data().value("username").toString(), QString("Salma"));
        QCOMPARE(c->photos().size(), 2);
        QCOMPARE(c->bgColor(), QColor(10, 20, 30));
        QCOMPARE(c->likeLevel(), 1);
        QVERIFY(c->pictureUrl().isEmpty()); // a local file from the server is never loaded
        QVERIFY(c->flagUrl().endsWith("/uploads/flags/eg.png"));
        // The real ticker runs once a second.
        QVERIFY(countdown.wait(3000));
        QVERIFY(c->countdownText().contains("ثانية"));
        const QJsonObject request = received().last().toObject();
        QCOMPARE(request.value("path").toString(), QString("/public-member/m1/info"));
        QCOMPARE(request.value("token").toString(), QString("tok-viewer"));
        QCOMPARE(request.value("room_id").toString(), QString("room-1"));
    }

    // An id with a slash stays one path segment.
    void idsArePercentEncoded()
    {
        auto c = controller("a/b c");
        QVERIFY(load(*c));
        QCOMPARE(received().last().toObject().value("path").toString(), QString("/public-member/a%2Fb%20c/info"));
        QVERIFY(!c->loadFailed());
    }

    void failedLoads_data() { addFailureRows(UserProFileController::kLoadFailedText); }
    void failedLoads()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 3}});
        fail(mode, "/info");
        auto c = controller("m1");
        QVERIFY(load(*c));
        QVERIFY(c->loadFailed());
        QCOMPARE(c->loadError(), message);
        QVERIFY(!c->hasData());
        QCOMPARE(c->profileImagesCount(), 0);
        QCOMPARE(nav.pops, 0);
        // The retry loads the profile.
        c->getInfo();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(!c->loadFailed());
        QCOMPARE(c->profileImagesCount(), 3);
    }

    void likeCountsComeFromTheServer()
    {
        NavLog nav;
        seed({{"id", "m1"}, {"profile", QJsonObject{{"likes", 5}}}});
        auto c = controller("m1");
        QVERIFY(load(*c));
        QVERIFY(!c->isLiked());
        c->like();
        QVERIFY(c->liking());
        QTRY_VERIFY(!c->liking());
        QVERIFY(c->isLiked());
        QCOMPARE(c->data().value("likes").toInt(), 6);
        QCOMPARE(member("m1").value("likedBy").toArray(), QJsonArray({"m-viewer"}));
        QCOMPARE(nav.alerts, QStringList({"تم الإعجاب بالملف"}));
        // A second tap asks nothing of the server.
        const qsizetype before = received().size();
        c->like();
        QCOMPARE(received().size(), before);
        QCOMPARE(nav.alerts.last(), UserProFileController::kAlreadyLikedText);
    }

    void failedLikes_data() { addFailureRows(QStringLiteral("تعذر تسجيل الإعجاب")); }
    void failedLikes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        NavLog nav;
        seed({{"id", "m1"}, {"profile", QJsonObject{{"likes", 5}}}});
        auto c = controller("m1");
        QVERIFY(load(*c));
        fail(mode, "/like");
        c->like();
        QTRY_VERIFY_WITH_TIMEOUT(!c->liking(), 10000);
        QVERIFY(!c->isLiked());
        QCOMPARE(c->data().value("likes").toInt(), 5);
        QCOMPARE(nav.alerts, QStringList({message}));
        QCOMPARE(nav.pops, 0);
    }

    void albumLimit_data()
    {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QString>("replacing");
        QTest::addColumn<bool>("picks");
        QTest::newRow("23 photos, add") << 23 << "" << true;
        QTest::newRow("24 photos, add") << 24 << "" << false;
        QTest::newRow("24 photos, replace") << 24 << "img-m1-3" << true;
        QTest::newRow("no photos") << 0 << "" << true;
    }
    void albumLimit()
    {
        QFETCH(int, photos);
        QFETCH(QString, replacing);
        QFETCH(bool, picks);
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", photos}});
        auto c = controller("m1", true);
        QVERIFY(load(*c));
        int picked = 0;
        c->setPicker([&picked](std::function<void(const QString&)> done) {
            ++picked;
            done(QString());
        });
        c->getImg(replacing, true);
        QCOMPARE(picked, picks ? 1 : 0);
        QCOMPARE(nav.alerts.contains(UserProFileController::kLimitText), !picks);
    }

    // Picking, the preview, and the upload of the re-encoded copy under its own base name.
    void uploadsAPickedPicture()
    {
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 1}});
        auto c = controller("m1", true);
        QVERIFY(load(*c));
        QTemporaryDir dir;
        const QString picked = dir.filePath("my photo.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(picked));
        c->setPicker([picked](std::function<void(const QString&)> done) { done(picked); });
        c->getImg(QString(), true);
        const qsizetype at = nav.dialogs.indexOf(PreviewImageBeforeSend::kDialogName);
        QVERIFY(at >= 0);
        auto* preview = qobject_cast<PreviewImageBeforeSend*>(nav.dialogObjects[at].data());
        QVERIFY(preview);
        QVERIFY(preview->file().endsWith(".jpg"));
        preview->sendPressed();
        QTRY_COMPARE_WITH_TIMEOUT(c->profileImagesCount(), 2, 10000);
        QVERIFY(!c->busy());
        QCOMPARE(nav.openLoadingViews(), 0);
        const QJsonObject upload = [&] {
            for (const QJsonValue& r : received())
                if (r.toObject().value("path") == "/member/m1/upload-img")
                    return r.toObject();
            return QJsonObject();
        }();
        const QJsonObject multipart = upload.value("multipart").toObject();
        QCOMPARE(multipart.value("fieldOrder").toArray(), QJsonArray({"title"}));
        const QJsonObject file = multipart.value("files").toArray().first().toObject();
        QCOMPARE(file.value("field").toString(), QString("img"));
        QVERIFY(!file.value("name").toString().contains('/'));
        QVERIFY(file.value("name").toString().startsWith("my_photo-"));
        QCOMPARE(upload.value("token").toString(), QString("tok-viewer"));
        QVERIFY(nav.toasts.isEmpty()); // an owner adding gets only the reload
    }

    void uploadOutcomes_data()
    {
        QTest::addColumn<bool>("itsMe");
        QTest::addColumn<QString>("replacing");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("photosAfter");
        QTest::newRow("owner replaces") << true << "img-m1-1" << "" << "تم تعديل الصورة" << 2;
        QTest::newRow("visitor offers") << false << "" << "" << "تم ارسال الصورة، بانتظار موافقة صاحب الملف" << 2;
        QTest::newRow("500") << true << "" << "500" << "server error" << 2;
        QTest::newRow("time-out") << true << "" << "timeout" << UserProFileController::kConnectionText << 2;
        QTest::newRow("ok false") << true << "" << "notok" << "رفض الخادم الطلب" << 2;
        QTest::newRow("no JSON") << true << "" << "nonjson" << UserProFileController::kUploadFailedText << 2;
        QTest::newRow("302") << true << "" << "302" << UserProFileController::kUploadFailedText << 2;
    }
    void uploadOutcomes()
    {
        QFETCH(bool, itsMe);
        QFETCH(QString, replacing);
        QFETCH(QString, mode);
        QFETCH(QString, toast);
        QFETCH(int, photosAfter);
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 2}});
        auto c = controller("m1", itsMe);
        QVERIFY(load(*c));
        QTemporaryDir dir;
        const QString file = dir.filePath("pic.jpg");
        QVERIFY(QImage::fromData(pngBytes()).save(file));
        if (!mode.isEmpty())
            fail(mode, "upload-img");
        QSignalSpy changed(c.get(), &UserProFileController::changed);
        c->upload(file, replacing, itsMe);
        QVERIFY(c->busy());
        QTRY_VERIFY_WITH_TIMEOUT(!c->busy(), 10000);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(nav.toasts, QStringList({toast}));
        QCOMPARE(nav.openLoadingViews(), 0);
        QCOMPARE(c->profileImagesCount(), photosAfter);
        QCOMPARE(nav.pops, 0);
        const QJsonObject stored = member("m1");
        if (mode.isEmpty() && !itsMe)
            QCOMPARE(stored.value("pending").toArray().size(), 1);
        if (mode.isEmpty() && itsMe) {
            QVERIFY(stored.value("photos").toArray().first().toObject().value("path").toString().endsWith("-pic.jpg"));
            QCOMPARE(received().at(1).toObject().value("multipart").toObject().value("fieldOrder").toArray(),
                     QJsonArray({"_id", "title"}));
        }
    }

    void deleteOutcomes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("photosAfter");
        QTest::newRow("deleted") << "" << "تم حذف الصورة" << 2;
        QTest::newRow("500") << "500" << "server error" << 3;
        QTest::newRow("time-out") << "timeout" << UserProFileController::kConnectionText << 3;
        QTest::newRow("ok false") << "notok" << "رفض الخادم الطلب" << 3;
        QTest::newRow("no JSON") << "nonjson" << UserProFileController::kDeleteFailedText << 3;
        QTest::newRow("302") << "302" << UserProFileController::kDeleteFailedText << 3;
    }
    void deleteOutcomes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, toast);
        QFETCH(int, photosAfter);
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 3}});
        auto c = controller("m1", true);
        QVERIFY(load(*c));
        if (!mode.isEmpty())
            fail(mode, "upload-img");
        c->deleteImg("img-m1-2");
        QTRY_VERIFY_WITH_TIMEOUT(!c->busy(), 10000);
        QTRY_VERIFY(!c->isLoading());
        QCOMPARE(nav.toasts, QStringList({toast}));
        QCOMPARE(nav.openLoadingViews(), 0);
        QCOMPARE(c->profileImagesCount(), photosAfter);
        QCOMPARE(member("m1").value("photos").toArray().size(), photosAfter);
    }

    // Two pages at once each show their own member.
    void twoControllersKeepTheirOwnMembers()
    {
        seed({{"id", "m1"}, {"profile", QJsonObject{{"username", "First"}}}, {"photoCount", 1}});
        seed({{"id", "m2"}, {"profile", QJsonObject{{"username", "Second"}}}, {"photoCount", 4}});
        auto a = controller("m1");
        auto b = controller("m2");
        a->start();
        b->start();
        QTRY_VERIFY(!a->isLoading() && !b->isLoading());
        QCOMPARE(a->data().value("username").toString(), QString("First"));
        QCOMPARE(b->data().value("username").toString(), QString("Second"));
        a->openPreview(0);
        QVERIFY(a->preview());
        QVERIFY(!b->preview());
        QCOMPARE(a->preview()->parent(), a.get());
    }

    void commentsOnAPicture()
    {
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 2}});
        control("POST", "/__test/profiles/comments",
                QJsonObject{{"memberId", "m1"}, {"imgId", "img-m1-2"},
                            {"comments", QJsonArray{QJsonObject{{"_id", "c1"}, {"body", "old"},
                                                               {"userRef", QJsonObject{{"name", "Ali"}}},
                                                               {"creationDate", "2026-02-03T04:05:06.000Z"}}}}});
        auto c = controller("m1");
        QVERIFY(load(*c));
        c->openPreview(1);
        ProfileImagePreview* p = c->preview();
        QVERIFY(p);
        QCOMPARE(p->commentsCount(), 1);
        QVERIFY(!p->ownAlbumPicture());
        p->openComments();
        QTRY_VERIFY(p->dialogOpen());
        QCOMPARE(p->comments().size(), 1);
        QCOMPARE(p->comments().first().toMap().value("name").toString(), QString("Ali"));
        QCOMPARE(p->comments().first().toMap().value("date").toString(), QString("2026-2-3"));
        const qsizetype before = received().size();
        p->sendComment("   ");
        QVERIFY(!p->sending());
        QCOMPARE(received().size(), before);
        QSignalSpy sent(p, &ProfileImagePreview::commentSent);
        p->sendComment("\n");
        QVERIFY(sent.wait(5000));
        QCOMPARE(p->commentsCount(), 2);
        QVERIFY(!p->dialogOpen());
        QCOMPARE(nav.toasts, QStringList({ProfileImagePreview::kCommentSent}));
        p->sendComment(" nice  one ");
        QVERIFY(sent.wait(5000));
        QCOMPARE(p->commentsCount(), 3);
        // What the server holds: the texts exactly as typed, under the picture's id.
        const QJsonArray stored = store().value("comments").toObject().value("m1/img-m1-2").toArray();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(1).toObject().value("body").toString(), QString("\n"));
        QCOMPARE(stored.at(2).toObject().value("body").toString(), QString(" nice  one "));
        // The list is read again after the send; that request may still be on its way.
        QTRY_COMPARE(received().last().toObject().value("path").toString(), QString("/public-member/m1/comments/img-m1-2"));
    }

    void failedComments_data() { addFailureRows(ProfileImagePreview::kCommentFailed); }
    void failedComments()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        NavLog nav;
        seed({{"id", "m1"}, {"profile", QJsonObject{{"img", "uploads/m1.png"}, {"comments_count", 0}}}});
        auto c = controller("m1");
        QVERIFY(load(*c));
        c->openPreview(-1);
        ProfileImagePreview* p = c->preview();
        QVERIFY(p && p->isMainImage());
        fail(mode, "/comment");
        p->sendComment("hello");
        QVERIFY(p->sending());
        QTRY_VERIFY_WITH_TIMEOUT(!p->sending(), 10000);
        QCOMPARE(p->commentsCount(), 0);
        QCOMPARE(nav.toasts, QStringList({message}));
    }

    // The owner deletes a comment; a refused delete keeps the count and clears the busy flag.
    void ownerDeletesComments_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("countAfter");
        QTest::newRow("deleted") << "" << 1;
        QTest::newRow("500") << "500" << 2;
        QTest::newRow("time-out") << "timeout" << 2;
        QTest::newRow("ok false") << "notok" << 2;
    }
    void ownerDeletesComments()
    {
        QFETCH(QString, mode);
        QFETCH(int, countAfter);
        NavLog nav;
        seed({{"id", "m1"}, {"photoCount", 1}});
        const QJsonObject comment{{"_id", "c1"}, {"body", "a"}, {"userRef", QJsonObject{{"name", "Ali"}}}};
        QJsonObject second = comment;
        second["_id"] = "c2";
        control("POST", "/__test/profiles/comments",
                QJsonObject{{"memberId", "m1"}, {"imgId", "img-m1-1"}, {"comments", QJsonArray{comment, second}}});
        auto c = controller("m1", true);
        QVERIFY(load(*c));
        c->openPreview(0);
        ProfileImagePreview* p = c->preview();
        QVERIFY(p->ownAlbumPicture());
        QCOMPARE(p->commentsCount(), 2);
        p->openComments();
        QTRY_VERIFY(p->dialogOpen());
        if (!mode.isEmpty())
            fail(mode, "/comment/");
        p->deleteComment("c1");
        QVERIFY(!p->dialogOpen());
        QVERIFY(p->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!p->isLoading(), 10000);
        QCOMPARE(p->commentsCount(), countAfter);
        QCOMPARE(store().value("comments").toObject().value("m1/img-m1-1").toArray().size(), countAfter);
    }

    void savedPictureNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("expected");
        const QByteArray png = pngBytes();
        QTest::newRow("last segment, real extension") << "http://h/uploads/abc.jpg?name=x.exe" << png << "" << "abc.png";
        QTest::newRow("dots only") << "http://h/uploads/.." << png << "" << "picture.png";
        QTest::newRow("encoded traversal") << "http://h/a/..%2F..%2Fetc%2Fpasswd" << png << "" << "passwd.png";
        QTest::newRow("taken name") << "http://h/uploads/abc.png" << png << "abc.png" << "abc-1.png";
        // A lone surrogate (a "\ud800" escape in the server's JSON) no longer stops the cleaning.
        QTest::newRow("lone surrogate") << QStringLiteral("http://h/uploads/ab") + QChar(0xD800) + QStringLiteral("c d.png") << png << ""
                                        << QStringLiteral("ab_c_d.png");
        QTest::newRow("no picture") << "http://h/uploads/abc.png" << QByteArray("<html>") << "" << "";
    }
    void savedPictureNames()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        if (!existing.isEmpty()) {
            QFile f(dir.filePath(existing));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("kept");
        }
        QCOMPARE(profile_images::savedImageName(address, bytes, dir.path()), expected);
        const Result<QString> saved = profile_images::saveImage(address, bytes, dir.path());
        QCOMPARE(saved.isSuccess(), !expected.isEmpty());
        if (!existing.isEmpty()) {
            QFile f(dir.filePath(existing));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("kept"));
        }
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("uploadName");
        QTest::newRow("relative") << "uploads/a.png" << "BASE/uploads/a.png" << "a.png";
        QTest::newRow("https") << "https://cdn/x.png" << "https://cdn/x.png" << "x.png";
        QTest::newRow("local file") << "file:///etc/passwd" << "" << "passwd";
        QTest::newRow("data image") << "data:image/png;base64,AAAA" << "data:image/png;base64,AAAA" << "png;base64,AAAA";
        QTest::newRow("data other") << "data:text/html,x" << "" << "html,x";
        QTest::newRow("windows path") << "C:\\Users\\me\\pic.jpg" << "" << "pic.jpg";
    }
    void addresses()
    {
        QFETCH(QString, path);
        QFETCH(QString, picture);
        QFETCH(QString, uploadName);
        QCOMPARE(profile_images::pictureUrl(path), QString(picture).replace("BASE", SystemSettings::instance().restBase().toString()));
        QCOMPARE(profile_images::uploadFileName(path), uploadName);
    }

    void compactNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("999") << QVariant(999) << "999";
        QTest::newRow("1000") << QVariant(1000) << "1k";
        QTest::newRow("1500") << QVariant(1500) << "1.5k";
        QTest::newRow("2500000") << QVariant(2500000) << "2.5M";
        QTest::newRow("text 1200") << QVariant("1200") << "1.2k";
        QTest::newRow("no number") << QVariant("abc") << "0";
        QTest::newRow("12.7") << QVariant(12.7) << "12";
        QTest::newRow("negative") << QVariant(-2000) << "-2k";
    }
    void compactNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(UserProFileController::formatCompactNumber(value), expected);
    }

    void whoMayGive_data()
    {
        QTest::addColumn<QString>("senderMember");
        QTest::addColumn<QString>("senderRef");
        QTest::addColumn<QString>("receiverMember");
        QTest::addColumn<QString>("receiverRef");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("two members") << "m1" << "" << "m2" << "" << true;
        QTest::newRow("member ref only") << "" << "m1" << "" << "m2" << true;
        QTest::newRow("same member") << "m1" << "" << "" << "m1" << false;
        QTest::newRow("receiver unregistered") << "m1" << "" << "" << "" << false;
        QTest::newRow("sender unregistered") << "" << "" << "m2" << "" << false;
    }
    void whoMayGive()
    {
        QFETCH(QString, senderMember);
        QFETCH(QString, senderRef);
        QFETCH(QString, receiverMember);
        QFETCH(QString, receiverRef);
        QFETCH(bool, allowed);
        auto user = [](const QString& member, const QString& ref) {
            RemoteUser u;
            if (!member.isEmpty()) {
                u.member = FileModel{};
                u.member->id = member;
            }
            u.memberRef = ref;
            return u;
        };
        QCOMPARE(profile_gift::canSend(user(senderMember, senderRef), user(receiverMember, receiverRef)), allowed);
        QVERIFY(!profile_gift::canSend(std::nullopt, user(receiverMember, receiverRef)));
    }

    void giftMessages_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("arabic");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty ar stays default") << QByteArray(R"({"msg":{"ar":"","en":"No"}})") << true << "DEF";
        QTest::newRow("en in English") << QByteArray(R"({"msg":{"ar":"","en":"No"}})") << false << "No";
        QTest::newRow("absent en falls back to ar") << QByteArray(R"({"msg":{"ar":"لا"}})") << false << "لا";
        QTest::newRow("error text") << QByteArray(R"({"error":"boom"})") << true << "boom";
        QTest::newRow("nothing") << QByteArray(R"({"ok":false})") << true << "DEF";
    }
    void giftMessages()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, arabic);
        QFETCH(QString, expected);
        QCOMPARE(profile_gift::responseMessage(QJsonDocument::fromJson(answer).object(), arabic, "DEF"), expected);
    }

    void giftAmounts_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty") << "" << "Enter a valid points amount" << false;
        QTest::newRow("zero") << "0" << "Enter a valid points amount" << false;
        QTest::newRow("above balance") << "11" << "Your likes balance is not enough" << false;
        QTest::newRow("whole balance") << "10" << "" << true;
    }
    void giftAmounts()
    {
        QFETCH(QString, amount);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        seed({{"id", "m-viewer"}, {"profile", QJsonObject{{"likes", 10}}}});
        seed({{"id", "m2"}, {"profile", QJsonObject{{"likes", 3}}}});
        RemoteUser sender;
        sender.member = FileModel{};
        sender.member->id = "m-viewer";
        sender.member->likes = 10;
        RemoteUser receiver;
        receiver.username = "Receiver";
        receiver.memberRef = "m2";
        std::optional<std::pair<RemoteUser, RemoteUser>> done;
        ProfileGiftController gift(sender, receiver, "room-1", "tok-viewer", false, Qt::blue, Qt::white, Qt::black,
                                   [&done](const RemoteUser& s, const RemoteUser& r) { done = std::make_pair(s, r); });
        gift.setTimeoutMs(kTimeoutMs);
        const qsizetype before = received().size();
        gift.setAmountText(amount);
        gift.submit();
        QCOMPARE(gift.errorText(), error);
        if (!sent) {
            QVERIFY(!gift.sending());
            QCOMPARE(received().size(), before);
            gift.setAmountText(amount + "5");
            QVERIFY(gift.errorText().isEmpty()); // typing clears the error
            return;
        }
        QVERIFY(gift.sending());
        QTRY_VERIFY(done.has_value());
        QCOMPARE(done->first.member->likes, 0);
        const QJsonObject request = received().last().toObject();
        QCOMPARE(request.value("path").toString(), QString("/public-member/m2/gift"));
        QCOMPARE(request.value("body").toObject().value("amount").toInt(), 10);
        QCOMPARE(request.value("room_id").toString(), QString("room-1"));
        QCOMPARE(member("m2").value("profile").toObject().value("likes").toInt(), 13);
    }

    void failedGifts_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("500") << "500" << "server error";
        QTest::newRow("ok false") << "notok" << "The server refused";
        QTest::newRow("no JSON") << "nonjson" << "Could not send gift";
        QTest::newRow("302") << "302" << "Could not send gift";
        QTest::newRow("time-out") << "timeout" << "";
    }
    void failedGifts()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        NavLog nav;
        RemoteUser sender;
        sender.member = FileModel{};
        sender.member->id = "m-viewer";
        sender.member->likes = 10;
        RemoteUser receiver;
        receiver.memberRef = "m2";
        bool done = false;
        ProfileGiftController gift(sender, receiver, "room-1", "tok-viewer", false, Qt::blue, Qt::white, Qt::black,
                                   [&done](const RemoteUser&, const RemoteUser&) { done = true; });
        gift.setTimeoutMs(kTimeoutMs);
        fail(mode, "/gift");
        gift.setAmountText("4");
        gift.submit();
        QTRY_VERIFY_WITH_TIMEOUT(!gift.sending(), 10000);
        QVERIFY(!done);
        QVERIFY(!gift.finished());
        if (error.isEmpty())
            QVERIFY(!gift.errorText().isEmpty()); // the transport's own words
        else
            QCOMPARE(gift.errorText(), error);
        QVERIFY(nav.toasts.isEmpty());
    }

    // A dialog closed while its gift is under way ignores the answer.
    void closedGiftDialogIgnoresTheAnswer()
    {
        NavLog nav;
        seed({{"id", "m-viewer"}, {"profile", QJsonObject{{"likes", 10}}}});
        RemoteUser sender;
        sender.member = FileModel{};
        sender.member->id = "m-viewer";
        sender.member->likes = 10;
        RemoteUser receiver;
        receiver.memberRef = "m2";
        bool done = false;
        ProfileGiftController gift(sender, receiver, "room-1", "tok-viewer", true, Qt::blue, Qt::white, Qt::black,
                                   [&done](const RemoteUser&, const RemoteUser&) { done = true; });
        gift.setAmountText("2");
        gift.submit();
        gift.dismiss();
        QTRY_COMPARE(member("m2").value("profile").toObject().value("likes").toInt(), 2);
        QTest::qWait(100); // the answer is on its way back; nothing may follow it
        QVERIFY(!done);
        QVERIFY(nav.toasts.isEmpty());
    }
};

QTEST_MAIN(TestProfileController)
#include "tst_profile_controller.moc"
