/*
 * Checks the room theme catalog, its colour maths and the system bar style against literal
 * expected values. A preset is looked up by id, its derived colours are compared with the table,
 * and further tests go from a stored room through theme id and stored colour texts to the final
 * chrome colours. Most tests are table driven: a slot ending in _data fills rows that the slot of
 * the same name fetches by column name. Preset 19 is the hub of the rules, since an absent or
 * unknown id ends there. The tests share no mutable state, so they need no particular order.
 */
#include "core/model/room_model.h"
#include "core/theme/room_theme_catalog.h"
#include "core/theme/room_theme_colors.h"
#include "core/theme/room_system_ui_style.h"

#include <QtTest/QTest>

// Test columns carry their values through the meta-type system, and the optional id is used as a
// column type below. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Expected colours come from an independent HSL/mix computation, rounded to 8 bits, so one step
// of rounding difference per channel is allowed.
bool near(const QColor& actual, QRgb expected, int tolerance = 1)
{
    // rgba() reduces the colour to 8 bits per channel before the comparison. With the default
    // tolerance an expected 0xB4 accepts 0xB3 to 0xB5 and refuses 0xB6, and alpha is held to the
    // same limit.
    const QRgb a = actual.rgba();
    return qAbs(qAlpha(a) - qAlpha(expected)) <= tolerance && qAbs(qRed(a) - qRed(expected)) <= tolerance
        && qAbs(qGreen(a) - qGreen(expected)) <= tolerance && qAbs(qBlue(a) - qBlue(expected)) <= tolerance;
}

// Pads to eight digits so that a zero alpha stays visible in a failure message. The upper-casing
// also reaches the prefix: 0xffd14e00 is printed as 0XFFD14E00.
QString hex(const QColor& c) { return QStringLiteral("0x%1").arg(c.rgba(), 8, 16, QLatin1Char('0')).toUpper(); }

// A macro rather than a function, so that a failure names the calling line and the text of the
// expression. QVERIFY2 returns from the enclosing function, so use this directly in a test slot.
// The actual argument is expanded more than once and should have no side effects.
#define COMPARE_COLOR(actual, expected)                                                                            \
    QVERIFY2(near((actual), (expected)),                                                                           \
             qPrintable(QStringLiteral("%1: got %2, expected %3").arg(QLatin1String(#actual), hex(actual),         \
                                                                      hex(QColor::fromRgba(expected)))))

// Both constants carry full alpha, so comparing them with rgba() also proves that a text colour is
// opaque.
const QRgb kWhite = 0xFFFFFFFF;
const QRgb kBlack = 0xFF000000;

// Passing std::nullopt builds a room with no stored theme, which is a different case from a stored
// 0 even though both end at preset 19.
RoomModel roomWith(std::optional<qint64> themeId)
{
    RoomModel room;
    room.id = QStringLiteral("r1");
    room.insideStyle.themeId = themeId;
    return room;
}

} // namespace

