// Free text and values on their way to the diagnostics log: redaction must take anything, and a
// secret planted after a sensitive key never survives.

#include "core/diagnostics/redaction.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <cstdlib>

namespace {

// A JSON object {key: value} written as compact text.
QString jsonPair(const QString& key, const QString& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(input);
    redaction::redactText(text);
    redaction::safeValue(QJsonDocument::fromJson(input).toVariant());
    // The fuzzed text around a secret after a sensitive key must not hide it from the redaction,
    // whichever way the pair is written: a plain pair, percent-encoded JSON with blanks, an
    // encoded query pair (also with encoded blanks, or encoded twice), an encoded header, and JSON
    // inside a JSON string inside a JSON string.
    const QString secret = QStringLiteral("Zq8SecretValue");
    static const QStringList pairs{
        QStringLiteral(" token=@@ "),
        QStringLiteral(" d=%7B%22token%22%3A%20%22@@%22%7D "),
        QStringLiteral(" q=token%3A%20@@ "),
        QStringLiteral(" q=token+%3A+@@ "),
        QStringLiteral(" d=%7B%22token%22%20%3A%20%22@@%22%7D "),
        QStringLiteral(" n=%253Ftoken%253D@@ "),
        QStringLiteral(" h=authorization%3A%20Bearer%20@@ "),
        u' ' + jsonPair(QStringLiteral("d"), jsonPair(QStringLiteral("i"), jsonPair(QStringLiteral("token"), QStringLiteral("@@"))))
            + u' ',
    };
    for (const QString& pair : pairs) {
        const QString line = text.left(200) + QString(pair).replace(QLatin1String("@@"), secret) + text.mid(200);
        if (line.count(secret) == 1 && redaction::redactText(line).contains(secret))
            std::abort();
    }
    return 0;
}
