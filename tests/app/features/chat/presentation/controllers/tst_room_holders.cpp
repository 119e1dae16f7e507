// The room's small state holders and the speaking levels: state transitions, the fields callers
// read directly, the layout flag's store, and the level decay against an injected clock.

#include "features/chat/presentation/controllers/current_page_cubit.h"
#include "features/chat/presentation/controllers/is_left_cubit.h"
#include "features/chat/presentation/controllers/main_chat_cubit.h"
#include "features/chat/presentation/controllers/preview_image_cubit.h"
#include "features/chat/presentation/controllers/room_req_cubit.h"
#include "features/chat/presentation/controllers/room_title_cubit.h"
#include "features/chat/presentation/controllers/speaker_cubit.h"
#include "features/chat/presentation/controllers/user_change_profile_bloc.h"
#include "features/chat/presentation/controllers/volume_bloc.h"

#include "core/functions/console.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// A protected store whose reads and writes finish only when the test says so.
class ManualKeyValueDB : public LocalKeyValueDB {
public:
    // Filled by finishWrite alone. getValue does not look here, so a finished write has no effect
    // on what a later read returns; the test supplies that through answerRead.
    QMap<QString, QString> values;
    // Open reads in call order, with the matching key at the same index in readKeys. QPromise
    // cannot be copied, so the list holds it through a shared pointer. Destroying an unfinished
    // promise cancels its future, so each one has to stay here until it is answered.
    QList<std::shared_ptr<QPromise<Result<QString>>>> reads;
    QList<QString> readKeys;
    QList<std::shared_ptr<QPromise<VoidResult>>> writes;
    QList<KeyValueEntries> written;

    // Hands back a future that has started but holds no result, which keeps the caller waiting
    // until answerRead is called with this read's index.
    QFuture<Result<QString>> getValue(const QString& key) override
    {
        auto p = std::make_shared<QPromise<Result<QString>>>();
        p->start();
        reads.append(p);
        readKeys.append(key);
        return p->future();
    }
    // Records the entries at the same index as the promise, so finishWrite(i) can find what call i
    // wanted to store. Nothing reaches values yet.
    QFuture<VoidResult> storeData(const KeyValueEntries& data) override
    {
        auto p = std::make_shared<QPromise<VoidResult>>();
        p->start();
        writes.append(p);
        written.append(data);
        return p->future();
    }
    // The result must be added before finish, because a finished promise ignores later results.
    // The index must belong to a read that was already requested.
    void answerRead(int i, const Result<QString>& r)
    {
        reads[i]->addResult(r);
        reads[i]->finish();
    }
    // Copies the entries into values before completing the promise, so code that runs on
    // completion already finds them stored. A key that occurs twice keeps its last value.
    void finishWrite(int i)
    {
        for (const auto& [k, v] : written.at(i))
            values.insert(k, v);
        writes[i]->addResult(VoidResult::success({}));
        writes[i]->finish();
    }
};

// Gives false for every other alternative of the state instead of throwing, so it can be polled
// while the cubit is still initial or loading.
bool isLeftSuccess(const IsLeftState& s, bool expected)
{
    const auto* success = std::get_if<IsLeftSuccess>(&s);
    return success && success->isLeft == expected;
}

} // namespace