// Column names and types in a _data slot must match the QFETCH lines of its partner, because they
// are resolved at run time and a mismatch stops the test rather than the build.
class TestCoreTheme : public QObject {
    Q_OBJECT
private slots:
    void textColourOfEveryPreset_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("white");
        // These six ids have black text and the other eighteen have white. Id 4 is in the list, so
        // its row expects white to be false; id 6 is not, so its row expects true.
        const QList<int> black = {19, 4, 5, 7, 10, 20};
        for (int id = 1; id <= 24; ++id)
            QTest::addRow("theme %d", id) << id << !black.contains(id);
    }
    void textColourOfEveryPreset()
    {
        QFETCH(int, id);
        QFETCH(bool, white);
        const RoomThemePreset& preset = RoomThemeCatalog::byId(id);
        // The id is compared first because an unknown id answers with preset 19. Without that
        // check a lost preset 4 would still pass the colour check, as 19 has black text too.
        QCOMPARE(preset.id(), id);
        QCOMPARE(preset.fontColor().rgba(), white ? kWhite : kBlack);
        QCOMPARE(preset.hasPattern(), id != 19);
    }

    void darkTestEdges()
    {
        // Theme 5 sits just on the light side; theme 23 is light but keeps white text.
        QVERIFY(!room_theme_colors::isDark(QColor::fromRgba(0xFFA59D97)));
        // The light side begins where (l + 0.05) squared exceeds 0.15, at l of about 0.3373. This
        // colour has l of about 0.3435, which gives 0.3935 squared, or 0.1548. That is light by
        // less than 0.005, so a small change in the luminance formula shows up here.
        const double l = room_theme_colors::relativeLuminance(QColor::fromRgba(0xFFA59D97));
        QVERIFY((l + 0.05) * (l + 0.05) - 0.15 < 0.005);
        QVERIFY(!room_theme_colors::isDark(QColor::fromRgba(0xFFE2B554)));
        QCOMPARE(RoomThemeCatalog::byId(23).fontColor().rgba(), kWhite);
        // The far ends of the scale: black gives 0.05 squared, or 0.0025, well under 0.15, and
        // white gives 1.05 squared, or 1.1025, well over it.
        QVERIFY(room_theme_colors::isDark(QColor(Qt::black)));
        QVERIFY(!room_theme_colors::isDark(QColor(Qt::white)));
    }

    void derivedColours_data()
    {
        // The stream order in each row below has to follow this column order. Eight of the columns
        // have the same type, so two swapped values would compile and show up just as wrong
        // colours.
        QTest::addColumn<int>("id");
        QTest::addColumn<QRgb>("border");
        QTest::addColumn<QRgb>("welcome");
        QTest::addColumn<QRgb>("canvasTop");
        QTest::addColumn<QRgb>("canvasBottom");
        QTest::addColumn<QRgb>("softShape");
        QTest::addColumn<QRgb>("accentShape");
        QTest::addColumn<QRgb>("notificationBackground");
        QTest::addColumn<QRgb>("notificationBorder");
        QTest::addColumn<QRgb>("notificationShadow");
        QTest::addColumn<QRgb>("notificationSecondaryText");
        // default theme: general factors, black text
        QTest::newRow("19") << 19 << 0xFFB4B4B4u << 0xFFB4B4B4u << 0xFFF8F8F8u << 0xFFF5F5F5u << 0xFFEEEEEEu
                            << 0xFFC4C4C4u << 0xFFF6F6F6u << 0xFFDDDDDDu << 0x2EB4B4B4u << 0xB8000000u;
        // always-white text on a saturated base
        QTest::newRow("2") << 2 << 0xFFD14E00u << kWhite << 0xFFFFDCC7u << 0xFFFFCAABu << 0xFFFFA570u << 0xFFE05E12u
                           << 0xFFFFD2B7u << 0xFFD96E2Eu << 0x42000000u << 0xC7FFFFFFu;
        // stronger tints, black text
        QTest::newRow("5") << 5 << 0xFF736A63u << 0xFF736A63u << 0xFFDBD8D5u << 0xFFCBC6C3u << 0xFFB3ADA8u
                           << 0xFF7C736Du << 0xFFD2CECBu << 0xFFC0BCB9u << 0x2E736A63u << 0xB8000000u;
        // stronger tints, white text
        QTest::newRow("18") << 18 << 0xFF295A80u << kWhite << 0xFFACCBE4u << 0xFF8FBADBu << 0xFF609CCCu
                            << 0xFF2F638Cu << 0xFF9BC1DFu << 0xFF507897u << 0x42000000u << 0xC7FFFFFFu;
        // light base forced to white text
        QTest::newRow("23") << 23 << 0xFFB2831Eu << kWhite << 0xFFF7EACFu << 0xFFF3E0B7u << 0xFFEACA84u
                            << 0xFFC1932Fu << 0xFFF5E4C1u << 0xFFC09947u << 0x42000000u << 0xC7FFFFFFu;
        // Black-text rows repeat the border as the welcome colour and use it again for the shadow
        // with alpha 0x2E. White-text rows have a white welcome colour and a black shadow with
        // alpha 0x42. Secondary text is the text colour itself with alpha 0xB8 for black and 0xC7
        // for white.
        QTest::newRow("4") << 4 << 0xFFC39808u << 0xFFC39808u << 0xFFFDF0C8u << 0xFFFCE9ACu << 0xFFF9DA71u
                           << 0xFFD4A818u << 0xFFFCECB8u << 0xFFE4D090u << 0x2EC39808u << 0xB8000000u;
        // A neutral base stays neutral through every step, so the three channels are equal in each
        // opaque colour of this row.
        QTest::newRow("3 dark grey") << 3 << 0xFF171717u << kWhite << 0xFFCCCCCCu << 0xFFB3B3B3u << 0xFF7D7D7Du
                                     << 0xFF272727u << 0xFFBEBEBEu << 0xFF414141u << 0x42000000u << 0xC7FFFFFFu;
    }
    // The borders in the table lie 0.2 of lightness below the base: for theme 19, 0xE7 is 231,
    // less 0.2 * 255 = 51 gives 180, or 0xB4. The canvas top mixes the base into white, 28% for
    // theme 2 (green 130 gives 255 - 125 * 0.28 = 220, or 0xDC) and 40% for theme 5 (red 165 gives
    // 255 - 90 * 0.4 = 219, or 0xDB).
    void derivedColours()
    {
        QFETCH(int, id);
        const RoomThemePreset& p = RoomThemeCatalog::byId(id);
        QCOMPARE(p.id(), id);
        QFETCH(QRgb, border);
        COMPARE_COLOR(p.borderColor(), border);
        QFETCH(QRgb, welcome);
        QFETCH(QRgb, canvasTop);
        QFETCH(QRgb, canvasBottom);
        QFETCH(QRgb, softShape);
        QFETCH(QRgb, accentShape);
        QFETCH(QRgb, notificationBackground);
        QFETCH(QRgb, notificationBorder);
        QFETCH(QRgb, notificationShadow);
        QFETCH(QRgb, notificationSecondaryText);
        // The first colour that is off ends the slot for this row, so the ones after it go
        // unreported until it is put right.
        COMPARE_COLOR(p.welcomeColor(), welcome);
        COMPARE_COLOR(p.canvasTopColor(), canvasTop);
        COMPARE_COLOR(p.canvasBottomColor(), canvasBottom);
        COMPARE_COLOR(p.softShapeColor(), softShape);
        COMPARE_COLOR(p.accentShapeColor(), accentShape);
        COMPARE_COLOR(p.notificationBackgroundColor(), notificationBackground);
        COMPARE_COLOR(p.notificationBorderColor(), notificationBorder);
        COMPARE_COLOR(p.notificationShadowColor(), notificationShadow);
        COMPARE_COLOR(p.notificationSecondaryTextColor(), notificationSecondaryText);

        // Exact comparison is right here, unlike above: both sides come from the same preset, so
        // no rounding difference can arise. Both backgrounds of a preset's chrome are its plain
        // base colour.
        const RoomThemeChromeColors chrome = p.chromeColors();
        QCOMPARE(chrome.background1Color, p.baseColor());
        QCOMPARE(chrome.background2Color, p.baseColor());
        QCOMPARE(chrome.borderColor, p.borderColor());
        QCOMPARE(chrome.fontColor, p.fontColor());
        QCOMPARE(chrome.welcomeColor, p.welcomeColor());
    }

    void shiftLightnessKeepsAlphaAndClamps()
    {
        // A lightness of 10/255 is about 0.04, and taking 0.2 away would make it negative, so the
        // result has to stop at black instead of wrapping or turning invalid.
        const QColor c = room_theme_colors::shiftLightness(QColor(10, 10, 10, 128), -0.2);
        QCOMPARE(c.alpha(), 128);
        // rgb() reports full alpha whatever the colour holds, which is why alpha is checked on its
        // own above.
        QCOMPARE(c.rgb(), qRgb(0, 0, 0));
        // The upper limit: white already has lightness 1, so adding 0.3 must leave it unchanged.
        QCOMPARE(room_theme_colors::shiftLightness(QColor(Qt::white), 0.3).rgb(), qRgb(255, 255, 255));
    }

    void byId_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QRgb>("base");
        // An absent id, zero, a negative id and an id above 24 all have to give the default preset
        // instead of failing, since the id comes from stored data.
        QTest::newRow("absent") << std::optional<qint64>() << 19 << 0xFFE7E7E7u;
        QTest::newRow("0") << std::optional<qint64>(0) << 19 << 0xFFE7E7E7u;
        QTest::newRow("-3") << std::optional<qint64>(-3) << 19 << 0xFFE7E7E7u;
        QTest::newRow("19") << std::optional<qint64>(19) << 19 << 0xFFE7E7E7u;
        QTest::newRow("25") << std::optional<qint64>(25) << 19 << 0xFFE7E7E7u;
        // An id that does not fit in 32 bits, to show that the lookup takes the whole 64-bit
        // range.
        QTest::newRow("huge") << std::optional<qint64>(Q_INT64_C(1) << 40) << 19 << 0xFFE7E7E7u;
        QTest::newRow("20") << std::optional<qint64>(20) << 20 << 0xFFF3A7C8u;
        QTest::newRow("1") << std::optional<qint64>(1) << 1 << 0xFF9B8074u;
        // The highest known id, paired with the row for 25 to pin the upper edge of the range.
        QTest::newRow("24") << std::optional<qint64>(24) << 24 << 0xFF1F7895u;
    }
    void byId()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(int, expected);
        QFETCH(QRgb, base);
        const RoomThemePreset& p = RoomThemeCatalog::byId(id);
        QCOMPARE(p.id(), expected);
        QCOMPARE(p.baseColor().rgba(), base);
        if (expected == 19) {
            // Addresses are compared, not values: the fallback has to hand out the one default
            // preset object rather than an equal copy.
            QCOMPARE(&p, &RoomThemeCatalog::defaultPreset());
            QCOMPARE(p.label(), QStringLiteral("افتراضي"));
            QVERIFY(!p.pattern().has_value());
        } else {
            // Among the presets looked up here, the default is the one with a label of its own;
            // the others leave it empty.
            QVERIFY(p.label().isEmpty());
        }
        if (expected == 20)
            QCOMPARE(p.pattern(), std::optional<RoomThemePattern>(RoomThemePattern::mosaic));
    }

    void themeIdFromRoom_data()
    {
        // Two results are kept apart: themeId is the number taken from the room, and presetId is
        // the preset that number leads to. They differ for an unknown id.
        QTest::addColumn<bool>("hasRoom");
        QTest::addColumn<std::optional<qint64>>("stored");
        QTest::addColumn<qint64>("themeId");
        QTest::addColumn<int>("presetId");
        QTest::newRow("no room") << false << std::optional<qint64>() << qint64(19) << 19;
        QTest::newRow("no theme") << true << std::optional<qint64>() << qint64(19) << 19;
        QTest::newRow("0") << true << std::optional<qint64>(0) << qint64(19) << 19;
        QTest::newRow("negative") << true << std::optional<qint64>(-4) << qint64(19) << 19;
        // A positive id is not checked against the catalog at this stage. 30 is returned as 30,
        // and the fall to preset 19 happens in the preset lookup. Zero and negative ids are
        // already replaced by 19 here.
        QTest::newRow("unknown passes through") << true << std::optional<qint64>(30) << qint64(30) << 19;
        QTest::newRow("7") << true << std::optional<qint64>(7) << qint64(7) << 7;
    }
    void themeIdFromRoom()
    {
        QFETCH(bool, hasRoom);
        QFETCH(std::optional<qint64>, stored);
        QFETCH(qint64, themeId);
        QFETCH(int, presetId);
        const RoomModel room = roomWith(stored);
        // The room is built in either case; the null pointer alone stands for having no room.
        const RoomModel* ptr = hasRoom ? &room : nullptr;
        QCOMPARE(RoomThemeCatalog::themeIdFromRoom(ptr), themeId);
        QCOMPARE(RoomThemeCatalog::presetForRoom(ptr).id(), presetId);
        // The layout follows the preset that is really used, not the raw number: id 30 differs
        // from 19 but resolves to it, so it gets the plain layout.
        QCOMPARE(RoomThemeCatalog::usesDecoratedMessageLayout(themeId), presetId != 19);
    }

    void decoratedLayout()
    {
        for (int id = 1; id <= 24; ++id)
            QCOMPARE(RoomThemeCatalog::usesDecoratedMessageLayout(id), id != 19);
        // Ids outside 1 to 24 must not count as decorated merely because they are not 19.
        for (qint64 id : {qint64(0), qint64(-1), qint64(25), qint64(30)})
            QVERIFY(!RoomThemeCatalog::usesDecoratedMessageLayout(id));
    }

    void selectablePresetsAreFreshCopies()
    {
        QList<RoomThemePreset> first = RoomThemeCatalog::selectablePresets();
        const QList<RoomThemePreset> second = RoomThemeCatalog::selectablePresets();
        QCOMPARE(first.size(), 24);
        QCOMPARE(second.size(), 24);
        // QList shares its buffer between copies, so a cached list returned by value would give
        // equal pointers here. constData() is used because data() on a non-const list may detach
        // and hide the sharing.
        QVERIFY(first.constData() != second.constData());
        QList<int> ids;
        for (const auto& p : second)
            ids.append(p.id());
        // The default comes first and the rest follow in ascending order with 19 left out of its
        // usual place: 19, 1, 2 and so on to 18, then 20 to 24.
        QList<int> expected = {19};
        for (int id = 1; id <= 24; ++id)
            if (id != 19)
                expected.append(id);
        QCOMPARE(ids, expected);
        // Emptying one returned list must affect neither the next list nor the lookup by id.
        first.clear();
        QCOMPARE(RoomThemeCatalog::selectablePresets().size(), 24);
        QCOMPARE(RoomThemeCatalog::byId(20).id(), 20);
    }

    void parseStoredColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRgb>("expected");
        // The fallback has three distinct channels, so it cannot be mistaken for a parsed black or
        // white.
        const QRgb fb = 0xFF123456;
        QTest::newRow("plain") << "10|20|30" << 0xFF0A141Eu;
        // Blanks around a part are dropped, and parts after the third are ignored.
        QTest::newRow("blanks and a fourth part") << " 1 | 2 | 3 | 9 " << 0xFF010203u;
        // A channel keeps the low eight bits of its number instead of clamping: 300 - 256 = 44,
        // which is 0x2C. By the same rule -1 gives 0xFF and 256 gives 0.
        QTest::newRow("wraps 300") << "300|0|0" << 0xFF2C0000u;
        QTest::newRow("wraps -1") << "-1|0|256" << 0xFFFF0000u;
        // Decimal and hexadecimal parts may be mixed, with either case of the prefix and an
        // optional sign: 0x1F is 31, 0XfF is 255 and +7 is 7.
        QTest::newRow("hex and sign") << "0x1F|0XfF|+7" << 0xFF1FFF07u;
        QTest::newRow("negative hex") << "-0x10|0|0" << 0xFFF00000u;
        // From here on, one unusable part rejects the whole text; the good parts are not kept.
        QTest::newRow("two parts") << "1|2" << fb;
        QTest::newRow("letter") << "a|2|3" << fb;
        QTest::newRow("empty part") << "1||3" << fb;
        QTest::newRow("fraction") << "1.5|2|3" << fb;
        QTest::newRow("hash colour") << "#ff0000" << fb;
        QTest::newRow("bare 0x") << "0x|1|2" << fb;
        QTest::newRow("double sign") << "--1|2|3" << fb;
        QTest::newRow("inner blank") << "1 0|2|3" << fb;
        // A number beyond 64 bits is an error and not a wrap. The next two rows hold the largest
        // and smallest accepted values, whose low bytes are 0xFF and 0x00.
        QTest::newRow("overflow") << "99999999999999999999|0|0" << fb;
        QTest::newRow("int64 max") << "9223372036854775807|0|0" << 0xFFFF0000u;
        QTest::newRow("int64 min") << "-9223372036854775808|0|0" << 0xFF000000u;
        QTest::newRow("empty") << "" << fb;
        QTest::newRow("blank") << "   " << fb;
        // The first part is a digit to Unicode but not an ASCII digit, and it is refused.
        QTest::newRow("arabic digits") << "١|2|3" << fb;
    }
    void parseStoredColor()
    {
        QFETCH(QString, text);
        QFETCH(QRgb, expected);
        // The fallback passed here has to stay equal to fb in the data slot, or the rejected rows
        // fail for the wrong reason.
        QCOMPARE(RoomThemeCatalog::parseStoredColor(text, QColor::fromRgba(0xFF123456)).rgba(), expected);
    }

    void resolveChrome_data()
    {
        // The three rules behind the rows: preset 19, however it was reached, takes stored colours
        // with black as the fallback; themes 1 and 2 ignore stored colours; themes 7 and 12 take
        // stored colours with the preset's own as the fallback.
        QTest::addColumn<QStringList>("texts"); // bg1, bg2, border, font, welcome
        QTest::addColumn<std::optional<qint64>>("theme");
        QTest::addColumn<QList<QRgb>>("expected");
        QTest::newRow("default theme falls back to black")
            << QStringList{"10|20|30", "", "", "", ""} << std::optional<qint64>(19)
            << QList<QRgb>{0xFF0A141E, kBlack, kBlack, kBlack, kBlack};
        // Each colour is decided alone: the second background and the welcome colour parse and are
        // kept, while the text "x" and the empty ones turn black. The fallback is black and not
        // the preset's own grey base.
        QTest::newRow("absent theme is the default")
            << QStringList{"", "1|2|3", "x", "", "4|5|6"} << std::optional<qint64>()
            << QList<QRgb>{kBlack, 0xFF010203, kBlack, kBlack, 0xFF040506};
        QTest::newRow("unknown theme is the default")
            << QStringList{"", "", "", "", ""} << std::optional<qint64>(30)
            << QList<QRgb>{kBlack, kBlack, kBlack, kBlack, kBlack};
        // All five texts are readable, so the preset's colours in the result show that they were
        // passed over and not merely rejected.
        QTest::newRow("theme 2 keeps its own chrome")
            << QStringList{"10|20|30", "10|20|30", "1|1|1", "1|1|1", "1|1|1"} << std::optional<qint64>(2)
            << QList<QRgb>{0xFFFF8238, 0xFFFF8238, 0xFFD14E00, kWhite, kWhite};
        QTest::newRow("theme 1 keeps its own chrome")
            << QStringList{"10|20|30", "", "", "", ""} << std::optional<qint64>(1)
            << QList<QRgb>{0xFF9B8074, 0xFF9B8074, 0xFF624F47, kWhite, kWhite};
        // The first background and the font are taken from the texts, even though the preset's own
        // font is black. "bad" and the empty texts give the preset's base, border and welcome
        // colours.
        QTest::newRow("theme 7 mixes stored and own")
            << QStringList{"10|20|30", "bad", "", "255|255|255", ""} << std::optional<qint64>(7)
            << QList<QRgb>{0xFF0A141E, 0xFFC1B1DA, 0xFF8A6CB9, kWhite, 0xFF8A6CB9};
        QTest::newRow("theme 12 own fallbacks")
            << QStringList{"", "", "", "", ""} << std::optional<qint64>(12)
            << QList<QRgb>{0xFF7D5BE0, 0xFF7D5BE0, 0xFF4722B3, kWhite, kWhite};
    }
    void resolveChrome()
    {
        QFETCH(QStringList, texts);
        QFETCH(std::optional<qint64>, theme);
        QFETCH(QList<QRgb>, expected);
        // The welcome text is the last argument, after the theme, though it sits with the other
        // texts in the row.
        const RoomThemeChromeColors c =
            RoomThemeCatalog::resolveChrome(texts[0], texts[1], texts[2], texts[3], theme, texts[4]);
        COMPARE_COLOR(c.background1Color, expected[0]);
        COMPARE_COLOR(c.background2Color, expected[1]);
        COMPARE_COLOR(c.borderColor, expected[2]);
        COMPARE_COLOR(c.fontColor, expected[3]);
        COMPARE_COLOR(c.welcomeColor, expected[4]);
    }

    void resolveChromeFromRoom()
    {
        // A null room is allowed and gives the same black chrome as the default theme with nothing
        // stored.
        const RoomThemeChromeColors none = RoomThemeCatalog::resolveChromeFromRoom(nullptr);
        for (const QColor& c : {none.background1Color, none.background2Color, none.borderColor, none.fontColor,
                                none.welcomeColor})
            QCOMPARE(c.rgba(), kBlack);

        // Every stored colour is different, so a field read into the wrong slot cannot go
        // unnoticed.
        RoomModel room = roomWith(4);
        room.insideStyle.background1 = QStringLiteral("1|2|3");
        room.insideStyle.background2 = QStringLiteral("4|5|6");
        room.insideStyle.border1 = QStringLiteral("7|8|9");
        room.insideStyle.fontColor = QStringLiteral("#ffffff"); // not read by this reader
        room.welcome.color = QStringLiteral("10|11|12");
        const RoomThemeChromeColors c = RoomThemeCatalog::resolveChromeFromRoom(&room);
        QCOMPARE(c.background1Color.rgba(), 0xFF010203u);
        QCOMPARE(c.background2Color.rgba(), 0xFF040506u);
        QCOMPARE(c.borderColor.rgba(), 0xFF070809u);
        QCOMPARE(c.fontColor.rgba(), kBlack); // theme 4's own text colour
        QCOMPARE(c.welcomeColor.rgba(), 0xFF0A0B0Cu);
    }
    void systemUiStyle_data()
    {
        // The bottom colour comes before the top one, in the same order as the arguments of
        // fromColors.
        QTest::addColumn<QRgb>("bottom");
        QTest::addColumn<QRgb>("top");
        QTest::addColumn<QRgb>("statusBar");
        QTest::addColumn<QRgb>("navigationBar");
        QTest::addColumn<bool>("statusDark");
        QTest::addColumn<bool>("navigationDark");
        // A transparent top gives a black status bar; a transparent bottom follows the status bar.
        QTest::newRow("both transparent") << 0x00FFFFFFu << 0x00FFFFFFu << kBlack << kBlack << true << true;
        // Both bars turn white and need dark icons. The bottom's own black must not leak through,
        // as its alpha is zero.
        QTest::newRow("transparent bottom, white top") << 0x00000000u << kWhite << kWhite << kWhite << false << false;
        // Alpha is dropped, not blended: a faint dark colour still gives a dark bar.
        QTest::newRow("translucent colours made opaque")
            << 0x40F0F0F0u << 0x80102040u << 0xFF102040u << 0xFFF0F0F0u << true << false;
        // The two bars are judged separately, so one style can hold dark icons above and light
        // icons below.
        QTest::newRow("light top, dark bottom") << 0xFF212121u << 0xFFFFEB3Bu << 0xFFFFEB3Bu << 0xFF212121u << false << true;
    }

    void systemUiStyle()
    {
        QFETCH(QRgb, bottom);
        QFETCH(QRgb, top);
        QFETCH(QRgb, statusBar);
        QFETCH(QRgb, navigationBar);
        QFETCH(bool, statusDark);
        QFETCH(bool, navigationDark);
        const RoomSystemUiStyle style = RoomSystemUiStyle::fromColors(QColor::fromRgba(bottom), QColor::fromRgba(top));
        QCOMPARE(style.statusBarColor.rgba(), statusBar);
        QCOMPARE(style.navigationBarColor.rgba(), navigationBar);
        // The divider takes the navigation bar's colour, so no line shows between them.
        QCOMPARE(style.navigationBarDividerColor.rgba(), navigationBar);
        const auto light = SystemBarBrightness::Light;
        const auto dark = SystemBarBrightness::Dark;
        QCOMPARE(style.statusBarBrightness, statusDark ? dark : light);
        // Icons take the opposite brightness of their bar: a dark bar gets light icons, or they
        // could not be seen.
        QCOMPARE(style.statusBarIconBrightness, statusDark ? light : dark);
        QCOMPARE(style.navigationBarIconBrightness, navigationDark ? light : dark);
        // Both flags must be off, which leaves the colours computed above as the final ones.
        QVERIFY(!style.enforceStatusBarContrast && !style.enforceNavigationBarContrast);
    }
};

// Runs without a GUI application, since QColor is a plain value type and needs no screen. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCoreTheme)
#include "tst_core_theme.moc"
