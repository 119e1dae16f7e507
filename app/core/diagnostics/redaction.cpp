#include "core/diagnostics/redaction.h"

#include "core/functions/utf16_text.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <algorithm>
#include <iterator>
#include <optional>

namespace redaction {

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxText = 2000;
constexpr int kMaxItems = 60;
// Percent-encoding is undone at most this many times over.
constexpr int kMaxDecodings = 4;

struct Span {
    qsizetype start;
    qsizetype end; // one past the last character
};

bool startsWithAt(const QString& text, qsizetype pos, QLatin1String what)
{
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// How many times a JSON text must be unescaped before a quote behind run backslashes delimits a
// string: behind an even run the quote is bare, behind an odd one it is escaped one level deeper
// (\" in a JSON string, \\\" in a JSON string inside a JSON string, ...).
int quoteDepth(qsizetype run)
{
    int depth = 0;
    for (; run % 2 == 1; run /= 2)
        ++depth;
    return depth;
}

// The end of a quoted value whose opening quote, at the given depth, ends at pos: the next quote of
// the same depth. A quote escaped deeper belongs to a string inside the value; one escaped less
// deeply cannot appear in well-formed text, and is taken as part of the value too.
qsizetype quotedEnd(const QString& text, qsizetype pos, QChar quote, int depth)
{
    qsizetype i = pos;
    while (i < text.size()) {
        qsizetype run = 0;
        for (; i < text.size() && text.at(i) == u'\\'; ++i)
            ++run;
        if (i >= text.size())
            break;
        if (text.at(i) == quote && quoteDepth(run) == depth)
            return i + 1;
        ++i;
    }
    return text.size();
}

// The opening delimiter of a quoted value at pos: a quote behind any run of backslashes, or a
// percent-encoded quote; empty for a bare value.
QStringView openingQuote(const QString& text, qsizetype pos)
{
    for (const QLatin1String quote : {QLatin1String("%22"), QLatin1String("%27")}) {
        if (startsWithAt(text, pos, quote))
            return QStringView(text).mid(pos, quote.size());
    }
    qsizetype i = pos;
    while (i < text.size() && text.at(i) == u'\\')
        ++i;
    if (i < text.size() && (text.at(i) == u'"' || text.at(i) == u'\''))
        return QStringView(text).mid(pos, i + 1 - pos);
    return {};
}

// A bare value runs to the first character in stops, or to an encoded separator when the pair
// itself was percent-encoded.
qsizetype bareEnd(const QString& text, qsizetype pos, const QString& stops, bool encoded)
{
    static const QLatin1String encodedStops[] = {QLatin1String("%26"), QLatin1String("%2C"), QLatin1String("%7D"),
                                                  QLatin1String("%22"), QLatin1String("%27"), QLatin1String("%20")};
    qsizetype i = pos;
    while (i < text.size() && !stops.contains(text.at(i))) {
        if (encoded && text.at(i) == u'%'
            && std::any_of(std::begin(encodedStops), std::end(encodedStops),
                           [&](QLatin1String s) { return startsWithAt(text, i, s); }))
            break;
        ++i;
    }
    return i;
}

// The span of the value that starts at pos.
Span valueSpan(const QString& text, qsizetype pos, const QString& stops, bool encoded)
{
    const QStringView quote = openingQuote(text, pos);
    if (quote.startsWith(u'%')) {
        const qsizetype close = text.indexOf(quote, pos + 3, Qt::CaseInsensitive);
        return {pos, close < 0 ? text.size() : close + 3};
    }
    if (!quote.isEmpty())
        return {pos, quotedEnd(text, pos + quote.size(), quote.back(), quoteDepth(quote.size() - 1))};
    return {pos, bareEnd(text, pos, stops, encoded)};
}

// Where a value starts after its separator: past blanks, and past encoded blanks ("%20", or "+" in
// a form-encoded query) when the separator itself was encoded.
qsizetype valueStart(const QString& text, qsizetype pos, bool encoded)
{
    while (pos < text.size()) {
        if (text.at(pos) == u' ' || text.at(pos) == u'\t' || (encoded && text.at(pos) == u'+'))
            ++pos;
        else if (encoded && (startsWithAt(text, pos, QLatin1String("%20")) || startsWithAt(text, pos, QLatin1String("%09"))))
            pos += 3;
        else
            break;
    }
    return pos;
}

// One level of percent-decoding, with where each character came from in the text as written.
struct Decoded {
    QString text;
    QList<qsizetype> origin; // origin[i]: where character i starts there; origin[size]: the end
};

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
        return (c.unicode() | 0x20) - u'a' + 10;
    return -1;
}

// "%XX" of an ASCII character becomes that character and "+" a blank (form encoding); other bytes
// stay encoded, since keys, quotes and separators are all ASCII. Nothing when nothing changes.
std::optional<Decoded> decodeOnce(const Decoded& from)
{
    const QString& in = from.text;
    Decoded out;
    out.text.reserve(in.size());
    out.origin.reserve(in.size() + 1);
    bool changed = false;
    qsizetype i = 0;
    while (i < in.size()) {
        out.origin.append(from.origin[i]);
        const QChar c = in.at(i);
        if (c == u'%' && i + 2 < in.size()) {
            const int high = hexValue(in.at(i + 1));
            const int low = hexValue(in.at(i + 2));
            if (high >= 0 && high < 8 && low >= 0) {
                out.text += QChar(high * 16 + low);
                i += 3;
                changed = true;
                continue;
            }
        } else if (c == u'+') {
            out.text += u' ';
            ++i;
            changed = true;
            continue;
        }
        out.text += c;
        ++i;
    }
    out.origin.append(from.origin[in.size()]);
    if (!changed)
        return std::nullopt;
    return out;
}

} // namespace

