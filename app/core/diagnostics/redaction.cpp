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

namespace redaction {

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxText = 2000;
constexpr int kMaxItems = 60;

struct Span {
    qsizetype start;
    qsizetype end; // one past the last character
};

bool startsWithAt(const QString& text, qsizetype pos, QLatin1String what)
{
    return QStringView(text).mid(pos).startsWith(what, Qt::CaseInsensitive);
}

// The end of a quoted value whose opening quote ends at pos: the next unescaped quote.
qsizetype plainQuotedEnd(const QString& text, qsizetype pos, QChar quote)
{
    qsizetype i = pos;
    while (i < text.size() && text.at(i) != quote)
        i += text.at(i) == u'\\' ? 2 : 1;
    return qMin(i + 1, text.size());
}

// The end of a JSON string written inside another JSON string (\"...\"): the outer escapes are
// undone on the way, so that an inner escaped quote (\\\") does not end the value early.
qsizetype nestedQuotedEnd(const QString& text, qsizetype pos)
{
    qsizetype i = pos;
    bool innerEscape = false;
    while (i < text.size()) {
        const bool outerEscape = text.at(i) == u'\\' && i + 1 < text.size();
        const QChar c = outerEscape ? text.at(i + 1) : text.at(i);
        i += outerEscape ? 2 : 1;
        if (innerEscape)
            innerEscape = false;
        else if (c == u'\\')
            innerEscape = true;
        else if (c == u'"' && outerEscape)
            return i;
    }
    return text.size();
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
    if (startsWithAt(text, pos, QLatin1String("\\\"")))
        return {pos, nestedQuotedEnd(text, pos + 2)};
    if (pos < text.size() && (text.at(pos) == u'"' || text.at(pos) == u'\''))
        return {pos, plainQuotedEnd(text, pos + 1, text.at(pos))};
    for (const QLatin1String quote : {QLatin1String("%22"), QLatin1String("%27")}) {
        if (startsWithAt(text, pos, quote)) {
            const qsizetype close = text.indexOf(quote, pos + 3, Qt::CaseInsensitive);
            return {pos, close < 0 ? text.size() : close + 3};
        }
    }
    return {pos, bareEnd(text, pos, stops, encoded)};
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

QString redactText(const QString& raw)
{
    // A lone surrogate would make the pattern match nothing, and the secrets would pass as they were.
    const QString text = utf16_text::whole(raw);
    // A key, optionally quoted (also as \" inside a JSON string, with single quotes or
    // percent-encoded), followed by "=" or ":" (also percent-encoded). The key starts where no other
    // key character precedes it, which keeps the search linear; right after a percent escape counts
    // as such a start ("%26rp%3D"). The value is not part of the match, so a secret inside another
    // pair's value (url=...?token=...) is still found.
    static const QRegularExpression keyPattern(QStringLiteral(
        R"re((?:(?<![A-Za-z0-9_.\-%])|(?<=%[0-9A-Fa-f]{2}))(?:\\?["']|%2[27])?([A-Za-z0-9_.\-]+))re"
        R"re((?:\\?["']|%2[27])?[ \t]*(=|:|%3[DdAa])[ \t]*)re"));
    // A query value ends at the next pair, a blank or a quote; a printed map's or header's value
    // runs to the next entry, so "Authorization: Bearer x" loses the whole credential.
    static const QString queryStops = QStringLiteral("&#\"' \t\r\n,;)]}");
    static const QString entryStops = QStringLiteral("&\"\r\n,;)]}\\");

    QList<Span> spans;
    qsizetype covered = 0;
    auto it = keyPattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < covered || !isSensitiveKey(m.captured(1)))
            continue;
        const QString separator = m.captured(2);
        const bool encoded = separator.size() > 1;
        const bool query = separator == QLatin1String("=") || separator.compare(QLatin1String("%3D"), Qt::CaseInsensitive) == 0;
        const Span span = valueSpan(text, m.capturedEnd(), query ? queryStops : entryStops, encoded);
        if (span.end <= span.start)
            continue;
        spans.append(span);
        covered = span.end;
    }
    if (spans.isEmpty())
        return text;

    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    for (const Span& s : spans) {
        out += QStringView(text).mid(pos, s.start - pos);
        // A quoted value keeps its quotes, written as they were.
        const QStringView value = QStringView(text).mid(s.start, s.end - s.start);
        QStringView quote;
        for (const QLatin1String q : {QLatin1String("\\\""), QLatin1String("\""), QLatin1String("'"),
                                      QLatin1String("%22"), QLatin1String("%27")}) {
            if (value.size() >= 2 * q.size() && value.startsWith(q, Qt::CaseInsensitive)
                && value.endsWith(q, Qt::CaseInsensitive)) {
                quote = value.first(q.size());
                break;
            }
        }
        out += quote;
        out += redactedText();
        out += quote;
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
