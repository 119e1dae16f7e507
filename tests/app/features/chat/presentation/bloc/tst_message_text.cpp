// Links, e-mail addresses and emoji codes in message texts, and the pieces made of them: the same
// matches as the room's patterns, in time and memory linear in the text.

#include "features/chat/presentation/bloc/message_text_pieces.h"
#include "thread_cpu_timer.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

using message_text::Range;

namespace {

// The patterns the pieces are defined by; the scanners must agree with them on every text.
const QRegularExpression& referenceLink()
{
    static const QRegularExpression re(QStringLiteral("(http(s?):\\/\\/)?([\\w]+\\.)+[\\w]+(\\/[\\w\\- ;,./?%&=]*)?"));
    return re;
}

const QRegularExpression& referenceEmail()
{
    static const QRegularExpression re(QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Z|a-z]{2,}\\b"));
    return re;
}

const QRegularExpression& referenceEmoji()
{
    static const QRegularExpression re(QStringLiteral("(:[a-zA-Z0-9]{4,}\\.)"));
    return re;
}

QList<Range> referenceMatches(const QRegularExpression& re, const QString& text)
{
    QList<Range> out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.capturedStart(), m.capturedEnd()});
    }
    return out;
}

QString show(const QString& text, const QList<Range>& ranges)
{
    QStringList parts;
    for (const Range& r : ranges)
        parts << QLatin1Char('[') + text.mid(r.start, r.end - r.start) + QLatin1Char(']');
    return parts.join(u' ');
}

QVariantMap fakeEmoji(const QString& code, int size)
{
    return {{QStringLiteral("kind"), QStringLiteral("emoji")}, {QStringLiteral("code"), code}, {QStringLiteral("size"), size}};
}

message_text::PieceStyles styles()
{
    message_text::PieceStyles s;
    s.align = QStringLiteral("start");
    s.direction = QStringLiteral("ltr");
    return s;
}

// Every character of the text that a piece shows, in order (emoji as their code).
QString shownText(const QVariantList& pieces)
{
    QString out;
    for (const QVariant& v : pieces) {
        const QVariantMap p = v.toMap();
        if (p.value("kind") == QLatin1String("richText")) {
            for (const QVariant& s : p.value("spans").toList())
                out += s.toMap().value("text").toString();
        } else if (p.value("kind") == QLatin1String("emoji")) {
            out += QLatin1Char(':') + p.value("code").toString() + QLatin1Char('.');
        } else {
            out += p.value("text").toString();
        }
    }
    return out;
}

} // namespace

