// The room chat over a game: which rows become entries and how, how many are kept, the quiet
// time and the fade, a cleared list, emoji codes, and that the panel lets the pointer through.

#include "features/chat/data/models/msg_model.h"
#include "features/chat/data/models/remote_user.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/meeting_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/games/common/ludo_chat_overlay_model.h"

#include "fake_chat_repo.h"
#include "quick_probe.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Feeds hand-made chat rows to the overlay's model, and to the QML panel that draws it, and checks
// what would stand over a game. Rows built by message() and notice() go into a FakeRoom, whose
// list the model reads through a callback when the room signals a change or the model polls. Feed
// joins the two without any QML; OverlayScene does it in a real window for the pointer and blur
// tests. A row counts as new only if it was added after the model started on that list.
Q_IMPORT_QML_PLUGIN(Morvex_GamesPlugin)

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// A room list that announces its changes as the room controller does.
class FakeRoom : public QObject {
    Q_OBJECT
public:
    QList<HomeModel> rows;
    // The row goes in before the signal: the tests read the model right after say(), so the model
    // must find the new row while the signal is being handled.
    void say(const HomeModel& row)
    {
        rows.append(row);
        emit stateChanged();
    }
signals:
    void stateChanged();
};

HomeModel message(const QString& name, const QString& text)
{
    MsgModel msg(std::nullopt, text, QString(), QString(), q("text"));
    HomeModel row;
    row.id = QUuid::createUuid().toString();
    row.message = msgControllerRecord(QString(), msg, name, RemoteUser{});
    return row;
}

// A row with only a view. The arguments here run type, name, text, while getInAndGetOutView() is
// given them in the reverse order, so mixing them up still compiles and builds a wrong row.
HomeModel notice(const QString& type, const QString& name, const QString& text)
{
    HomeModel row;
    row.id = QUuid::createUuid().toString();
    row.view = getInAndGetOutView(text, name, type);
    return row;
}

// The model keeps a callback into this object, so a Feed stays where it was built. The room is
// declared first and therefore outlives the model.
struct Feed {
    FakeRoom room;
    LudoChatOverlayModel model;
    explicit Feed(bool compact, QList<HomeModel> history = {})
    {
        // History goes in before setSource() and start(), which makes it old to the model; rows
        // added later through say() count as new.
        room.rows = std::move(history);
        model.setCompact(compact);
        model.setSource(&room, [this] { return &room.rows; });
        model.start();
    }
    QStringList shown() const
    {
        QStringList out;
        for (const auto& e : model.entries())
            out << e.name + q("|") + e.text;
        return out;
    }
};

// A window over the QML scene given, whose overlay (named "overlay") hears a fake room.
struct OverlayScene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* overlay = nullptr;
    FakeRoom room;

    // False when the QML does not load, when it has no item named "overlay" with a chat model, or
    // when the window is not exposed in time. Callers must check it before they use root or
    // overlay.
    bool make(const QByteArray& qml, const QVariantMap& properties = {})
    {
        engine.addImportPath(q("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            qWarning() << component.errorString();
            return false;
        }
        window.resize(400, 300);
        root->setParentItem(window.contentItem());
        window.show();
        overlay = root->findChild<QQuickItem*>(q("overlay"));
        auto* feed = overlay ? overlay->property("model").value<LudoChatOverlayModel*>() : nullptr;
        if (!feed)
            return false;
        feed->setSource(&room, [this] { return &room.rows; });
        return QTest::qWaitForWindowExposed(&window);
    }
};

} // namespace

