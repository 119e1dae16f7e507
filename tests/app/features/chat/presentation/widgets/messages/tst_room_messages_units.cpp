// The look of message rows and notices without a window: the style text (malformed ones too),
// shields, notices of every type, the reply banner's summary and style, role frames, links, the
// row model's keyed updates and the bubble menus.

#include "message_row_probe.h"

#include "features/chat/presentation/widgets/messages/message_actions.h"
#include "features/chat/presentation/widgets/messages/message_look.h"
#include "features/chat/presentation/widgets/messages/message_rows.h"
#include "features/chat/presentation/widgets/messages/room_messages_model.h"

#include "core/constants/api_url.h"
#include "core/general_info/general_info.h"
#include "core/model/file_model.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "core/services/user_moderation_service.h"
#include "features/chat/presentation/bloc/room_variant.h"
#include "features/chat/presentation/controllers/message_row_views.h"
#include "features/welcome/app_look.h"

#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The process's resident memory now and at its highest so far.
qint64 residentBytes()
{
    // The second field of statm is the resident size in pages, hence the page size as factor. Zero
    // is returned when the file can't be opened.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

qint64 peakResidentBytes()
{
    // Linux reports ru_maxrss in kibibytes, so it is scaled to bytes to be comparable with
    // residentBytes. This value never falls during the life of the process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// Without a member type the user gets no member record at all, and the girl and shield arguments
// are then ignored. Tests that need a girl without giving a type must attach the record
// themselves, as roleFrames does.
RemoteUser makeUser(const QString& id, std::optional<qint64> memberType = std::nullopt, bool girl = false,
                  const QString& shield = {})
{
    RemoteUser u;
    u.id = id;
    u.username = QStringLiteral("Lina");
    if (memberType) {
        FileModel m;
        m.type = *memberType;
        m.isGirl = girl;
        m.textShield = shield;
        m.id = QStringLiteral("m-") + id;
        u.member = m;
    }
    return u;
}

// The id serves as message id and as both leading keys of the row. The client id is what lets a
// row sent under a temporary id be recognised later under its final one, see keyedUpdates.
HomeModel messageRow(const QString& id, const QString& text, const std::optional<QString>& clientId = std::nullopt)
{
    MsgModel msg(QStringLiteral("chat-1"), text, QStringLiteral("15|000|0|0|0|1"), QStringLiteral("10:00:00"),
                 QStringLiteral("msg"));
    msg.id = id;
    msg.clientId = clientId;
    RemoteUser user = makeUser(QStringLiteral("u-1"));
    msg.user = user;
    return HomeModel{id, id, clientId, {}, msgControllerRecord(user.img, msg, user.username, user, {})};
}

// The three leading keys stay empty, so the model can't match a notice by key and has to compare
// it in another way.
HomeModel noticeRow(const QString& type, const QString& name)
{
    return HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(QString(), name, type)};
}

using row_probe::texts;
using row_probe::values;

} // namespace

// Most tests follow one path: a record is built by msgControllerRecord or getInAndGetOutView,
// wrapped in a HomeModel, turned into a map of display values by message_rows::build, and then
// checked key by key. The model tests send the same records through RoomMessagesModel, and the
// menu tests hand the built map to MessageActions. The data functions hold the expected values,
// and a QTEST call compares with the column it names.
class tst_RoomMessagesUnits : public QObject {
    Q_OBJECT

private slots:
    // The sessions and the app look are shared by the whole process. They are reset before each
    // data row, so that an own user or a look set by one test can't decide the outcome of the
    // next.
    void init()
    {
        RoomSession::resetForTests();
        MainUserSession::resetForTests();
        AppLook::reset();
    }

    // A style is a text of fields split by a bar: the second holds the bold, italic and underline
    // digits, the next three are red, green and blue, and the sixth is the alignment. An alignment
    // of "0" reads left to right; "1" or a missing one reads right to left.
    void messageStyle_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("isLeft"); // "-" for none
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<bool>("leftToRight");

