// The chat repository over the real REST client, the test backend and a local database: failures
// come back as texts, refusals as values, and favourites from the database.

#include "core/constants/system_settings.h"
#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/fav_room_dao.h"
#include "core/functions/console.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"
#include "features/chat/data/repository/chat_repo_impl.h"
#include "features/chat/domain/use_cases/create_private_chat_use_case.h"
#include "features/chat/domain/use_cases/is_fav_room_use_case.h"
#include "features/chat/domain/use_cases/send_img_use_case.h"
#include "features/chat/domain/use_cases/set_room_details_use_case.h"

#include "test_backend.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Polls in 5 ms slices with QTest::qWait instead of blocking in the future, so network replies and
// queued continuations that need this thread's event loop can still arrive. On timeout there is no
// value to return, and calling result() would block, so qFatal ends the whole run. An exception
// stored in the future is rethrown by result().
template <typename T>
T await(QFuture<T> future, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < timeoutMs)
        QTest::qWait(5);
    if (!future.isFinished())
        qFatal("future did not finish");
    return future.result();
}

} // namespace

// The backend, database and repository are built once and shared by the tests. Only the backend is
// reset between tests, so a row written to the database by one test is still there for the next.
class TestChatRepo : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Holds both the database folder and the picture file used for the upload. Its directory is
    // removed when the test object is destroyed, which is after cleanupTestCase has dropped the
    // database.
    QTemporaryDir m_dir;
    std::shared_ptr<AppDatabase> m_database;
    std::shared_ptr<ChatRepo> m_repo;

    // Tells the backend how to answer one operation: the status, the body and optionally how many
    // times. A failed QVERIFY here returns from this helper only; the calling test is marked as
    // failed but keeps running.
    void script(const QJsonObject& answer)
    {
        QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/chat/answer"), answer).isUndefined());
    }

