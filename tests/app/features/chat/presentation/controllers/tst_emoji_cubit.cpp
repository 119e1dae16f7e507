// The emoji panel's holder over the real chat REST client, the test backend and a local database:
// catalogue pages for any number of categories, the favourites and their use counts, and the code
// appended to the message input.

#include "features/chat/presentation/controllers/emoji_cubit.h"

#include "core/constants/api_url.h"
#include "core/constants/system_settings.h"
#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "features/chat/data/remote/chat_fetcher_impl.h"

#include "test_backend.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Records what the code under test writes. The caret is stored exactly as given, with no clamping
// to the text, so a test sees the very position that was asked for.
struct FakeInput : EmojiTextTarget {
    QString value;
    int cursor = 0;
    QString text() const override { return value; }
    void setText(const QString& t) override { value = t; }
    void setCursorPosition(int p) override { cursor = p; }
};

// Polls instead of blocking, because qWait runs the event loop and replies and queued calls can
// only arrive while it turns. It gives up after 20 s, so a future that never finishes fails the
// check below and does not hang the run.
template <typename T>
void await(QFuture<T> future)
{
    QElapsedTimer clock;
    clock.start();
    while (!future.isFinished() && clock.elapsed() < 20000)
        QTest::qWait(5);
    QVERIFY(future.isFinished());
}

// Builds one catalogue entry as the server sends it: emoji("a1", "3") gets the id "id-a1" and the
// path "uploads/emojis/a1.png". The category is a QJsonValue so that a row can also pass null. The
// order stays 0 unless given, which leaves the position in the list as the only ordering.
QJsonObject emoji(const QString& key, const QJsonValue& category, int order = 0)
{
    return {{"_id", "id-" + key}, {"key", key}, {"path", "uploads/emojis/" + key + ".png"},
            {"order", order}, {"category", category}};
}

// Reduces a page to its codes, so that a page can be compared with a plain list of strings and a
// mismatch prints readable names.
QStringList codesOf(const QList<EmojiModel>& page)
{
    QStringList codes;
    for (const auto& e : page)
        codes.append(e.emojiName);
    return codes;
}

} // namespace

class TestEmojiCubit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestBackend> m_backend;
    // Parent of one numbered folder per holder; QTemporaryDir deletes it all when the test object
    // goes.
    QTemporaryDir m_dir;
    // Number of the folder made last. A test that wants to reopen the database of its latest
    // holder relies on this value still being the same.
    int m_dbCount = 0;

    void serveCatalogue(const QJsonArray& data)
    {
        // The catalogue sits in "data" beside an "ok" flag, inside the body of the answer. The
        // answer has to be in place before a holder loads, so tests call this first.
        const QJsonObject answer{{"operation", "emojis"}, {"status", 200},
                                 {"body", QJsonObject{{"ok", true}, {"data", data}}}};
        QVERIFY(!m_backend->control("POST", "/__test/chat/answer", answer).isUndefined());
    }

    // A holder with its own fresh database file.
    std::unique_ptr<EmojiCubit> makeCubit()
    {
        // Incremented before use, so the first holder gets folder "1" and no two holders made here
        // share a database.
        const QString folder = m_dir.filePath(QString::number(++m_dbCount));
        QDir().mkpath(folder);
        // The database is handed over as a function that builds it, not as an open database. The
        // folder is captured by value because the holder keeps using that function after this
        // method has returned.
        return std::make_unique<EmojiCubit>(GetEmojisUseCase(std::make_shared<ChatFetcherImpl>()), [folder] {
            return AppDatabaseFactory::databaseBuilder().inFolder(folder).build();
        });
    }

    // Loads the catalogue and waits for its state.
    void load(EmojiCubit& cubit)
    {
        // The spy must exist before the load starts, or a state emitted during the call would go
        // uncounted.
        QSignalSpy spy(&cubit, &BlocBase::stateChanged);
        await(cubit.loadEmoji());
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 1, 10000);
    }

