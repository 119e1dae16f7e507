#include "core/widgets/image_address.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>
#include <QtQml/QJSEngine>

namespace {

bool endsWithSvg(const QString& text) { return text.toLower().endsWith(QLatin1String(".svg")); }

// The name hidden in a Base64 segment ends with ".svg".
bool encodedNameIsSvg(const QString& segment)
{
    const QString stem = segment.section(QLatin1Char('.'), 0, 0);
    if (stem.isEmpty())
        return false;
    QByteArray data = stem.toLatin1();
    if (QString::fromLatin1(data) != stem)
        return false; // not ASCII, so not Base64
    data.replace('+', '-').replace('/', '_');
    if (data.size() % 4 == 1)
        return false;
    while (data.size() % 4 != 0)
        data.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        data, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString name = utf8.decode(*decoded);
    if (utf8.hasError())
        return false;
    return endsWithSvg(name);
}

} // namespace

bool isSvgImageUrl(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    const bool readable = url.isValid();
    const QString path = readable ? url.path(QUrl::FullyEncoded) : trimmed;
    if (endsWithSvg(path))
        return true;
    const QStringList segments = (readable ? url.path(QUrl::FullyDecoded) : trimmed).split(QLatin1Char('/'));
    // "a/b" has the segments a and b; a leading "/" gives no segment of its own.
    QStringList named = segments;
    if (!named.isEmpty() && named.first().isEmpty())
        named.removeFirst();
    if (named.isEmpty())
        return false;
    return encodedNameIsSvg(named.last());
}

ImageAddress* ImageAddress::create(QQmlEngine*, QJSEngine*)
{
    static auto* helper = new ImageAddress;
    QJSEngine::setObjectOwnership(helper, QJSEngine::CppOwnership);
    return helper;
}