bool isSensitiveKey(const QString& key)
{
    const QString k = key.toLower();
    static const QStringList parts = {"password", "token", "secret", "signature", "authorization"};
    for (const QString& p : parts)
        if (k.contains(p))
            return true;
    static const QStringList exact = {"key", "rp", "fp", "mp", "up"};
    return exact.contains(k);
}

namespace {

// The secret values in text, each without the quotes around it.
QList<Span> secretSpans(const QString& text)
{
    // A key, optionally quoted (also behind backslashes inside JSON strings at any depth, with
    // single quotes or percent-encoded), followed by "=" or ":" (also percent-encoded). The key
    // starts where no other key character precedes it, and a run of backslashes only at its start,
    // which keeps the search linear; right after a percent escape counts as such a start
    // ("%26rp%3D"). The value is not part of the match, so a secret inside another pair's value
    // (url=...?token=...) is still found.
    static const QRegularExpression keyPattern(QStringLiteral(
        R"re((?:(?<![A-Za-z0-9_.\-%])|(?<=%[0-9A-Fa-f]{2}))(?:(?<!\\)\\*+["']|%2[27])?([A-Za-z0-9_.\-]+))re"
        R"re((?:\\*+["']|%2[27])?[ \t]*(=|:|%3[DdAa]))re"));
    // A query value ends at the next pair, a blank or a quote; a printed map's or header's value
    // runs to the next entry, so "Authorization: Bearer x" loses the whole credential.
    static const QString queryStops = QStringLiteral("&#\"' \t\r\n,;)]}");
    static const QString entryStops = QStringLiteral("&\"\r\n,;)]}\\");

    QList<Span> spans;
    qsizetype covered = 0;
    auto it = keyPattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A pair inside a value already redacted needs nothing more, unless the value ended with
        // the pair's separator ("...q=token%3A" up to an encoded blank): then its own value follows.
        if (m.capturedEnd() < covered || !isSensitiveKey(m.captured(1)))
            continue;
        const QString separator = m.captured(2);
        const bool encoded = separator.size() > 1;
        const bool query = separator == QLatin1String("=") || separator.compare(QLatin1String("%3D"), Qt::CaseInsensitive) == 0;
        Span span = valueSpan(text, valueStart(text, m.capturedEnd(), encoded), query ? queryStops : entryStops, encoded);
        span.start = qMax(span.start, covered);
        if (span.end <= span.start)
            continue;
        covered = span.end;
        // A quoted value keeps its quotes, written as they were.
        const QStringView value = QStringView(text).mid(span.start, span.end - span.start);
        const QStringView quote = openingQuote(text, span.start);
        if (!quote.isEmpty() && value.size() >= 2 * quote.size() && value.endsWith(quote, Qt::CaseInsensitive)) {
            span.start += quote.size();
            span.end -= quote.size();
        }
        spans.append(span);
    }
    return spans;
}

} // namespace

QString redactText(const QString& raw)
{
    // A lone surrogate would make the pattern match nothing, and the secrets would pass as they were.
    const QString text = utf16_text::whole(raw);
    QList<Span> spans = secretSpans(text);
    // A pair may be percent-encoded once more than it is written ("%253Ftoken%253D"), or only its
    // blanks may be ("token%20%3A%20", "token+%3A+"): each decoded form is searched too, and what
    // it finds is cut from the text as written.
    Decoded level{text, {}};
    level.origin.resize(text.size() + 1);
    for (qsizetype i = 0; i <= text.size(); ++i)
        level.origin[i] = i;
    for (int round = 0; round < kMaxDecodings; ++round) {
        std::optional<Decoded> next = decodeOnce(level);
        if (!next)
            break;
        level = std::move(*next);
        for (const Span& s : secretSpans(level.text))
            spans.append({level.origin[s.start], level.origin[s.end]});
    }
    if (spans.isEmpty())
        return text;

    // Overlapping finds become one; an empty secret ("") still shows that it was one.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.start < b.start || (a.start == b.start && a.end > b.end);
    });
    QList<Span> merged;
    for (const Span& s : std::as_const(spans)) {
        if (!merged.isEmpty() && (s.start < merged.last().end || s.start == merged.last().start))
            merged.last().end = qMax(merged.last().end, s.end);
        else
            merged.append(s);
    }

    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    for (const Span& s : std::as_const(merged)) {
        out += QStringView(text).mid(pos, s.start - pos);
        out += redactedText();
        pos = s.end;
    }
    out += QStringView(text).mid(pos);
    return out;
}

