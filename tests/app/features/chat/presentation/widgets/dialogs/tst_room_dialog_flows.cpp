// The room dialogs on screen and against the test backend: a supervisor approves and refuses a
// member's picture, a vote is created and answered by two clients that then see the same results,
// a broadcast popup shows its picture and a public message reaches the room. Every dialog is
// grabbed in English and Arabic.

#include "features/chat/presentation/controllers/get_img_dialog.h"
#include "features/chat/presentation/controllers/message_dialog_controller.h"
#include "features/chat/presentation/controllers/public_message_dialog.h"
#include "features/chat/presentation/controllers/report_dialog.h"
#include "features/chat/presentation/controllers/saved_message_dialog.h"
#include "features/chat/presentation/controllers/vote_dialogs.h"
#include "features/chat/presentation/controllers/vote_live_results.h"

#include "core/localization/localization.h"
#include "core/widgets/fonts.h"

#include "dialog_host_fixture.h"
#include "joined_room.h"
#include "socket_io_client.h"
#include "test_backend.h"

#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlExtensionPlugin>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

// These macros reference plugins that are linked statically. Without them nothing in this source
// would name the modules, so the linker could leave them out and QML that imports them would fail
// to load.
Q_IMPORT_QML_PLUGIN(Morvex_ChatControllersPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Morvex_LocalizationPlugin)

namespace {

// The room's dialogs for real, the rest of the room's neighbours recorded.
class DialogsUi : public RecordingRoomUi {
public:
    using RecordingRoomUi::RecordingRoomUi;
    // The leading :: is what reaches the free function. Inside the class the plain name finds this
    // override first, and the call would recurse without end.
    void getImgDialog(const QString& roomId, const QString& token, const QString& memberId, const QJsonObject& notice,
                      const QColor& background, const QColor& font) override
    {
        ::getImgDialog(roomId, token, memberId, notice, background, font);
    }
    // Unlike the two other dialogs forwarded here, this free function hands back a controller that
    // still has to be told to show itself.
    void messageShapeDialog(const QString& from, const QString& text, const QColor& background1,
                            const QColor& background2, const QColor& font, const std::optional<QString>& imageUrl) override
    {
        ::messageShapeDialog(from, text, background1, background2, font, imageUrl)->show();
    }
    void voteDialog(const QString& voteId, const QString& question, const QString& createdBy, const QColor& background1,
                    const QColor& background2, const QColor& font, std::function<void(const QString&)> onChoice) override
    {
        showVoteDialog(voteId, question, createdBy, background1, background2, font, std::move(onChoice));
    }
};

// Forwards the start of a vote and its result events to the process-wide VoteLiveResultsHolder, so
// what the room receives ends up in the same store that the tests fill, read and clear. Anything
// else stays as the recording base has it.
class HolderVotes : public RecordingVoteLiveResultsStore {
public:
    using RecordingVoteLiveResultsStore::RecordingVoteLiveResultsStore;
    void startVote(const QString& voteId) override { VoteLiveResultsHolder::instance().startVote(voteId); }
    void updateFromEvent(const QJsonObject& event) override { VoteLiveResultsHolder::instance().updateFromEvent(event); }
};

// A missing item gives a marker instead of a null access, so a failed comparison names what was
// not found: text(popup, "voteBy") yields "<missing voteBy>".
QString text(QObject* popup, const char* name)
{
    QQuickItem* item = DialogHostFixture::item(popup, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

} // namespace

// The backend, the localization and the dialog host live for the whole run, while each test gets a
// new room from init() and loses it in cleanup(). Tests about one dialog alone skip enter() and
// open it directly. The others enter the room first, so that server events and dialog callbacks
// pass through it.
class TestRoomDialogFlows : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before the localization, which is given a raw pointer to it. Members are destroyed
    // in reverse order, so the settings outlive their user.
    std::unique_ptr<QSettings> m_preferences;
    std::unique_ptr<Localization> m_localization;
    std::unique_ptr<DialogHostFixture> m_host;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<JoinedRoom> m_room;
    // Filled by the toastRequested connection made in initTestCase() and emptied in init(), so a
    // test can compare the whole list with what it caused itself.
    QStringList m_toasts;

    QJsonValue control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined)
    {
        return m_backend->control(method, path, body);
    }