// Each private slot is a test run by Qt Test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class is declared in a .cpp file, so the moc output has to be
// included at the bottom.
class TestRoomHolders : public QObject {
    Q_OBJECT

private slots:
    void currentPage_data()
    {
        // The expected index is the last entry of pages: {3, 0} ends on 0 and {2, 1} ends on 1.
        QTest::addColumn<QList<int>>("pages");
        QTest::addColumn<int>("expected");
        QTest::newRow("a tab") << QList<int>{2} << 2;
        QTest::newRow("tab then public") << QList<int>{3, 0} << 0;
        QTest::newRow("same index twice") << QList<int>{1, 1} << 1;
        QTest::newRow("exit control above 0") << QList<int>{2, 1} << 1;
    }
    void currentPage()
    {
        QFETCH(QList<int>, pages);
        QFETCH(int, expected);
        CurrentPageCubit cubit;
        QCOMPARE(std::get<CurrentPageInitial>(cubit.state()).index, 0);
        // Attached after construction, so the count covers the setNewPage calls and nothing
        // earlier.
        QSignalSpy spy(&cubit, &BlocBase::stateChanged);
        for (int p : pages)
            cubit.setNewPage(p);
        // Every call is a new state, the same index included.
        QCOMPARE(spy.count(), pages.size());
        QCOMPARE(std::get<CurrentPageInitial>(cubit.state()).index, expected);
        // The index is kept both in the state and in a plain field, and the two must agree after
        // the last call.
        QCOMPARE(cubit.currentIndex, expected);
    }

    void roomRequestPanelFollowsTheLastFlag()
    {
        RoomReqCubit cubit;
        QVERIFY(std::holds_alternative<RoomReqInitial>(cubit.state()));
        QVERIFY(!cubit.panelVisible());
        QSignalSpy spy(&cubit, &BlocBase::stateChanged);
        // Two presses of the entry-request button: shown, then hidden.
        for (bool expected : {true, false}) {
            // The argument is the negated field, so the second pass depends on the first having
            // updated isShown: false gives true, then true gives false.
            cubit.updateRoomReq(!cubit.isShown);
            const auto* updated = std::get_if<RoomReqUpdated>(&cubit.state());
            QVERIFY(updated);
            QCOMPARE(updated->show, expected);
            QCOMPARE(cubit.isShown, expected);
            QCOMPARE(cubit.panelVisible(), expected);
        }
        QCOMPARE(spy.count(), 2);
    }

    void closingTheWindowEmptiesTheTitle()
    {
        RoomTitleCubit title;
        QCOMPARE(title.state(), QString());
        title.emitState(QStringLiteral("غرفة الأصدقاء"));
        QCOMPARE(title.state(), QStringLiteral("غرفة الأصدقاء"));
        title.emitState(QString());
        QVERIFY(title.state().isEmpty());
    }

    void speakerSwitch_data()
    {
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("muted");
        QTest::newRow("start") << QStringList{} << false;
        QTest::newRow("disable") << QStringList{"disable"} << true;
        QTest::newRow("disable, enable") << QStringList{"disable", "enable"} << false;
        QTest::newRow("disable twice") << QStringList{"disable", "disable"} << true;
    }
    void speakerSwitch()
    {
        QFETCH(QStringList, calls);
        QFETCH(bool, muted);
        SpeakerCubit cubit;
        QSignalSpy spy(&cubit, &BlocBase::stateChanged);
        for (const QString& c : calls)
            c == QLatin1String("disable") ? cubit.disableSpeaker() : cubit.enableSpeaker();
        // A repeated call still emits: disabling twice gives two signals although the muted value
        // changes once.
        QCOMPARE(spy.count(), calls.size());
        QCOMPARE(cubit.isMuted(), muted);
        // Starts from the opposite value, so the check passes only if copyWith really takes its
        // argument. For muted = true, a state holding false must come back holding true.
        QCOMPARE(SpeakerInitial{!muted}.copyWith(muted).muted, muted);
    }

    void previewShowsAndCloses()
    {
        PreviewImageCubit cubit;
        QVERIFY(!cubit.isShown());
        PreviewImageInitial filled;
        filled.show = true;
        filled.image = QStringLiteral("uploads/gallery/1.png");
        filled.imageID = QStringLiteral("img-1");
        filled.commentsCount = QStringLiteral("3");
        cubit.emitState(filled);
        QVERIFY(cubit.isShown());
        QCOMPARE(std::get<PreviewImageInitial>(cubit.state()).imageID, std::optional<QString>(QStringLiteral("img-1")));
        // Closing is done by emitting a default state: show falls back to false and the optional
        // image is empty again, so nothing of the earlier picture stays behind.
        cubit.emitState(PreviewImageInitial{});
        QVERIFY(!cubit.isShown());
        QVERIFY(!std::get<PreviewImageInitial>(cubit.state()).image.has_value());
    }

