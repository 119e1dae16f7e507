// The shared small widgets: SVG address test, marquee clock and view, picture by address, tinted
// icons, fonts and assets, and the country-ban dialog with its selector.

#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "core/widgets/assets.h"
#include "core/widgets/country_ban_dialog.h"
#include "core/widgets/dialog_registry.h"
#include "core/widgets/fonts.h"
#include "core/widgets/image_address.h"
#include "core/widgets/scrolling_text_state.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtCore/QPromise>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QImage>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlExtensionPlugin>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Pulls the statically linked QML module into the test program. Without it nothing here refers to
// the plugin, and the Morvex.Widgets imports in the QML texts below could not be resolved.
Q_IMPORT_QML_PLUGIN(Morvex_WidgetsPlugin)

namespace {

// The third argument marks a country as globally banned, which the selector lists but refuses to
// tick.
CountryToBan country(const QString& code, const QString& nameAr, bool banned = false) { return {code, nameAr, banned}; }

// The order matters, because tests address countries by position: 0 is EG, 1 is SA, 2 is the
// globally banned one, 3 is JO and 4 is MA. Append new entries and adjust the row counts.
const QList<CountryToBan> kCountries{
    country("EG", "مصر"), country("SA", "السعودية"), country("IL", "إسرائيل", true),
    country("JO", "الأردن"), country("MA", "المغرب")};

// The administration controller as the dialog sees it; answers when the test says so.
class FakeController : public CountryBanController {
public:
    // One entry per submitRoomBan call, so a call with no codes (one empty list) can be told from
    // no call at all (an empty outer list).
    QList<QStringList> submitted;
    QStringList submittedRooms;
    QList<int> bannedPages;
    // While false, reloadRoomDetails answers with no future at all, as if no room hub were there
    // to refresh.
    bool hubOpen = false;
    // While false, updateBannedCountries refuses the list and records nothing.
    bool infoPageOpen = false;
    QList<QJsonArray> handedToInfo;
    QJsonObject roomDetails;

    // Null until fetchCountries is called, which lets a test see whether loading has begun.
    // answerCountries may be called only after that.
    std::shared_ptr<QPromise<Result<QList<CountryToBan>>>> countries;
    std::shared_ptr<QPromise<bool>> ban;

    // Returns a future that stays pending until answerCountries, so a test can look at the loading
    // state for as long as it needs. A second call replaces the promise, and dropping an
    // unfinished promise cancels its future.
    QFuture<Result<QList<CountryToBan>>> fetchCountries() override
    {
        countries = std::make_shared<QPromise<Result<QList<CountryToBan>>>>();
        countries->start();
        return countries->future();
    }
    // Records the request before anything is answered, so tests can check what was sent while the
    // save is still pending. The result comes from answerBan.
    QFuture<bool> submitRoomBan(const QStringList& codes, const QString& roomId) override
    {
        submitted.append(codes);
        submittedRooms.append(roomId);
        ban = std::make_shared<QPromise<bool>>();
        ban->start();
        return ban->future();
    }
    void getBannedUser(int page) override { bannedPages.append(page); }
    std::optional<QFuture<QJsonObject>> reloadRoomDetails() override
    {
        if (!hubOpen)
            return std::nullopt;
        // This future is already finished, so the reload adds no separate step for the test to
        // answer.
        return QtFuture::makeReadyFuture(roomDetails);
    }
    bool updateBannedCountries(const QJsonArray& countries) override
    {
        if (!infoPageOpen)
            return false;
        handedToInfo.append(countries);
        return true;
    }

    void answerCountries(const Result<QList<CountryToBan>>& result)
    {
        // The result has to be added before finish(); a finished promise takes no more results.
        countries->addResult(result);
        countries->finish();
    }
    void answerBan(bool ok)
    {
        // Needs an earlier submitRoomBan, which creates the promise answered here.
        ban->addResult(ok);
        ban->finish();
    }
};

QStringList codes(const QList<CountryToBan>& list)
{
    // Keeps the order of the list, as several checks are about the order of choosing and not only
    // about which countries are chosen.
    QStringList out;
    for (const auto& c : list)
        out.append(c.code);
    return out;
}

// The folder sits beside the data directory: with /build/data the pictures go to /build/screens.
// It is created on demand because saving an image does not create its folder.
QString screensDir()
{
    QDir dir(qEnvironmentVariable("MORVEX_DATA_DIR"));
    dir.cdUp();
    dir.mkpath(QStringLiteral("screens"));
    return dir.filePath(QStringLiteral("screens"));
}

// Gives window coordinates, which mouseClick on a window expects. A 40 by 20 item at (100, 50) in
// the scene gives (120, 60).
QPoint centreOf(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

} // namespace

// Qt Test calls initTestCase once, init before each test and each of its data rows, and
// cleanupTestCase at the end. The toast and console recorders are hooked up once and emptied
// between rows, so a check sees just what its own row caused.
class TstWidgets : public QObject {
    Q_OBJECT