QVariant safeValue(const QVariant& value, int depth)
{
    if (depth > kMaxDepth)
        return QStringLiteral("<max-depth>");
    if (!value.isValid() || value.isNull())
        return QVariant();

    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value;
    case QMetaType::QString: {
        QString text = value.toString();
        if (text.size() > kMaxText)
            text = utf16_text::left(text, kMaxText) + QStringLiteral("...");
        return redactText(text);
    }
    case QMetaType::QJsonValue:
        return safeValue(value.toJsonValue().toVariant(), depth);
    case QMetaType::QJsonObject:
        return safeValue(value.toJsonObject().toVariantMap(), depth);
    case QMetaType::QJsonArray:
        return safeValue(value.toJsonArray().toVariantList(), depth);
    default:
        break;
    }

    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash) {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            out.insert(it.key(), isSensitiveKey(it.key()) ? QVariant(redactedText()) : safeValue(it.value(), depth + 1));
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList
        || value.typeId() == QMetaType::QByteArrayList) {
        QVariantList out;
        const QVariantList in = value.toList();
        for (qsizetype i = 0; i < in.size() && i < kMaxItems; ++i)
            out.append(safeValue(in.at(i), depth + 1));
        return out;
    }
    QString text = value.toString();
    if (text.isEmpty() && !value.canConvert<QString>())
        text = QString::fromLatin1(value.typeName());
    return safeValue(text, depth);
}

} // namespace redaction
