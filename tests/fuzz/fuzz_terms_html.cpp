// The server's terms HTML: the cleaned page names no element that loads or runs anything.

#include "features/welcome/terms_html.h"

#include <cstdlib>

namespace {

// An attribute value as the rich-text reader takes it: decimal and hexadecimal references that end
// in ";" and the named references that could spell something, resolved.
QString resolved(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype semicolon = value.indexOf(u';', i);
        if (value.at(i) != u'&' || semicolon < 0 || semicolon - i > 10) {
            out += value.at(i);
            continue;
        }
        const QString entity = value.sliced(i + 1, semicolon - i - 1);
        bool ok = false;
        uint code = 0;
        if (entity.startsWith(u'#'))
            code = entity.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? entity.mid(2).toUInt(&ok, 16)
                                                                                  : entity.mid(1).toUInt(&ok, 10);
        for (const auto& [name, c] : {std::pair{"amp", u'&'}, {"quot", u'"'}, {"lt", u'<'}, {"gt", u'>'}}) {
            if (entity == QLatin1String(name)) {
                ok = true;
                code = c;
            }
        }
        if (!ok || code == 0 || code > 0x10FFFF) {
            out += value.at(i);
            continue;
        }
        const char32_t c32 = code;
        out += QString::fromUcs4(&c32, 1);
        i = semicolon;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString cleaned = terms_html::sanitize(html);
    for (const char* tag : {"<img", "<script", "<style", "<link", "<iframe", "<object", "<embed", "<meta", "<base",
                            "<svg", "<input", "<frame"}) {
        if (cleaned.contains(QLatin1String(tag), Qt::CaseInsensitive))
            std::abort();
    }
    // Attributes are read the way a browser reads them (quoted values skipped), so a text that only
    // looks like an attribute, in the page's words or inside a kept title, is not taken for one.
    for (qsizetype i = cleaned.indexOf(QLatin1Char('<')); i >= 0; i = cleaned.indexOf(QLatin1Char('<'), i + 1)) {
        qsizetype at = i + 1;
        while (at < cleaned.size() && !cleaned.at(at).isSpace() && cleaned.at(at) != QLatin1Char('>'))
            ++at;  // the tag's name
        while (at < cleaned.size() && cleaned.at(at) != QLatin1Char('>')) {
            while (at < cleaned.size() && (cleaned.at(at).isSpace() || cleaned.at(at) == QLatin1Char('/')))
                ++at;
            const qsizetype nameStart = at;
            while (at < cleaned.size() && !cleaned.at(at).isSpace() && cleaned.at(at) != QLatin1Char('=')
                   && cleaned.at(at) != QLatin1Char('>'))
                ++at;
            const QString name = cleaned.mid(nameStart, at - nameStart).toLower();
            for (const char* banned : {"src", "background", "srcset", "lowsrc", "dynsrc", "poster", "data"}) {
                if (name == QLatin1String(banned))
                    std::abort();
            }
            if (at < cleaned.size() && cleaned.at(at) == QLatin1Char('=')) {
                ++at;
                qsizetype valueStart = at, valueEnd = at;
                if (at < cleaned.size() && (cleaned.at(at) == QLatin1Char('"') || cleaned.at(at) == QLatin1Char('\''))) {
                    const QChar quote = cleaned.at(at);
                    const qsizetype end = cleaned.indexOf(quote, at + 1);
                    valueStart = at + 1;
                    valueEnd = end < 0 ? cleaned.size() : end;
                    at = end < 0 ? cleaned.size() : end + 1;
                } else {
                    while (at < cleaned.size() && !cleaned.at(at).isSpace() && cleaned.at(at) != QLatin1Char('>'))
                        ++at;
                    valueEnd = at;
                }
                // A kept style names no resource, also once its references are resolved (and CSS
                // escapes, which could spell one, are gone).
                if (name == QLatin1String("style")) {
                    const QString style = resolved(cleaned.sliced(valueStart, valueEnd - valueStart)).toLower();
                    for (const char* risky : {"url", "image", "\\", "@import", "expression"}) {
                        if (style.contains(QLatin1String(risky)))
                            std::abort();
                    }
                }
            }
            if (at == nameStart)
                ++at;  // nothing read: step on rather than loop
        }
        i = at;
    }
    return 0;
}