    QStringList m_toasts;
    QStringList m_lines;

    // The import path is where the modules compiled into the program are found. The engine must
    // outlive every item created from it, so the tests declare it before the window and the item.
    std::unique_ptr<QQmlEngine> engine()
    {
        auto e = std::make_unique<QQmlEngine>();
        e->addImportPath(QStringLiteral("qrc:/qt/qml"));
        return e;
    }

    // A view of the widgets module created from QML text inside a shown window.
    QQuickItem* create(QQmlEngine& engine, QQuickWindow& window, const QByteArray& qml)
    {
        // The component may go away when this method returns; the item it made lives on.
        QQmlComponent component(&engine);
        // The address names no real file. It gives the text a base for relative names and a name
        // in error messages.
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/View.qml")));
        // A mistake in the QML text is logged and gives null, so each caller checks the result
        // before using it.
        if (!component.isReady()) {
            qWarning() << component.errorString();
            return nullptr;
        }
        auto* item = qobject_cast<QQuickItem*>(component.create());
        // This sets the visual parent only, which puts the item into the window's scene but does
        // not make the window its owner. The caller has to delete the item.
        if (item)
            item->setParentItem(window.contentItem());
        return item;
    }

private slots:
    void initTestCase()
    {
        setConsoleSink([this](const QString& line) { m_lines.append(line); });
        // A toast is kept as its text, a bar and its background colour, so one string comparison
        // covers both. The number in the middle of the signal is ignored.
        connect(&NavigationService::instance(), &NavigationService::toastRequested, this,
                [this](const QString& text, int, const QString& background) { m_toasts.append(text + '|' + background); });
        // Fonts are registered before the first view is created, so text is measured and drawn
        // with the right families from the start.
        Fonts::install();
    }
    void init()
    {
        m_toasts.clear();
        m_lines.clear();
    }
    // The sink holds a pointer to this object, so it is removed before the object goes away.
    void cleanupTestCase() { setConsoleSink({}); }

