#include "features/welcome/terms_html.h"

#include "core/functions/console.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QDesktopServices>

#include <algorithm>
#include <iterator>
#include <optional>

namespace terms_html {

namespace {

// Elements kept, without any attribute that is not allowed below. Everything else loses its tags
// (its text stays), except the elements whose content is dropped too.
const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags{
        "a", "abbr", "address", "b", "big", "blockquote", "br", "caption", "center", "cite", "code", "dd", "del",
        "dfn", "div", "dl", "dt", "em", "font", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "i", "ins", "kbd",
        "li", "nobr", "ol", "p", "pre", "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup",
        "table", "tbody", "td", "tfoot", "th", "thead", "tr", "tt", "u", "ul", "var"};
    return tags;
}

// Attributes that name no resource. "href" is kept only on links, and only for addresses the page
// may open when tapped; "style" keeps only declarations that cannot load anything.
const QSet<QString>& allowedAttributes()
{
    static const QSet<QString> names{"align", "valign", "dir", "width", "height", "colspan", "rowspan",
                                     "cellpadding", "cellspacing", "border", "bgcolor", "color", "face", "size",
                                     "start", "type", "value", "title", "style", "href", "lang"};
    return names;
}

// Raw-text elements: their content is not markup and ends only at the matching end tag.
bool isRawText(const QString& tag)
{
    static const QSet<QString> raw{"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                                   "noframes", "noscript", "plaintext"};
    return raw.contains(tag);
}

// Elements removed together with everything inside them.
bool dropsContent(const QString& tag)
{
    static const QSet<QString> dropped{"object", "applet", "template", "svg", "math", "frameset", "head", "select"};
    return dropped.contains(tag);
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Written so that the reader finds exactly the value that was checked: every "&" is escaped, so
// no character reference is left for it to decode into something else.
QString escapeAttribute(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

char32_t digitValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    return (c.unicode() | 0x20) - u'a' + 10;
}

// The character references of an attribute value resolved, as the rich-text reader resolves them
// before it looks at the value: decimal and hexadecimal references (with or without ";") and the
// named ones a terms page uses in attributes. Any other "&" stays a plain "&".
QString decodeReferences(const QString& value)
{
    static const QHash<QString, QChar> named{{"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'},
                                             {"apos", u'\''}, {"nbsp", QChar(0xA0)}};
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        const QChar c = value.at(i);
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        qsizetype at = i + 1;
        if (at < value.size() && value.at(at) == u'#') {
            ++at;
            const bool hex = at < value.size() && (value.at(at) == u'x' || value.at(at) == u'X');
            if (hex)
                ++at;
            const qsizetype digitsStart = at;
            char32_t code = 0;
            while (at < value.size() && (hex ? isHexDigit(value.at(at)) : isAsciiDigit(value.at(at)))) {
                // Past the last code point the value no longer matters, only that it is too large.
                if (code <= 0x10FFFF)
                    code = code * (hex ? 16 : 10) + digitValue(value.at(at));
                ++at;
            }
            if (at > digitsStart) {
                if (at < value.size() && value.at(at) == u';')
                    ++at;
                const bool valid = code != 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
                const char32_t shown = valid ? code : char32_t(QChar::ReplacementCharacter);
                out += QString::fromUcs4(&shown, 1);
                i = at;
                continue;
            }
        } else {
            while (at < value.size() && isAsciiLetter(value.at(at)) && at - i <= 8)
                ++at;
            if (at < value.size() && value.at(at) == u';') {
                if (const auto it = named.constFind(value.sliced(i + 1, at - i - 1)); it != named.cend()) {
                    out += *it;
                    i = at + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// Keeps the CSS declarations that only colour, size or place text. Anything that could name a
// resource (url(), image-set, @import, escapes that could spell them) goes with its declaration.
QString safeStyle(const QString& style)
{
    QStringList kept;
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const QString lower = declaration.toLower();
        static const QLatin1String risky[] = {QLatin1String("\\"), QLatin1String("url"), QLatin1String("image"),
                                              QLatin1String("@"), QLatin1String("expression"), QLatin1String("src")};
        if (std::any_of(std::begin(risky), std::end(risky), [&](QLatin1String r) { return lower.contains(r); }))
            continue;
        // Colours are the only functions a terms page needs.
        if (lower.contains(u'(') && !lower.contains(QLatin1String("rgb")))
            continue;
        if (!declaration.trimmed().isEmpty())
            kept << declaration.trimmed();
    }
    return kept.join(u';');
}

struct Attribute {
    QString name;
    QString value;
};

// One HTML tag read from text at pos (just after "<"): its name in lower case, whether it is an end
// tag, its attributes, and the position after its ">". A tag that the text ends inside gives nothing.
struct Tag {
    QString name;
    bool end = false;
    QList<Attribute> attributes;
    qsizetype next = 0;
};

std::optional<Tag> readTag(const QString& text, qsizetype pos)
{
    Tag tag;
    qsizetype i = pos;
    if (i < text.size() && text.at(i) == u'/') {
        tag.end = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>')
        ++i;
    tag.name = text.sliced(nameStart, i - nameStart).toLower();
    while (true) {
        while (i < text.size() && (isSpace(text.at(i)) || text.at(i) == u'/'))
            ++i;
        if (i >= text.size())
            return std::nullopt;
        if (text.at(i) == u'>') {
            tag.next = i + 1;
            return tag;
        }
        const qsizetype attrStart = i;
        while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != u'/' && text.at(i) != u'>'
               && text.at(i) != u'=')
            ++i;
        Attribute attribute{text.sliced(attrStart, i - attrStart).toLower(), QString()};
        while (i < text.size() && isSpace(text.at(i)))
            ++i;
        if (i < text.size() && text.at(i) == u'=') {
            ++i;
            while (i < text.size() && isSpace(text.at(i)))
                ++i;
            if (i >= text.size())
                return std::nullopt;
            const QChar quote = text.at(i);
            if (quote == u'"' || quote == u'\'') {
                const qsizetype close = text.indexOf(quote, i + 1);
                if (close < 0)
                    return std::nullopt;
                attribute.value = text.sliced(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < text.size() && !isSpace(text.at(i)) && text.at(i) != u'>')
                    ++i;
                attribute.value = text.sliced(valueStart, i - valueStart);
            }
        }
        tag.attributes.append(attribute);
    }
}

QString writeTag(const Tag& tag)
{
    if (tag.end)
        return QLatin1String("</") + tag.name + QLatin1Char('>');
    QString out = QLatin1Char('<') + tag.name;
    QSet<QString> written;
    for (const Attribute& a : tag.attributes) {
        if (!allowedAttributes().contains(a.name) || written.contains(a.name))
            continue;
        // Checked as the reader will see it, references resolved (u&#114;l( is url( there).
        QString value = decodeReferences(a.value);
        if (a.name == QLatin1String("href")) {
            if (tag.name != QLatin1String("a") || !isOpenableLink(QUrl(value.trimmed(), QUrl::StrictMode)))
                continue;
        } else if (a.name == QLatin1String("style")) {
            value = safeStyle(value);
            if (value.isEmpty())
                continue;
        }
        written.insert(a.name);
        out += QLatin1Char(' ') + a.name + QLatin1String("=\"") + escapeAttribute(value) + QLatin1Char('"');
    }
    return out + QLatin1Char('>');
}

// The position after the end tag of a raw-text element, or the end of the text when it has none.
qsizetype afterRawText(const QString& text, qsizetype pos, const QString& tag)
{
    const QString closing = QLatin1String("</") + tag;
    qsizetype from = pos;
    while (true) {
        const qsizetype at = text.indexOf(closing, from, Qt::CaseInsensitive);
        if (at < 0)
            return text.size();
        const qsizetype after = at + closing.size();
        if (after >= text.size())
            return text.size();
        if (isSpace(text.at(after)) || text.at(after) == u'>' || text.at(after) == u'/') {
            const qsizetype close = text.indexOf(u'>', after);
            return close < 0 ? text.size() : close + 1;
        }
        from = after;
    }
}

// The elements whose content is dropped that are still open, innermost last. Where each name was
// opened is kept too, so that an end tag finds its element at once: searching the list for every
// end tag would take quadratic time on a page of open elements followed by unmatched end tags.
class DroppedElements {
public:
    bool isEmpty() const { return m_names.isEmpty(); }

    void open(const QString& name)
    {
        m_openedAt[name].append(m_names.size());
        m_names.append(name);
    }

    // Closes the innermost element of that name and every element opened inside it; an end tag
    // without an open element does nothing.
    void close(const QString& name)
    {
        const auto it = m_openedAt.constFind(name);
        if (it == m_openedAt.cend() || it->isEmpty())
            return;
        const qsizetype at = it->last();
        while (m_names.size() > at)
            m_openedAt[m_names.takeLast()].removeLast();
    }

private:
    QStringList m_names;
    QHash<QString, QList<qsizetype>> m_openedAt;
};

} // namespace

QString sanitize(const QString& html)
{
    QString out;
    out.reserve(html.size());
    DroppedElements dropping;
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c != u'<') {
            if (dropping.isEmpty()) {
                if (c == u'>')
                    out += QLatin1String("&gt;");
                else
                    out += c;
            }
            ++i;
            continue;
        }
        const QChar next = i + 1 < html.size() ? html.at(i + 1) : QChar();
        if (next == u'!' || next == u'?') {
            // Comments, doctype and processing instructions show nothing.
            const bool comment = QStringView(html).sliced(i).startsWith(QLatin1String("<!--"));
            const qsizetype close = comment ? html.indexOf(QLatin1String("-->"), i + 4) : html.indexOf(u'>', i + 2);
            i = close < 0 ? html.size() : close + (comment ? 3 : 1);
            continue;
        }
        if (!isAsciiLetter(next) && !(next == u'/' && i + 2 < html.size() && isAsciiLetter(html.at(i + 2)))) {
            if (dropping.isEmpty())
                out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        const std::optional<Tag> tag = readTag(html, i + 1);
        if (!tag)
            break;  // a tag the text ends inside is no tag
        i = tag->next;
        if (!tag->end && isRawText(tag->name)) {
            i = afterRawText(html, i, tag->name);
            continue;
        }
        if (dropsContent(tag->name)) {
            if (!tag->end)
                dropping.open(tag->name);
            else
                dropping.close(tag->name);
            continue;
        }
        if (dropping.isEmpty() && allowedTags().contains(tag->name))
            out += writeTag(*tag);
    }
    return out;
}

QString fallbackHeading()
{
    return QStringLiteral("<h3>Terms of Service &amp; Rules</h3>");
}

QString safetyNotice()
{
    return QStringLiteral(
        "<h4 style=\"color:#000000; margin-top:0px;\">End User License Agreement (EULA) &amp; UGC Safety Policy / "
        "اتفاقية ترخيص المستخدم النهائي</h4>"
        "<p><b>Strict Moderation Policy:</b> There is <b>ZERO TOLERANCE</b> for objectionable content, harassment, "
        "hate speech, explicit media, or abusive users on this platform.</p>"
        "<p dir=\"rtl\"><b>التزام صارم بالسلامة:</b> لا يتم التسامح مطلقاً مع المحتوى المسيء أو الألفاظ الخادشة أو "
        "المستخدمين المسيئين على المنصة.</p>"
        // One list per direction, so that each bullet sits at the start of its own line.
        "<ul style=\"margin-bottom:0px;\">"
        "<li>Objectionable content or abusive accounts reported by users will be removed and ejected within "
        "<b>24 hours</b>.</li></ul>"
        "<ul dir=\"rtl\" style=\"margin-top:0px;\">"
        "<li>يتم التعامل مع جميع البلاغات وإزالة المحتوى وحظر المستخدمين المسيئين خلال 24 ساعة.</li>"
        "</ul>");
}

bool isOpenableLink(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openExternalLink(const QString& link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!isOpenableLink(url)) {
        consolePrint(QStringLiteral("Link not opened (only http, https and mailto are): ") + link);
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace terms_html