    void profileEditorContextDefaults()
    {
        UserChangeProfileBloc bloc;
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.add(UserChageProfileEvent{});
        // Gives the event loop time to run, so an emission that arrives late would still be
        // counted. The event is expected to cause none.
        QTest::qWait(10);
        QCOMPARE(spy.count(), 0);
        QVERIFY(std::holds_alternative<UserChageProfileInitial>(bloc.state()));
        QCOMPARE(bloc.roomIdOrEmpty(), QString());
        QCOMPARE(bloc.infoOrEmpty(), QVariantMap());
        QCOMPARE(bloc.userOrEmpty().id, RemoteUser::empty().id);
        // With no colour set, the fallback is fully transparent. Once the field is assigned below,
        // the same accessor returns that colour.
        QCOMPARE(bloc.nameColorOrTransparent().alpha(), 0);
        bloc.roomId = QStringLiteral("room-1");
        bloc.nameColor = QColor(Qt::red);
        QCOMPARE(bloc.roomIdOrEmpty(), QStringLiteral("room-1"));
        QCOMPARE(bloc.nameColorOrTransparent(), QColor(Qt::red));
        MainChatCubit mainChat;
        QVERIFY(std::holds_alternative<MainChatInitial>(mainChat.state()));
    }

    void layoutFlagIsRead_data()
    {
        // A failed read and an unrecognised text both end as left (true), while a successful read
        // of an empty text ends as right (false). Only the text "false" and the empty text give
        // false in these rows.
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("stored left") << false << "true" << true;
        QTest::newRow("stored right") << false << "false" << false;
        QTest::newRow("nothing stored") << false << "" << false;
        QTest::newRow("read fails") << true << "" << true;
        QTest::newRow("unreadable value") << false << "sideways" << true;
    }
    void layoutFlagIsRead()
    {
        QFETCH(bool, fails);
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        auto db = std::make_shared<ManualKeyValueDB>();
        QStringList printed;
        const auto old = setConsoleSink([&](const QString& line) { printed.append(line); });
        IsLeftCubit cubit([db] { return std::make_shared<GeneralInfo>(db); });
        QVERIFY(std::holds_alternative<IsLeftInitial>(cubit.state()));
        cubit.loadInit();
        // Loading is set inside the call itself, before the store has answered; the single read is
        // still open at this point.
        QVERIFY(std::holds_alternative<IsLeftLoading>(cubit.state()));
        QCOMPARE(db->reads.size(), 1);
        db->answerRead(0, fails ? Result<QString>::failure(QStringLiteral("store locked"))
                                : Result<QString>::success(stored));
        // Polled, because the continuation of the read may run in a later turn of the event loop.
        QTRY_VERIFY(isLeftSuccess(cubit.state(), expected));
        setConsoleSink(old);
        // A failed read still ends in a success state, so the console line is where the error text
        // can be seen.
        if (fails)
            QVERIFY(printed.contains(QStringLiteral("store locked")));
    }

    void switcherEmitsBeforeTheStoreWrites()
    {
        auto db = std::make_shared<ManualKeyValueDB>();
        IsLeftCubit cubit([db] { return std::make_shared<GeneralInfo>(db); });
        cubit.switcher(false);
        QVERIFY(isLeftSuccess(cubit.state(), false));
        QCOMPARE(db->writes.size(), 1);
        // The new state is already visible while the write is open; the map stays empty until
        // finishWrite runs.
        QVERIFY(db->values.isEmpty());
        db->finishWrite(0);
        QCOMPARE(db->written.at(0).size(), 1);
        // The flag is stored as text, in the same "true" and "false" form that the read test feeds
        // back.
        QCOMPARE(db->written.at(0).first().second, QStringLiteral("false"));
    }

