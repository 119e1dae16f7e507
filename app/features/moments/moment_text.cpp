/*
 * Turns raw values from the server into what the moment views show or save. The functions keep no
 * state, and only uniquePath looks at the disk. Saving a picture takes two of them in order:
 * savedImageName derives a file name from the address and the bytes, then uniquePath finds a free
 * path for it.
 */
#include "features/moments/moment_text.h"

#include "core/constants/api_url.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

namespace moment_text {

QString relativeTime(const QString& isoDate, const QDateTime& now)
{
    const QDateTime when = QDateTime::fromString(isoDate, Qt::ISODateWithMs);
    if (!when.isValid())
        return {};
    // A date later than `now` gives negative seconds and so falls into the first case, "الآن".
    const qint64 secs = when.toLocalTime().secsTo(now.toLocalTime());
    if (secs < 60)
        return QStringLiteral("الآن");
    const qint64 minutes = secs / 60;
    if (minutes < 60)
        return QStringLiteral("منذ %1 دقيقة").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("منذ %1 ساعة").arg(hours);
    const qint64 days = hours / 24;
    if (days < 30)
        return QStringLiteral("منذ %1 يوم").arg(days);
    // Years must be tested before months: 400 days gives 400 / 365 = 1 year, while 364 days goes
    // on to 364 / 30 = 12 months.
    if (days >= 365)
        return QStringLiteral("منذ %1 سنة").arg(days / 365);
    return QStringLiteral("منذ %1 شهر").arg(days / 30);
}

QString compactNumber(qint64 value)
{
    const auto scaled = [value](qint64 unit, QChar suffix) {
        // Whole multiples drop the decimal: 2000 gives "2k", while 1500 gives "1.5k".
        if (value % unit == 0)
            return QString::number(value / unit) + suffix;
        return QString::number(double(value) / double(unit), 'f', 1) + suffix;
    };
    // The unit is chosen by size alone and the sign stays in the value, so -1500 gives "-1.5k".
    const qint64 magnitude = value < 0 ? -value : value;
    if (magnitude >= 1000000)
        return scaled(1000000, QLatin1Char('M'));
    if (magnitude >= 1000)
        return scaled(1000, QLatin1Char('k'));
    return QString::number(value);
}

QString replyCountLabel(qint64 count)
{
    // Arabic has its own forms for one and two, so these carry no number.
    if (count == 1)
        return QStringLiteral("رد واحد");
    if (count == 2)
        return QStringLiteral("ردان");
    return QStringLiteral("%1 ردود").arg(count);
}

QString mediaUrl(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return trimmed;
    return ApiUrl::remoteMediaUrl(trimmed);
}

namespace {

// The extension the bytes call for, or "" when they are no picture we know.
QString extensionOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // RIFF is a container that other formats use too, so bytes 8 to 11 must also name WEBP.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    if (bytes.startsWith("BM"))
        return QStringLiteral("bmp");
    return {};
}

} // namespace

QString savedImageName(const QString& address, const QByteArray& bytes)
{
    QString last = address;
    // The query is cut before decoding, so an encoded "%3F" stays part of the name.
    const qsizetype query = last.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (query >= 0)
        last.truncate(query);
    last = QUrl::fromPercentEncoding(last.toUtf8());
    // Splitting after decoding also catches separators that were written as "%2F" or "%5C".
    last = last.mid(std::max(last.lastIndexOf(QLatin1Char('/')), last.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Only plain name characters; no separators, controls or leading dots survive.
    last.replace(QRegularExpression(QStringLiteral("[^\\w\\-. ]"), QRegularExpression::UseUnicodePropertiesOption), QStringLiteral("_"));
    while (last.startsWith(QLatin1Char('.')) || last.startsWith(QLatin1Char(' ')))
        last.remove(0, 1);
    QString base = QFileInfo(last).completeBaseName();
    if (!last.contains(QLatin1Char('.')))
        base = last;
    base = base.trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("moment");
    // Cut before the extension is added, so a long name keeps its ending. For "a/cat.jpg?x=1" with
    // PNG bytes the result is "cat.png".
    base.truncate(100);
    const QString ext = extensionOf(bytes);
    if (ext.isEmpty())
        return {};
    return base + QLatin1Char('.') + ext;
}

QString uniquePath(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    const QFileInfo info(name);
    // Numbering starts at 2 because the plain name counts as the first: "cat.png", "cat (2).png",
    // "cat (3).png".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = dir.filePath(QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    return candidate;
}

} // namespace moment_text
