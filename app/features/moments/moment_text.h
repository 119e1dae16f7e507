#pragma once
// Texts the moment cards and threads show: relative times, compact counters, reply counts, and
// the checks on media addresses and saved file names that come from the server.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace moment_text {

// "الآن", "منذ N دقيقة|ساعة|يوم|شهر|سنة" for the age of an ISO 8601 date at `now`; an unreadable
// date gives "".
QString relativeTime(const QString& isoDate, const QDateTime& now = QDateTime::currentDateTime());
// 999, 1.5k, 2k, 1.2M.
QString compactNumber(qint64 value);
// "رد واحد", "ردان", "N ردود".
QString replyCountLabel(qint64 count);
// An address for a media path from the server: http(s) or a path under the REST base, or an
// inline image (data:image/...); anything else (local files, other schemes) gives "".
QString mediaUrl(const QString& path);
// A name to save downloaded image bytes under: the address's last segment without its query,
// reduced to a safe base name whose extension matches the bytes (never "." or "..");
// "" when the bytes are no picture.
QString savedImageName(const QString& address, const QByteArray& bytes);
// `name` in `folder`, with " (2)", " (3)"... before the extension while a file of that name exists.
QString uniquePath(const QString& folder, const QString& name);

} // namespace moment_text