private slots:
    void initTestCase()
    {
        // One backend serves every test. Its address goes into the shared settings here, before
        // any holder or REST client is made.
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        SystemSettings settings;
        QVERIFY(settings.setBackendHost(m_backend->restBase().toString()));
        SystemSettings::setInstance(settings);
        QVERIFY(m_dir.isValid());
    }

    // Qt Test runs this before each test function and each data row, so a canned answer has to be
    // set inside the test, after the reset.
    void init() { QVERIFY(!m_backend->control("POST", "/__test/reset").isUndefined()); }

    void fiveCategoriesOpenOnTheFirstByName()
    {
        // Seven entries in five categories, deliberately out of order. Sorted by descending name
        // they give "5" with b1 and b2, "4" with d1, "3" with a1 and a2, "2" with e1 and "1" with
        // c1.
        serveCatalogue({emoji("a1", "3"), emoji("b1", "5"), emoji("c1", "1"), emoji("a2", "3"), emoji("d1", "4"),
                        emoji("e1", "2"), emoji("b2", "5")});
        auto cubit = makeCubit();
        QVERIFY(std::holds_alternative<EmojiInitial>(cubit->state()));
        // The value before any load is already 4, the same page that five categories open on. Only
        // the other category counts show that the page is worked out from the catalogue.
        QCOMPARE(cubit->currentPage, 4);
        load(*cubit);
        QVERIFY(std::holds_alternative<EmojiLoadingSuccess>(cubit->state()));
        // Five category pages and the favourites page.
        QCOMPARE(cubit->emojiPages.size(), 6);
        // Greatest category name first, the server's order inside each; the favourites page last.
        QCOMPARE(codesOf(cubit->emojiPages.at(0)), (QStringList{"b1", "b2"}));
        QCOMPARE(codesOf(cubit->emojiPages.at(1)), (QStringList{"d1"}));
        QCOMPARE(codesOf(cubit->emojiPages.at(2)), (QStringList{"a1", "a2"}));
        QCOMPARE(codesOf(cubit->emojiPages.at(4)), (QStringList{"c1"}));
        // The favourites page is only a place in the list and stays empty; the favourites
        // themselves are kept in favEmojis.
        QVERIFY(cubit->emojiPages.at(5).isEmpty());
        QCOMPARE(cubit->favouritesPage(), 5);
        QCOMPARE(cubit->currentPage, 4);
        // Despite its name, emojiExt holds the whole stored path, not just the extension.
        QCOMPARE(cubit->emojiPages.at(0).first().emojiExt, QStringLiteral("uploads/emojis/b1.png"));
        // Loading the catalogue also leaves the database open for the favourites.
        QVERIFY(cubit->appDatabase);
        // Category "5" is laid out six to a row; the others eight.
        QCOMPARE(EmojiCubit::columnsFor(cubit->emojiPages.at(0)), 6);
        QCOMPARE(EmojiCubit::columnsFor(cubit->emojiPages.at(1)), 8);
        // The column count is chosen from the page's content, so an empty page needs an answer
        // too, and that is eight.
        QCOMPARE(EmojiCubit::columnsFor(cubit->emojiPages.at(5)), 8);
    }

    void otherCategoryCounts_data()
    {
        // In each row the pages are the categories plus one for favourites, and the page opened is
        // the last category, pages - 2. Three categories give 4 pages and open page 2; an empty
        // catalogue gives 1 page and opens 0, never -1.
        QTest::addColumn<QJsonArray>("catalogue");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("openPage");
        QTest::newRow("no emoji") << QJsonArray{} << 1 << 0;
        QTest::newRow("one category") << QJsonArray{emoji("a", "x")} << 2 << 0;
        QTest::newRow("three categories")
            << QJsonArray{emoji("a", "b"), emoji("b", "c"), emoji("c", "a")} << 4 << 2;
        QTest::newRow("seven categories")
            << QJsonArray{emoji("a", "1"), emoji("b", "2"), emoji("c", "3"), emoji("d", "4"),
                          emoji("e", "5"), emoji("f", "6"), emoji("g", "7")} << 8 << 6;
        // A null category and an absent one fall into the same group. With "z" that makes two
        // category pages, plus the favourites.
        QTest::newRow("entries without a category")
            << QJsonArray{emoji("a", QJsonValue::Null), emoji("b", "z"), QJsonObject{{"key", "c"}, {"path", "p/c.png"}}}
            << 3 << 1;
    }
    void otherCategoryCounts()
    {
        QFETCH(QJsonArray, catalogue);
        QFETCH(int, pages);
        QFETCH(int, openPage);
        serveCatalogue(catalogue);
        auto cubit = makeCubit();
        load(*cubit);
        QVERIFY(std::holds_alternative<EmojiLoadingSuccess>(cubit->state()));
        QCOMPARE(cubit->emojiPages.size(), pages);
        QCOMPARE(cubit->favouritesPage(), pages - 1);
        QVERIFY(cubit->emojiPages.last().isEmpty());
        QCOMPARE(cubit->currentPage, openPage);
        // Summing over all pages shows that grouping neither loses an entry nor puts one on two
        // pages, including those without a category.
        int total = 0;
        for (const auto& p : cubit->emojiPages)
            total += int(p.size());
        QCOMPARE(total, int(catalogue.size()));
    }

    void failedFetchLeavesNoPages()
    {
        QVERIFY(!m_backend->control("POST", "/__test/chat/answer",
                                    QJsonObject{{"operation", "emojis"}, {"status", 500}, {"body", QJsonObject{}}})
                     .isUndefined());
        auto cubit = makeCubit();
        cubit->emojiPages = {{EmojiModel{}}}; // emptied by loadEmoji
        load(*cubit);
        QVERIFY(std::holds_alternative<GetEmojisFailure>(cubit->state()));
        QVERIFY(cubit->emojiPages.isEmpty());
        // The favourites index is the page count less one, so with no pages it is -1. Code that
        // indexes with it has to check for that first.
        QCOMPARE(cubit->favouritesPage(), -1);
    }

    void codeIsAppended_data()
    {
        // The code is written as ":code." and goes at the end of the text wherever the caret
        // stands, which is why the rows for caret 0 and caret 2 expect the same result.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("emojiCode");
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<QString>("after");
        QTest::newRow("catalogue emoji, caret at the end") << "hi" << 2 << "abcd" << "" << "hi:abcd.";
        QTest::newRow("catalogue emoji, caret at the start") << "hi" << 0 << "abcd" << "" << "hi:abcd.";
        QTest::newRow("empty input") << "" << 0 << "abcd" << "" << ":abcd.";
        QTest::newRow("favourite folder/code.ext") << "hi" << 1 << "" << "emojis/abcd.png" << "hi:abcd.";
        QTest::newRow("favourite in the catalogue") << "" << 0 << "" << "uploads/emojis/smile.gif" << ":smile.";
        // The code is the file name up to its first dot: "wave.anim.gif" gives "wave", not
        // "wave.anim".
        QTest::newRow("favourite not in the catalogue, deeper path")
            << "" << 0 << "" << "uploads/emojis/wave.anim.gif" << ":wave.";
        // Without a slash no file name is found, so the text, the caret and the drawer must all
        // stay as they were.
        QTest::newRow("favourite path without /") << "hi" << 1 << "" << "abcd.png" << "hi";
    }
    void codeIsAppended()
    {
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, emojiCode);
        QFETCH(QString, storedPath);
        QFETCH(QString, after);
        auto cubit = makeCubit();
        EmojiModel smile;
        smile.emojiName = "smile";
        smile.emojiExt = "uploads/emojis/smile.gif";
        // One catalogue page and an empty favourites page are set by hand, so no request is needed
        // here.
        cubit->emojiPages = {{smile}, {}};
        FakeInput input;
        input.value = before;
        input.cursor = caret;
        int drawerClosed = 0;
        // A row with a code takes the catalogue path with a model; a row without one takes the
        // favourites path, which knows only the stored picture path.
        if (!emojiCode.isEmpty()) {
            EmojiModel e;
            e.emojiName = emojiCode;
            cubit->putEmojiInTextField([&] { ++drawerClosed; }, input, e);
        } else {
            cubit->putEmojiInTextField([&] { ++drawerClosed; }, input, std::nullopt, storedPath);
        }
        QCOMPARE(input.value, after);
        const bool changed = after != before;
        // After an insertion the caret moves to the end of the new text, 8 for "hi:abcd.". If
        // nothing was inserted it keeps the row's value.
        QCOMPARE(input.cursor, changed ? int(after.size()) : caret);
        QCOMPARE(drawerClosed, changed ? 1 : 0);
    }

    void usesAreCountedInTheFavourites()
    {
        serveCatalogue({emoji("a", "1")});
        auto cubit = makeCubit();
        load(*cubit);
        QVERIFY(cubit->favEmojis.isEmpty());
        QSignalSpy spy(cubit.get(), &BlocBase::stateChanged);
        await(cubit->putEmojiInDb("uploads/emojis/a.png"));
        QVERIFY(std::holds_alternative<FavEmojiLoaded>(cubit->state()));
        // The first use is stored with count 0, and each later use adds one.
        QCOMPARE(cubit->favEmojis, (QList<Emoji>{{"uploads/emojis/a.png", 0}}));
        await(cubit->putEmojiInDb("uploads/emojis/a.png"));
        await(cubit->putEmojiInDb("uploads/emojis/b.png"));
        await(cubit->putEmojiInDb("uploads/emojis/a.png"));
        QCOMPARE(cubit->favEmojis.size(), 2);
        // Looked up by name, because the test makes no claim about the order of the favourites.
        const auto a = std::find_if(cubit->favEmojis.cbegin(), cubit->favEmojis.cend(),
                                    [](const Emoji& e) { return e.name == "uploads/emojis/a.png"; });
        QVERIFY(a != cubit->favEmojis.cend());
        // Picture a was used three times: stored at 0, then raised to 1 and 2.
        QCOMPARE(a->order, 2);
        // Four uses, four states; a repeated use is announced just like a new one.
        QCOMPARE(spy.count(), 4);

        // A fresh holder over the same file reads what was stored.
        auto again = std::make_unique<EmojiCubit>(GetEmojisUseCase(std::make_shared<ChatFetcherImpl>()),
                                                  [folder = m_dir.filePath(QString::number(m_dbCount))] {
                                                      // This holder does not go through makeCubit, so
                                                      // m_dbCount still names the first holder's folder
                                                      // and both work on the same file.
                                                      return AppDatabaseFactory::databaseBuilder().inFolder(folder).build();
                                                  });
        load(*again);
        // Loading the catalogue is followed by a call of its own that reads the favourites into
        // favEmojis.
        await(again->loadFavEmoji());
        QCOMPARE(again->favEmojis.size(), 2);
    }

    void pageChangesAreStates()
    {
        auto cubit = makeCubit();
        QSignalSpy spy(cubit.get(), &BlocBase::stateChanged);
        cubit->updateNumber(2);
        // Setting the same page again still emits a state, so listeners must be prepared for
        // repeats.
        cubit->updateNumber(2);
        QCOMPARE(spy.count(), 2);
        QVERIFY(std::holds_alternative<UpdateCurrentPage>(cubit->state()));
        QCOMPARE(cubit->currentPage, 2);
    }

    void pictureAddressIsUnderTheRestBase()
    {
        // Exactly one slash joins base and path, whether or not the stored path begins with one.
        QCOMPARE(EmojiCubit::pictureUrl("uploads/emojis/a.png"), ApiUrl::restBase() + "/uploads/emojis/a.png");
        QCOMPARE(EmojiCubit::pictureUrl("/uploads/emojis/a.png"), ApiUrl::restBase() + "/uploads/emojis/a.png");
    }
};

QTEST_GUILESS_MAIN(TestEmojiCubit)
#include "tst_emoji_cubit.moc"
