/*
 * Checks the Arabic and English translation tables, the loader that reads them and the
 * Localization object that serves texts from them. The tables are compared with the key lists
 * below and with the program's own sources, which are scanned by regular expressions for the keys
 * they ask for. The real tables and sources are found through an environment variable, so the
 * whole run stops early when it is not set. Tests of the locale switch keep the user's choice in a
 * settings file of their own in a temporary directory. Console output is captured where a test has
 * to know whether a missing key or file was reported.
 */
#include "core/functions/console.h"
#include "core/localization/codegen_loader.h"
#include "core/localization/localization.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

namespace {

// Every key of the Arabic table, in table order.
const QStringList kArabicKeys = {
    "loading", "MicTurnGivenBackUnheard", "waiting_home", "Rooms", "preferred", "Search", "More", "PermissionDenied",
    "NoAvailableFavRooms", "Settings", "SalesRoom", "PaymentRoom", "ReloadList", "AboutPlatform",
    "MoreColors", "Room", "NoAvailableRooms", "User", "MediaSetting", "AdminBoard", "AcceptAllPrivateMsg",
    "RejectAllPrivateMsg", "PreventScreenDragForPrivateMessage", "cancelNotificationForPrivateMessage",
    "Language", "General", "PrivateMsg", "Fnt", "AudioBioMetric", "Agree", "LoadingSignIn", "WaitingSignIn",
    "DeletedSuccess", "DoneSavingInfo", "decline", "visitor", "Refuse", "member", "file", "InvalidName",
    "InvalidRoomEntryName", "agree", "enter", "LeaveRoom", "PasswordChanged", "FileSaved", "TypingAvailable",
    "TypingUnAvailable", "EntryChatLabel", "IgnoreModeEnabled", "IgnoreModeDisabled", "RoomBan",
    "BanReminder", "BanReminderCancel", "WarningMsgFrom", "PublicMsg", "UserBannedFromServer",
    "UserBanedForPeriodOfTime", "Speak", "Camera", "Send", "Dism", "LockRoomOptions", "RoomOpenForAll",
    "RoomClosedForAll", "ForMembersAndSupervisorOnly", "ReasonForClose", "PrivateForOwner",
    "ChangedSavedSuccessfully", "MeetingRoomLeaveQuestion", "ChatRoomLeaveQuestion", "DeleteText",
    "CopyName", "Copy", "PrivateChat", "ShowFile", "ShowPersonalFile", "LoadingRoomWait", "PrivateMessage",
    "ShowProfile", "ShowMyProfile", "Ignore", "RemoveIgnore", "SupervisorOptions", "Report", "SaveC",
    "Photos", "PrivateChatDisabled", "UserInfo", "Knock", "MakeJoker", "DeleteJoker", "Block",
    "StopSwitcher", "SendWorrying", "DeleteTextForAll", "InviteMeeting", "ISS", "JDS", "TextLayoutToRight",
    "TextLayoutToLeft", "MessageDeletedFromAll", "WriteToRight", "WriteToLeft", "ChangeRoomCode",
    "AddToWallet", "AddToFav", "RemoveFromFav", "HideCountryFlag", "ShowCountryFlag", "StopChat",
    "EnableChat", "Available", "Busy", "OutDoor", "Food", "Pray", "Phone", "Sleep", "Save", "InCar", "Team",
    "Meeting", "MessagesWallet", "Left", "Right", "Files", "LocalMessages", "BuyService", "Exit",
    "UnAvailable", "TextClearedForAll", "PreferredListEdited", "DisableCountryFlag", "EnableCountryFlag",
    "NoEntryRequest", "AssignGameNumber", "PrivateChatBlock", "WriteMsg", "PrivateMsgDisabled", "Chng",
    "meeting", "ChangeRoomPass", "IncorrectOldPass", "FavRoomEdited", "MicroPhoneSetting",
    "PrivateMsgForMembersOnly", "PrivateMsgForSupervisorOnly", "MicNoInputDevice", "MicDeviceBusy",
    "MicServerUnreachable"
};

// Keys no code asks for, so English has no text for them.
const QStringList kOnlyArabic = {"Speak", "Camera", "Copy", "Left", "Right"};

// English-only keys with the English word each holds.
const QList<QPair<QString, QString>> kOnlyEnglish = {
    {"_Speak", "Speak"}, {"_Camera", "Camera"}, {"_Send", "Send"}, {"Cp", "Copy"}, {"Blk", "Block"},
    {"Tm", "Team"}, {"_UnAvailable", "UnAvailable"}, {"_Left", "Left"}, {"_Right", "Right"}, {"_Busy", "Busy"},
    {"_Food", "Food"}, {"_Pray", "Pray"}, {"_Sleep", "Sleep"}, {"_Phone", "Phone"}};

// Empty when the variable is not set. An empty path would make QDir look in the current directory,
// which is why initTestCase checks it first.
QString dataDir() { return qEnvironmentVariable("MORVEX_SOURCE_DIR"); }

QString assetsPath() { return CodegenLoader::assetsPath(dataDir()); }

// Reads the JSON directly and not through CodegenLoader, because the loader leaves out entries
// that are not text and so would hide them from the checks. A file that is missing, is not valid
// JSON or holds no object gives an empty object, so callers must check that it is not empty.
QJsonObject readTableFile(const QString& locale)
{
    QFile f(QDir(assetsPath()).filePath(locale + ".json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool hasArabicLetter(const QString& text)
{
    // The range runs from hamza to yeh. Vowel marks, Arabic digits and punctuation lie outside it,
    // so a text made of those alone does not count as written in Arabic.
    for (QChar c : text)
        if (c.unicode() >= 0x0621 && c.unicode() <= 0x064A)
            return true;
    return false;
}

// Wider than hasArabicLetter: it takes in whole Unicode blocks, with marks, digits and
// presentation forms. The vowel mark U+064E, for example, is missed by the narrow range and found
// by this one. The blocks all lie below U+10000, so looking at one QChar at a time is enough.
bool isArabicScript(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
           || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// One source file of the program, read for the keys it names.
struct SourceFile {
    QString path; // relative to the source folder
    QString text;
    // Decides whether single quotes delimit strings. They do in QML, while in C++ they enclose
    // character constants.
    bool qml = false;

    int lineOf(qsizetype pos) const { return int(text.left(pos).count(QLatin1Char('\n'))) + 1; }
};

// Collects the sources of three folders, subfolders included. A file that cannot be opened is
// skipped without a word, so the caller checks that enough files came back.
QList<SourceFile> programSources()
{
    QList<SourceFile> files;
    const QDir root(dataDir());
    for (const char* folder : {"app", "platform", "host"}) {
        QDirIterator it(root.filePath(folder), {"*.cpp", "*.h", "*.qml", "*.js"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QString text = QString::fromUtf8(f.readAll());
            // Comments name keys in examples; only code asks for them.
            static const QRegularExpression lineComment(QStringLiteral(R"((^|\s)//[^\n]*)"));
            // Puts back the character before the slashes, which may be the line break that ends
            // the previous line. Without it the lines would join and lineOf would give wrong
            // numbers. Slashes that follow a colon, as in a web address, do not match.
            text.replace(lineComment, QStringLiteral("\\1"));
            files.append({root.relativeFilePath(f.fileName()), text, f.fileName().endsWith(".qml")});
        }
    }
    return files;
}

// The first argument of the call whose opening parenthesis is at open, up to its closing parenthesis
// or its first top-level comma.
QString firstArgument(const QString& text, qsizetype open)
{
    // The parenthesis at open is counted too, so the depth is 1 within the call itself. For
    // tr(pick(a, b), n) the comma after a is met at depth 2 and passed over, the one after the
    // inner call is met at depth 1, and the result is "pick(a, b)".
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            // Jumps over the escaped character, so that \" does not end the string. Commas and
            // parentheses inside a string are not counted.
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0)
            return text.mid(open + 1, i - open - 1);
        else if (c == QLatin1Char(',') && depth == 1)
            return text.mid(open + 1, i - open - 1);
    }
    // The call is never closed in this text. An empty argument holds no literals, so the caller
    // finds no keys in it.
    return {};
}

// Gives the raw text between the quotes, with escapes left as written: \n stays two characters. A
// literal cannot run over a line break. Double-quoted strings all come before single-quoted ones,
// so the result is not in source order.
QStringList stringLiterals(const QString& text, bool singleQuotesToo)
{
    static const QRegularExpression dq(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression sq(QStringLiteral("'((?:[^'\\\\\\n]|\\\\.)*)'"));
    QStringList out;
    for (const QRegularExpression* re : {&dq, &sq}) {
        if (re == &sq && !singleQuotesToo)
            continue;
        for (auto it = re->globalMatch(text); it.hasNext();)
            out.append(it.next().captured(1));
    }
    return out;
}

// Captures the developer console for one test.
struct ConsoleCapture {
    QStringList lines;
    // The sink that was active before, put back by the destructor so that a capture ends with its
    // scope.
    ConsoleSink previous;
    ConsoleCapture()
    {
        // The sink keeps a pointer to this object, so the object must stay where it was built for
        // as long as the capture lasts.
        previous = setConsoleSink([this](const QString& line) { lines.append(line); });
    }
    ~ConsoleCapture() { setConsoleSink(previous); }
};

} // namespace

class TestLocalization : public QObject {
    Q_OBJECT
private slots:
    // When initTestCase fails, Qt Test runs none of the test functions, so the others need not
    // check the folder again.
    void initTestCase() { QVERIFY2(!dataDir().isEmpty(), "MORVEX_SOURCE_DIR is not set"); }

    void tablesHoldEveryKey()
    {
        const QJsonObject ar = readTableFile("ar");
        const QJsonObject en = readTableFile("en");
        QCOMPARE(ar.size(), 151);
        // Follows from the lists above: 151 Arabic keys, less the 5 that English lacks, plus the
        // 14 that only English has, make 160.
        QCOMPARE(en.size(), 160);

        // The list's own size is checked because a key listed twice would disappear without notice
        // when the list is turned into a set.
        QCOMPARE(kArabicKeys.size(), 151);
        // keys() builds a new list on each call, so it is held in a variable: both iterators have
        // to come from the same list.
        const QStringList arList = ar.keys();
        const QSet<QString> arKeys(arList.begin(), arList.end());
        QCOMPARE(arKeys, QSet<QString>(kArabicKeys.begin(), kArabicKeys.end()));

        // English has the same keys except the documented differences, and nothing else.
        QSet<QString> expectedEn(kArabicKeys.begin(), kArabicKeys.end());
        for (const QString& k : kOnlyArabic)
            expectedEn.remove(k);
        for (const auto& [key, word] : kOnlyEnglish)
            expectedEn.insert(key);
        const QStringList enList = en.keys();
        const QSet<QString> enKeys(enList.begin(), enList.end());
        QCOMPARE(enKeys, expectedEn);
        for (const auto& [key, word] : kOnlyEnglish)
            QCOMPARE(en.value(key).toString(), word);

        // Every text is a non-empty text; every Arabic text is written in Arabic.
        for (auto it = ar.begin(); it != ar.end(); ++it) {
            QVERIFY2(it.value().isString() && !it.value().toString().isEmpty(), qPrintable(it.key()));
            // One Arabic letter is enough, so a text may also hold Latin words or digits.
            QVERIFY2(hasArabicLetter(it.value().toString()), qPrintable(it.key()));
        }
        for (auto it = en.begin(); it != en.end(); ++it)
            QVERIFY2(it.value().isString() && !it.value().toString().isEmpty(), qPrintable(it.key()));
    }

    // The rows pin the texts letter for letter, line breaks and unusual spellings included.
    // Whoever edits one of these texts in a table has to edit its row here as well.
    void texts_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("arabic");
        QTest::addColumn<QString>("english");
        QTest::newRow("two lines") << "waiting_home" << QString::fromUtf8("يرجى الانتظار\nجاري تحميل قائمة الغرف")
                                   << "Please wait\nwe are loading rooms list";
        QTest::newRow("sign-in two lines") << "LoadingSignIn" << QString::fromUtf8("يرجى الانتظار\nجاري تسجيل الدخول")
                                           << "Please Wait\nAbout to Load Room List";
        QTest::newRow("settings") << "Settings" << QString::fromUtf8("الاعدادات") << "Settings";
        QTest::newRow("agree") << "agree" << QString::fromUtf8("موافق") << "agree";
        QTest::newRow("dismiss") << "Dism" << QString::fromUtf8("ألغاء") << "Dismiss";
        QTest::newRow("room entry name")
            << "InvalidRoomEntryName"
            << QString::fromUtf8("يجب أن يحتوي الاسم على أحرف عربية أو إنجليزية فعلية، ولا يسمح بالمحارف المخفية")
            << "Name must contain real Arabic or English letters. Hidden characters are not allowed.";
        QTest::newRow("stop switcher") << "StopSwitcher" << QString::fromUtf8("إيقاف / إلغاء الإيقاف")
                                       << "Disable / Enable";
        QTest::newRow("write to left") << "WriteToLeft" << QString::fromUtf8("الكتابة يسار") << "Write to Left";
        QTest::newRow("sales room") << "SalesRoom" << QString::fromUtf8("غرفة المبيعات") << "Sales Room";
        QTest::newRow("status") << "UnAvailable" << QString::fromUtf8("غير متاح") << "Unavailable";
        QTest::newRow("ignore mode") << "IgnoreModeEnabled" << QString::fromUtf8("تم تفعيل التجاهل")
                                     << "Ignore Mode Enabled";
        QTest::newRow("room code") << "ChangeRoomCode" << QString::fromUtf8("تغيير رمز الغرفة")
                                   << "chaneg room password";
        QTest::newRow("fav typo kept") << "RemoveFromFav" << QString::fromUtf8("ازالة من المضلة") << "Remove From Fav";
        QTest::newRow("flag") << "DisableCountryFlag" << QString::fromUtf8("نم اخفاء علم دولتك")
                              << "your country flag disabled";
        QTest::newRow("meeting") << "meeting" << QString::fromUtf8("غرفة الاجتماع") << "MEETING";
        QTest::newRow("microphone") << "MicroPhoneSetting" << QString::fromUtf8("اعدادات الميكروفون")
                                    << "MicroPhone Setting";
    }
    void texts()
    {
        QFETCH(QString, key);
        QFETCH(QString, arabic);
        QFETCH(QString, english);
        const auto ar = CodegenLoader::read(assetsPath(), "ar");
        const auto en = CodegenLoader::read(assetsPath(), "en");
        // Both tables must have loaded before they are dereferenced below.
        QVERIFY(ar && en);
        QCOMPARE(ar->value(key), arabic);
        QCOMPARE(en->value(key), english);
    }

    // Every key the program asks for has a text in both languages, so no view shows a bare key.
    // Keys reach the translation in two ways: as a literal in a call of the translation (the
    // loader's own tr/translate, or a helper that hands its key on to translate), and through
    // tables of literals handed on later (status names, menu entries). The first must be in both
    // tables; for the second, a literal that names a key of one table must name it in the other.
    void everyKeyTheCodeNamesIsInBothTables()
    {
        const auto ar = CodegenLoader::read(assetsPath(), "ar");
        const auto en = CodegenLoader::read(assetsPath(), "en");
        QVERIFY(ar && en);
        const QList<SourceFile> files = programSources();
        // A scan that found nothing would report no missing key and pass, so a minimum number of
        // files is required.
        QVERIFY(files.size() > 100);

        // The translation's call names: the loader's, and every helper that passes its key on (Qt's
        // own QObject::tr and QCoreApplication::translate are not these).
        QSet<QString> callNames = {"tr", "translate"};
        // Finds a function with a single const QString& parameter whose body hands that same
        // parameter to translate; \2 requires the same name. QString label(const QString& key)
        // const { return loc->translate(key); } adds "label", so label("Exit") is later checked as
        // a request for a text.
        static const QRegularExpression helper(
            QStringLiteral(R"((\w+)\(\s*const QString&\s*(\w+)\s*\)\s*(?:const\s*)?\{[^{}]*\btranslate\(\s*\2\s*\))"));
        // Also takes the name of a parameter of type const Translate&, since calling that
        // parameter asks for a text too.
        static const QRegularExpression translateParameter(QStringLiteral(R"(const Translate&\s*(\w+))"));
        // All names are gathered before any call is looked for, because a helper may be called
        // from a file that comes earlier than the one defining it.
        for (const SourceFile& file : files) {
            for (const QRegularExpression* re : {&helper, &translateParameter})
                for (auto it = re->globalMatch(file.text); it.hasNext();)
                    callNames.insert(it.next().captured(1));
        }
        // This name is not one of the two the set starts with, so finding it shows that the
        // patterns above still match the sources.
        QVERIFY2(callNames.contains("translated"), qPrintable(QStringList(callNames.begin(), callNames.end()).join(' ')));

        QStringList namesPattern(callNames.begin(), callNames.end());
        // A QSet has no fixed order, so the names are sorted to give the same pattern on each run.
        // That tr stands before translate does no harm: an opening parenthesis must follow the
        // name, so the match moves on to the longer one.
        std::sort(namesPattern.begin(), namesPattern.end());
        // A name may stand alone, after Loc or loc, or after a class name that does not begin with
        // Q and a capital. QObject::tr( is skipped twice over: the class name is refused, and tr
        // on its own is refused because a colon stands before it.
        const QRegularExpression call(QStringLiteral(R"((?<![\w:])(?:(?:Loc|loc)\s*(?:\.|->)\s*|(?!Q[A-Z])\w+::)?(%1)\s*\()")
                                          .arg(namesPattern.join('|')));

        QStringList missing;
        int calls = 0;
        for (const SourceFile& file : files) {
            for (auto it = call.globalMatch(file.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                // The pattern ends with the opening parenthesis, so this is its position, as
                // firstArgument needs it.
                const qsizetype open = m.capturedEnd() - 1;
                // One argument can name several keys: on ? "Agree" : "Refuse" gives both, and both
                // are checked. A key passed in a variable gives no literal here and is left to the
                // second check below.
                const QStringList keys = stringLiterals(firstArgument(file.text, open), file.qml);
                for (const QString& key : keys) {
                    ++calls;
                    const QString where = QStringLiteral("%1:%2 [%3]").arg(file.path).arg(file.lineOf(m.capturedStart())).arg(key);
                    if (!ar->contains(key))
                        missing << where + " not in ar.json";
                    if (!en->contains(key))
                        missing << where + " not in en.json";
                }
            }
            // The second way described above, over all literals of the file. A literal in both
            // tables is fine and one in neither is taken for ordinary text, so just those found in
            // exactly one table are reported.
            for (const QString& literal : stringLiterals(file.text, file.qml)) {
                if (ar->contains(literal) != en->contains(literal))
                    missing << QStringLiteral("%1 [%2] only in %3").arg(file.path, literal,
                                                                         ar->contains(literal) ? "ar.json" : "en.json");
            }
        }
        // Like the count of files, this keeps a pattern that no longer matches from passing as
        // "nothing missing".
        QVERIFY2(calls > 100, qPrintable(QString::number(calls)));
        missing.removeDuplicates();
        // The keys are printed one to a line before the check fails, because the failure message
        // itself carries just their number.
        for (const QString& line : missing)
            qWarning().noquote() << line;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 keys missing, listed above").arg(missing.size())));
    }

    // English texts are written in Latin letters: an Arabic letter or vowel mark in one is a slip
    // of the keyboard that shows as a stray mark in the menu.
    void englishTextsCarryNoArabicScript()
    {
        const QJsonObject en = readTableFile("en");
        // An unreadable file gives an empty object, and the loop below would then pass without
        // having looked at a text.
        QVERIFY(!en.isEmpty());
        QStringList marked;
        for (auto it = en.begin(); it != en.end(); ++it) {
            const QString text = it.value().toString();
            if (std::any_of(text.begin(), text.end(), isArabicScript))
                marked << it.key();
        }
        QVERIFY2(marked.isEmpty(), qPrintable(marked.join(' ')));
    }

    void loaderGivesOnlyKnownLocales_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("found");
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("en") << "en" << true;
        QTest::newRow("fr") << "fr" << false;
        // A locale has to be named exactly. Another letter case, a region suffix or a path gives
        // no table, just like a language that is not supported.
        QTest::newRow("upper case") << "EN" << false;
        QTest::newRow("region") << "en_US" << false;
        QTest::newRow("path") << "../translations/en" << false;
        QTest::newRow("empty") << "" << false;
    }
    void loaderGivesOnlyKnownLocales()
    {
        QFETCH(QString, locale);
        QFETCH(bool, found);
        QFuture<std::optional<TranslationTable>> future = CodegenLoader::load(assetsPath(), locale);
        // Blocks without handling events, so the load has to complete without this thread's event
        // loop. A refused locale still finishes the future, with an empty optional as its result.
        future.waitForFinished();
        QCOMPARE(future.result().has_value(), found);
    }

    void loaderRejectsBadFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ConsoleCapture console;
        // Missing file.
        QVERIFY(!CodegenLoader::read(dir.path(), "ar"));
        // A missing file is reported with exactly one console line.
        QCOMPARE(console.lines.size(), 1);

        // WriteOnly truncates, so a second write to the same name replaces the first. The file is
        // closed when the lambda returns, so the bytes are on disk before the loader reads them.
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(QDir(dir.path()).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        // JSON cut off in the middle, which does not parse at all.
        write("ar.json", "{\"a\": \"x\",");
        QVERIFY(!CodegenLoader::read(dir.path(), "ar"));
        // This one parses, but its top level is an array and not an object of keys.
        write("ar.json", "[\"a\"]");
        QVERIFY(!CodegenLoader::read(dir.path(), "ar"));

        // A key without a text is left out; the rest of the table stays usable.
        write("en.json", R"({"ok": "Fine", "bad": 3, "nested": {"a": "b"}})");
        const auto en = CodegenLoader::read(dir.path(), "en");
        QVERIFY(en);
        QCOMPARE(en->size(), 1);
        QCOMPARE(en->value("ok"), "Fine");
    }

    // The rows give the order of choice: a saved locale if it is supported, else Arabic on an
    // Arabic system, else English. A saved "fr" counts as no choice, so the Arabic system decides
    // and the result is "ar".
    void startLocale_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved wins") << "ar" << QLocale(QLocale::English, QLocale::UnitedStates) << "ar";
        QTest::newRow("saved en over arabic system") << "en" << QLocale(QLocale::Arabic, QLocale::Egypt) << "en";
        QTest::newRow("arabic system") << "" << QLocale(QLocale::Arabic, QLocale::SaudiArabia) << "ar";
        QTest::newRow("english system") << "" << QLocale(QLocale::English, QLocale::UnitedKingdom) << "en";
        QTest::newRow("other system") << "" << QLocale(QLocale::German, QLocale::Germany) << "en";
        QTest::newRow("unsupported saved") << "fr" << QLocale(QLocale::Arabic, QLocale::Egypt) << "ar";
    }
    void startLocale()
    {
        QFETCH(QString, saved);
        QFETCH(QLocale, system);
        QFETCH(QString, expected);
        QCOMPARE(Localization::startLocale(saved, system), expected);
    }

    void missingKeyShowsKeyWithoutFallback_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("warned");
        // "Speak" is a key in the Arabic table alone, so English shows the key and warns. The text
        // shown happens to equal an English word, which is why the warning is checked too.
        QTest::newRow("arabic-only key, en") << "en" << "Speak" << "Speak" << true;
        QTest::newRow("arabic-only key, ar") << "ar" << "Speak" << QString::fromUtf8("تحدث") << false;
        QTest::newRow("en-only key in ar") << "ar" << "_Speak" << "_Speak" << true;
        QTest::newRow("en-only key in en") << "en" << "_Speak" << "Speak" << false;
        QTest::newRow("case matters") << "en" << "settings" << "settings" << true;
        QTest::newRow("unknown") << "ar" << "no_such_key" << "no_such_key" << true;
    }
    void missingKeyShowsKeyWithoutFallback()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QFETCH(bool, warned);
        QTemporaryDir dir;
        // An ini file in the temporary directory keeps the test away from the user's real
        // settings. The order of declaration matters: loc goes first, then prefs, then the
        // directory, so neither is left pointing at something already gone.
        QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
        Localization loc(dataDir(), &prefs);
        // Both tables have been in use, so a fallback to the other one would show here.
        QVERIFY(loc.setLocale(locale == "ar" ? "en" : "ar"));
        QVERIFY(loc.setLocale(locale));
        // The capture starts after both switches, so a line they might print is not taken for a
        // warning about the key.
        ConsoleCapture console;
        QCOMPARE(loc.translate(key), shown);
        if (warned)
            QCOMPARE(console.lines, QStringList{"Localization key [" + key + "] not found"});
        else
            QVERIFY(console.lines.isEmpty());
    }