class TestLudoChatOverlay : public QObject {
    Q_OBJECT

private slots:
    // For public-msg, gift-msg and like-msg the view's name is not used: the first line of the
    // text is the name and the rest is the text, so "Omar\na\nb" gives "Omar" and "a\nb". Joining,
    // leaving and opening a match or ludo room replace the text with a fixed Arabic sentence,
    // which is why those rows pass "x".
    void rowsBecomeEntries_data()
    {
        QTest::addColumn<HomeModel>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("chat message") << message(q("Sara"), q("hello")) << q("Sara") << q("hello");
        QTest::newRow("public notice, two lines") << notice(q("public-msg"), q("ignored"), q("Omar\nwelcome all"))
                                                  << q("Omar") << q("welcome all");
        QTest::newRow("public notice, more lines") << notice(q("gift-msg"), q(""), q("Omar\na\nb")) << q("Omar") << q("a\nb");
        QTest::newRow("public notice, one line") << notice(q("like-msg"), q("Omar"), q("liked it")) << q("") << q("liked it");
        QTest::newRow("joined") << notice(q("new-user"), q("Lina"), q("x")) << q("Lina") << q("انضم للغرفة");
        QTest::newRow("left") << notice(q("disUser"), q("Lina"), q("x")) << q("Lina") << q("غادر الغرفة");
        QTest::newRow("billiards match") << notice(q("billiards-room-created"), q("Lina"), q("x")) << q("Lina")
                                         << q("أنشأ مباراة بلياردو داخل الغرفة");
        QTest::newRow("ludo room") << notice(q("ludo-room-created"), q("Lina"), q("x")) << q("Lina") << q("قام بإنشاء غرفة لودو");
        QTest::newRow("other notice") << notice(q("mic-up"), q("Lina"), q("took the mic")) << q("Lina") << q("took the mic");
    }
    void rowsBecomeEntries()
    {
        QFETCH(HomeModel, row);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const auto entry = LudoChatOverlayModel::entryFor(row);
        QVERIFY(entry);
        QCOMPARE(entry->name, name);
        QCOMPARE(entry->text, text);
    }