class TestMessageText : public QObject {
    Q_OBJECT
private slots:
    void scannersAgreeWithThePatterns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("domain") << "see www.example.com now";
        QTest::newRow("trailing dot gives a unit back") << "example.com. and a.b.c. then x.";
        QTest::newRow("one unit and a dot is nothing") << "abc. def";
        QTest::newRow("scheme inside a word") << "xhttp://a.b/p?q=1&r=2 y";
        QTest::newRow("scheme without a host") << "http://a. https://b https://c.d";
        QTest::newRow("path with spaces") << "go to a.b/x y;z,w. end";
        QTest::newRow("capital scheme") << "HTTP://a.b";
        QTest::newRow("mail") << "write a.b@mail.org or x@y.c or _a@b.cc|d or a@b.c1 z";
        QTest::newRow("mail after a dot run") << "..a@b.cd .x@y.zz";
        QTest::newRow("two at signs") << "a@b@c.de";
        QTest::newRow("letters then a dot") << QString(2000, u'a') + u'.';
        QTest::newRow("dotted run") << QStringLiteral("a.").repeated(500);
        QTest::newRow("not ascii") << "مرحبا.com ok.مرحبا é.fr";
        QTest::newRow("emoji codes") << ":smile. ::abcd. :abc. :abcde:fghij. :12345.";
    }
    void scannersAgreeWithThePatterns()
    {
        QFETCH(QString, text);
        QCOMPARE(show(text, message_text::linkMatches(text)), show(text, referenceMatches(referenceLink(), text)));
        QCOMPARE(show(text, message_text::emailMatches(text)), show(text, referenceMatches(referenceEmail(), text)));
        QCOMPARE(show(text, message_text::emojiCodes(text)), show(text, referenceMatches(referenceEmoji(), text)));
    }

    // Random texts over the characters the patterns care about; a fixed seed keeps it repeatable.
    void scannersAgreeOnRandomTexts()
    {
        const QString alphabet = QStringLiteral("ahtps:/.@ _-%+|?&=,;Z1x.:.@");
        QRandomGenerator random(20261214);
        int plainTexts = 0;
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int length = int(random.bounded(1, 40));
            for (int i = 0; i < length; ++i)
                text += alphabet.at(int(random.bounded(int(alphabet.size()))));
            if (random.bounded(4) == 0)
                text.insert(int(random.bounded(int(text.size()))), QStringLiteral("http://"));
            const QString links = show(text, message_text::linkMatches(text));
            const QString mails = show(text, message_text::emailMatches(text));
            const QString codes = show(text, message_text::emojiCodes(text));
            if (links != show(text, referenceMatches(referenceLink(), text))
                || mails != show(text, referenceMatches(referenceEmail(), text))
                || codes != show(text, referenceMatches(referenceEmoji(), text)))
                QFAIL(qPrintable(QStringLiteral("differs on \"%1\"").arg(text)));
            // A text said to hold nothing rich holds no match at all.
            if (message_text::cannotBeRich(text) && !(links.isEmpty() && mails.isEmpty() && codes.isEmpty()))
                QFAIL(qPrintable(QStringLiteral("said plain but has a match: \"%1\"").arg(text)));
            plainTexts += message_text::cannotBeRich(text) ? 1 : 0;
        }
        // The quick answer is given for some of them, or it would check nothing.
        QVERIFY(plainTexts > 100);
    }

    // Texts with nothing rich are told apart without the scanners; a text that might hold a match
    // is left to them.
    void cannotBeRich_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("words") << "hello there" << true;
        QTest::newRow("sentence ends") << "Hi. How are you? Fine." << true;
        QTest::newRow("colon and at sign without a dot") << "ok :) mail me @ home" << true;
        QTest::newRow("dots after non-word characters") << "wait... (yes). !.x" << true;
        QTest::newRow("not ascii around a dot") << "مرحبا.بكم" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("a link") << "see a.bc" << false;
        QTest::newRow("an address") << "a@b.cd" << false;
        QTest::newRow("a code") << "hi :abcd." << false;
        QTest::newRow("a dot before a colon") << "x. :abcd" << false;
    }
    void cannotBeRich()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(message_text::cannotBeRich(text), plain);
        if (plain) {
            QVERIFY(message_text::linkMatches(text).isEmpty());
            QVERIFY(message_text::emailMatches(text).isEmpty());
            QVERIFY(message_text::emojiCodes(text).isEmpty());
        }
    }

    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pieceCount");
        // Spans are merged between links, and a run of spaces is one piece, not one per space.
        QTest::newRow("words around a link") << "see a.bc and more words" << 1;
        QTest::newRow("run of spaces before an emoji") << QString(100000, u' ') + QStringLiteral(":abcd.") << 3;
        QTest::newRow("words before an emoji") << "a b c :abcd. d" << 6;
        QTest::newRow("more words than pieces") << QStringLiteral("w ").repeated(5000) + QStringLiteral(":abcd.")
                                                << message_text::kMaxPieces + 2;
        QTest::newRow("more codes than pieces") << QStringLiteral(":abcd.").repeated(5000)
                                                << message_text::kMaxPieces + 1;
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(int, pieceCount);
        const QVariantList pieces = message_text::splitIntoPieces(text, styles(), fakeEmoji);
        QCOMPARE(pieces.size(), pieceCount);
        // Nothing is lost: every character shows, each word piece with its leading space.
        QString shown = shownText(pieces);
        QVERIFY2(shown.remove(u' ') == QString(text).remove(u' '), qPrintable(shown.left(200)));
    }

    void linkSpansKeepTheirAddress()
    {
        const QVariantList pieces = message_text::splitIntoPieces(QStringLiteral("a b a.bc c a.bc"), styles(), fakeEmoji);
        QCOMPARE(pieces.size(), 1);
        QStringList spans;
        for (const QVariant& s : pieces.first().toMap().value("spans").toList()) {
            const QVariantMap span = s.toMap();
            spans << span.value("text").toString() + (span.value("link").toBool() ? "->" + span.value("url").toString() : "");
        }
        QCOMPARE(spans, (QStringList{"a b ", "a.bc ->a.bc", "c ", "a.bc ->a.bc"}));
    }

    // The largest message the server relays, in the shapes that made the old splitter quadratic
    // or made it build millions of pieces.
    void largestMessageSplitsQuickly_data()
    {
        QTest::addColumn<QString>("text");
        const qsizetype n = 5 * 1024 * 1024;
        QTest::newRow("letters then a dot") << QString(n - 1, u'a') + u'.';
        QTest::newRow("dotted letters") << QStringLiteral("a.").repeated(n / 2);
        QTest::newRow("spaces before an emoji") << QString(n - 6, u' ') + QStringLiteral(":abcd.");
        QTest::newRow("links everywhere") << QStringLiteral("a.bc ").repeated(n / 5);
        QTest::newRow("words and a link") << QStringLiteral("word ").repeated(n / 5) + QStringLiteral("x.yz");
        QTest::newRow("emoji codes") << QStringLiteral(":abcd.").repeated(n / 6);
        QTest::newRow("mail-like") << QStringLiteral("a.a@a.").repeated(n / 6);
        QTest::newRow("schemes") << QStringLiteral("http://").repeated(n / 7);
    }
    void largestMessageSplitsQuickly()
    {
        QFETCH(QString, text);
        const ThreadCpuTimer timer;
        const QVariantList pieces = message_text::splitIntoPieces(text, styles(), fakeEmoji);
        const qint64 ms = timer.elapsedMs();
        QVERIFY(pieces.size() <= message_text::kMaxPieces + 2);
        // A quadratic split takes minutes here; the bound is wider under AddressSanitizer, which
        // slows every allocation several times over.
#if defined(MORVEX_SANITIZED)
        const qint64 bound = 20000;
#else
        const qint64 bound = 5000;
#endif
        QVERIFY2(ms < bound, qPrintable(QString::number(ms)));
    }
};

QTEST_MAIN(TestMessageText)
#include "tst_message_text.moc"