        QTest::newRow("bold italic red left") << "15|110|255|0|0|0" << "-" << true << true << false << QColor(255, 0, 0) << true;
        QTest::newRow("right aligned") << "15|001|0|0|255|1" << "-" << false << false << true << QColor(0, 0, 255) << false;
        // Colour parts keep their low eight bits instead of being clamped: 300 - 256 = 44, -1
        // becomes 255 and 256 becomes 0.
        QTest::newRow("low eight bits") << "15|000|300|-1|256|0" << "-" << false << false << false << QColor(44, 255, 0) << true;
        // Five fields are a valid style too. The alignment is simply absent, and the text then
        // runs right to left.
        QTest::newRow("record default, no alignment") << "15|000|0|0|0" << "-" << false << false << false << QColor(0, 0, 0) << false;
        QTest::newRow("empty") << "" << "-" << false << false << false << QColor(0, 0, 0) << false;
        // A colour part that isn't a number counts as 0, while the other fields are still used, so
        // the text stays bold and left to right.
        QTest::newRow("words for colours") << "15|100|red|green|blue|0" << "-" << true << false << false << QColor(0, 0, 0) << true;
        // Digits missing from the flags count as off: "1" is bold alone.
        QTest::newRow("short flags") << "15|1" << "-" << true << false << false << QColor(0, 0, 0) << false;
        QTest::newRow("garbage") << "||||||||" << "-" << false << false << false << QColor(0, 0, 0) << false;
        // A given isLeft value replaces the style's own alignment. Here "ri" overrides the "0"
        // that would read left to right, and in the next row "0" overrides a "1".
        QTest::newRow("quoted copy takes isLeft") << "15|000|0|0|0|0" << "ri" << false << false << false << QColor(0, 0, 0) << false;
        QTest::newRow("quoted copy left") << "15|000|0|0|0|1" << "0" << false << false << false << QColor(0, 0, 0) << true;
    }
    void messageStyle()
    {
        QFETCH(QString, style);
        QFETCH(QString, isLeft);
        // The dash in the data stands for no isLeft argument, which must stay different from an
        // empty or unknown value.
        const MessageStyle s = MessageStyle::parse(style, isLeft == "-" ? std::nullopt : std::optional<QString>(isLeft));
        QTEST(s.bold, "bold");
        QTEST(s.italic, "italic");
        QTEST(s.underline, "underline");
        QTEST(s.color, "color");
        QTEST(s.leftToRight(), "leftToRight");
    }

    // A hostile style of millions of separators costs no more memory than its text: only the
    // fields read are looked at, and the row keeps no long copy of any of them.
    void longHostileStyleIsReadInPlace()
    {
        // The four million separators take about 8 MB as UTF-16. The text is made before the
        // memory is measured, so its own size is not charged to the parser.
        const QString style = QStringLiteral("15|110|1|2|3|0") + QString(4 * 1024 * 1024, u'|');
        const qint64 resident = residentBytes();
        const qint64 peakBefore = peakResidentBytes();
        // The two peak readings enclose the parse and nothing else, because a peak can't be traced
        // back to the call that caused it.
        const MessageStyle s = MessageStyle::parse(style);
        const qint64 peakAfter = peakResidentBytes();
        QVERIFY(s.bold && s.italic && !s.underline);
        QCOMPARE(s.color, QColor(1, 2, 3));
        QVERIFY(s.leftToRight());
        // Only a new peak says anything; one under the old peak proves nothing either way. Split
        // into fields, this style takes about 100 MB.
        const qint64 grown = peakAfter > peakBefore ? peakAfter - resident : 0;
        QVERIFY2(grown < 32 * 1024 * 1024, qPrintable(QString::number(grown)));

        // Now two fields that are read are themselves a million characters long. The first three
        // flag digits still decide the emphasis, and the rest must not be kept.
        const QString longFields = QStringLiteral("15|") + QString(1 << 20, u'1') + QStringLiteral("|0|0|0|")
            + QString(1 << 20, u'0');
        const MessageStyle cut = MessageStyle::parse(longFields);
        QVERIFY(cut.bold && cut.italic && cut.underline);
        // A million zeros are not the single "0" that means left to right. The field may be
        // shortened, but not so far that it turns into that value.
        QVERIFY(!cut.leftToRight());
        QVERIFY(cut.flags.size() + cut.alignment.size() < 64);
    }

    // A malformed style or game-number colour still gives a drawable row with the sender's name.
    void malformedRowStillDraws()
    {
        // The style has two fields, neither of them usable, so the colour falls back to black and
        // the direction to right to left. The game number's colour "a|b" falls back to black as
        // well.
        MsgModel msg(QStringLiteral("c"), QStringLiteral("hello"), QStringLiteral("x|y"), QStringLiteral("10:00"), QStringLiteral("msg"));
        RemoteUser user = makeUser(QStringLiteral("u-2"));
        user.gameNumber = QStringLiteral("7");
        user.gameNumberColor = QStringLiteral("a|b");
        const QVariantMap row = message_rows::build(HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", msg, "Lina", user)}, {});
        QCOMPARE(row.value("kind").toString(), QStringLiteral("MsgController"));
        QCOMPARE(row.value("name").toString(), QStringLiteral("Lina"));
        QCOMPARE(row.value("textColor").value<QColor>(), QColor(Qt::black));
        QCOMPARE(row.value("gameNumberColor").value<QColor>(), QColor(Qt::black));
        // The number is padded with a space on both sides by the row builder.
        QCOMPARE(row.value("gameNumber").toString(), QStringLiteral(" 7 "));
        // Nothing rich: a plain run, right to left as the style says.
        QCOMPARE(row.value("plainText").toString(), QString(QChar(0x200F)) + "hello");
        QVERIFY(!row.contains("html"));
    }

    // Plain text only where rich text would draw the same: one styled run, with white space as
    // rich text lays it out; links and emoji codes stay rich.
    void plainOrRichText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("plain");   // the expected plain run, empty when rich
        QTest::addColumn<QString>("htmlPart"); // a part of the rich text, when rich
        // The plain run starts with an invisible direction mark, U+200E for left to right or
        // U+200F for right to left. It fixes the base direction whatever the first letters are,
        // such as Latin text in a right-to-left row.
        const QString ltr(QChar(0x200E)), rtl(QChar(0x200F));
        QTest::newRow("plain, right to left") << "مرحبا بكم" << "15|000|0|0|0|1" << rtl + "مرحبا بكم" << "";
        QTest::newRow("plain, left to right") << "hello!" << "15|000|0|0|0|0" << ltr + "hello!" << "";
        // Runs of spaces, tabs and line breaks become one space and those at the ends vanish, so
        // the eleven visible and invisible gaps around "one" and "two" shrink to a single one.
        QTest::newRow("spaces and lines collapse") << "  one \n\n two\t " << "15|000|0|0|0|1" << rtl + "one two" << "";
        // The markup reaches the plain run unescaped, because a plain run is not parsed. Escaping
        // belongs to the rich path, which piecesAsRichText checks.
        QTest::newRow("markup is text") << "<b>x</b> & y" << "15|000|0|0|0|1" << rtl + "<b>x</b> & y" << "";
        QTest::newRow("link stays rich") << "see https://example.org now" << "15|000|0|0|0|1" << ""
                                         << "<a href=\"https://example.org\">";
        QTest::newRow("emoji code stays rich") << "hi :smile. there" << "15|000|0|0|0|1" << "" << "<img";
    }
    void plainOrRichText()
    {
        QFETCH(QString, text);
        QFETCH(QString, style);
        QFETCH(QString, plain);
        QFETCH(QString, htmlPart);
        MsgModel msg(QStringLiteral("c"), text, style, QStringLiteral("10:00"), QStringLiteral("msg"));
        const QVariantMap row =
            message_rows::build(HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", msg, "Lina", makeUser("u"))}, {});
        QCOMPARE(row.value("contentKind").toString(), QStringLiteral("text"));
        // An empty expected text marks a rich row. A row holds either the plain keys or the html
        // key, never both, so the absence of the other one is checked in both branches.
        if (plain.isEmpty()) {
            QVERIFY(!row.contains("plainText"));
            QVERIFY2(row.value("html").toString().contains(htmlPart), qPrintable(row.value("html").toString()));
        } else {
            QCOMPARE(row.value("plainText").toString(), plain);
            QVERIFY(!row.contains("html"));
            // The expected size is read from GeneralInfo::fontSize, so the check follows that
            // setting instead of fixing a number.
            QCOMPARE(row.value("plainSize").toDouble(), GeneralInfo::fontSize);
        }
    }

    // The picture depends on the member type, the girl flag, the user's own shield text and
    // whether masters are allowed. An empty result means that no shield is drawn.
    void shields_data()
    {
        QTest::addColumn<qint64>("memberType"); // -1: no member record
        QTest::addColumn<bool>("girl");
        QTest::addColumn<QString>("textShield");
        QTest::addColumn<qint64>("allowMaster");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no member") << qint64(-1) << false << "" << qint64(1) << "";
        QTest::newRow("type 10") << qint64(10) << false << "" << qint64(1) << "assets/images/shields/kink2.png";
        // The girl flag swaps the picture within the same member type.
        QTest::newRow("type 10 girl") << qint64(10) << true << "" << qint64(1) << "assets/images/shields/6-min.png";
        QTest::newRow("type 20 none") << qint64(20) << false << "" << qint64(1) << "";
        QTest::newRow("master allowed") << qint64(100) << false << "" << qint64(1) << "assets/images/shields/8-min.png";
        // The allowMaster argument matters for type 100: the same user has a shield with 1 and
        // none with 0.
        QTest::newRow("master not allowed") << qint64(100) << false << "" << qint64(0) << "";
        // A shield text of the user's own is returned as it stands, in place of a picture from the
        // assets.
        QTest::newRow("own shield") << qint64(300) << false << "shields/x.png" << qint64(1) << "shields/x.png";
        // Type 0 is a member record with a shield of its own and must not be mistaken for a user
        // without a record, who gets none.
        QTest::newRow("type 0") << qint64(0) << false << "" << qint64(1) << "assets/images/shields/13-min.png";
    }
    void shields()
    {
        QFETCH(qint64, memberType);
        QFETCH(bool, girl);
        QFETCH(QString, textShield);
        QFETCH(qint64, allowMaster);
        const RemoteUser u = makeUser("u", memberType < 0 ? std::nullopt : std::optional<qint64>(memberType), girl, textShield);
        QTEST(message_look::shieldSource(u, allowMaster), "expected");
    }

    void avatarFix()
    {
        QCOMPARE(message_look::fixAvatar("a/b.png.png"), QStringLiteral("a/b.png"));
        // Just one repeated ending is removed per call, so four endings become three and not one.
        QCOMPARE(message_look::fixAvatar("a.png.png.png.png"), QStringLiteral("a.png.png.png"));
        QCOMPARE(message_look::fixAvatar("a.jpg"), QStringLiteral("a.jpg"));
    }

    // A notice shows a leading text followed by a main text. Join, leave and game notices have the
    // user's name as main text, while the wide ones and the warning show the message body. A tap
    // text exists for a few types.
    void notices_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("showTime");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("tap"); // "<none>" when a tap does nothing
        // An alpha of 51 is a fifth of 255, so the orange is mostly transparent.
        const QColor orange(255, 165, 0, 51);
        // The welcome text passed as "Hi" is padded with a space on both sides, which separates it
        // from the name in " Hi Sam".
        const QString W = " Hi ";
        QTest::newRow("myUser") << "myUser" << "join.png" << QColor(0xE1, 0xFF, 0xE1) << false << false << W << "Sam" << W + "Sam";
        QTest::newRow("new-user") << "new-user" << "join.png" << QColor(0xE1, 0xFF, 0xE1) << false << true << " انضم للغرفة " << "Sam" << " انضم للغرفة Sam";
        QTest::newRow("dis-user") << "dis-user" << "leave.png" << QColor(0xFA, 0xE8, 0xE8) << false << true << " غادر الغرفة " << "Sam" << "<none>";
        // The tap text is empty here but present, which differs from having none. Replacing the
        // optional by an empty string would lose that difference.
        QTest::newRow("public-msg") << "public-msg" << "alertMessage22.png" << QColor(0xDF, 0xE8, 0xFF) << true << false << "" << "body" << "";
        QTest::newRow("moment-published-msg") << "moment-published-msg" << "moment.png" << QColor(0xDF, 0xE8, 0xFF) << true << false << "" << "body" << "<none>";
        QTest::newRow("broadcast-msg") << "broadcast-msg" << "messageIcon7.png" << QColor(Qt::white) << true << false << "" << "body" << "<none>";
        QTest::newRow("like-msg") << "like-msg" << "Blue_Heart.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("moment-like-msg") << "moment-like-msg" << "Blue_Heart.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("gift-msg") << "gift-msg" << "Send_a_Gift.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("new-comment") << "new-comment" << "commentMsg.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("view-msg") << "view-msg" << "viewMsg.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("moment-msg") << "moment-msg" << "moment.png" << orange << true << false << "" << "body" << "<none>";
        QTest::newRow("warring-msg") << "warring-msg" << "onImgDelete.png" << QColor(0xF8, 0xFA, 0xB4) << false << false << "" << "body" << "<none>";
        QTest::newRow("ludo") << "ludo-room-created" << "" << QColor(0xFF, 0xF9, 0xC4) << false << true << " قام بإنشاء غرفة لودو " << "Sam" << "<none>";
        QTest::newRow("billiards") << "billiards-room-created" << "" << QColor(0xFF, 0xF9, 0xC4) << false << true << " أنشأ مباراة بلياردو داخل الغرفة " << "Sam" << "<none>";
        // A type that isn't listed gets the same look as "myUser", welcome text and tap included,
        // so an unknown notice still draws.
        QTest::newRow("unlisted") << "something" << "join.png" << QColor(0xE1, 0xFF, 0xE1) << false << false << W << "Sam" << W + "Sam";
    }
    void notices()
    {
        QFETCH(QString, type);
        const message_look::NoticeLook look = message_look::noticeLook(type, "body", "Sam", "Hi");
        QTEST(look.icon, "icon");
        QTEST(look.legacyBackground, "background");
        QTEST(look.wide, "wide");
        QTEST(look.showTime, "showTime");
        QTEST(look.leadingText, "leading");
        QTEST(look.mainText, "main");
        QFETCH(QString, tap);
        // The optional is unfolded to a marker word, so that a missing tap text and an empty one
        // compare as different.
        QCOMPARE(look.tapText.value_or(QStringLiteral("<none>")), tap);
        // The strip has no column of its own: it is yellow for "warring-msg" and gray for the
        // other types in the table.
        QCOMPARE(look.stripColor, type == "warring-msg" ? QColor(0xF9, 0xFF, 0x00) : QColor(Qt::gray));
    }

    // The rooms' notices side by side: the meeting also reads "newUser" and "disUser" as a join
    // and a leave (texts, time and tap; the picture stays the plain one), and it has no game
    // notices, so their types are plain notices there.
    void noticesOfEachRoom_data()
    {
        // The same type is given once per room wherever the rooms differ, so a change to one
        // variant shows up as a failure in its own row. In these rows the light flag is set
        // exactly where no time is shown.
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<bool>("showsTime");
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("tap"); // "<none>" when a tap does nothing
        const QString W = " Hi ";
        const QString join = QStringLiteral(" انضم للغرفة "), leave = QStringLiteral(" غادر الغرفة ");
        const QColor green(0xE1, 0xFF, 0xE1), red(0xFA, 0xE8, 0xE8), yellow(0xFF, 0xF9, 0xC4);
        for (const bool meeting : {false, true}) {
            const char* room = meeting ? "meeting" : "public";
            QTest::addRow("%s new-user", room) << meeting << "new-user" << "join.png" << green << join << true << false << join + "Sam";
            QTest::addRow("%s dis-user", room) << meeting << "dis-user" << "leave.png" << red << leave << true << false << "<none>";
            QTest::addRow("%s myUser", room) << meeting << "myUser" << "join.png" << green << W << false << true << W + "Sam";
        }
        QTest::newRow("public newUser") << false << "newUser" << "join.png" << green << W << false << true << W + "Sam";
        QTest::newRow("meeting newUser") << true << "newUser" << "join.png" << green << join << true << false << join + "Sam";
        QTest::newRow("public disUser") << false << "disUser" << "join.png" << green << W << false << true << W + "Sam";
        // This row mixes two looks on purpose: the leave text and time, but the green background
        // and join picture of a plain notice. Treating "disUser" fully as "dis-user" would fail
        // here.
        QTest::newRow("meeting disUser") << true << "disUser" << "join.png" << green << leave << true << false << "<none>";
        QTest::newRow("public ludo") << false << "ludo-room-created" << "" << yellow << QStringLiteral(" قام بإنشاء غرفة لودو ") << true << false << "<none>";
        QTest::newRow("meeting ludo") << true << "ludo-room-created" << "join.png" << green << W << false << true << W + "Sam";
        QTest::newRow("public billiards") << false << "billiards-room-created" << "" << yellow
                                          << QStringLiteral(" أنشأ مباراة بلياردو داخل الغرفة ") << true << false << "<none>";
        QTest::newRow("meeting billiards") << true << "billiards-room-created" << "join.png" << green << W << false << true << W + "Sam";
    }
    void noticesOfEachRoom()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, type);
        QFETCH(bool, showsTime);
        MessageRowContext ctx;
        ctx.welcomeText = QStringLiteral("Hi");
        // The context holds a pointer to the variant, so what it points to must outlive the build
        // call.
        ctx.variant = meeting ? &RoomVariant::meeting() : &RoomVariant::publicRoom();
        // The time 13:05 is passed in, not taken from the clock, which makes the expected "1:05"
        // repeatable.
        const QVariantMap shown = message_rows::build(
            HomeModel{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView(QString(), "Sam", type, std::nullopt, QTime(13, 5))},
            ctx);
        QCOMPARE(shown.value("kind").toString(), QStringLiteral("GetInAndGetOut"));
        // Just the file name after the last slash is compared, so the folder of the pictures may
        // change. A game notice has no icon and compares as an empty text.
        QTEST(shown.value("icon").toString().section(QLatin1Char('/'), -1), "icon");
        QTEST(shown.value("legacyBackground").value<QColor>(), "background");
        QTEST(shown.value("leadingText").toString(), "leading");
        QCOMPARE(shown.value("mainText").toString(), QStringLiteral("Sam"));
        QCOMPARE(shown.value("time").toString(), showsTime ? QStringLiteral("1:05") : QString());
        QTEST(shown.value("light").toBool(), "light");
        // The tap text counts only when the row says it is tappable. Reading the text alone could
        // not tell an empty tap from none.
        QTEST(shown.value("tappable").toBool() ? shown.value("tapText").toString() : QStringLiteral("<none>"), "tap");
    }

    // The rooms' bubbles side by side: the public room hides a blocked sender and plays voice
    // messages; the meeting shows every sender and a voice message as its text. Rich text is
    // built the same way in both.
    void bubblesOfEachRoom_data()
    {
        QTest::addColumn<bool>("meeting");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("contentKind");
        for (const bool meeting : {false, true}) {
            const char* room = meeting ? "meeting" : "public";
            // Hiding is a flag on the row. Its content is still built, which is why the blocked
            // sender's row has the kind "text" in both rooms.
            QTest::addRow("%s, blocked sender", room) << meeting << "u-blocked" << "msg" << "hello" << !meeting << "text";
            QTest::addRow("%s, voice message", room) << meeting << "u-1" << "voice" << "voice_notes/a.m4a" << false
                                                     << (meeting ? "text" : "voice");
            // In the public room the path alone makes a voice message, even when the type says
            // "msg".
            QTest::addRow("%s, voice path in a text", room) << meeting << "u-1" << "msg" << "voice_notes/b.m4a" << false
                                                            << (meeting ? "text" : "voice");
            QTest::addRow("%s, text", room) << meeting << "u-1" << "msg" << "hello" << false << "text";
        }
    }
    void bubblesOfEachRoom()
    {
        QFETCH(bool, meeting);
        QFETCH(QString, sender);
        QFETCH(QString, type);
        QFETCH(QString, text);
        UserModerationService& moderation = UserModerationService::instance();
        moderation.blockUser(QStringLiteral("u-blocked"), QStringLiteral("B"));
        // The moderation service is a process-wide instance that init does not reset. The guard
        // lifts the block even when a check fails and returns early, so later tests see the user
        // unblocked.
        auto unblock = qScopeGuard([&moderation] { moderation.unblockUser(QStringLiteral("u-blocked")); });
        // Checked first, so that a failed block isn't taken for the meeting's rule of showing
        // everyone.
        QVERIFY(moderation.isUserBlocked(QStringLiteral("u-blocked")));

        MsgModel msg(QStringLiteral("chat-1"), text, QStringLiteral("15|000|0|0|0|1"), QStringLiteral("10:00:00"), type);
        const RemoteUser user = makeUser(sender);
        msg.user = user;
        MessageRowContext ctx;
        ctx.variant = meeting ? &RoomVariant::meeting() : &RoomVariant::publicRoom();
        const QVariantMap row = message_rows::build(
            HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord(user.img, msg, user.username, user, {})}, ctx);
        QTEST(row.value("hidden").toBool(), "hidden");
        QTEST(row.value("contentKind").toString(), "contentKind");
        // A text body shows the message's own text (plain, or as rich text).
        if (row.value("contentKind") == "text")
            QVERIFY((row.value("plainText").toString() + row.value("html").toString()).contains(text));
    }

    void richTextIsTheSameInBothRooms()
    {
        // One text holds a web address, two emoji codes, a mail address and plain words, so the
        // comparison between the rooms covers the different pieces at once.
        const QString text = QStringLiteral("see https://a.io :smile. mail b@c.org :wave. end");
        MsgModel msg(QStringLiteral("chat-1"), text, QStringLiteral("15|100|200|0|0|0"), QStringLiteral("10:00:00"),
                     QStringLiteral("msg"));
        const RemoteUser user = makeUser("u-1");
        const HomeModel home{"k", "k", std::nullopt, {}, msgControllerRecord(user.img, msg, user.username, user, {})};
        MessageRowContext pub, meet;
        pub.variant = &RoomVariant::publicRoom();
        meet.variant = &RoomVariant::meeting();
        const QString publicHtml = message_rows::build(home, pub).value("html").toString();
        QVERIFY2(publicHtml.contains(QStringLiteral("<a href=\"https://a.io\"")), qPrintable(publicHtml));
        QVERIFY2(publicHtml.contains(QStringLiteral("<a href=\"mailto:b@c.org\"")), qPrintable(publicHtml));
        // The last style field is "0", which must reach the rich text as a left-to-right
        // direction.
        QVERIFY(publicHtml.contains(QStringLiteral("dir=\"ltr\"")));
        // Comparing the whole text is stricter than repeating the partial checks: any difference
        // in order, style or spacing between the rooms fails.
        QCOMPARE(message_rows::build(home, meet).value("html").toString(), publicHtml);
    }

    // The welcome card is themed with the default theme; other notices are not; broadcasts read
    // only safe picture addresses.
    void noticeRowsOfTheDefaultTheme()
    {
        // The empty context stands for the default theme. Of these two notices, the welcome is
        // themed and the join is the one that carries a time.
        const QVariantMap welcome = message_rows::build(noticeRow("myUser", "Sam"), {});
        const QVariantMap join = message_rows::build(noticeRow("new-user", "Sam"), {});
        QVERIFY(welcome.value("themed").toBool());
        QVERIFY(!join.value("themed").toBool());
        QVERIFY(!join.value("time").toString().isEmpty());
        // The word "null", blanks and a local file address give no picture. A relative upload path
        // and an https address do. The loop compares whether an address came out, not which one.
        for (const auto& [url, shown] : {std::pair{QString("null"), false}, {QString("  "), false}, {QString("file:///etc/passwd"), false},
                                         {QString("uploads/b.png"), true}, {QString("https://x.test/b.png"), true}}) {
            const HomeModel b{std::nullopt, std::nullopt, std::nullopt, getInAndGetOutView("text", "Admin", "broadcast-msg", url)};
            QCOMPARE(!message_rows::build(b, {}).value("imageUrl").toString().isEmpty(), shown);
        }
    }

    // The hour is not padded but the minutes are, as 9:05 shows. Hour 0 is written as 12, noon
    // stays 12, and from 13 on 12 is subtracted, so 23:59 becomes 11:59.
    void noticeTimeIsTwelveHour_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("shown");
        QTest::newRow("midnight") << QTime(0, 30) << QStringLiteral("12:30");
        QTest::newRow("morning") << QTime(9, 5) << QStringLiteral("9:05");
        QTest::newRow("noon") << QTime(12, 0) << QStringLiteral("12:00");
        QTest::newRow("afternoon") << QTime(13, 5) << QStringLiteral("1:05");
        QTest::newRow("late evening") << QTime(23, 59) << QStringLiteral("11:59");
    }

    // Notices stamp their time on the 12-hour clock, with no AM/PM marker.
    void noticeTimeIsTwelveHour()
    {
        QFETCH(QTime, time);
        QFETCH(QString, shown);
        QCOMPARE(getInAndGetOutView("text", "Sam", "new-user", std::nullopt, time).value("time").toString(), shown);
    }

    // Rows of one sender share its record while the record stays the same; a changed record (a
    // new status, another name) is never served from an earlier row.
    void senderRecordsAreSharedOnlyWhileUnchanged()
    {
        RemoteUser user = makeUser(QStringLiteral("u-share"));
        MsgModel msg(QStringLiteral("chat-1"), QStringLiteral("one"), QStringLiteral("15|000|0|0|0|1"),
                     QStringLiteral("10:00:00"), QStringLiteral("msg"));
        msg.user = user;
        const auto first = msgControllerRecord(user.img, msg, user.username, user);
        msg.msg = QStringLiteral("two");
        const auto second = msgControllerRecord(user.img, msg, user.username, user);
        // The pointers are compared, not the contents: both records must hold the very same sender
        // object. The message text differs between them, so sharing must depend on the sender and
        // not on the message.
        QCOMPARE(first->user.get(), second->user.get());
        // The sender inside the message is the same object too, so a record doesn't keep a second
        // copy of it.
        QCOMPARE(second->msgUser.get(), second->user.get());
        QCOMPARE(second->msg.msg, QStringLiteral("two"));
        // The map made for the menus still carries the sender in the message.
        QCOMPARE(msgControllerView(*second).value("msg").toMap().value("user").toMap().value("_id").toString(), user.id);

        // The id stays the same while the status and name change. A lookup by id alone would
        // return the old sender here.
        user.status = 7;
        user.username = QStringLiteral("Lina B");
        msg.user = user;
        const auto changed = msgControllerRecord(user.img, msg, user.username, user);
        // A record reaches its sender by two pointers, and both must show the new values.
        for (const RemoteUser* record : {changed->user.get(), changed->msgUser.get()}) {
            QCOMPARE(record->status.value_or(0), 7);
            QCOMPARE(record->username, QStringLiteral("Lina B"));
        }
        // The earlier record keeps the old name. Updating the shared sender in place would
        // silently change rows that are already shown.
        QCOMPARE(first->user->username, makeUser(QStringLiteral("u-share")).username);
        QVERIFY(!sameMessageRecord(first, changed));
    }

    // The model keeps each message row as its display values and serves the row component the
    // same map a row built alone gives, with exactly the keys of its kind of content.
    void messageRowKeys_data()
    {
        // The key list is exact for each kind of content: a key too many fails like a missing one.
        // That keeps the model's compact form and the map from message_rows::build in step.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("itsImg");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QStringList>("contentKeys");
        QTest::addColumn<QString>("contentKind");
        const QStringList plain{"plainText", "plainColor", "plainSize", "plainBold", "plainItalic", "plainUnderline"};
        QTest::newRow("plain") << "hello" << "msg" << false << false << plain << "text";
        QTest::newRow("rich") << "see https://example.org" << "msg" << false << false << QStringList{"html"} << "text";
        QTest::newRow("picture") << "uploads/p.png" << "img" << true << false << QStringList{"imageUrl"} << "image";
        // An empty picture still has its imageUrl key, but a kind of its own, so that the row
        // component can tell it from a loading picture.
        QTest::newRow("empty picture") << "" << "img" << true << false << QStringList{"imageUrl"} << "emptyImage";
        QTest::newRow("voice") << "voice_notes/v.m4a" << "voice" << false << false << QStringList{"voiceUrl"} << "voice";
        QTest::newRow("answer") << "yes" << "msg" << false << true << (plain + QStringList{"quoted"}) << "text";
    }
    void messageRowKeys()
    {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(bool, itsImg);
        QFETCH(bool, reply);
        QFETCH(QStringList, contentKeys);
        MsgModel msg(QStringLiteral("c"), text, QStringLiteral("15|000|0|0|0|1"), QStringLiteral("10:00"), type);
        // The message id equals the row's keys, as it does in messageRow.
        msg.id = QStringLiteral("k");
        MsgControllerOptions options;
        options.itsImg = itsImg;
        if (reply)
            options.replayMsg = std::make_shared<const MsgModel>(QStringLiteral("c"), QStringLiteral("the question"),
                                                                 QStringLiteral("15|000|0|0|0|1"), QStringLiteral("09:59"),
                                                                 QStringLiteral("msg"));
        const HomeModel record{"k", "k", std::nullopt, {}, msgControllerRecord("", msg, "Lina", makeUser("u"), options)};
        RoomMessagesModel model;
        model.applyRows({record});
        const QVariantMap served = model.data(model.index(0), RoomMessagesModel::RowRole).toMap();
        QCOMPARE(model.data(model.index(0), RoomMessagesModel::KindRole).toString(), QStringLiteral("MsgController"));
        // An answer's quoted row is made with a record of its own at each build.
        auto withoutQuotedRecord = [](QVariantMap row) {
            QVariantMap quoted = row.value("quoted").toMap();
            if (quoted.remove("record"))
                row.insert("quoted", quoted);
            return row;
        };
        // Served and freshly built rows must be equal in values as well as in keys. Dropping the
        // quoted record from both sides is the one allowance made.
        QCOMPARE(withoutQuotedRecord(served), withoutQuotedRecord(message_rows::build(record, {})));
        QTEST(served.value("contentKind").toString(), "contentKind");
        QCOMPARE(served.value("hasReply").toBool(), reply);
        if (reply)
            QCOMPARE(served.value("quoted").toMap().value("plainText").toString(),
                     QString(QChar(0x200F)) + QStringLiteral("the question"));

        // These keys are common to all kinds of content. A new display value has to be added here
        // and to what the model keeps, or this comparison fails.
        QStringList keys{"kind", "hidden", "name", "userName", "textColor", "bold", "italic", "underline", "leftToRight",
                         "alignment", "time", "avatar", "muted", "gameNumber", "gameNumberColor", "shield", "memberForm",
                         "itsReplay", "onReplay", "decorated", "headerColor", "bodyColor", "contentKind", "maxLines",
                         "hasReply", "record"};
        keys += contentKeys;
        // QVariantMap returns its keys in ascending order, so the expected list is sorted before
        // the two are compared.
        keys.sort();
        QCOMPARE(served.keys(), keys);
        // The menus still find the record the row was made from.
        QCOMPARE(message_rows::source(served).value("msg").toMap().value("msg").toString(), text);
    }

    // A line with nothing rich is made without its pieces; its run is the one its pieces give, and
    // a line with a link, an address or a code still gets its rich text.
    void plainRunMatchesItsPieces_data()
    {
        // There are two ways to the same run: the short one taken by the row builder and the full
        // split into pieces. The plain column says which lines may take the short one.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("plain");
        QTest::newRow("words") << "hello there" << "15|000|0|0|0|1" << true;
        QTest::newRow("sentences, emphasis and colour, left to right") << "Hello. How are you?" << "15|111|200|30|100|0" << true;
        // A colon alone is not a code, so the line stays plain. The last rows show a complete
        // code, which does not.
        QTest::newRow("italic only, a colon without a code") << "ok :) see you" << "15|010|1|2|3|1" << true;
        QTest::newRow("right to left with a full stop") << "مرحبا بكم." << "15|100|0|128|255|1" << true;
        QTest::newRow("short style") << "no style fields" << "15|000" << true;
        // A dot with letters on both sides is enough to be read as a link, unlike the full stops
        // at the ends of sentences above.
        QTest::newRow("a dot between words is a link") << "end.of line" << "15|000|0|0|0|1" << false;
        QTest::newRow("an address") << "write to a@b.cd" << "15|001|9|9|9|0" << false;
        QTest::newRow("an emoji code") << "hi :smile." << "15|000|0|0|0|1" << false;
    }
    void plainRunMatchesItsPieces()
    {
        QFETCH(QString, text);
        QFETCH(QString, style);
        QFETCH(bool, plain);
        MsgModel msg(QStringLiteral("c"), text, style, QStringLiteral("10:00"), QStringLiteral("msg"));
        msg.id = QStringLiteral("k");
        const QVariantMap row =
            message_rows::build(HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", msg, "Lina", makeUser("u"))}, {});
        const MessageStyle parsed = MessageStyle::parse(style);
        // The pieces are made from the parsed style, with the colour given as three numbers, so
        // the comparison below also covers the emphasis and the colour.
        const QVariantList pieces = ChatBloc::putEmojiInText(
            text, parsed.flags, {parsed.color.red(), parsed.color.green(), parsed.color.blue()}, parsed.alignment, false, nullptr);
        // Just one piece can become a plain run. With several, the empty map has no kind and
        // counts as rich.
        const QVariantMap only = pieces.size() == 1 ? pieces.first().toMap() : QVariantMap();
        // The expectation is checked against the pieces first and then against the row, so a
        // failure tells which of the two ways has changed.
        QCOMPARE(only.value("kind").toString() == QLatin1String("text"), plain);
        QCOMPARE(row.contains("plainText"), plain);
        QCOMPARE(row.contains("html"), !plain);
        if (!plain)
            return;
        const QVariantMap runStyle = only.value("style").toMap();
        // The direction mark is added by the row and is not part of the piece, so it is put in
        // front of the piece's text here.
        QCOMPARE(row.value("plainText").toString(),
                 QString(QChar(parsed.leftToRight() ? 0x200E : 0x200F)) + only.value("text").toString());
        QCOMPARE(row.value("plainColor").toString(), runStyle.value("color").toString());
        QCOMPARE(row.value("plainSize").toDouble(), runStyle.value("fontSize").toDouble());
        QCOMPARE(row.value("plainBold").toBool(), runStyle.value("bold").toBool());
        QCOMPARE(row.value("plainItalic").toBool(), runStyle.value("italic").toBool());
        QCOMPARE(row.value("plainUnderline").toBool(), runStyle.value("underline").toBool());
    }

    // Texts that rows repeat (a sender's picture address, the time) are held once for all the
    // rows that show them, and never lent to a row of another sender.
    void repeatedTextsAreSharedBetweenRows()
    {
        // The picture address is derived from the user id, so two rows of one sender have equal
        // addresses in separately made strings, and another sender's differ.
        auto rowOf = [](const QString& id, const QString& userId) {
            RemoteUser user = makeUser(userId);
            user.img = QStringLiteral("uploads/") + userId + QStringLiteral(".png");
            MsgModel msg(QStringLiteral("c"), QStringLiteral("text ") + id, QStringLiteral("15|000|0|0|0|1"),
                         QStringLiteral("10:00:00"), QStringLiteral("msg"));
            msg.id = id;
            msg.user = user;
            return HomeModel{id, id, std::nullopt, {}, msgControllerRecord(user.img, msg, user.username, user)};
        };
        RoomMessagesModel model;
        // The two rows of one sender have another sender's row between them, so remembering just
        // the row before would not be enough to share the address.
        model.applyRows({rowOf("k-1", "u-a"), rowOf("k-2", "u-b"), rowOf("k-3", "u-a")});
        auto row = [&](int i) { return model.data(model.index(i), RoomMessagesModel::RowRole).toMap(); };
        const QString first = row(0).value("avatar").toString();
        const QString other = row(1).value("avatar").toString();
        const QString again = row(2).value("avatar").toString();
        QCOMPARE(first, ApiUrl::remoteMediaUrl(QStringLiteral("uploads/u-a.png")));
        QCOMPARE(other, ApiUrl::remoteMediaUrl(QStringLiteral("uploads/u-b.png")));
        QCOMPARE(again, first);
        // Equal data pointers prove one shared buffer, where equal texts could still be two
        // copies. constData is used because it never detaches a shared string.
        QCOMPARE(again.constData(), first.constData());
        QCOMPARE(row(2).value("time").toString().constData(), row(0).value("time").toString().constData());
        // The text of a row is its own and must not be affected by the sharing.
        QCOMPARE(row(1).value("plainText").toString(), QString(QChar(0x200F)) + QStringLiteral("text k-2"));
    }

    // The checks have an order: voice comes before picture, as "x.png" of type voice and
    // "Voice_Notes/a.png" both show. After that any mention of a picture file counts, then a blank
    // text gets a general word, and the rest is shown with its white space collapsed.
    void replySummary_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("voice type") << "voice" << "x.png" << "رسالة صوتية";
        QTest::newRow("voice path any case") << "msg" << "Voice_Notes/a.png" << "رسالة صوتية";
        QTest::newRow("JPG mention") << "msg" << "see FILE.JPG now" << "صورة";
        QTest::newRow("blank") << "msg" << "  \n \t " << "رسالة";
        QTest::newRow("collapsed") << "msg" << " a \n\n b   c " << "a b c";
    }
    void replySummary()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        MsgModel m;
        m.type = type;
        m.msg = text;
        QTEST(ReplyPreviewBanner::previewTextFor(m), "expected");
        // The message has no sender, so the title falls back to the general word for a message.
        QCOMPARE(ReplyPreviewBanner::titleFor(m), QStringLiteral("رسالة"));
    }

    void replyStyle()
    {
        const QColor fallback(10, 20, 30);
        // An empty style gives the banner's own defaults: size 13, no emphasis, and the colour
        // passed in.
        const ReplyVisualStyle empty = ReplyVisualStyle::fromEncodedStyle("", fallback);
        QCOMPARE(empty.fontSize, 13.0);
        QVERIFY(!empty.bold && !empty.italic && !empty.underline);
        QCOMPARE(empty.color, fallback);
        // The colour is repaired part by part: 300 keeps its low eight bits and gives 44, "x"
        // takes the fallback's green 20, and the missing blue takes its 30.
        const ReplyVisualStyle s = ReplyVisualStyle::fromEncodedStyle("18|101|300|x", fallback);
        QCOMPARE(s.fontSize, 18.0);
        QVERIFY(s.bold && !s.italic && s.underline);
        QCOMPARE(s.color, QColor(44, 20, 30));
        // The size is held between 12 and 20, so 30 becomes 20 and 8 becomes 12.
        QCOMPARE(ReplyVisualStyle::fromEncodedStyle("30", fallback).fontSize, 20.0);
        QCOMPARE(ReplyVisualStyle::fromEncodedStyle("8", fallback).fontSize, 12.0);
        // Black on a dark card turns white; a colour too close to a light card turns secondary.
        QCOMPARE(ReplyPreviewBanner::readableColor(Qt::black, QColor(20, 20, 20), Qt::gray), QColor(Qt::white));
        QCOMPARE(ReplyPreviewBanner::readableColor(QColor(250, 250, 250), Qt::white, Qt::gray), QColor(Qt::gray));
        // Black on white is readable and comes back unchanged, so the correction is limited to
        // colours that would be lost on their card.
        QCOMPARE(ReplyPreviewBanner::readableColor(Qt::black, Qt::white, Qt::gray), QColor(Qt::black));
    }

    void roleFrames_data()
    {
        QTest::addColumn<qint64>("type");
        QTest::addColumn<qint64>("memberType"); // -1 none
        QTest::addColumn<bool>("girl");
        QTest::addColumn<QJsonObject>("look");
        QTest::addColumn<QColor>("expected"); // invalid: no frame
        // The settings mix the accepted spellings: "Yes", " enabled " with spaces and "1" switch a
        // frame on, "0" switches it off, and a colour may be given as hex or as three numbers with
        // bars.
        const QJsonObject all{{"root_enable_outer_name_frame", "Yes"}, {"root_frame_color", "#FF0000"},
                              {"chat_manager_enable_outer_name_frame", " enabled "}, {"chat_manager_frame_color", "0|255|0"},
                              {"mastermain_enable_outer_name_frame", "1"}, {"mastermain_frame_color", "0|0|255"},
                              {"mastermaingirl_enable_outer_name_frame", "0"}, {"mastermaingirl_frame_color", "#00FF00"}};
        // The user's own type 300 wins over the member type 10. In the next row the member type
        // 200 decides, because the user's type 20 is the lower one.
        QTest::newRow("root over member 10") << qint64(300) << qint64(10) << false << all << QColor(255, 0, 0);
        QTest::newRow("member record 200") << qint64(20) << qint64(200) << false << all << QColor(0, 255, 0);
        // A girl of type 100 is looked up under her own switch, which is off. The master's frame
        // is not used in its place.
        QTest::newRow("girl master off") << qint64(100) << qint64(-1) << true << all << QColor();
        QTest::newRow("master") << qint64(100) << qint64(-1) << false << all << QColor(0, 0, 255);
        QJsonObject word = all;
        // A colour name is not accepted, so the frame is dropped even though its switch is on.
        word["root_frame_color"] = "red";
        QTest::newRow("word colour") << qint64(300) << qint64(-1) << false << word << QColor();
        QJsonObject off = all;
        off["root_enable_outer_name_frame"] = "false";
        QTest::newRow("switch off") << qint64(300) << qint64(-1) << false << off << QColor();
        QTest::newRow("visitor") << qint64(0) << qint64(-1) << false << all << QColor();
    }
    void roleFrames()
    {
        QFETCH(qint64, type);
        QFETCH(qint64, memberType);
        QFETCH(bool, girl);
        QFETCH(QJsonObject, look);
        QFETCH(QColor, expected);
        // This must run before setAppInfo. The reset in init makes it hold for each data row and
        // not just for the first.
        QVERIFY(!RoleNameFrame::frameColorFor(RemoteUser{}).has_value()); // before the look is loaded
        AppLook::setAppInfo(RemoteAppInfoData::tryFromJson(look).value());
        RemoteUser u = makeUser("u", memberType < 0 ? std::nullopt : std::optional<qint64>(memberType), girl);
        u.type = type;
        // makeUser drops the girl flag when no member type is given, so the record that carries it
        // is added here.
        if (girl && !u.member) {
            FileModel m;
            m.type = 100;
            m.isGirl = true;
            u.member = m;
        }
        const std::optional<QColor> color = RoleNameFrame::frameColorFor(u);
        // An invalid colour stands for no frame on both sides, which lets one column cover the two
        // outcomes.
        QCOMPARE(color.value_or(QColor()), expected);
    }

    // An empty result means that the link is not opened. A bare host gets https in front and a
    // mail address gets mailto, while http and https addresses are kept as they are.
    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://example.com/a?b=1" << "https://example.com/a?b=1";
        QTest::newRow("bare") << "example.com" << "https://example.com";
        QTest::newRow("bare with path") << "example.com/a?b=1" << "https://example.com/a?b=1";
        QTest::newRow("mail") << "me@example.com" << "mailto:me@example.com";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("custom scheme") << "smb://host/share" << "";
        QTest::newRow("http kept") << "http://example.org" << "http://example.org";
        // The scheme has to match as a whole. A test for a leading "http" would let this one
        // through.
        QTest::newRow("other scheme after http") << "httpx://evil.example" << "";
        // The scheme is accepted here, but there is no host to open.
        QTest::newRow("web address without host") << "https://" << "";
    }
    void links()
    {
        QFETCH(QString, link);
        QTEST(message_rows::openableLink(link), "expected");
    }

    // Text is escaped; a link with a refused scheme stays plain text; emoji go through the provider.
    void piecesAsRichText()
    {
        const QVariantMap style{{"color", "#ff0000"}, {"fontSize", 14}, {"bold", true}};
        // The three kinds of piece are covered: plain text with markup in it, a rich run with one
        // accepted and one refused link, and an emoji.
        const QVariantList pieces{
            QVariantMap{{"kind", "text"}, {"text", "<b>x</b> & y"}, {"style", style}},
            QVariantMap{{"kind", "richText"}, {"style", style}, {"linkStyle", style},
                        {"spans", QVariantList{QVariantMap{{"text", "https://a.test "}, {"link", true}, {"url", "https://a.test"}},
                                               QVariantMap{{"text", "javascript:x "}, {"link", true}, {"url", "javascript:x"}}}}},
            QVariantMap{{"kind", "emoji"}, {"url", "http://h/e.png"}, {"size", 30}, {"cacheKey", "smile"}}};
        const QString html = message_rows::piecesToHtml(pieces);
        QVERIFY(html.contains("&lt;b&gt;x&lt;/b&gt; &amp; y"));
        QVERIFY(html.contains("<a href=\"https://a.test\">"));
        QVERIFY(!html.contains("href=\"javascript"));
        // The emoji is requested from the app's own image provider, so the picture tag carries
        // that prefix.
        QVERIFY(html.contains("image://morvexemoji/"));
        // The bold flag becomes a font weight of 700.
        QVERIFY(html.contains("font-weight:700"));
    }

    // Keyed updates: appends insert, a record with the same identity replaces its row in place,
    // a vanished record removes its row, and keyless notices keep their rows.
    void keyedUpdates()
    {
        RoomMessagesModel model;
        // The tester listens to the model's signals and fails the test when they don't fit its
        // rows, so each change below is also checked for its begin and end calls.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);

        QList<HomeModel> rows{noticeRow("myUser", "Me"), messageRow("temp_c1", "hello", QStringLiteral("c1"))};
        model.applyRows(rows);
        QCOMPARE(model.rowCount(), 2);
        // A persistent index follows its row through insertions and removals. It shows that the
        // row itself survives, which the row count can't.
        const QPersistentModelIndex own(model.index(1));
        // The first list was inserted just now. The spy is emptied so that it counts what the
        // replacement does.
        inserts.clear();

        // The id changes from "temp_c1" to "k-1" while the client id stays "c1". The shared client
        // id makes it the same row, so the message isn't shown twice.
        rows[1] = messageRow("k-1", "hello (server)", QStringLiteral("c1"));
        model.applyRows(rows);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(own.row(), 1); // the same row, replaced in place
        QCOMPARE(texts(model), (QStringList{"myUser:Me", "hello (server)"}));
        QCOMPARE(inserts.count(), 0);

        // An append with a keyless notice in it must not disturb the rows before it.
        rows << noticeRow("new-user", "Sam") << messageRow("k-2", "second");
        model.applyRows(rows);
        QCOMPARE(texts(model), (QStringList{"myUser:Me", "hello (server)", "new-user:Sam", "second"}));

        rows.removeAt(1);
        model.applyRows(rows);
        QCOMPARE(texts(model), (QStringList{"myUser:Me", "new-user:Sam", "second"}));
        // The persistent index turns invalid, which proves that this row was removed and not
        // another one given its place.
        QVERIFY(!own.isValid());
        QCOMPARE(removes.count(), 1);

        // A message and a keyless notice trade places. The model must end in the new order by
        // moving or replacing rows, without a reset.
        std::swap(rows[1], rows[2]);
        model.applyRows(rows);
        QCOMPARE(texts(model), (QStringList{"myUser:Me", "second", "new-user:Sam"}));

        model.applyRows({});
        QCOMPARE(model.rowCount(), 0);
        // Checked last, so that it covers all the changes above, the empty list included. A reset
        // would make a view rebuild its rows and lose its position.
        QCOMPARE(resets.count(), 0);
    }

    // Pushes of one event-loop turn are taken in together: one insertion of all their rows, in
    // order; a whole list applied meanwhile wins over the pushes still waiting.
    void pushesOfOneTurnInsertOnce()
    {
        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<HomeModel> rows{messageRow("k-0", "zero")};
        model.applyRows(rows);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy scrolls(&model, &RoomMessagesModel::scrollToEnd);

        for (int i = 1; i <= 3; ++i) {
            // Each push carries the whole list as it is at that moment together with the index of
            // the new row, so the last push holds the rows of the earlier ones.
            rows << messageRow(QStringLiteral("k-%1").arg(i), QStringLiteral("m%1").arg(i));
            model.queueRowsChange(rows, RowListChange::appended(i));
        }
        QCOMPARE(model.rowCount(), 1); // nothing before the turn ends
        QTRY_COMPARE(model.rowCount(), 4);
        QCOMPARE(inserts.count(), 1);
        // The arguments are the first and last inserted row: 1 to 3 is the three pushes as one
        // block after row 0.
        QCOMPARE(inserts.first().at(1).toInt(), 1);
        QCOMPARE(inserts.first().at(2).toInt(), 3);
        // The view is asked to scroll once for the batch and not once per message.
        QCOMPARE(scrolls.count(), 1);
        QCOMPARE(texts(model), (QStringList{"zero", "m1", "m2", "m3"}));

        // An append and an in-place replacement in one turn.
        rows << messageRow("k-4", "m4");
        // The two pushes describe different changes. Taking just the last one would lose the
        // append, so both have to be honoured when they are merged.
        model.queueRowsChange(rows, RowListChange::appended(4));
        rows[0] = messageRow("k-0", "zero (edited)");
        model.queueRowsChange(rows, RowListChange::replaced(0));
        QTRY_COMPARE(model.rowCount(), 5);
        QCOMPARE(texts(model), (QStringList{"zero (edited)", "m1", "m2", "m3", "m4"}));

        // A stale push must not undo a whole list applied after it.
        QList<HomeModel> stale = rows;
        stale << messageRow("k-5", "m5");
        model.queueRowsChange(stale, RowListChange::appended(5));
        // The whole list is applied at once and ends the wait of the push queued just before it.
        model.applyRows(rows.mid(0, 2));
        // The event loop gets two turns here. A push that was still waiting would be applied in
        // them and bring "m5" back.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(texts(model), (QStringList{"zero (edited)", "m1"}));
    }

    // The controller drops its oldest rows in bulk and pushes the list without saying so: the
    // model removes them from the front in one step (no reset, no diff of every row), also when
    // rows were appended in the same turn; anything else still goes through the full diff.
    void oldestRowsLeaveFromTheFront_data()
    {
        QTest::addColumn<int>("dropped");
        QTest::addColumn<int>("appended");
        QTest::addColumn<bool>("editFirstKept");
        QTest::addColumn<int>("frontRemovals");
        QTest::newRow("dropped only") << 3 << 0 << false << 1;
        QTest::newRow("dropped and appended in one turn") << 4 << 2 << false << 1;
        // When the first kept row differs as well, the rows can't be recognised as the old list
        // without its front. No removal of exactly that block is expected then.
        QTest::newRow("first kept row changed too") << 2 << 1 << true << 0;
    }

    void oldestRowsLeaveFromTheFront()
    {
        QFETCH(int, dropped);
        QFETCH(int, appended);
        QFETCH(bool, editFirstKept);
        QFETCH(int, frontRemovals);
        RoomMessagesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<HomeModel> rows;
        // Every third row is a keyless notice, at 2 and 5, so finding the new front can't rely on
        // keys alone. With two rows dropped, the first kept row is itself a notice.
        for (int i = 0; i < 8; ++i)
            rows << (i % 3 == 2 ? noticeRow("new-user", QStringLiteral("Sam%1").arg(i)) : messageRow(QStringLiteral("k-%1").arg(i), QStringLiteral("m%1").arg(i)));
        model.applyRows(rows);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);

        for (int i = 0; i < appended; ++i) {
            rows << messageRow(QStringLiteral("k-n%1").arg(i), QStringLiteral("n%1").arg(i));
            // These pushes are still waiting when the front is dropped below, which puts both
            // changes into one turn.
            model.queueRowsChange(rows, RowListChange::appended(rows.size() - 1));
        }
        rows.remove(0, dropped);
        // The first kept row gets a new key and text, so it matches nothing in the old list.
        if (editFirstKept)
            rows[0] = messageRow(QStringLiteral("k-%1").arg(dropped), QStringLiteral("edited"));
        // The empty change names neither an append nor a replacement, so the model has to find out
        // by comparing what has happened.
        model.queueRowsChange(rows, RowListChange{});
        QTRY_COMPARE(model.rowCount(), int(rows.size()));

        // A second model given the final list directly is the reference: however the update was
        // done, the result must be the same.
        RoomMessagesModel fresh;
        fresh.applyRows(rows);
        QCOMPARE(texts(model), texts(fresh));
        QCOMPARE(resets.count(), 0);
        int fromFront = 0;
        // This counts removals of exactly the rows 0 to dropped - 1. Several smaller removals with
        // the same result would not count.
        for (const auto& r : removes)
            fromFront += r.at(1).toInt() == 0 && r.at(2).toInt() == dropped - 1;
        QCOMPARE(fromFront, frontRemovals);
        if (frontRemovals == 1) {
            // In the quick case there is nothing else: one removal, and one insertion if rows were
            // appended.
            QCOMPARE(removes.count(), 1);
            QCOMPARE(inserts.count(), appended > 0 ? 1 : 0);
        }
    }

    void contentMenu_data()
    {
        // Entries are compared by their values and in order. A picture loses "1" and "4" of the
        // text menu, and an own picture gains "5" at the front.
        QTest::addColumn<bool>("itsImg");
        QTest::addColumn<bool>("itsMe");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("text") << false << false << QStringList{"1", "4", "2", "3"};
        QTest::newRow("someone's picture") << true << false << QStringList{"2", "3"};
        QTest::newRow("own picture") << true << true << QStringList{"5", "2", "3"};
    }
    void contentMenu()
    {
        QFETCH(bool, itsImg);
        QFETCH(bool, itsMe);
        auto own = std::make_shared<RemoteUser>(makeUser("me"));
        // The right is withdrawn before the menu is made, because the enabled state is part of the
        // entries it returns.
        own->serverCanPublicChat = false;
        MainUserSession::instance().user = own;
        MsgControllerOptions o;
        o.itsImg = itsImg;
        o.itsMe = itsMe;
        const QVariantMap row = message_rows::build(
            HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", MsgModel(), "Lina", makeUser("u"), o)}, {});
        MessageActions actions;
        const QVariantList entries = actions.contentMenu(row);
        QTEST(values(entries), "expected");
        // Without the server's public-chat right every entry is disabled.
        for (const QVariant& e : entries)
            QVERIFY(!e.toMap().value("enabled").toBool());
    }

    void senderMenu_data()
    {
        // A dash in the expected lists is a separator. Their places are checked too, so a menu
        // that drops an entry must not leave a separator at an end or two in a row.
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("self");
        QTest::addColumn<qint64>("myRole");
        QTest::addColumn<QStringList>("expected");
        // The profile entry ("10") is offered in the member form only.
        QTest::newRow("member form, other, visitor") << true << false << qint64(0) << QStringList{"5", "-", "10", "2", "-", "3", "-", "6"};
        // In the member form, "4" appears for the own user with role 15 and is missing with role
        // 0. The plain form has it in both of its rows.
        QTest::newRow("member form, self, admin") << true << true << qint64(15) << QStringList{"10", "2", "-", "4"};
        QTest::newRow("member form, self, visitor") << true << true << qint64(0) << QStringList{"10", "2"};
        QTest::newRow("plain form, self, visitor") << false << true << qint64(0) << QStringList{"2", "4"};
        QTest::newRow("plain form, other, admin") << false << false << qint64(15) << QStringList{"5", "-", "2", "-", "3", "-", "4", "-", "6"};
    }
    void senderMenu()
    {
        QFETCH(bool, member);
        QFETCH(bool, self);
        QFETCH(qint64, myRole);
        auto own = std::make_shared<RemoteUser>(makeUser("me"));
        own->type = myRole;
        // Both chat rights are granted, so that the lists depend on the form, the role and the
        // target.
        own->canPublicChat = own->serverCanPublicChat = true;
        MainUserSession::instance().user = own;
        // The target counts as the own user when the ids are equal. A member record selects the
        // member form, and leaving it out gives the plain one.
        const RemoteUser target = makeUser(self ? "me" : "u", member ? std::optional<qint64>(10) : std::nullopt);
        const QVariantMap row = message_rows::build(
            HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", MsgModel(), "Lina", target)}, {});
        MessageActions actions;
        QTEST(values(actions.senderMenu(row)), "expected");
    }

    // The plain form's "Ignore" stays usable while the server has stopped the own public chat.
    void ignoreStaysEnabled()
    {
        // The chat rights are left as a new user has them, where senderMenu sets both.
        auto own = std::make_shared<RemoteUser>(makeUser("me"));
        own->type = 0;
        MainUserSession::instance().user = own;
        const QVariantMap row = message_rows::build(
            HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", MsgModel(), "Lina", makeUser("u"))}, {});
        MessageActions actions;
        for (const QVariant& e : actions.senderMenu(row)) {
            const QVariantMap m = e.toMap();
            // Separators have no use for an enabled state and are skipped. Each remaining entry
            // must be enabled exactly when it is "Ignore", so the loop also proves that the others
            // are off.
            if (!m.value("separator").toBool())
                QCOMPARE(m.value("enabled").toBool(), m.value("label") == "Ignore");
        }
    }

    // With no use case registered, the information request fails visibly instead of spinning.
    void userInfoFailureIsShown()
    {
        MessageActions actions;
        actions.requestUserInfo(message_rows::build(
            HomeModel{"k", "k", std::nullopt, {}, msgControllerRecord("", MsgModel(), "Lina", makeUser("u"))}, {}));
        // The state is read right after the call with no wait, so the failure has to be set before
        // requestUserInfo returns.
        QCOMPARE(actions.userInfoState(), QStringLiteral("failed"));
        QVERIFY(actions.userInfoError().startsWith("Error in get user info: "));
    }
};

// The tests open no window, so a core application is enough and no display is needed. It still
// provides the event loop that the queued model updates wait for.
QTEST_GUILESS_MAIN(tst_RoomMessagesUnits)
#include "tst_room_messages_units.moc"