    // Over a game opened from a room window, the overlay follows that window's controller: the
    // meeting's controller holds the meeting's rows as the public room's holds the room's.
    void followsTheControllerOfItsRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::newRow("public room") << false;
        QTest::newRow("meeting") << true;
    }
    void followsTheControllerOfItsRoom()
    {
        QFETCH(bool, meeting);
        auto repo = std::make_shared<billiards_test::FakeChatRepo>();
        MeetingBloc meetingRoom(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, repo, nullptr, nullptr, nullptr);
        ChatBloc publicRoom(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, repo, nullptr, nullptr, nullptr);
        ChatBloc& room = meeting ? static_cast<ChatBloc&>(meetingRoom) : publicRoom;
        ChatBloc& otherRoom = meeting ? publicRoom : static_cast<ChatBloc&>(meetingRoom);
        QCOMPARE(room.variant().isMeeting(), meeting);
        // The game opens over the room window in front: its controller is the views' controller.
        RoomContext::setCurrent(&room);
        LudoChatOverlayModel model;
        model.setIsMeeting(meeting);
        model.start();
        // Cleared before any row is added, so a row can arrive only if the model took hold of its
        // controller by the time start() returned. It also keeps the shared pointer from outliving
        // the two controllers.
        RoomContext::setCurrent(nullptr);
        // The other room speaks first: a model on the wrong controller would show Omar, and one
        // following both would reach two rows.
        otherRoom.listRoomMsg.append(message(q("Omar"), q("from the other room")));
        room.listRoomMsg.append(message(q("Sara"), q("<b>hello</b> <img src=http://127.0.0.1:1/x.png>")));
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 1, 10000);
        QCOMPARE(model.entries().first().name, q("Sara"));
        // The entry keeps markup exactly as typed; escaping is the work of richText(), tested in
        // emojiCodes().
        QCOMPARE(model.entries().first().text, q("<b>hello</b> <img src=http://127.0.0.1:1/x.png>"));
    }

    void rowsNobodySaidAreSkipped()
    {
        HomeModel title;
        title.view = {{q("kind"), q("TitleCard")}, {q("name"), q("room")}};
        QVERIFY(!LudoChatOverlayModel::entryFor(title));
        QVERIFY(!LudoChatOverlayModel::entryFor(notice(q("mic-up"), q(""), q(""))));
        QVERIFY(!LudoChatOverlayModel::entryFor(HomeModel{}));
    }

    // History is not shown; only what is said afterwards, the newest few.
    void keepsTheNewestFew_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("said");
        QTest::addColumn<int>("kept");
        QTest::newRow("compact, four") << true << 4 << 3;
        QTest::newRow("normal, six") << false << 6 << 5;
        QTest::newRow("normal, two") << false << 2 << 2;
    }
    void keepsTheNewestFew()
    {
        QFETCH(bool, compact);
        QFETCH(int, said);
        QFETCH(int, kept);
        QList<HomeModel> history;
        for (int i = 0; i < 40; ++i)
            history << message(q("old"), QString::number(i));
        Feed f(compact, history);
        QVERIFY(f.model.entries().isEmpty());
        QVERIFY(!f.model.shown());
        for (int i = 1; i <= said; ++i)
            f.room.say(message(q("u"), QString::number(i)));
        QCOMPARE(f.model.rowCount(), kept);
        QCOMPARE(f.model.entries().last().text, QString::number(said));
        // The oldest entry kept: with 4 said and 3 kept it is 4 - 3 + 1 = 2, so row 1 was dropped.
        QCOMPARE(f.model.entries().first().text, QString::number(said - kept + 1));
        QVERIFY(f.model.shown());
        QCOMPARE(f.model.hideDelayMs(), compact ? 6000 : 10000);
    }

    // A row replaced in place is not shown twice; a cleared list counts from zero again; rows
    // appended without a notice are found by the poll.
    void countsRowsOnce()
    {
        Feed f(true, {message(q("old"), q("x"))});
        f.room.say(message(q("a"), q("1")));
        // The list still holds two rows, the old one and this one, so the signal brings nothing
        // new and the entry keeps its first wording.
        f.room.rows.last() = message(q("a"), q("1 (server copy)"));
        emit f.room.stateChanged();
        QCOMPARE(f.shown(), QStringList{q("a|1")});
        f.room.rows.clear();
        // The signal lets the model see the empty list. The next row is then new, although the
        // list was longer before. Entries already on the panel stay.
        emit f.room.stateChanged();
        f.room.say(message(q("b"), q("2")));
        QCOMPARE(f.shown(), (QStringList{q("a|1"), q("b|2")}));
        f.room.rows.append(message(q("c"), q("3")));
        QTRY_COMPARE_WITH_TIMEOUT(f.shown().size(), 3, 5000);
    }

    // Quiet time over: the panel fades; when the fade ends the entries go. An entry during the
    // fade brings the panel back with the older entries.
    void quietTimeAndFade()
    {
        // Compact, because its quiet time of 6 s fits into the 10 s waits below; the normal 10 s
        // would leave no margin. The waits run in real time, so this test takes about 12 s.
        Feed f(true);
        QSignalSpy shown(&f.model, &LudoChatOverlayModel::shownChanged);
        f.room.say(message(q("a"), q("1")));
        QVERIFY(f.model.shown());
        QTRY_VERIFY_WITH_TIMEOUT(!f.model.shown(), 10000);
        QCOMPARE(f.shown().size(), 1); // still there while fading
        f.room.say(message(q("b"), q("2")));
        QVERIFY(f.model.shown());
        f.model.fadeOutFinished(); // the interrupted fade clears nothing
        QCOMPARE(f.shown(), (QStringList{q("a|1"), q("b|2")}));
        QTRY_VERIFY_WITH_TIMEOUT(!f.model.shown(), 10000);
        f.model.fadeOutFinished();
        QVERIFY(f.model.entries().isEmpty());
        // Shown, hidden, shown, hidden: one signal for each change and none for the ignored call.
        QCOMPARE(shown.size(), 4);
    }

    // A code is written as a colon, its name and a dot. Escaping must touch only what the user
    // typed: the img tag put in for a code keeps its own brackets and quotes.
    void emojiCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("known code") << q("hi :smile.")
                                    << q("hi <img src=\"IMG\" width=\"24\" height=\"24\" align=\"middle\">");
        QTest::newRow("three characters stay text") << q("hi :abc.") << q("hi :abc.");
        QTest::newRow("unknown code stays text") << q(":nope1.!") << q(":nope1.!");
        QTest::newRow("markup is escaped") << q("<b>x</b> & :smile.")
                                           << q("&lt;b&gt;x&lt;/b&gt; &amp; <img src=\"IMG\" width=\"24\" height=\"24\" align=\"middle\">");
    }
    void emojiCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QStringList asked;
        const auto lookup = [&](const QString& code) {
            asked << code;
            return code == q("smile") ? q("emoji/smile.png") : QString();
        };
        QString html = LudoChatOverlayModel::richText(text, lookup);
        // The picture's address goes through the shared emoji cache under the code's name.
        const QRegularExpression img(q("src=\"(image://morvexemoji/[^\"]+)\""));
        // The pattern checks how the address begins, then the address becomes IMG so the expected
        // strings need not know the rest. A src of another form would not match, and the
        // comparison below would fail.
        const auto m = img.match(html);
        if (m.hasMatch())
            html.replace(m.captured(1), q("IMG"));
        QCOMPARE(html, expected);
        // A name of three letters is refused before the lookup, so it would stay text even if such
        // a picture existed.
        QVERIFY(!asked.contains(q("abc")));
    }

    // Over a game the panel never takes a tap or a drag.
    void letsThePointerThrough()
    {
        // The MouseArea is declared before the overlay and so lies under it. The tap at (100, 50)
        // falls inside the panel, which covers x 10 to 360 and y 10 to 122, and is counted only if
        // the panel lets it pass.
        OverlayScene scene;
        QVERIFY(scene.make(R"(
            import QtQuick
            import Morvex.Games
            Item {
                width: 400; height: 300
                property int taps: 0
                MouseArea { anchors.fill: parent; onClicked: parent.taps++ }
                LudoChatOverlay { objectName: "overlay"; compact: true; x: 10; y: 10; width: 350; height: 112 }
            })"));
        QQuickWindow& window = scene.window;
        QQuickItem* overlay = scene.overlay;
        const auto& root = scene.root;
        FakeRoom& room = scene.room;
        room.say(message(q("Sara"), q("hello")));
        // Fully faded in first, since a hidden panel might let the tap through anyway.
        QTRY_COMPARE(overlay->opacity(), 1.0);
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(root->property("taps").toInt(), 1);
        window.grabWindow().save(QDir(quick_probe::screensDir()).filePath(q("game_chat_overlay.png")));
    }

    // The scene behind the panel shows through blurred: a sharp black-white edge under the panel
    // spreads over several pixels, while beside the panel it stays sharp. No backdrop: the edge
    // under the panel stays sharp too.
    void blursWhatLiesBehind_data()
    {
        QTest::addColumn<bool>("withBackdrop");
        QTest::newRow("backdrop") << true;
        QTest::newRow("none") << false;
    }
    void blursWhatLiesBehind()
    {
        QFETCH(bool, withBackdrop);
        OverlayScene scene;
        // The edge runs at x 200 over the full height. The panel covers x 10 to 360 and y 10 to
        // 160, so row 140 crosses the edge under the panel and row 220 crosses it outside.
        QVERIFY(scene.make(R"(
            import QtQuick
            import Morvex.Games
            Item {
                width: 400; height: 300
                property bool withBackdrop
                Rectangle {
                    id: scene
                    anchors.fill: parent
                    color: "black"
                    Rectangle { x: 200; width: 200; height: parent.height; color: "white" }
                }
                LudoChatOverlay {
                    objectName: "overlay"; compact: true; x: 10; y: 10; width: 350; height: 150
                    backdrop: parent.withBackdrop ? scene : null
                }
            })", {{q("withBackdrop"), withBackdrop}}));
        QQuickWindow& window = scene.window;
        QQuickItem* overlay = scene.overlay;
        FakeRoom& room = scene.room;
        room.say(message(q("Sara"), q("hello")));
        QTRY_COMPARE(overlay->opacity(), 1.0);

        // Pixels whose brightness lies clearly between the two sides of the edge, on one row.
        const auto between = [](const QImage& image, int y) {
            // Each row is measured against its own two sides, 50 pixels from the edge, so a tint
            // laid over both does not matter.
            const int dark = qGray(image.pixel(150, y));
            const int light = qGray(image.pixel(250, y));
            int count = 0;
            for (int x = 150; x < 250; ++x) {
                const int g = qGray(image.pixel(x, y));
                if (g > dark + 8 && g < light - 8)
                    ++count;
            }
            return count;
        };
        QImage image;
        // The comma expression takes a new grab on each try and then compares, so image holds the
        // last one for the checks below. Up to 4 pixels in between still count as a sharp edge.
        QTRY_VERIFY_WITH_TIMEOUT((image = window.grabWindow().convertToFormat(QImage::Format_RGB32),
                                  between(image, 140) > 4) == withBackdrop, 5000);
        // Without this an opaque panel would pass as sharp: it has no edge and so no pixels in
        // between.
        QVERIFY(qGray(image.pixel(250, 140)) > qGray(image.pixel(150, 140)) + 40);
        QCOMPARE(between(image, 220), 0); // below the panel
        if (withBackdrop)
            image.save(QDir(quick_probe::screensDir()).filePath(q("game_chat_overlay_blur.png")));
    }
};

QTEST_MAIN(TestLudoChatOverlay)
#include "tst_ludo_chat_overlay.moc"
