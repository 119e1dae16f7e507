// The entry name rules: cleaning, letters, lengths in UTF-16 units, the master name; the edit
// formatter's caret; the name row's reaction to each change of the field.

#include "features/entry_dialog/accounts/room_entry_name_input_formatter.h"
#include "features/entry_dialog/accounts/room_entry_name_validator.h"
#include "features/entry_dialog/accounts/user_name_state.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Builds n letters by cycling through ten code points. Each takes one UTF-16 unit, so n is also
// the length the validator should count.
QString arabicLetters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s.append(QChar(0x0628 + (i % 10))); // ب ... letters in U+0628..U+0631
    return s;
}

// One code point but two UTF-16 units, so "Ali" with it appended has size 5 and its caret at the
// end is 5.
const QString kSmiley = QString::fromUcs4(U"\U0001F600");
// MATHEMATICAL BOLD CAPITAL A: a letter outside the basic plane, not in the allowed letter set.
const QString kAstral = QString::fromUcs4(U"\U0001D400");

} // namespace

// Covers three layers of the name field: the validator's static functions on plain strings, the
// formatter that cleans one edit and places the caret, and UserNameState, which adds messages,
// storing and change signals. The first two run from tables, where QtTest feeds each row of a
// _data function to the test of the same name. Lengths and carets are in UTF-16 units throughout.
class TestEntryNameRules : public QObject {
    Q_OBJECT

private slots:
    // Invisible characters, controls and emoji go; letters and spaces stay. Trimming is not part
    // of this step, but of normalizeForSubmission().
    void sanitizeInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain latin") << "Ruv" << "Ruv";
        QTest::newRow("zero-width joiner") << QStringLiteral("a\u200Db") << "ab";
        QTest::newRow("zero-width space and non-joiner") << QStringLiteral("a\u200Bb\u200Cc") << "abc";
        QTest::newRow("rtl override and marks") << QStringLiteral("ab\u202Ecd\u200F\u200E") << "abcd";
        QTest::newRow("isolates and word joiner") << QStringLiteral("\u2066x\u2069\u2060y") << "xy";
        QTest::newRow("soft hyphen, arabic letter mark, mongolian separator") << QStringLiteral("m\u00ADa\u061Cs\u180Et") << "mast";
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFname") << "name";
        QTest::newRow("C0 and C1 controls, DEL") << QStringLiteral("a\u0001\tb\u007F\u0085c") << "abc";
        // Both halves of the surrogate pair have to go; a single half left behind would be invalid
        // text.
        QTest::newRow("smiley emoji (surrogate pair)") << QStringLiteral("Ali") + kSmiley << "Ali";
        QTest::newRow("flag (regional indicators)") << QString::fromUcs4(U"x\U0001F1F8\U0001F1E6y") << "xy";
        QTest::newRow("dingbat and variation selector") << QStringLiteral("a\u2764\uFE0Fb") << "ab";
        QTest::newRow("tag characters") << QString::fromUcs4(U"a\U000E0067\U000E007Fb") << "ab";
        // Guards against removing every surrogate pair: the decision is made on the code point,
        // not on the plane it lies in.
        QTest::newRow("astral letter kept") << QStringLiteral("ab") + kAstral << QStringLiteral("ab") + kAstral;
        QTest::newRow("arabic and latin mixed") << QStringLiteral("علي Ali") << QStringLiteral("علي Ali");
        QTest::newRow("no-break space kept") << QStringLiteral("a\u00A0b") << QStringLiteral("a\u00A0b");
    }
    void sanitizeInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(RoomEntryNameValidator::sanitizeInput(input), expected);
    }

    // A valid length is 3 to 29 units, counted after cleaning and without whitespace. The allowed
    // column is independent of it: a name can have a good length and no allowed letter, as "12345"
    // does, or the reverse, as "ab" does.
    void validity_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("validLength");
        QTest::newRow("arabic four letters with spaces") << "  " + arabicLetters(4) + "  " << arabicLetters(4) << true << 4 << true;
        QTest::newRow("two letters too short") << "ab" << "ab" << true << 2 << false;
        QTest::newRow("three letters pass") << "abc" << "abc" << true << 3 << true;
        QTest::newRow("29 letters pass") << arabicLetters(29) << arabicLetters(29) << true << 29 << true;
        QTest::newRow("30 letters fail") << arabicLetters(30) << arabicLetters(30) << true << 30 << false;
        // The tab is removed as a control, which joins b and c; the space stays in the name but is
        // not counted, so "a bc" has length 3.
        QTest::newRow("inner space not counted, tab is a control") << "a b\tc" << "a bc" << true << 3 << true;
        // The outer U+3000 and U+00A0 are trimmed, the inner U+2003 and U+205F stay in the name,
        // and only a, b and c are counted.
        QTest::newRow("unicode spaces trimmed and not counted")
            << QStringLiteral("\u3000a\u2003b\u205Fc\u00A0") << QStringLiteral("a\u2003b\u205Fc") << true << 3 << true;
        // The length is 1 + 2 = 3, just enough. The plain "a" makes the name allowed even though
        // the astral letter is outside the set.
        QTest::newRow("astral letter counts two") << "a" + kAstral << "a" + kAstral << true << 3 << true;
        // 28 + 2 = 30 units, one over the limit, although it is only 29 characters.
        QTest::newRow("28 letters and an astral one: 30 units")
            << arabicLetters(28) + kAstral << arabicLetters(28) + kAstral << true << 30 << false;
        QTest::newRow("digits only") << "12345" << "12345" << false << 5 << true;
        QTest::newRow("astral letter alone is no allowed letter") << kAstral + kAstral << kAstral + kAstral << false << 4 << true;
        QTest::newRow("emoji only") << kSmiley + kSmiley << "" << false << 0 << false;
        QTest::newRow("invisible only") << QStringLiteral("\u200B\u200D") << "" << false << 0 << false;
        QTest::newRow("arabic digits are no letters") << QStringLiteral("\u0661\u0662\u0663") << QStringLiteral("\u0661\u0662\u0663") << false << 3 << true;
        // One letter of the allowed set is enough; the digits beside it do no harm.
        QTest::newRow("one arabic letter among digits") << QStringLiteral("123\u0628") << QStringLiteral("123\u0628") << true << 4 << true;
        QTest::newRow("accented latin is no allowed letter") << QStringLiteral("\u00E9\u00E9\u00E9") << QStringLiteral("\u00E9\u00E9\u00E9") << false << 3 << true;
    }
    void validity()
    {
        QFETCH(QString, input);
        QFETCH(QString, normalized);
        QFETCH(bool, allowed);
        QFETCH(int, length);
        QFETCH(bool, validLength);
        // All four functions get the raw input, so each must do its own cleaning and not rely on
        // the caller having normalized it.
        QCOMPARE(RoomEntryNameValidator::normalizeForSubmission(input), normalized);
        QCOMPARE(RoomEntryNameValidator::hasOnlyAllowedCharacters(input), allowed);
        QCOMPARE(RoomEntryNameValidator::nonWhitespaceLength(input), length);
        QCOMPARE(RoomEntryNameValidator::isWithinValidLength(input), validLength);
    }

    // The comparison ignores case and is made on the cleaned, trimmed name, so hidden characters
    // can't disguise it. It covers the whole name: "masters" does not match, and an inner space is
    // kept, so "mas ter" does not either.
    void masterName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("master");
        QTest::newRow("upper") << "MASTER" << true;
        QTest::newRow("lower") << "master" << true;
        QTest::newRow("mixed case") << "MaStEr" << true;
        QTest::newRow("spaces around") << "  master \t" << true;
        QTest::newRow("soft hyphen inside") << QStringLiteral("mas\u00ADter") << true;
        QTest::newRow("zero-width joiner and emoji") << QStringLiteral("mast\u200Der") + kSmiley << true;
        QTest::newRow("a letter added") << "masters" << false;
        QTest::newRow("space inside") << "mas ter" << false;
        QTest::newRow("empty") << "" << false;
    }
    void masterName()
    {
        QFETCH(QString, input);
        QFETCH(bool, master);
        QCOMPARE(RoomEntryNameValidator::isMasterName(input), master);
    }

    // A lone zero-width joiner counts as emoji here, while an astral letter does not, although it
    // is a surrogate pair like the smiley.
    void containsEmoji()
    {
        QVERIFY(RoomEntryNameValidator::containsEmoji("a" + kSmiley));
        QVERIFY(RoomEntryNameValidator::containsEmoji(QStringLiteral("\u200D")));
        QVERIFY(!RoomEntryNameValidator::containsEmoji("abc" + kAstral));
    }

    // The caret of the edit is kept if it fits in the cleaned text and otherwise moves to its end.
    // The message is asked for only when cleaning removed something.
    void formatter_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCaret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("messageAsked");
        QTest::newRow("clean edit unchanged") << "ab" << "abc" << 3 << "abc" << 3 << false;
        QTest::newRow("clean edit keeps its caret") << "ac" << "abc" << 2 << "abc" << 2 << false;
        // The text shrinks from 3 units to 2, so caret 3 is cut back to 2.
        QTest::newRow("paste letter, joiner, letter") << "" << QStringLiteral("a\u200Db") << 3 << "ab" << 2 << true;
        // Typed at 2: the caret of the edit (3) is kept in the shorter text, one after the place.
        QTest::newRow("rtl override in the middle") << "abcd" << QStringLiteral("ab\u202Ecd") << 3 << "abcd" << 3 << true;
        QTest::newRow("emoji at the end") << "Ali" << "Ali" + kSmiley << 5 << "Ali" << 3 << true;
        // A caret of -1 means none; after the cleaning it is placed at the end, here 2.
        QTest::newRow("no caret") << "" << QStringLiteral("x\u200By") << -1 << "xy" << 2 << true;
    }
    void formatter()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, newCaret);
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(bool, messageAsked);
        int asked = 0;
        RoomEntryNameInputFormatter formatter([&] { ++asked; });
        const NameEditValue out = formatter.formatEditUpdate({oldText, int(oldText.size())}, {newText, newCaret});
        QCOMPARE(out.text, text);
        QCOMPARE(out.caret, caret);
        // The callback runs once for an edit that needed cleaning, however many characters were
        // removed, and not at all for a clean one.
        QCOMPARE(asked, messageAsked ? 1 : 0);
    }

    // The row as the field drives it: rewrites applied back into the field, as the view does.
    void nameRow()
    {
        UserNameState state;
        QStringList stored;
        // Records each store call in order, so the test sees both what was stored and how often.
        state.setNameStore([&](const QString& name) { stored << name; });
        QString field = QStringLiteral("Ru\u200Bv");
        int caret = 4;
        // The connection is direct, so this lambda runs inside the start() or textChanged() call
        // that asked for the rewrite. Its nested textChanged() must not be taken for a new edit,
        // or the message just set would be cleared.
        QObject::connect(&state, &UserNameState::rewriteRequested, &state, [&](const QString& text, int c) {
            field = text;
            caret = c;
            state.textChanged(field, caret); // the field's own change signal, ignored during the rewrite
        });
        // The name found at the start and later changes come through separate signals, so each has
        // its own spy.
        QSignalSpy initial(&state, &UserNameState::initialNameSynced);
        QSignalSpy changed(&state, &UserNameState::nameChanged);

        state.start(field, caret);
        QCOMPARE(field, QStringLiteral("Ruv"));
        QCOMPARE(initial.size(), 1);
        QCOMPARE(initial.first().first().toString(), QStringLiteral("Ruv"));
        QCOMPARE(stored, QStringList{"Ruv"});
        QVERIFY(state.message().isEmpty()); // no message for the initial cleaning

        // An emoji typed at the end is removed; the field is as before, so the message stays.
        state.textChanged("Ruv" + kSmiley, 5);
        QCOMPARE(field, QStringLiteral("Ruv"));
        QCOMPARE(caret, 3);
        QCOMPARE(state.message(), QStringLiteral("InvalidRoomEntryName"));
        // After cleaning, the name is still "Ruv", so nothing counts as changed.
        QCOMPARE(changed.size(), 0);

        // The next real change of the text clears it and passes the name on.
        field = "Ruva";
        state.textChanged(field, 4);
        QVERIFY(state.message().isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(stored.last(), QStringLiteral("Ruva"));

        // Digits only: the message after each change; one letter removes it.
        state.textChanged("12", 2);
        QCOMPARE(state.message(), QStringLiteral("InvalidRoomEntryName"));
        state.textChanged("123", 3);
        QCOMPARE(state.message(), QStringLiteral("InvalidRoomEntryName"));
        // Four units with one allowed letter: the name is valid and the message goes.
        state.textChanged(QStringLiteral("123\u0628"), 4);
        QVERIFY(state.message().isEmpty());

        // The same name again is not passed on a second time.
        const qsizetype before = changed.size();
        // Only the caret differs from the call before, 2 instead of 4.
        state.textChanged(QStringLiteral("123\u0628"), 2);
        QCOMPARE(changed.size(), before);
        QCOMPARE(state.lastName(), QStringLiteral("123\u0628"));
    }

    void initialValidation()
    {
        UserNameState state;
        // An empty function stands for no store; start() has to work without one.
        state.setNameStore({});
        state.start("999", 3);
        QVERIFY(state.message().isEmpty());
        // "999" is long enough but has no letter. The message is still empty when start() returns
        // and appears once the event loop has run.
        QTRY_COMPARE(state.message(), QStringLiteral("InvalidRoomEntryName")); // after the first frame
    }

    // Only the main Return key submits. The keypad's Enter does not, and a key held down does not
    // submit again through auto-repeat.
    void submitKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("submits");
        QTest::newRow("main enter") << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << false;
        QTest::newRow("repeat") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("other key") << int(Qt::Key_A) << 0 << false << false;
    }
    void submitKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, submits);
        QCOMPARE(UserNameState::isSubmitKey(key, modifiers, repeat), submits);
    }
};

// No window is needed, but initialValidation() needs the application's event loop.
QTEST_GUILESS_MAIN(TestEntryNameRules)
#include "tst_entry_name_rules.moc"