    void initializeUsesSavedChoice()
    {
        QTemporaryDir dir;
        QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
        prefs.setValue("locale", "ar");
        Localization loc(dataDir(), &prefs);
        // The system is English here, so "ar" can only come from the saved choice.
        const VoidResult r = loc.initialize(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(r.isSuccess());
        QCOMPARE(loc.locale(), "ar");
        QCOMPARE(loc.translate("Settings"), QString::fromUtf8("الاعدادات"));
    }

    void switchingStoresChoiceAndNotifies()
    {
        QTemporaryDir dir;
        QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
        Localization loc(dataDir(), &prefs);
        QVERIFY(loc.initialize(QLocale(QLocale::German)).isSuccess());
        QCOMPARE(loc.locale(), "en");
        // Starting from the system's language is not a choice of the user.
        QVERIFY(!prefs.contains("locale"));

        QSignalSpy changed(&loc, &Localization::localeChanged);
        // Only a difference is checked later, not a particular step, because a binding that reads
        // the revision needs no more than a change.
        const int revision = loc.revision();
        QVERIFY(loc.setLocale("ar"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(loc.locale(), "ar");
        QVERIFY(loc.revision() != revision);
        QCOMPARE(prefs.value("locale").toString(), "ar");
        QCOMPARE(loc.translate("Exit"), QString::fromUtf8("خروج"));

        // The same locale again changes nothing visible.
        QVERIFY(loc.setLocale("ar"));
        // Setting the current locale again succeeds but sends no second signal, so views are not
        // refreshed for nothing.
        QCOMPARE(changed.size(), 1);

        // An unsupported locale is refused and nothing moves.
        {
            // Keeps whatever the refusal prints out of the test's output. The block ends the
            // capture right after the call.
            ConsoleCapture console;
            QVERIFY(!loc.setLocale("fr"));
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(loc.locale(), "ar");
        QCOMPARE(prefs.value("locale").toString(), "ar");

        // The next run starts in the chosen locale whatever the system says.
        Localization next(dataDir(), &prefs);
        // The second object shares prefs with the first, so it sees the choice "ar" and prefers it
        // to the English system.
        QVERIFY(next.initialize(QLocale(QLocale::English)).isSuccess());
        QCOMPARE(next.locale(), "ar");
    }

    void missingTablesShowKeys()
    {
        QTemporaryDir dir;
        QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
        Localization loc(dir.path(), &prefs);
        ConsoleCapture console;
        // The directory is empty, so starting fails. The object stays usable all the same and
        // answers with the keys themselves.
        QVERIFY(loc.initialize(QLocale(QLocale::Arabic)).isFailure());
        QCOMPARE(loc.translate("Settings"), "Settings");
        QVERIFY(!loc.setLocale("en"));
        // A switch that failed must not be remembered, or the next run would start from a locale
        // that was never shown.
        QVERIFY(!prefs.contains("locale"));
    }

    // A view bound the documented way re-reads its text when the locale switches.
    void qmlBindingsFollowSwitch()
    {
        QTemporaryDir dir;
        QSettings prefs(dir.filePath("prefs.ini"), QSettings::IniFormat);
        Localization loc(dataDir(), &prefs);
        QVERIFY(loc.setLocale("en"));

        QQmlEngine engine;
        // The engine does not take ownership of loc. It is declared after loc and so is destroyed
        // before it, and the same order holds for the component and the view after the engine.
        engine.rootContext()->setContextProperty("loc", &loc);
        QQmlComponent component(&engine);
        // The title passes loc.revision to tr because QML tracks the properties a binding reads,
        // not what a method returns. When the revision changes the binding runs again; without
        // that argument the title would keep its first text.
        component.setData(R"(import QtQml
QtObject {
    property string title: loc.tr("waiting_home", loc.revision)
    property string current: loc.locale
    function exitText() { return loc.tr("Exit") }
})",
                          QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("title").toString(), "Please wait\nwe are loading rooms list");

        QVERIFY(loc.setLocale("ar"));
        // Compared straight after the switch: the bindings are evaluated again while setLocale
        // sends its change signal, so no turn of the event loop is needed.
        QCOMPARE(view->property("title").toString(), QString::fromUtf8("يرجى الانتظار\nجاري تحميل قائمة الغرف"));
        QCOMPARE(view->property("current").toString(), "ar");

        // Called from a QML function without the revision too.
        QVariant exitText;
        // The function runs afresh on each call, so it gets the current text without the revision.
        // A function declared in QML without types returns its result as a QVariant.
        QVERIFY(QMetaObject::invokeMethod(view.get(), "exitText", Q_RETURN_ARG(QVariant, exitText)));
        QCOMPARE(exitText.toString(), QString::fromUtf8("خروج"));
    }
};

// A QCoreApplication is enough here, because the QML used in the test imports QtQml alone and
// creates no visual items.
QTEST_GUILESS_MAIN(TestLocalization)
#include "tst_core_localization.moc"
