#include "core/diagnostics/redaction.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace redaction {

namespace {

constexpr int kMaxDepth = 6;
constexpr int kMaxText = 2000;
constexpr int kMaxItems = 60;

struct Span {
    qsizetype start;
    qsizetype end; // one past the last character
    bool quoted;
};

// The end of a value that starts at pos: a quoted value runs to its closing quote (escapes
// skipped), a bare one to the first character in stops.
Span valueSpan(const QString& text, qsizetype pos, const QString& stops)
{
    if (pos < text.size() && text.at(pos) == u'"') {
        qsizetype i = pos + 1;
        while (i < text.size() && text.at(i) != u'"')
            i += text.at(i) == u'\\' ? 2 : 1;
        return {pos, qMin(i + 1, text.size()), true};
    }
    qsizetype i = pos;
    while (i < text.size() && !stops.contains(text.at(i)))
        ++i;
    return {pos, i, false};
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

QString redactText(const QString& text)
{
    // A key (optionally quoted) followed by "=" or ":". The value is not part of the match, so a
    // secret inside another pair's value (url=...?token=...) is still found.
    static const QRegularExpression keyPattern(QStringLiteral(R"re("?([A-Za-z0-9_.\-]+)"?[ \t]*([=:])[ \t]*)re"));
    // A query value ends at the next pair, a blank or a quote; a printed map's or header's value
    // runs to the next entry, so "Authorization: Bearer x" loses the whole credential.
    static const QString queryStops = QStringLiteral("&#\"' \t\r\n,;)]}");
    static const QString entryStops = QStringLiteral("&\"\r\n,;)]}");

    QList<Span> spans;
    qsizetype covered = 0;
    auto it = keyPattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < covered || !isSensitiveKey(m.captured(1)))
            continue;
        const bool query = m.captured(2) == QLatin1String("=");
        const Span span = valueSpan(text, m.capturedEnd(), query ? queryStops : entryStops);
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
        out += s.quoted ? u'"' + redactedText() + u'"' : redactedText();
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
            text = text.left(kMaxText) + QStringLiteral("...");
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