    void svgAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("svg");
        // These 17 bytes need one padding character in Base64, and it is left off here: the 23
        // characters that remain must still decode. The name also ends in upper case, so the
        // extension test after decoding has to ignore case.
        const QString encodedSvg = QString::fromLatin1(QByteArray("flag_of_egypt.SVG").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        const QString encodedPng = QString::fromLatin1(QByteArray("photo.png").toBase64(QByteArray::Base64UrlEncoding));
        QTest::newRow("plain") << "https://cdn.example/flags/eg.svg" << true;
        QTest::newRow("upper case") << "https://cdn.example/flags/EG.SVG" << true;
        // The query is cut off before the ending is judged; the row with x.svg in the query is the
        // reverse case.
        QTest::newRow("with query") << "https://cdn.example/flags/eg.Svg?v=3&size=2" << true;
        QTest::newRow("padded blanks") << "   /uploads/eg.svg   " << true;
        QTest::newRow("relative path") << "uploads/icons/star.svg" << true;
        // The visible ending says nothing here. The last path segment up to its dot is decoded,
        // and the decoded name decides.
        QTest::newRow("encoded name") << "https://cdn.example/files/" + encodedSvg + ".bin" << true;
        QTest::newRow("encoded name, no extension") << "https://cdn.example/files/" + encodedSvg << true;
        QTest::newRow("encoded png name") << "https://cdn.example/files/" + encodedPng + ".dat" << false;
        QTest::newRow("png") << "https://cdn.example/flags/eg.png" << false;
        QTest::newRow("svg only in query") << "https://cdn.example/img?name=x.svg" << false;
        QTest::newRow("not base64") << "https://cdn.example/files/@@@.png" << false;
        // The decoded bytes do end in .svg, but the first two are not valid UTF-8, so the name is
        // refused as a whole.
        QTest::newRow("bad utf-8") << "https://cdn.example/files/" + QString::fromLatin1(QByteArray("\xff\xfe.svg").toBase64(QByteArray::Base64UrlEncoding)) + ".x" << false;
        // Nothing stands before the dot, so there is no name to decode, and .svgz itself does not
        // count as .svg.
        QTest::newRow("dot first") << "https://cdn.example/files/.svgz" << false;
        QTest::newRow("trailing slash") << "https://cdn.example/files/" << false;
        QTest::newRow("host only") << "https://cdn.example" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
        // The blanks keep this from being a proper address, yet its ending is still recognised, so
        // a failed parse must not mean a plain no.
        QTest::newRow("not a uri, svg") << "http://bad host/a b.svg" << true;
    }
    void svgAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, svg);
        // The free function and the ImageAddress method are both asked, so that C++ and other
        // callers cannot come to different answers.
        QCOMPARE(isSvgImageUrl(address), svg);
        QCOMPARE(ImageAddress::isSvg(address), svg);
    }

    void marqueeClock()
    {
        // The clock is driven by calling tick() by hand. No event loop runs in this test, so no
        // timer can add a step and the numbers are exact.
        ScrollingTextState clock;
        QSignalSpy jumps(&clock, &ScrollingTextState::jumpRequested);
        QSignalSpy scrolls(&clock, &ScrollingTextState::scrollRequested);
        // Text 200, gap 50, view 100: the list can go 350 far.
        clock.setGapWidth(50);
        // 350 is the content less the view: two copies of the text with a gap between them are 200
        // + 50 + 200 = 450 wide, less the 100 that are visible.
        clock.setMaxOffset(350);
        clock.startTimer(false, 100);
        QVERIFY(!clock.running()); // not laid out any more: nothing starts
        clock.startTimer(true, 100);
        QVERIFY(clock.running());
        QCOMPARE(clock.viewWidth(), 100.0);

        // One step moves the target from 0 to 3, and the request carries the target and a duration
        // of 100.
        clock.tick();
        QCOMPARE(clock.targetOffset(), 3.0);
        QCOMPARE(scrolls.last().at(0).toReal(), 3.0);
        QCOMPARE(scrolls.last().at(1).toInt(), 100);
        QVERIFY(jumps.isEmpty());
        clock.tick(); // the target runs on by 3 whatever the list did
        QCOMPARE(clock.targetOffset(), 6.0);

        // Near the end the list jumps back one text and one gap, then goes on.
        clock.setCurrentOffset(348);
        // The target stood at 6, so it is the reported offset of 348 that brings on the jump. One
        // text and one gap are 250 wide, so 98 shows the same picture as 348 and the jump cannot
        // be seen. The same tick then goes on to 98 + 3 = 101.
        clock.tick();
        QCOMPARE(jumps.size(), 1);
        QCOMPARE(jumps.last().at(0).toReal(), 348.0 - 250.0);
        QCOMPARE(clock.targetOffset(), 101.0);

        // Content that fits in the view stays still.
        clock.setMaxOffset(0);
        // The clock is still running at this point, so an unchanged count shows that the tick
        // itself holds back and not that the timer has stopped.
        const int before = int(scrolls.size());
        clock.tick();
        QCOMPARE(int(scrolls.size()), before);
        clock.stop();
        QVERIFY(!clock.running());
    }

    void marqueeView()
    {
        auto e = engine();
        QQuickWindow window;
        window.resize(400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* marquee = create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "ScrollingText { width: 120; height: 24; text: \"سيرة ذاتية طويلة جدا A long bio that does not fit\"; font.pixelSize: 14 }\n");
        QVERIFY(marquee);
        QCOMPARE(marquee->property("gapWidth").toReal(), 100.0); // a quarter of the window
        // Starting waits for the first frame, so the property is polled instead of being read
        // once.
        QTRY_VERIFY(marquee->property("running").toBool());
        auto* list = marquee->findChild<QQuickItem*>(QStringLiteral("scrollingTextList"));
        QVERIFY(list);
        // Six pixels are two steps of 3, which shows that the list keeps moving and did not just
        // make one step.
        QTRY_VERIFY(list->property("contentX").toReal() >= 6.0); // about 30 pixels a second
        // The item has no owner in the window, and it has to go before the window and the engine
        // do.
        delete marquee;

        // Removed before its first frame: no clock runs.
        QQuickItem* gone = create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "ScrollingText { width: 120; height: 24; text: \"bio\" }\n");
        // No events are processed between creating and deleting this item, so its first frame
        // never comes.
        QVERIFY(gone);
        auto* clock = gone->findChild<ScrollingTextState*>();
        QVERIFY(clock);
        // The clock dies with its view, but the spy keeps its count and can still be read
        // afterwards.
        QSignalSpy running(clock, &ScrollingTextState::runningChanged);
        delete gone;
        // Gives a start that was already queued the time to show itself.
        QTest::qWait(150);
        QCOMPARE(running.size(), 0);
    }

    void marqueeRestsWhileTheWindowIsAway_data()
    {
        // Minimising and hiding reach the view in different ways, and both have to stop the clock.
        QTest::addColumn<bool>("minimise");
        QTest::newRow("minimised") << true;
        QTest::newRow("hidden") << false;
    }

    void marqueeRestsWhileTheWindowIsAway()
    {
        QFETCH(bool, minimise);
        auto e = engine();
        QQuickWindow window;
        window.resize(400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A failed check returns at once, so the item is held by a smart pointer. As the last one
        // declared it is destroyed first, before the window and the engine.
        std::unique_ptr<QQuickItem> marquee(create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "ScrollingText { width: 120; height: 24; text: \"A long bio that does not fit in its row\"; font.pixelSize: 14 }\n"));
        QVERIFY(marquee);
        QTRY_VERIFY(marquee->property("running").toBool());
        auto* list = marquee->findChild<QQuickItem*>(QStringLiteral("scrollingTextList"));
        QVERIFY(list);
        if (minimise)
            window.showMinimized();
        else
            window.hide();
        QTRY_VERIFY(!marquee->property("running").toBool());
        // The offset is read after the clock has stopped, so no step can still be on its way from
        // the clock. The 300 ms that follow would hold about three steps, or 9 pixels, if it were
        // still running.
        const qreal rested = list->property("contentX").toReal();
        QTest::qWait(300);
        QCOMPARE(list->property("contentX").toReal(), rested);
        // Covers both rows, because showNormal() restores a minimised window and shows a hidden
        // one.
        window.showNormal();
        QTRY_VERIFY(marquee->property("running").toBool());
        // Two more steps past the resting place are needed, so a running flag without movement
        // would not pass.
        QTRY_VERIFY(list->property("contentX").toReal() >= rested + 6.0);
    }

    // A marquee moves only when its text does not fit, and then in steps of 3 pixels ten times a
    // second: every step redraws the whole window under GL, so an animation between steps cost a
    // frame every vsync.
    void marqueeDrawsOnlyWhatMoves_data()
    {
        // The view in the test is 200 wide; the rows lie clearly on either side of that, so small
        // differences in font metrics do not matter.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("moves");
        QTest::newRow("fits") << QStringLiteral("bio") << false;
        QTest::newRow("markup that fits") << QStringLiteral("<b>bio</b>") << false;
        QTest::newRow("too long") << QStringLiteral("<img src=x> A long bio that does not fit in its row at all") << true;
    }

    void marqueeDrawsOnlyWhatMoves()
    {
        QFETCH(QString, text);
        QFETCH(bool, moves);
        auto e = engine();
        QQuickWindow window;
        window.resize(400, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        std::unique_ptr<QQuickItem> marquee(create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "ScrollingText { width: 200; height: 24; font.pixelSize: 14 }\n"));
        QVERIFY(marquee);
        // The text is set as a property and not written into the QML source, so a row may hold
        // markup or quotes without escaping.
        marquee->setProperty("text", text);
        auto* list = marquee->findChild<QQuickItem*>(QStringLiteral("scrollingTextList"));
        QVERIFY(list);
        QTest::qWait(200); // past the first frame, when a marquee starts
        int frames = 0;
        // frameSwapped comes once for each frame the window presents, so this counts redraws
        // whatever caused them.
        connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
        // Ten steps a second give about 20 frames in two seconds. The limit of 30 leaves some
        // room, while an animation drawn at 60 frames a second would reach about 120.
        QTest::qWait(2000);
        QCOMPARE(marquee->property("running").toBool(), moves);
        if (moves) {
            QVERIFY(list->property("contentX").toReal() >= 6.0);
            QVERIFY2(frames <= 30, qPrintable(QString::number(frames)));
        } else {
            QCOMPARE(list->property("contentX").toReal(), 0.0);
            // One late frame is tolerated for a text that stands still; a second would mean that
            // something keeps asking for redraws.
            QVERIFY2(frames <= 1, qPrintable(QString::number(frames)));
        }
    }

    void pictureByAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown"); // objectName of the visible picture, "" for none
        const QString images = QDir(qEnvironmentVariable("MORVEX_SOURCE_DIR")).filePath(QStringLiteral("assets/images"));
        QTest::newRow("svg") << QUrl::fromLocalFile(images + "/flag.svg").toString() << "customImageVector";
        // A marker and not an address: the test swaps it for a picture it writes itself, as the
        // temporary folder exists only while the row runs.
        QTest::newRow("raster") << QStringLiteral("RASTER") << "customImageRaster";
        // The address is well formed but leads to no file, so neither picture may appear and the
        // view must not call itself ready.
        QTest::newRow("missing") << QUrl::fromLocalFile(images + "/nothing.png").toString() << "";
        QTest::newRow("blank") << "   " << "";
    }
    void pictureByAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        if (address == QLatin1String("RASTER")) {
            // The picture is 40 by 20 while the view is 30 by 24, so the size checks below fail if
            // an item takes the size of its source.
            QImage png(40, 20, QImage::Format_ARGB32);
            png.fill(Qt::blue);
            QVERIFY(png.save(dir.filePath("p.png")));
            address = QUrl::fromLocalFile(dir.filePath("p.png")).toString();
        }
        auto e = engine();
        QQuickWindow window;
        window.resize(200, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* picture = create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "CustomImage { width: 30; height: 24 }\n");
        QVERIFY(picture);
        picture->setProperty("address", address);
        // Checked before loading has finished: the view keeps its place in the layout whether or
        // not a picture arrives.
        QCOMPARE(picture->size(), QSizeF(30, 24));
        if (shown.isEmpty()) {
            // There is no signal for a picture that never comes, so the test waits a moment and
            // then checks that nothing was shown.
            QTest::qWait(200);
            QVERIFY(!picture->property("ready").toBool());
        } else {
            QTRY_VERIFY(picture->property("ready").toBool());
        }
        // Both child items exist in every case, and at most one is visible. With an empty expected
        // name neither matches, so both must be hidden.
        for (const QString& name : {QStringLiteral("customImageVector"), QStringLiteral("customImageRaster")}) {
            auto* image = picture->findChild<QQuickItem*>(name);
            QVERIFY(image);
            QCOMPARE(image->isVisible(), name == shown);
            QCOMPARE(image->size(), QSizeF(30, 24));
        }
        delete picture;
    }

    void tintedIcon()
    {
        auto e = engine();
        QQuickWindow window;
        window.resize(100, 100);
        window.setColor(Qt::white);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* icon = create(*e, window, "import QtQuick\n" "import Morvex.Widgets\n" "SvgIcon { width: 48; height: 48; color: \"#E81123\"; source: Assets.url(\"assets/images/cancel.svg\") }\n");
        QVERIFY(icon);
        // Read straight after creation with no waiting, so the icon must have judged its source by
        // then.
        QVERIFY(icon->property("valid").toBool());
        QTest::qWait(50);
        // The icon covers 0 to 48 in both directions. The first point is in the left part of the
        // disc, the second is its centre and the third lies outside the icon.
        const QImage shot = window.grabWindow();
        QCOMPARE(shot.pixelColor(8, 24), QColor(0xE8, 0x11, 0x23)); // the disc takes the colour
        QCOMPARE(shot.pixelColor(24, 24), QColor(Qt::white));       // the cross cut out of it
        QCOMPARE(shot.pixelColor(90, 90), QColor(Qt::white));    // outside stays clear
        // A source without a file has to clear the flag at once instead of leaving the previous
        // icon marked as valid.
        icon->setProperty("source", Assets::url(QStringLiteral("assets/images/none.svg")));
        QVERIFY(!icon->property("valid").toBool());
        delete icon;
    }

    void fontsAndAssets()
    {
        // Every family a view can ask for must be registered, as Qt quietly puts another font in
        // place of an unknown one.
        const QStringList known = QFontDatabase::families();
        for (const QString& family : {Fonts::condensedFamily(), Fonts::robotoFamily(), Fonts::rubikFamily(), Fonts::tahomaFamily()})
            QVERIFY2(known.contains(family), qPrintable(family));
        QCOMPARE(Fonts::condensedFamily(), QStringLiteral("Roboto Condensed"));
        QCOMPARE(Fonts::robotoFamily(), QStringLiteral("Roboto"));
        // Roboto has to name the emoji font as a substitute, so that characters it lacks are
        // looked up there.
        QVERIFY(QFont::substitutes(Fonts::robotoFamily()).contains(QStringLiteral("Noto Color Emoji"), Qt::CaseInsensitive));

        // An emoji in a Roboto text is drawn in colour.
        auto e = engine();
        QQuickWindow window;
        window.resize(80, 60);
        window.setColor(Qt::white);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* text = create(*e, window, "import QtQuick\nimport Morvex.Widgets\n"
                                               "Text { text: \"\U0001F600\"; font.family: Fonts.roboto; font.pixelSize: 40 }\n");
        QVERIFY(text);
        QTest::qWait(50);
        const QImage shot = window.grabWindow();
        // Black text smoothed in greys on white has a saturation of 0, so a strongly saturated
        // pixel can only come from a coloured glyph. The scan stops at the first one.
        bool coloured = false;
        for (int y = 0; y < shot.height() && !coloured; ++y) {
            for (int x = 0; x < shot.width() && !coloured; ++x)
                coloured = shot.pixelColor(x, y).hsvSaturation() > 150;
        }
        QVERIFY(coloured);
        delete text;

        // The folder need not exist, because only the composed path is compared.
        Assets::setDataDir(QStringLiteral("/data"));
        QCOMPARE(Assets::filePath(QStringLiteral("assets/images/x.svg")), QStringLiteral("/data/assets/images/x.svg"));
        // A leading slash is dropped, so both spellings lead to the same file and neither is taken
        // from the root of the disk.
        QCOMPARE(Assets::filePath(QStringLiteral("/assets/images/x.svg")), QStringLiteral("/data/assets/images/x.svg"));
        QCOMPARE(Assets::filePath(QStringLiteral("../secret")), QString());
        // The first step up only cancels "assets"; the second leaves the data folder. The path
        // therefore has to be judged after its dots are resolved, and the result is empty.
        QCOMPARE(Assets::filePath(QStringLiteral("assets/../../secret")), QString());
        QVERIFY(Assets::url(QString()).isEmpty());
        // The data folder is shared by the whole program, so the changed value is cleared before
        // other tests ask for assets.
        Assets::setDataDir(QString());
    }

    // A view or service that names a picture or sound of the project's own finds it: a missing file
    // shows an empty place or plays nothing, with no error anywhere.
    void everyNamedAssetExists()
    {
        const QDir source(qEnvironmentVariable("MORVEX_SOURCE_DIR"));
        QVERIFY(source.exists(QStringLiteral("assets")));
        // Finds quoted names that begin with assets/, with or without a leading slash; the capture
        // leaves the slash out, so "/assets/images/flag.svg" gives assets/images/flag.svg. Names
        // with a percent sign, an angle bracket or a star are placeholders or patterns and do not
        // match.
        static const QRegularExpression named(QStringLiteral("\"/?(assets/[^\"%<>*]+)\""));
        QStringList missing;
        int checked = 0;
        QDirIterator it(source.filePath(QStringLiteral("app")), {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& m : named.globalMatch(text)) {
                const QString asset = m.captured(1);
                // A bare folder or a shortened name in a comment is no file name, and it is not
                // counted either.
                if (asset.endsWith(QLatin1Char('/')) || asset.contains(QLatin1String("...")))
                    continue;
                ++checked;
                // Failures are gathered and not reported one at a time, so a single run lists
                // every wrong name with the source file that holds it.
                if (!source.exists(asset))
                    missing << source.relativeFilePath(file.fileName()) + QStringLiteral(": ") + asset;
            }
        }
        // With a wrong folder or a broken pattern the list of absent files would be empty as well,
        // so a minimum count keeps the test from passing without having read anything.
        QVERIFY2(checked > 50, "the scan found too few names to be reading the views");
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    void countryBanLoadsAndSaves()
    {
        auto controller = std::make_shared<FakeController>();
        // The dialog state deletes itself after closing, so the test watches it through a QPointer
        // and does not delete it.
        QPointer<CountryBanDialogState> state = new CountryBanDialogState(controller, QStringLiteral("room-9"));
        // Checks the consistency of the model's signals and rows each time the selection changes,
        // and reports a breach as a test failure.
        QAbstractItemModelTester tester(state->selected(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Taken now, because the state may already be gone when the future finishes.
        QFuture<void> closed = state->closedFuture();
        state->loadData();
        QVERIFY(state->loading());
        state->save(); // disabled while loading
        QVERIFY(controller->submitted.isEmpty());
        controller->answerCountries(Result<QList<CountryToBan>>::success(kCountries));
        // The answer reaches the state through the event loop, so the change is waited for.
        QTRY_VERIFY(!state->loading());
        QCOMPARE(state->countries(), kCountries);

        // Saving with nothing chosen sends an empty list.
        QSignalSpy closes(state.data(), &CountryBanDialogState::closeRequested);
        state->save();
        // One call with an empty list, which is how a room's bans are all lifted; the outer list
        // would be empty if save() had sent nothing.
        QCOMPARE(controller->submitted, QList<QStringList>{QStringList{}});
        QCOMPARE(controller->submittedRooms, QStringList{"room-9"});
        // A refused save shows the error toast, but it still closes the dialog and reloads the
        // first page of banned users.
        controller->answerBan(false);
        QTRY_COMPARE(closes.size(), 1);
        QCOMPARE(m_toasts, QStringList{"حدث خطأ ما|#9e9e9e"});
        QCOMPARE(controller->bannedPages, QList<int>{1});
        QTRY_VERIFY(closed.isFinished());
        QTRY_VERIFY(state.isNull());
    }

    void countryBanRefreshesTheHub_data()
    {
        QTest::addColumn<bool>("hubOpen");
        QTest::addColumn<bool>("infoPageOpen");
        QTest::addColumn<int>("handed");
        QTest::newRow("hub and info page") << true << true << 1;
        QTest::newRow("hub only") << true << false << 0;
        // The info page is open here but the hub is not: with no room details to reload there is
        // nothing to hand over, so the count is 0 in spite of the open page.
        QTest::newRow("nothing open") << false << true << 0;
    }
    void countryBanRefreshesTheHub()
    {
        QFETCH(bool, hubOpen);
        QFETCH(bool, infoPageOpen);
        QFETCH(int, handed);
        auto controller = std::make_shared<FakeController>();
        controller->hubOpen = hubOpen;
        controller->infoPageOpen = infoPageOpen;
        // The list is built by the test as the server's answer, so the check below can tell
        // whether the info page got the reloaded details unchanged.
        const QJsonArray banned{QJsonObject{{"countryCode", "EG"}}, QJsonObject{{"countryCode", "MA"}}};
        controller->roomDetails = QJsonObject{{"bannedCountries", banned}};
        auto* state = new CountryBanDialogState(controller, QStringLiteral("r1"));
        state->loadData();
        controller->answerCountries(Result<QList<CountryToBan>>::success(kCountries));
        QTRY_VERIFY(!state->loading());
        // Chosen in the reverse of the list order. The codes must be sent as chosen, MA before EG,
        // and not sorted back.
        state->setSelection({kCountries.at(4), kCountries.at(0)});
        state->save();
        QCOMPARE(controller->submitted, (QList<QStringList>{{"MA", "EG"}}));
        controller->answerBan(true);
        QTRY_COMPARE(m_toasts, QStringList{"تم حظر الدول بنجاح|#9e9e9e"});
        // Both have to be open: the hub supplies the details and the info page takes them.
        QCOMPARE(int(controller->handedToInfo.size()), infoPageOpen && hubOpen ? 1 : 0);
        if (handed)
            QCOMPARE(controller->handedToInfo.first(), banned);
        // The banned users are reloaded once, whichever pages were open.
        QCOMPARE(controller->bannedPages, QList<int>{1});
    }

    void countryListFailureKeepsLoading()
    {
        auto controller = std::make_shared<FakeController>();
        QPointer<CountryBanDialogState> state = new CountryBanDialogState(controller, QStringLiteral("r1"));
        state->loadData();
        controller->answerCountries(Result<QList<CountryToBan>>::failure(QStringLiteral("offline")));
        // Nothing is expected to change, so there is no condition to wait for; the pause lets the
        // failure arrive before the state is checked.
        QTest::qWait(20);
        // After a failed load the dialog stays in its loading state, which keeps save() blocked:
        // with no list there was nothing to choose from. Cancelling is the way out.
        QVERIFY(state->loading());
        state->save();
        QVERIFY(controller->submitted.isEmpty());
        state->cancel();
        QTRY_VERIFY(state.isNull());
        // A cancelled dialog changed nothing, so the banned users are not fetched again.
        QVERIFY(controller->bannedPages.isEmpty());
    }

    void selectorWorksOnACopy()
    {
        auto controller = std::make_shared<FakeController>();
        auto* state = new CountryBanDialogState(controller, QStringLiteral("r1"));
        state->loadData();
        controller->answerCountries(Result<QList<CountryToBan>>::success(kCountries));
        QTRY_VERIFY(!state->loading());
        state->setSelection({kCountries.at(3)});

        // The selector begins with a copy of the dialog's selection, so JO is ticked already, and
        // nothing goes back to the dialog before confirm().
        CountrySelector* selector = state->showCountrySelector();
        QAbstractItemModelTester tester(selector->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(selector->rows()->count(), 5);
        QCOMPARE(selector->rows()->data(selector->rows()->index(0), CountryListModel::LabelRole).toString(), QStringLiteral("مصر (EG)"));
        QCOMPARE(selector->rows()->data(selector->rows()->index(3), CountryListModel::CheckedRole).toBool(), true);
        // The copy goes from JO to JO, EG, then JO, EG, SA, then back to JO, EG, and in the end
        // holds EG alone.
        selector->setChecked(0, true);
        selector->setChecked(1, true);
        selector->setChecked(1, false);
        selector->setChecked(3, false);
        // A globally banned country can be found but never chosen.
        selector->setSearchText(QStringLiteral(" إسرائيل "));
        // The blanks around the search text are ignored, or the name would not be found.
        QCOMPARE(selector->rows()->count(), 1);
        QVERIFY(selector->rows()->data(selector->rows()->index(0), CountryListModel::GloballyBannedRole).toBool());
        // The index counts the visible rows, so 0 now means the single match and not EG. That
        // country is globally banned, so the tick is ignored and the copy still holds EG alone,
        // although EG is filtered out of view.
        selector->setChecked(0, true);
        QCOMPARE(codes(selector->copy()), QStringList{"EG"});
        // Codes are not searched; a name that matches nothing gives an empty list.
        selector->setSearchText(QStringLiteral("EG"));
        // The label does show the code in brackets, so the search must look at the name and not at
        // the label.
        QCOMPARE(selector->rows()->count(), 0);
        selector->setSearchText(QStringLiteral("ال"));
        // Three names contain these two letters, and they keep the order of the full list.
        QCOMPARE(codes(selector->rows()->countries()), (QStringList{"SA", "JO", "MA"}));

        // Cancel: the chips stay exactly as before.
        selector->cancel();
        QCOMPARE(codes(state->selection()), QStringList{"JO"});

        // Confirm: the copy in the order chosen.
        selector = state->showCountrySelector();
        // A new selector starts from the dialog's selection again, with nothing left of the
        // cancelled changes or the search text. JO is there first, and MA and EG are added behind
        // it.
        selector->setChecked(4, true);
        selector->setChecked(0, true);
        selector->confirm();
        QCOMPARE(codes(state->selection()), (QStringList{"JO", "MA", "EG"}));
        // The index is a position in the selection: 1 is MA, and the others keep their order.
        state->removeSelected(1);
        QCOMPARE(codes(state->selection()), (QStringList{"JO", "EG"}));
        // Closing also disposes of the state, which the test does not own.
        state->cancel();
    }

    void countryBanView()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQuickWindow window;
        window.resize(1002, 644);
        window.setColor(QColor(0xE8, 0xEE, 0xF6));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto controller = std::make_shared<FakeController>();
        QPointer<CountryBanDialogState> state = new CountryBanDialogState(controller, QStringLiteral("r1"));
        state->loadData();

        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Widgets/CountryBanDialog.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // The dialog and the parent are given at creation, so they are set before the first
        // bindings are evaluated. Setting them afterwards would let the view start with a null
        // dialog.
        std::unique_ptr<QObject> popup(component.createWithInitialProperties(
            {{"dialog", QVariant::fromValue<QObject*>(state.data())}, {"parent", QVariant::fromValue<QObject*>(window.contentItem())}}));
        QVERIFY2(popup, qPrintable(component.errorString()));
        // The popup is known here only as a QObject, so open() is called by name and its
        // properties are read the same way.
        QVERIFY(QMetaObject::invokeMethod(popup.get(), "open"));
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* save = popup->findChild<QQuickItem*>(QStringLiteral("countryBanSave"));
        auto* spinner = popup->findChild<QQuickItem*>(QStringLiteral("countryBanSpinner"));
        QVERIFY(save && spinner);
        // The list has not been answered yet, so the view must show the same block on saving that
        // the state keeps.
        QVERIFY(!save->isEnabled());
        QVERIFY(spinner->isVisible());

        controller->answerCountries(Result<QList<CountryToBan>>::success(kCountries));
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(!spinner->isVisible());
        state->setSelection({kCountries.at(0), kCountries.at(1), kCountries.at(3)});
        // Leaves time for the new chips to be laid out and drawn before the picture is taken.
        QTest::qWait(50);
        // The picture is written for a person to look at; the test checks that it could be saved,
        // not what it shows.
        QVERIFY(window.grabWindow().save(QDir(screensDir()).filePath(QStringLiteral("country_ban_dialog.png"))));

        // "إختر الدول" opens the selector above it.
        auto* choose = popup->findChild<QQuickItem*>(QStringLiteral("countryBanChoose"));
        // A real click goes through the window, so it also proves that the button can be reached
        // and is not covered.
        QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(choose));
        QObject* selectorView = nullptr;
        // The selector's view appears after the click, so the search is repeated until it is
        // found. The extra brackets keep the assignment inside the macro a single expression.
        QTRY_VERIFY((selectorView = window.contentItem()->findChild<QObject*>(QStringLiteral("countrySelectorDialog"))));
        QTRY_VERIFY(selectorView->property("opened").toBool());
        QTest::qWait(50);
        QVERIFY(window.grabWindow().save(QDir(screensDir()).filePath(QStringLiteral("country_selector.png"))));
        auto* confirm = selectorView->findChild<QQuickItem*>(QStringLiteral("countrySelectorConfirm"));
        QVERIFY(confirm);
        // The tick is made on the selector object behind the view, which avoids depending on where
        // a row lies in the list.
        auto* selector = selectorView->property("selector").value<CountrySelector*>();
        QVERIFY(selector);
        selector->setChecked(4, true);
        QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(confirm));
        // MA was ticked last, so it stands behind the three countries that were already chosen.
        QTRY_COMPARE(codes(state->selection()), (QStringList{"EG", "SA", "JO", "MA"}));

        // Cancel closes the dialog and completes it.
        auto* cancel = popup->findChild<QQuickItem*>(QStringLiteral("countryBanCancel"));
        // The selector has to be gone first, because while it lies above the dialog it could take
        // the click meant for the cancel button.
        QTRY_VERIFY(!window.contentItem()->findChild<QObject*>(QStringLiteral("countrySelectorDialog")));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(cancel));
        // The state goes first and the view follows it by closing; nothing may have been sent on
        // the way.
        QTRY_VERIFY(state.isNull());
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(controller->submitted.isEmpty());
    }

    void showRegistersTheDialog()
    {
        // The spy is set up before show(), which asks for the dialog during the call itself, as
        // the count is read right after it.
        QSignalSpy asked(&NavigationService::instance(), &NavigationService::dialogRequested);
        auto controller = std::make_shared<FakeController>();
        QFuture<void> closed = CountryBanDialog::show(controller, QStringLiteral("r5"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toString(), CountryBanDialog::kDialogName);
        // The request carries a name, and the registry turns that name into the view to load, so
        // the two have to agree.
        QCOMPARE(DialogRegistry::instance().viewFor(CountryBanDialog::kDialogName),
                 QUrl(QStringLiteral("qrc:/qt/qml/Morvex/Widgets/CountryBanDialog.qml")));
        QVERIFY(controller->countries); // loading started
        // The country list is still unanswered here. Closing from outside must complete the future
        // all the same, or a caller waiting for the dialog would wait forever.
        NavigationService::instance().closeDialogs();
        QTRY_VERIFY(closed.isFinished());
    }
};

// Windows, fonts and pictures need a GUI application, so this uses the full main and not the
// guiless one.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
