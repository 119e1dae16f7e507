#include "features/chat/presentation/bloc/message_text_pieces.h"

#include <string_view>

namespace message_text {

namespace {

// The scanners read the UTF-16 units directly: they run over megabytes, in debug builds too.
struct Text {
    const char16_t* d;
    qsizetype n;
    explicit Text(QStringView v) : d(v.utf16()), n(v.size()) {}
    bool startsWith(qsizetype at, std::u16string_view what) const
    {
        return at >= 0 && n - at >= qsizetype(what.size()) && std::u16string_view(d + at, what.size()) == what;
    }
};

// The patterns' classes are ASCII only (no Unicode properties).
inline bool isAsciiLetter(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
inline bool isAsciiAlnum(char16_t u) { return isAsciiLetter(u) || (u >= '0' && u <= '9'); }
inline bool isWord(char16_t u) { return isAsciiAlnum(u) || u == '_'; }
inline bool isPathChar(char16_t u)
{
    return isWord(u) || u == '-' || u == ' ' || u == ';' || u == ',' || u == '.' || u == '/' || u == '?' || u == '%'
           || u == '&' || u == '=';
}
inline bool isMailLocalChar(char16_t u)
{
    return isAsciiAlnum(u) || u == '.' || u == '_' || u == '%' || u == '+' || u == '-';
}
inline bool isMailDomainChar(char16_t u) { return isAsciiAlnum(u) || u == '.' || u == '-'; }
inline bool isMailTopChar(char16_t u) { return isAsciiLetter(u) || u == '|'; }

bool wordBoundary(const Text& t, qsizetype p)
{
    const bool before = p > 0 && isWord(t.d[p - 1]);
    const bool after = p < t.n && isWord(t.d[p]);
    return before != after;
}

// "([\w]+\.)+[\w]+" from p: as many "word." units as there are, then a word; when no word follows
// the last dot, one unit is given back and its word ends the match. -1 when nothing matches.
// Costs the length of the match, or of the first word when nothing matches.
qsizetype domainEnd(const Text& t, qsizetype p)
{
    qsizetype units = 0;
    qsizetype lastUnitWordEnd = -1;
    qsizetype i = p;
    while (true) {
        qsizetype r = i;
        while (r < t.n && isWord(t.d[r]))
            ++r;
        if (r == i)
            return units >= 2 ? lastUnitWordEnd : -1;
        if (r < t.n && t.d[r] == '.') {
            ++units;
            lastUnitWordEnd = r;
            i = r + 1;
            continue;
        }
        return units >= 1 ? r : -1;
    }
}

// The link pattern tried at s: with the "http://" or "https://" prefix first, then without.
qsizetype linkEndAt(const Text& t, qsizetype s)
{
    qsizetype end = -1;
    if (t.startsWith(s, u"https://"))
        end = domainEnd(t, s + 8);
    else if (t.startsWith(s, u"http://"))
        end = domainEnd(t, s + 7);
    if (end < 0)
        end = domainEnd(t, s);
    if (end < 0)
        return -1;
    if (end < t.n && t.d[end] == '/') {
        ++end;
        while (end < t.n && isPathChar(t.d[end]))
            ++end;
    }
    return end;
}

// "[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b" from q (just after the "@"), trying the longest domain and the
// longest top level first as a backtracking matcher does. The top-level runs tried start after
// different dots and so never overlap: linear in what they cover.
qsizetype mailDomainEnd(const Text& t, qsizetype q)
{
    qsizetype e = q;
    while (e < t.n && isMailDomainChar(t.d[e]))
        ++e;
    for (qsizetype j = e - 1; j > q; --j) {
        if (t.d[j] != '.')
            continue;
        qsizetype top = j + 1;
        while (top < t.n && isMailTopChar(t.d[top]))
            ++top;
        for (qsizetype end = top; end >= j + 3; --end) {
            if (wordBoundary(t, end))
                return end;
        }
    }
    return -1;
}

} // namespace

QList<Range> linkMatches(QStringView view)
{
    const Text text(view);
    QList<Range> out;
    qsizetype i = 0;
    while (i < text.n) {
        if (!isWord(text.d[i])) {
            ++i;
            continue;
        }
        qsizetype runEnd = i;
        while (runEnd < text.n && isWord(text.d[runEnd]))
            ++runEnd;
        // Every start inside one word meets the same dots and words after it, so only the word's
        // first letter and a prefix "http://" or "https://" ending the word can match.
        qsizetype start = i;
        qsizetype end = linkEndAt(text, i);
        if (end < 0 && text.startsWith(runEnd, u"://")) {
            if (runEnd - 4 > i && text.startsWith(runEnd - 4, u"http"))
                start = runEnd - 4;
            else if (runEnd - 5 > i && text.startsWith(runEnd - 5, u"https"))
                start = runEnd - 5;
            if (start > i)
                end = linkEndAt(text, start);
        }
        if (end < 0) {
            i = runEnd;
            continue;
        }
        out.append({start, end});
        i = end;
    }
    return out;
}

QList<Range> emailMatches(QStringView view)
{
    const Text text(view);
    QList<Range> out;
    qsizetype i = 0;
    while (i < text.n) {
        if (!isMailLocalChar(text.d[i])) {
            ++i;
            continue;
        }
        qsizetype localEnd = i;
        while (localEnd < text.n && isMailLocalChar(text.d[localEnd]))
            ++localEnd;
        // Every start in this run needs the "@" right after it; the leftmost one at a word
        // boundary wins, and the rest after the "@" is the same for all of them.
        if (localEnd >= text.n || text.d[localEnd] != '@') {
            i = localEnd;
            continue;
        }
        qsizetype start = i;
        while (start < localEnd && !wordBoundary(text, start))
            ++start;
        const qsizetype end = start < localEnd ? mailDomainEnd(text, localEnd + 1) : -1;
        if (end < 0) {
            i = localEnd;
            continue;
        }
        out.append({start, end});
        i = end;
    }
    return out;
}

QList<Range> emojiCodes(QStringView view)
{
    const Text text(view);
    QList<Range> out;
    qsizetype i = 0;
    while (i < text.n) {
        if (text.d[i] != ':') {
            ++i;
            continue;
        }
        qsizetype e = i + 1;
        while (e < text.n && isAsciiAlnum(text.d[e]))
            ++e;
        if (e - i - 1 >= 4 && e < text.n && text.d[e] == '.') {
            out.append({i, e + 1});
            i = e + 1;
        } else {
            i = e == i + 1 ? i + 1 : e;
        }
    }
    return out;
}

bool cannotBeRich(QStringView view)
{
    const Text text(view);
    bool dot = false;
    for (qsizetype i = 0; i < text.n; ++i) {
        const char16_t u = text.d[i];
        if (u == '@' || u == ':')
            return !QStringView(text.d + i, text.n - i).contains(u'.') && !dot;
        if (u == '.') {
            dot = true;
            if (i > 0 && i + 1 < text.n && isWord(text.d[i - 1]) && isWord(text.d[i + 1]))
                return false;
        }
    }
    return true;
}

QSet<QStringView> tappableWords(QStringView text)
{
    QSet<QStringView> words;
    for (const auto& matches : {emailMatches(text), linkMatches(text)}) {
        for (const Range& r : matches)
            words.insert(text.sliced(r.start, r.end - r.start));
    }
    return words;
}

namespace {

QVariantMap textPiece(const QString& text, const QVariantMap& style, double lineHeight, bool compact, bool elide)
{
    return {{QStringLiteral("kind"), QStringLiteral("text")},
            {QStringLiteral("text"), text},
            {QStringLiteral("style"), style},
            {QStringLiteral("lineHeight"), lineHeight},
            {QStringLiteral("maxLines"), compact ? 2 : 0},
            {QStringLiteral("elide"), elide}};
}

// Calls f with each word of text split at single spaces (empty words included), and whether it is
// the last one, until f returns false.
template <typename F>
void forEachWord(QStringView text, F&& f)
{
    const char16_t* d = text.utf16();
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (true) {
        qsizetype space = from;
        while (space < n && d[space] != u' ')
            ++space;
        const bool last = space == n;
        if (!f(text.sliced(from, space - from), from, last) || last)
            return;
        from = space + 1;
    }
}

// One rich text of the words, each followed by " ". Neighbouring words that are not links share
// one span, and past the piece budget the rest of the text is one span.
QVariantMap richTextPiece(QStringView text, const QSet<QStringView>& tappable, const PieceStyles& styles, int& budget)
{
    QVariantList spans;
    QString plain;
    const auto flushPlain = [&] {
        if (!plain.isEmpty())
            spans.append(QVariantMap{{QStringLiteral("text"), plain}, {QStringLiteral("link"), false}});
        plain.clear();
    };
    forEachWord(text, [&](QStringView word, qsizetype at, bool) {
        if (budget <= 0) {
            plain += text.sliced(at);
            plain += u' ';
            return false;
        }
        if (!tappable.contains(word)) {
            plain += word;
            plain += u' ';
            return true;
        }
        flushPlain();
        --budget;
        const QString w = word.toString();
        spans.append(QVariantMap{{QStringLiteral("text"), w + u' '}, {QStringLiteral("link"), true}, {QStringLiteral("url"), w}});
        return true;
    });
    flushPlain();
    return {{QStringLiteral("kind"), QStringLiteral("richText")},
            {QStringLiteral("spans"), spans},
            {QStringLiteral("style"), styles.message},
            {QStringLiteral("linkStyle"), styles.link}};
}

// Each word its own piece " " + word, so that emoji flow between the words. A run of empty words
// (several spaces) is one piece of as many spaces, and past the piece budget the rest is one piece.
void appendWordPieces(QVariantList& pieces, QStringView text, const PieceStyles& styles, int& budget)
{
    qsizetype spaces = 0;
    forEachWord(text, [&](QStringView word, qsizetype at, bool last) {
        if (budget <= 0) {
            pieces.append(textPiece(QString(spaces + 1, u' ') + text.sliced(at).toString(), styles.message, 1.0, styles.compact, true));
            spaces = 0;
            return false;
        }
        if (word.isEmpty() && !last) {
            ++spaces;
            return true;
        }
        if (spaces == 1) {
            pieces.append(textPiece(QStringLiteral(" "), styles.message, 1.0, styles.compact, true));
            --budget;
        } else if (spaces > 1) {
            pieces.append(textPiece(QString(spaces, u' '), styles.message, 1.0, styles.compact, true));
            --budget;
        }
        spaces = 0;
        pieces.append(textPiece(u' ' + word.toString(), styles.message, 1.0, styles.compact, true));
        --budget;
        return true;
    });
}

} // namespace

QVariantList splitIntoPieces(const QString& text, const PieceStyles& styles,
                             const std::function<QVariantMap(const QString& code, int size)>& emojiPiece)
{
    const QSet<QStringView> tappable = tappableWords(text);
    const QList<Range> codes = emojiCodes(text);
    int budget = kMaxPieces;

    QVariantList pieces;
    if (codes.isEmpty()) {
        QVariantMap piece = tappable.isEmpty() ? textPiece(text, styles.message, 1.3, styles.compact, false)
                                               : richTextPiece(text, tappable, styles, budget);
        piece.insert(QStringLiteral("align"), styles.align);
        piece.insert(QStringLiteral("direction"), styles.direction);
        pieces.append(piece);
        return pieces;
    }

    const int emojiSize = codes.size() == 1 ? 60 : 30;
    qsizetype position = 0;
    for (const Range& code : codes) {
        if (budget <= 0)
            break;
        const QStringView before = QStringView(text).sliced(position, code.start - position);
        if (!tappable.isEmpty())
            pieces.append(richTextPiece(before, tappable, styles, budget));
        else
            appendWordPieces(pieces, before, styles, budget);
        pieces.append(emojiPiece(text.sliced(code.start + 1, code.end - code.start - 2), emojiSize));
        --budget;
        position = code.end;
    }
    if (position < text.size()) {
        QVariantMap piece = textPiece(text.sliced(position), styles.tail, 1.0, styles.compact, true);
        piece.insert(QStringLiteral("direction"), QStringLiteral("rtl"));
        pieces.append(piece);
    }
    return pieces;
}

} // namespace message_text