    // The last arrival wins. The switch sets true while the read is open, then the older stored
    // value "false" arrives and replaces it.
    void readAnswerOverwritesASwitchDuringTheRead()
    {
        auto db = std::make_shared<ManualKeyValueDB>();
        IsLeftCubit cubit([db] { return std::make_shared<GeneralInfo>(db); });
        cubit.loadInit();
        cubit.switcher(true);
        QVERIFY(isLeftSuccess(cubit.state(), true));
        db->answerRead(0, Result<QString>::success(QStringLiteral("false")));
        QTRY_VERIFY(isLeftSuccess(cubit.state(), false));
    }

    // --- speaking levels ---

    void reportedLevelIsStored_data()
    {
        QTest::addColumn<double>("reported");
        QTest::addColumn<double>("stored");
        // Levels under 0.1 are stored as 0, negative ones included, while 0.1 itself is kept.
        // There is no upper clamp: 2.7 stays 2.7.
        QTest::newRow("below 0.1") << 0.09 << 0.0;
        QTest::newRow("exactly 0.1") << 0.1 << 0.1;
        QTest::newRow("above the speaking range") << 2.7 << 2.7;
        QTest::newRow("negative") << -1.0 << 0.0;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void reportedLevelIsStored()
    {
        QFETCH(double, reported);
        QFETCH(double, stored);
        qint64 now = 1'000'000'000;
        // The clock lambda captures now by reference, so assigning to now moves the time the bloc
        // sees. The long timer interval keeps automatic ticks out of the way, leaving decay to
        // explicit events.
        VolumeBloc bloc([&] { return now; }, 60'000);
        QVERIFY(std::holds_alternative<VolumeInitial>(bloc.state()));
        bloc.dispatch(VolumeChange{QStringLiteral("Sara"), reported});
        QVERIFY(std::holds_alternative<VolumeUpdated>(bloc.state()));
        // Checked separately because levelOf also gives 0.0 for an unknown name, so a stored 0 and
        // a missing key look alike there.
        QVERIFY(bloc.levels().contains(QStringLiteral("Sara")));
        // Lookup ignores spaces around the name.
        QCOMPARE(bloc.levelOf(QStringLiteral("  Sara ")), stored);
        QCOMPARE(bloc.levelOf(QStringLiteral("Nobody")), 0.0);
    }

    void decayAfterSixHundredMilliseconds_data()
    {
        // Ages are in microseconds, cut down to whole milliseconds, and a level drops only when
        // the result is greater than 600. So 600'900 becomes 600 and stays, while 601'000 becomes
        // 601 and drops.
        QTest::addColumn<qint64>("elapsedUs");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("599 ms") << qint64(599'000) << false;
        QTest::newRow("600 ms") << qint64(600'000) << false;
        QTest::newRow("600.9 ms truncates to 600") << qint64(600'900) << false;
        QTest::newRow("601 ms") << qint64(601'000) << true;
        QTest::newRow("850 ms") << qint64(850'000) << true;
    }
    void decayAfterSixHundredMilliseconds()
    {
        QFETCH(qint64, elapsedUs);
        QFETCH(bool, dropped);
        qint64 now = 5'000'000;
        VolumeBloc bloc([&] { return now; }, 60'000);
        bloc.dispatch(VolumeChange{QStringLiteral("Omar"), 1.5});
        bloc.dispatch(VolumeChange{QStringLiteral("Sara"), 2.0});
        // Splits the elapsed time so that the second speaker is refreshed 100 ms before the decay.
        // In the 601 ms row the first level is 601 ms old at the decay and the second is 100 ms
        // old.
        now += elapsedUs - 100'000;
        bloc.dispatch(VolumeChange{QStringLiteral("Sara"), 2.0}); // refreshed later, stays up
        now += 100'000;
        const VolumeState before = bloc.state();
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.dispatch(VolumeDecay{});
        // A decay that lowers nothing emits no state.
        QCOMPARE(spy.count(), dropped ? 1 : 0);
        QCOMPARE(bloc.levelOf(QStringLiteral("Omar")), dropped ? 0.0 : 1.5);
        QCOMPARE(bloc.levelOf(QStringLiteral("Sara")), 2.0);
        // The earlier state is a separate map that nothing changed.
        QCOMPARE(volumeLevels(before).value(QStringLiteral("Omar")), 1.5);
        // Keys stay at 0 until they are removed.
        QVERIFY(bloc.levels().contains(QStringLiteral("Omar")));
    }

    void tickWithOnlySilentKeysEmitsNothing()
    {
        qint64 now = 0;
        VolumeBloc bloc([&] { return now; }, 60'000);
        bloc.dispatch(VolumeChange{QStringLiteral("A"), 0.05});
        bloc.dispatch(VolumeChange{QStringLiteral("B"), 1.0});
        now += 700'000;
        bloc.dispatch(VolumeDecay{});
        QCOMPARE(bloc.levelOf(QStringLiteral("B")), 0.0);
        // Attached after the first decay, which did lower B. By now both levels are 0, so the
        // second decay has nothing to change although both reports are well past the limit.
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        now += 250'000;
        bloc.dispatch(VolumeDecay{});
        QCOMPARE(spy.count(), 0);
    }

    void removingKeys()
    {
        qint64 now = 0;
        VolumeBloc bloc([&] { return now; }, 60'000);
        bloc.dispatch(VolumeChange{QStringLiteral("A"), 1.0});
        QSignalSpy spy(&bloc, &BlocBase::stateChanged);
        bloc.dispatch(VolumeRemove{QStringLiteral("absent")});
        // Removing an unknown key still emits a state, with the same levels as before.
        QCOMPARE(spy.count(), 1);
        // The extra parentheses keep the macro from splitting the braced map at its commas.
        QCOMPARE(bloc.levels(), (VolumeLevels{{QStringLiteral("A"), 1.0}}));
        bloc.dispatch(VolumeRemove{QStringLiteral("A")});
        QVERIFY(bloc.levels().isEmpty());
        // A removed key is forgotten by the decay too: a new report starts its own clock.
        now += 10'000'000;
        // Report and decay happen at the same clock value, so the age is 0 and the level stays.
        // Had the first report's time survived the removal, the age would be 10 seconds and the
        // level would drop.
        bloc.dispatch(VolumeChange{QStringLiteral("A"), 1.0});
        bloc.dispatch(VolumeDecay{});
        QCOMPARE(bloc.levelOf(QStringLiteral("A")), 1.0);
    }

    void timerDrivesTheDecayUntilClosed()
    {
        qint64 now = 0;
        // A short interval lets the bloc's own timer send the decays. The clock still moves by
        // hand, so ticks leave the level at 3.0 until now is advanced by 601 ms.
        VolumeBloc bloc([&] { return now; }, 10);
        QVERIFY(bloc.decayTimerActive());
        // Goes through add rather than dispatch, so the result is awaited by polling instead of
        // being read at once.
        bloc.add(VolumeChange{QStringLiteral("Sara"), 3.0});
        QTRY_COMPARE(bloc.levelOf(QStringLiteral("Sara")), 3.0);
        now += 601'000;
        QTRY_COMPARE(bloc.levelOf(QStringLiteral("Sara")), 0.0);

        bloc.add(VolumeChange{QStringLiteral("Sara"), 3.0});
        QTRY_COMPARE(bloc.levelOf(QStringLiteral("Sara")), 3.0);
        bloc.close();
        QVERIFY(!bloc.decayTimerActive());
        now += 5'000'000;
        // Long enough for several ticks of the 10 ms timer. The clock is already 5 seconds past
        // the report, so a single tick would have set the level to 0.
        QTest::qWait(60);
        QCOMPARE(bloc.levelOf(QStringLiteral("Sara")), 3.0);
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop that the timers and
// polling need without requiring a display.
QTEST_GUILESS_MAIN(TestRoomHolders)
#include "tst_room_holders.moc"