private slots:
    void initTestCase()
    {
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // The edits are made on a local copy and take effect through setInstance. This comes
        // before the fetcher is created and before a request is sent, so the REST client talks to
        // the test backend.
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(m_backend->restBase().toString()));
        settings.setLogPort(m_backend->logPort());
        SystemSettings::setInstance(settings);

        QVERIFY(m_dir.isValid());
        // Must come before the builder runs, so that the database is created in the temporary
        // directory.
        AppDatabaseFactory::setDatabasesFolder(m_dir.path());
        const auto built = await(AppDatabaseFactory::databaseBuilder().build());
        // The conditional reads error() only from a failed result, whether or not the macro
        // evaluates its message on success.
        QVERIFY2(built.isSuccess(), qPrintable(built.isFailure() ? built.error() : QString()));
        m_database = built.value();
        m_repo = std::make_shared<ChatRepoImpl>(std::make_shared<ChatFetcherImpl>(), m_database);
    }

    void cleanupTestCase()
    {
        // The repository was given a share of the database, so it is released first and the reset
        // below then drops this object's own reference.
        m_repo.reset();
        m_database.reset();
        AppDatabaseFactory::setDatabasesFolder(QString());
    }

    void init() { QVERIFY(!m_backend->control("POST", QStringLiteral("/__test/reset")).isUndefined()); }

    void favouriteComesFromTheLocalTable()
    {
        // The row is written directly through the DAO and read back through the use case, so the
        // test covers the read path on its own.
        QVERIFY(await(m_database->favRoomDao().insertFavRoom(FavRoom::optional(QStringLiteral("room-fav"),
                                                                                QStringLiteral("sa")))).isSuccess());
        IsFavRoomUseCase isFav(m_repo);
        const auto yes = await(isFav(QStringLiteral("room-fav")));
        QVERIFY(yes.isSuccess());
        QCOMPARE(yes.value(), true);
        // A room without a row is a successful answer of false, not a failure.
        const auto no = await(isFav(QStringLiteral("room-other")));
        QVERIFY(no.isSuccess());
        QCOMPARE(no.value(), false);
    }

    void refusedPrivateChatIsAValue()
    {
        const QJsonObject refusal{{QStringLiteral("ok"), false},
                                  {QStringLiteral("msg_ar"), QStringLiteral("مرفوض")},
                                  {QStringLiteral("msg_en"), QStringLiteral("Refused")}};
        script({{QStringLiteral("operation"), QStringLiteral("private-chat-create")},
                {QStringLiteral("status"), 403},
                {QStringLiteral("body"), refusal}});
        CreatePrivateChatUSeCase create(m_repo);
        const auto result = await(create({QStringLiteral("tok"), QStringLiteral("room-1"), QStringLiteral("u-2")}));
        QVERIFY(result.isSuccess());
        // The body is compared whole, so both language texts must come through unchanged even
        // though the status was 403.
        QCOMPARE(result.value(), refusal);
    }

    // The room controller's failure state needs a failure result, not an error thrown past it.
    void failedPictureUploadIsAFailureResult()
    {
        // The model carries a path, not bytes, so a real file has to exist. Closing it flushes the
        // content before the upload reads it.
        const QString path = m_dir.filePath(QStringLiteral("p.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        // The scripted answer is good for one request only. Its body holds the same path that the
        // later success returns, so the first result fails because of the status 201, not because
        // of the body.
        script({{QStringLiteral("operation"), QStringLiteral("send-img")},
                {QStringLiteral("status"), 201},
                {QStringLiteral("times"), 1},
                {QStringLiteral("body"), QJsonObject{{QStringLiteral("json"), QStringLiteral("uploads/chat/p.png")}}}});
        SendImgUseCase send(m_repo);
        SendImgModel model{path, QStringLiteral("tok"), QStringLiteral("chat-1"), QStringLiteral("k"),
                           QStringLiteral("0|0"), QStringLiteral("false"), RemoteUser{}};
        const auto failed = await(send(model));
        QVERIFY(failed.isFailure());
        QCOMPARE(failed.error(), QStringLiteral("201, Created"));

        // The same model is sent again. The single scripted answer is used up, so the backend now
        // gives its ordinary reply and the path becomes the value.
        const auto sent = await(send(model));
        QVERIFY(sent.isSuccess());
        QCOMPARE(sent.value(), QStringLiteral("uploads/chat/p.png"));
    }

    void roomUpdateFailureIsAlsoPrinted()
    {
        script({{QStringLiteral("operation"), QStringLiteral("room-update")},
                {QStringLiteral("status"), 500},
                {QStringLiteral("body"), QJsonObject{{QStringLiteral("error"), QStringLiteral("boom")}}}});
        QStringList lines;
        const ConsoleSink old = setConsoleSink([&lines](const QString& line) { lines.append(line); });
        SetRoomDetailsUseCase update(m_repo);
        const QJsonObject info{{QStringLiteral("title"), QStringLiteral("t")}};
        const auto result = await(update(info, QStringLiteral("room-1"), QStringLiteral("tok"), QStringLiteral("/tmp/x.png"), true));
        // Restored before the first check, because a failing QVERIFY or QCOMPARE returns at once
        // and would leave a sink that refers to the destroyed local list.
        setConsoleSink(old);
        QVERIFY(result.isFailure());
        QVERIFY(result.error().contains(QStringLiteral("500")));
        // Comparing the whole list requires exactly one printed line, and that line must carry the
        // same text as the returned error.
        QCOMPARE(lines, QStringList{QStringLiteral("error in room update: ") + result.error()});

        // The picked file and the deletion flag do not change what is sent.
        const QJsonArray received = m_backend->control("GET", QStringLiteral("/__test/chat/received?operation=room-update"))
                                        .toObject().value(QStringLiteral("received")).toArray();
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first()[QStringLiteral("body")].toObject(), info);
        QCOMPARE(received.first()[QStringLiteral("files")].toArray().size(), 0);
    }

    void refusedCommandIsAFailure()
    {
        // The body has no error text in it, so the failure is expected to carry the fixed message
        // checked below.
        script({{QStringLiteral("operation"), QStringLiteral("room-cmd")},
                {QStringLiteral("status"), 500},
                {QStringLiteral("body"), QJsonObject{}}});
        AdminCommands c;
        c.roomId = QStringLiteral("room-1");
        c.type = QStringLiteral("kick");
        c.userId = QStringLiteral("u1");
        const auto refused = await(m_repo->adminCommands(c));
        QVERIFY(refused.isFailure());
        QCOMPARE(refused.error(), QStringLiteral("An error occurred"));
    }
};

QTEST_MAIN(TestChatRepo)
#include "tst_chat_repo.moc"