    // Swaps in the real dialogs and the shared vote holder, then enters. The swap comes first so
    // that events arriving right after the join already find them. Both replacements write to the
    // room's existing log.
    bool enter()
    {
        m_room->services.ui = std::make_shared<DialogsUi>(m_room->services.log);
        m_room->services.votes = std::make_shared<HolderVotes>(m_room->services.log);
        return m_room->enter();
    }

    // Overlays the given fields on the signed-in user through its JSON form and stores the result
    // as the new user. The session must already hold a user. The merge is shallow: passing
    // "member" replaces that whole object, so only the keys given for it remain.
    static void makeViewer(const QJsonObject& fields)
    {
        auto& me = MainUserSession::instance().user;
        QJsonObject json = me->toJson();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            json.insert(it.key(), it.value());
        MainUserSession::instance().update(RemoteUser::fromJson(json));
    }

    // A second member of the room on a plain socket.
    std::unique_ptr<SocketIoClient> secondClient(const QString& name)
    {
        SocketIoOptions options;
        options.query = {{QStringLiteral("roomId"), QStringLiteral("room-1")}, {QStringLiteral("name"), name}};
        auto socket = std::make_unique<SocketIoClient>(m_backend->restBase(), options);
        bool started = false;
        socket->on(QStringLiteral("started"), [&started](const QJsonArray&) { started = true; });
        // Waits up to ten seconds for the server's "started" event, so the caller never gets a
        // socket that is not ready. QTRY_VERIFY cannot be used here because it expands to a bare
        // return, and this function returns a value. Callers check the result for null.
        if (!QTest::qWaitFor([&] { return started; }, 10000))
            return nullptr;
        return socket;
    }

    // A failed QVERIFY marks the running test as failed but returns only from this helper, so the
    // caller carries on.
    void setLocale(const QString& locale) { QVERIFY(m_localization->setLocale(locale)); }

    // Calls open() once per language, after the switch, so each picture shows a dialog built under
    // that locale rather than one translated while open. The locale is appended to the name:
    // "vote_create" gives vote_create_en and vote_create_ar. The opener must return the popup it
    // has just opened.
    void grabBoth(const QString& name, const std::function<QObject*()>& open)
    {
        for (const QString& locale : {QStringLiteral("en"), QStringLiteral("ar")}) {
            setLocale(locale);
            QObject* popup = open();
            QTRY_VERIFY(DialogHostFixture::isOpen(popup));
            m_host->grab(name + QLatin1Char('_') + locale);
            m_host->closeAll();
        }
        // Other tests compare English texts such as "Current Voters: 2", so the language has to be
        // put back.
        setLocale(QStringLiteral("en"));
    }

private slots:
    void initTestCase()
    {
        // Test mode and the settings path are set before the first QSettings is created, because
        // setPath() does not affect objects that already exist. The saved-message tests write
        // through a default-constructed QSettings, which is why its location matters.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("user")));
        Fonts::install();
        m_preferences = std::make_unique<QSettings>(m_dir.filePath("prefs.ini"), QSettings::IniFormat);
        // The fixture keeps ownership of the localization and passes only a raw pointer to
        // setCurrent(). That is why cleanupTestCase() has to clear it again before the object goes
        // away.
        m_localization = std::make_unique<Localization>(qEnvironmentVariable("MORVEX_DATA_DIR"), m_preferences.get());
        QVERIFY(m_localization->setLocale("en"));
        Localization::setCurrent(m_localization.get());
        m_backend = std::make_unique<TestBackend>();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        JoinedRoom::pointAt(*m_backend);
        m_host = std::make_unique<DialogHostFixture>();
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text) { m_toasts << text; });
    }

    void cleanupTestCase()
    {
        // The host goes first, while the current localization is still set, so its QML is never
        // left evaluating texts without one.
        m_host.reset();
        Localization::setCurrent(nullptr);
    }

    void init()
    {
        // The server is reset before the client's stores and before a new room is built, so the
        // room cannot pick up state from the previous test. The vote holder is a singleton and
        // would otherwise carry over the last vote's id and counts.
        control("POST", QStringLiteral("/__test/reset"));
        JoinedRoom::resetStores();
        VoteLiveResultsHolder::instance().clear();
        m_room = std::make_unique<JoinedRoom>(*m_backend);
        m_toasts.clear();
    }

    void cleanup()
    {
        // Dialogs close while the room still exists, because callbacks such as the one for
        // creating a vote reach into m_room->bloc. The room then leaves before it is destroyed.
        m_host->closeAll();
        m_room->leave();
        m_room.reset();
    }

    // --- picture approval ---

    void pictureDecision_data()
    {
        // "clicks" holds item names pressed in order, and "decision" is the value the backend must
        // record. Refusing is possible from both the request and the preview page, so it has two
        // rows with the same result.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("decision");
        QTest::newRow("approve on the preview page") << QStringList{"getImgPreview", "getImgAccept"} << "1";
        QTest::newRow("refuse on the preview page") << QStringList{"getImgPreview", "getImgPageRefuse"} << "0";
        QTest::newRow("refuse in the request") << QStringList{"getImgRefuse"} << "0";
    }
    void pictureDecision()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, decision);
        QVERIFY(enter());
        // This changes the user on the client only, so the backend is told the role of this socket
        // separately on the next line. The "_id" given here is what the recorded decision must
        // later name as memberId.
        makeViewer({{"type", 1}, {"member", QJsonObject{{"_id", "file-own"}, {"type", 1}}}});
        control("POST", "/__test/room-dialogs/role", QJsonObject{{"socket", m_room->socketId}, {"type", 1}});
        const QJsonObject sent = control("POST", "/__test/room-dialogs/photo-request",
                                         QJsonObject{{"from", QJsonObject{{"name", "Omar"}}},
                                                     {"picture", QJsonObject{{"_id", "pic-7"}, {"path", "uploads/enter-icons/icon3.png"}}}})
                                     .toObject();
        // Only the supervisor of the room hears of it.
        QCOMPARE(sent.value("sent").toInt(), 1);
        // The request arrives over the socket, so the popup is looked up again by name on each
        // poll until it is there and open.
        QTRY_VERIFY(DialogHostFixture::isOpen(m_host->lastNamed(GetImgDialogController::kDialogName)));
        // A QPointer turns null if the popup is deleted on closing, which the wait after the
        // clicks relies on.
        QPointer<QObject> popup = m_host->lastNamed(GetImgDialogController::kDialogName);
        // The title stays Arabic although the locale is English, and the two spaces on each side
        // belong to it.
        QCOMPARE(text(popup, "getImgTitle"), QStringLiteral("  تم ارسال صورة من قبل Omar  "));
        for (const QString& name : clicks) {
            m_host->click(DialogHostFixture::item(popup, name));
            if (name == QLatin1String("getImgPreview")) {
                // The picture must have finished loading before the page is grabbed and before the
                // next button is pressed.
                QTRY_COMPARE(DialogHostFixture::item(popup, "getImgPicture")->property("status").toInt(), 1); // Ready
                m_host->grab(QStringLiteral("picture_preview_page"));
            }
        }
        // Closing may delete the popup or merely hide it, and both count. The null test comes
        // first so that isOpen() is not asked about a deleted object.
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // One read without polling is enough: a failed decision leaves the dialog open, as the
        // next test shows, so a closed one has already had its answer. The exact size also catches
        // a decision sent twice.
        const QJsonArray decisions = control("GET", "/__test/room-dialogs/decisions").toObject().value("decisions").toArray();
        QCOMPARE(decisions.size(), 1);
        const QJsonObject d = decisions.first().toObject();
        QCOMPARE(d.value("decision").toString(), decision);
        QCOMPARE(d.value("memberId").toString(), QStringLiteral("file-own"));
        QCOMPARE(d.value("pictureId").toString(), QStringLiteral("pic-7"));
        QCOMPARE(d.value("roomId").toString(), QStringLiteral("room-1"));
        QCOMPARE(d.value("token").toString(), MainUserSession::instance().user->token);
    }

    void pictureDecisionFailureLeavesItUsable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("body");
        // A failure can be an HTTP error status or a 200 whose body says "ok" is false. Both rows
        // must end in the same state, so the status alone cannot decide success.
        QTest::newRow("server error") << 500 << QJsonObject{{"message", "down"}};
        QTest::newRow("ok false") << 200 << QJsonObject{{"ok", false}};
    }
    void pictureDecisionFailureLeavesItUsable()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, body);
        // The answer comes a second late, so the busy state can be seen whatever the machine's load.
        control("POST", "/__test/room-dialogs/decision-answer", QJsonObject{{"status", status}, {"body", body}, {"delayMs", 1000}});
        // Opened without entering a room, since only the request and its answer matter. The
        // returned controller gives access to busy(), which the popup's items are then checked
        // against.
        auto* dialog = getImgDialog(QStringLiteral("room-1"), QStringLiteral("tok-own"), QStringLiteral("file-own"),
                                    QJsonObject{{"type", "photo-request"}, {"user", QJsonObject{{"name", "Omar"}}},
                                                {"data", QJsonObject{{"_id", "pic-8"}, {"path", "uploads/enter-icons/icon2.png"}}}},
                                    QColor("#3F51B5"), Qt::white);
        QVERIFY(dialog);
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        m_host->click(DialogHostFixture::item(popup, "getImgRefuse"));
        // There is no wait here on purpose: the click itself has to set the busy state, before the
        // answer can arrive. Otherwise a second press could send another decision.
        QVERIFY(dialog->busy());
        QVERIFY(!DialogHostFixture::item(popup, "getImgPreview")->isEnabled());
        QVERIFY(DialogHostFixture::item(popup, "getImgBusy")->isVisible());
        QTRY_VERIFY(!dialog->busy());
        QVERIFY(DialogHostFixture::isOpen(popup));
        // Comparing the whole list proves that exactly one toast was raised, not merely that this
        // text was among several.
        QCOMPARE(m_toasts, (QStringList{"The decision could not be sent, try again"}));
        QVERIFY(DialogHostFixture::item(popup, "getImgPreview")->isEnabled());
    }

    // --- votes ---

    void voteTwoClientsSeeTheSameResults()
    {
        QVERIFY(enter());
        std::unique_ptr<SocketIoClient> other = secondClient(QStringLiteral("Lina2"));
        QVERIFY(other);
        QJsonObject otherStarted;
        QJsonObject otherResults;
        // Each handler keeps only the latest payload. Until one arrives the object is empty and
        // "totalVoters" reads as 0, so the waits below cannot pass early.
        other->on(QStringLiteral("vote:started"), [&](const QJsonArray& a) { otherStarted = a.at(0).toObject(); });
        other->on(QStringLiteral("vote:results"), [&](const QJsonArray& a) { otherResults = a.at(0).toObject(); });

        // The question dialog of the own row's "99" entry.
        showVoteCreateDialog(QColor("#3F51B5"), Qt::white, Qt::black, [this](const QString& q) {
            m_room->bloc->serviceManager().voteCreate(QJsonObject{{"question", q}}, RoomSession::instance().isMeeting());
        });
        QPointer<QObject> create = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(create));
        // Key events are sent to the window, which hands them to the item with focus, so the field
        // has to be clicked before typing.
        m_host->click(DialogHostFixture::item(create, "voteCreateQuestion"));
        // The blanks around the question are deliberate: "  Pizza tonight? " must reach the other
        // client as "Pizza tonight?". toLatin1() limits the typed text to Latin-1 characters.
        for (const QChar c : QStringLiteral("  Pizza tonight? "))
            QTest::keyClick(&m_host->window, c.toLatin1());
        m_host->click(DialogHostFixture::item(create, "voteCreateSend"));
        QTRY_VERIFY(!create || !DialogHostFixture::isOpen(create));

        QTRY_COMPARE(otherStarted.value("question").toString(), QStringLiteral("Pizza tonight?"));
        QCOMPARE(otherStarted.value("createdBy").toString(), QStringLiteral("Tester"));
        // The creator's own voting dialog is awaited like any event from the server. It is a
        // different popup from the question dialog, hence the lookup by name.
        QTRY_VERIFY(DialogHostFixture::isOpen(m_host->lastNamed(VoteDialogController::kDialogName)));
        QPointer<QObject> vote = m_host->lastNamed(VoteDialogController::kDialogName);
        QCOMPARE(text(vote, "voteBy"), QStringLiteral("By: Tester"));

        m_host->click(DialogHostFixture::item(vote, "voteOption_yes"));
        QTRY_VERIFY(DialogHostFixture::item(vote, "voteResults")->isVisible());
        // The first total is awaited before the second client votes, so the counts are seen going
        // from 1 to 2 and the two submissions cannot overtake each other.
        QTRY_COMPARE(otherResults.value("totalVoters").toInt(), 1);
        other->emitEvent(QStringLiteral("vote:submit"), QJsonArray{QJsonObject{{"choice", "no"}}});
        QTRY_COMPARE(otherResults.value("totalVoters").toInt(), 2);
        // Once this text shows 2, the bars can be compared without waiting. One "yes" and one "no"
        // out of two voters make 50% each, and the option nobody chose still shows 0 (0%).
        QTRY_COMPARE(text(vote, "voteVoters"), QStringLiteral("Current Voters: 2"));
        QCOMPARE(text(vote, "voteBarValue_yes"), QStringLiteral("1 (50%)"));
        QCOMPARE(text(vote, "voteBarValue_no"), QStringLiteral("1 (50%)"));
        QCOMPARE(text(vote, "voteBarValue_not_interested"), QStringLiteral("0 (0%)"));
        const QJsonObject counts = otherResults.value("results").toObject();
        QCOMPARE(counts.value("yes").toInt(), 1);
        QCOMPARE(counts.value("no").toInt(), 1);
        QCOMPARE(otherResults.value("id").toString(), VoteLiveResultsHolder::instance().voteId().value_or(QString()));
        m_host->grab(QStringLiteral("vote_results_live"));
        // The own client sent its one choice on the room socket.
        QCOMPARE(m_room->receivedCount(QStringLiteral("vote:submit")), 2);
    }

    void voteClosedWithoutAnswer()
    {
        QVERIFY(enter());
        // The id is a JSON number here, while voteDialog() takes a string, so the vote must open
        // with a numeric id as well.
        m_room->serverEmits(QStringLiteral("vote:started"), QJsonObject{{"id", 5}, {"question", "Q?"}, {"createdBy", "Sami"}});
        QTRY_VERIFY(DialogHostFixture::isOpen(m_host->lastNamed(VoteDialogController::kDialogName)));
        QPointer<QObject> vote = m_host->lastNamed(VoteDialogController::kDialogName);
        // A tap outside leaves it open.
        QTest::mouseClick(&m_host->window, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(DialogHostFixture::isOpen(vote));
        // Closing counts as an answer: exactly one submission goes out, with "not_interested" as
        // its choice.
        m_host->click(DialogHostFixture::item(vote, "voteClose"));
        QTRY_VERIFY(!vote || !DialogHostFixture::isOpen(vote));
        QTRY_COMPARE(m_room->receivedCount(QStringLiteral("vote:submit")), 1);
        // A received entry wraps the event's arguments in an "args" array, so the payload is the
        // first element inside it.
        QCOMPARE(m_room->received(QStringLiteral("vote:submit")).first().toObject().value("args").toArray().first().toObject(),
                 (QJsonObject{{"choice", "not_interested"}}));
    }

    // --- broadcast and public messages ---

    void broadcastPopupShowsItsPicture()
    {
        QVERIFY(enter());
        // The blanks in " popup-msg " are part of the test: the popup has to open even though the
        // type is padded.
        control("POST", "/__test/room-dialogs/broadcast",
                QJsonObject{{"data", QJsonObject{{"type", " popup-msg "}, {"title", "Team"}, {"text", "Maintenance at 10"},
                                                  {"imageUrl", "uploads/enter-icons/icon3.png"}}}});
        QTRY_VERIFY(DialogHostFixture::isOpen(m_host->lastNamed(MessageShapeDialogController::kDialogName)));
        QPointer<QObject> popup = m_host->lastNamed(MessageShapeDialogController::kDialogName);
        QQuickItem* picture = DialogHostFixture::item(popup, "messageShapePicture");
        QVERIFY(picture);
        // The picture's area must have been given a height before the grab. Loading is checked
        // separately below, since an item can have a size before its image is ready.
        QTRY_VERIFY(picture->height() > 0);
        QTRY_COMPARE(DialogHostFixture::item(popup, "broadcastImagePicture")->property("status").toInt(), 1);
        m_host->grab(QStringLiteral("broadcast_popup"));
        // The notice row carries the same message.
        QTRY_VERIFY(std::any_of(m_room->bloc->listRoomMsg.cbegin(), m_room->bloc->listRoomMsg.cend(), [](const HomeModel& m) {
            // The row's text is only required to contain the message, so it may hold more around
            // it.
            return m.view.value(QStringLiteral("type")).toString() == QLatin1String("broadcast-msg") &&
                   m.view.value(QStringLiteral("text")).toString().contains(QLatin1String("Maintenance at 10"));
        }));
    }

    void publicMessageReachesTheRoom()
    {
        QVERIFY(enter());
        std::unique_ptr<SocketIoClient> other = secondClient(QStringLiteral("Lina2"));
        QVERIFY(other);
        QJsonObject heard;
        // The event is named after the room id and carries messages of different types, so the
        // handler filters on "public-msg" to keep others from overwriting what was heard.
        other->on(QStringLiteral("room-1"), [&](const QJsonArray& a) {
            if (a.at(0).toObject().value("type").toString() == QLatin1String("public-msg"))
                heard = a.at(0).toObject();
        });
        showPublicMessageDialog(QColor("#3F51B5"), QColor("#7986CB"), Qt::white, [this](const QJsonObject& payload) {
            m_room->bloc->serviceManager().publicMsg(payload, RoomSession::instance().isMeeting());
        });
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        m_host->click(DialogHostFixture::item(popup, "publicMessageText"));
        for (const QChar c : QStringLiteral(" Welcome all"))
            QTest::keyClick(&m_host->window, c.toLatin1());
        m_host->click(DialogHostFixture::item(popup, "publicMessageNewWindow"));
        m_host->click(DialogHostFixture::item(popup, "publicMessageSend"));
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // The leading blank survives, unlike the blanks around a vote's question.
        QTRY_COMPARE(heard.value("data").toObject().value("text").toString(), QStringLiteral(" Welcome all"));
        // The sent payload checked below has no "from", so the name the other client sees was
        // added on the server's side.
        QCOMPARE(heard.value("data").toObject().value("from").toString(), QStringLiteral("Tester"));
        const QJsonObject sent = m_room->received(QStringLiteral("public-msg")).first().toObject().value("args").toArray().first().toObject();
        // Pressing the new-window item is what makes is_alert 1, while is_admins stays 0 because
        // nothing touched it. The whole object is compared, so an extra key would fail too.
        QCOMPARE(sent, (QJsonObject{{"text", " Welcome all"}, {"is_admins", 0}, {"is_alert", 1}}));
        // The sender's own room shows it as a notice.
        QTRY_VERIFY(std::any_of(m_room->bloc->listRoomMsg.cbegin(), m_room->bloc->listRoomMsg.cend(), [](const HomeModel& m) {
            return m.view.value(QStringLiteral("type")).toString() == QLatin1String("public-msg");
        }));
    }

    // --- looks ---

    void grabEveryDialog()
    {
        grabBoth(QStringLiteral("vote_create"), [this]() -> QObject* {
            showVoteCreateDialog(QColor("#00897B"), QColor("#E0F2F1"), QColor("#004D40"), {});
            return m_host->last();
        });
        grabBoth(QStringLiteral("vote_voting"), [this]() -> QObject* {
            showVoteDialog(QStringLiteral("v-look"), QStringLiteral("Shall we play billiards tonight?"), QStringLiteral("Sami"),
                           QColor("#00897B"), QColor("#E0F2F1"), QColor("#004D40"), {});
            return m_host->last();
        });
        grabBoth(QStringLiteral("vote_results"), [this]() -> QObject* {
            // The holder is filled before the dialog opens, and startVote() comes before the event
            // that carries the counts. The numbers agree with each other: 5 + 2 + 1 = 8 voters.
            VoteLiveResultsHolder::instance().startVote(QStringLiteral("v-look"));
            VoteLiveResultsHolder::instance().updateFromEvent(
                {{"id", "v-look"}, {"question", "Shall we play billiards tonight?"}, {"createdBy", "Sami"},
                 {"results", QJsonObject{{"yes", 5}, {"no", 2}, {"not_interested", 1}}}, {"totalVoters", 8}});
            auto* dialog = showVoteDialog(QStringLiteral("v-look"), QStringLiteral("Shall we play billiards tonight?"),
                                          QStringLiteral("Sami"), QColor("#00897B"), QColor("#E0F2F1"), QColor("#004D40"), {});
            // submit() stands in for a click and switches the dialog to its results. The choice
            // callback is empty here, so submitting has to work without one.
            dialog->submit(QStringLiteral("yes"));
            return m_host->last();
        });
        QObject* results = nullptr;
        VoteLiveResultsHolder::instance().startVote(QStringLiteral("v-look"));
        // One vote of 8 is 12.5%, chosen because the label and the bar must then differ: the text
        // rounds to 13% while the fill keeps the exact 0.125 of its parent's width.
        VoteLiveResultsHolder::instance().updateFromEvent({{"id", "v-look"}, {"results", QJsonObject{{"yes", 1}}}, {"totalVoters", 8}});
        showVoteDialog(QStringLiteral("v-look"), QStringLiteral("Q"), QStringLiteral("S"), Qt::blue, Qt::white, Qt::black, {})
            ->submit(QStringLiteral("yes"));
        results = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(results));
        QCOMPARE(text(results, "voteBarValue_yes"), QStringLiteral("1 (13%)"));
        // The width is polled, because the fill may reach its final size only after the popup has
        // opened.
        QTRY_COMPARE(DialogHostFixture::item(results, "voteBarFill_yes")->width(),
                     DialogHostFixture::item(results, "voteBarFill_yes")->parentItem()->width() * 0.125);
        m_host->closeAll();

        grabBoth(QStringLiteral("public_message"), [this]() -> QObject* {
            showPublicMessageDialog(QColor("#3F51B5"), QColor("#7986CB"), Qt::white, {});
            return m_host->last();
        });
        // Saved messages are read from the default settings under "text" plus an index. They have
        // to be stored before the dialog is opened.
        QSettings().setValue(QStringLiteral("text0"), QStringLiteral("السلام عليكم ورحمة الله"));
        QSettings().setValue(QStringLiteral("text1"), QStringLiteral("Welcome to the room!"));
        grabBoth(QStringLiteral("saved_messages"), [this]() -> QObject* {
            showSavedMessageDialog(QColor("#3F51B5"), QColor("#7986CB"), Qt::white, {});
            return m_host->last();
        });
        grabBoth(QStringLiteral("picture_request"), [this]() -> QObject* {
            getImgDialog(QStringLiteral("room-1"), QStringLiteral("tok"), QStringLiteral("file"),
                         QJsonObject{{"user", QJsonObject{{"name", "Omar"}}}, {"data", QJsonObject{{"_id", "p"}, {"path", "x.png"}}}},
                         QColor("#3F51B5"), Qt::white);
            return m_host->last();
        });
        grabBoth(QStringLiteral("report_dialog"), [this]() -> QObject* {
            auto* form = new ReportFormController({}, QStringLiteral("tok"), QStringLiteral("إبلاغ عن Omar"));
            form->showAs(ReportFormController::kDialogName, QStringLiteral("ReportFormDialog.qml"));
            // The two pictures come from the source tree, found through MORVEX_SOURCE_DIR, so that
            // variable must be set for the form to show them.
            form->addPictures({QUrl::fromLocalFile(QString::fromUtf8(qgetenv("MORVEX_SOURCE_DIR")) +
                                                   QStringLiteral("/tests/backend/fixtures/images/icon3.png")),
                               QUrl::fromLocalFile(QString::fromUtf8(qgetenv("MORVEX_SOURCE_DIR")) +
                                                   QStringLiteral("/tests/backend/fixtures/images/splash.png"))});
            // QCOMPARE expands to a bare return, which would not compile in a lambda returning
            // QObject*. The inner lambda returns nothing and absorbs it, so a mismatch is recorded
            // while the outer one still returns the popup.
            [&] { QCOMPARE(form->pictureNames().size(), 2); }();
            return m_host->last();
        });
    }

    void savedMessageShareFillsTheComposer()
    {
        QVERIFY(enter());
        QSettings().setValue(QStringLiteral("text2"), QStringLiteral("saved line\nsecond"));
        // The dialog's callback can outlive the room, so it holds a QPointer and does nothing once
        // the bloc is gone.
        QPointer<ChatBloc> bloc(m_room->bloc.get());
        showSavedMessageDialog(QColor("#3F51B5"), QColor("#7986CB"), Qt::white, [bloc](const QString& t) {
            if (bloc)
                bloc->msgController.setText(t);
        });
        QPointer<QObject> popup = m_host->last();
        QTRY_VERIFY(DialogHostFixture::isOpen(popup));
        // Text is put in the composer after the dialog has opened, to show that sharing replaces
        // what was typed instead of adding to it.
        m_room->bloc->msgController.setText(QStringLiteral("typed before"));
        // The item's number is the index of the stored key, so savedMessageShare2 belongs to
        // "text2" written above.
        QQuickItem* share = DialogHostFixture::item(popup, "savedMessageShare2");
        QVERIFY(share);
        m_host->grab(QStringLiteral("saved_messages_in_room"));
        m_host->click(share);
        QTRY_VERIFY(!popup || !DialogHostFixture::isOpen(popup));
        // The line break inside the saved message must survive the trip into the composer.
        QCOMPARE(m_room->bloc->msgController.text, QStringLiteral("saved line\nsecond"));
    }
};

// Supplies main() with an application object and runs the private slots. The .moc include after it
// is needed because a Q_OBJECT class is defined in this source rather than in a header.
QTEST_MAIN(TestRoomDialogFlows)
#include "tst_room_dialog_flows.moc"
