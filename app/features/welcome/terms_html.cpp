#include "features/welcome/terms_html.h"

#include "core/functions/console.h"
#include "core/functions/utf16_text.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QDesktopServices>

#include <algorithm>
#include <iterator>
#include <optional>

namespace terms_html {

namespace {

// What a page may ask of the layout: tables are laid out again for every table around them, and
// every level of a list, quote or block indents further.
constexpr int kMaxTableDepth = 2;
constexpr int kMaxBlockDepth = 8;
constexpr int kMaxSpan = 8;
// The rich-text reader's work grows faster than the number of list items and table cells; a page's
// items and cells (by the grid area they take) beyond these lose their tags, their text stays.
constexpr int kMaxListItems = 500;
constexpr int kMaxTableCells = 200;
// Cells of a row beyond this start a new row, so that no cell is squeezed too narrow to lay out.
constexpr int kMaxColumns = 16;
constexpr int kMaxCellSpacing = 16;
constexpr int kMaxBorder = 4;
constexpr int kMaxExtentPixels = 2000;   // widths and heights
constexpr int kMaxSpacingPixels = 200;   // margins, paddings, indents, spacing, borders
constexpr int kMaxFontPixels = 48;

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

// The CSS length units the rich-text reader knows, as about how many pixels one is.
std::optional<double> pixelsPerUnit(QStringView unit)
{
    static const QHash<QString, double> units{{"", 1}, {"px", 1}, {"pt", 4.0 / 3}, {"pc", 16}, {"in", 96},
                                              {"cm", 37.8}, {"mm", 3.78}, {"em", 19}, {"ex", 10}};
    const auto it = units.constFind(unit.toString());
    if (it == units.cend())
        return std::nullopt;
    return *it;
}

// Whether every number in a declaration's value stays within what a page needs, so that no size,
// indent, spacing or padding makes the layout or the drawing huge. Font sizes must be absolute
// (relative ones grow with every level of nesting); colours are not measured.
bool withinBounds(const QString& property, QStringView value)
{
    const bool fontSize = property == QLatin1String("font-size");
    static const QLatin1String measured[] = {QLatin1String("size"),    QLatin1String("margin"), QLatin1String("padding"),
                                             QLatin1String("indent"),  QLatin1String("height"), QLatin1String("width"),
                                             QLatin1String("spacing"), QLatin1String("border"), QLatin1String("top"),
                                             QLatin1String("left"),    QLatin1String("right"),  QLatin1String("bottom")};
    if (!std::any_of(std::begin(measured), std::end(measured), [&](QLatin1String m) { return property.contains(m); }))
        return true;
    const QString lower = value.toString().toLower();
    if (fontSize && (lower.contains(QLatin1String("larger")) || lower.contains(QLatin1String("smaller"))))
        return false;
    const bool lineHeight = property == QLatin1String("line-height");
    const bool extent = !lineHeight && (property.contains(QLatin1String("width")) || property.contains(QLatin1String("height")));
    qsizetype i = 0;
    while (i < lower.size()) {
        const QChar c = lower.at(i);
        if (c == u'(') {
            // Colour functions: their numbers are no lengths.
            const qsizetype close = lower.indexOf(u')', i);
            i = close < 0 ? lower.size() : close + 1;
            continue;
        }
        const bool sign = (c == u'-' || c == u'+') && i + 1 < lower.size()
            && (isAsciiDigit(lower.at(i + 1)) || lower.at(i + 1) == u'.');
        if (c == u'#' || isAsciiLetter(c) || (c == u'-' && !sign)) {
            ++i;
            while (i < lower.size() && (isAsciiLetter(lower.at(i)) || isAsciiDigit(lower.at(i)) || lower.at(i) == u'-'))
                ++i;
            continue;
        }
        if (!isAsciiDigit(c) && c != u'.' && c != u'-' && c != u'+') {
            ++i;
            continue;
        }
        if (c == u'-' || c == u'+')
            ++i;
        const qsizetype start = i;
        while (i < lower.size() && (isAsciiDigit(lower.at(i)) || lower.at(i) == u'.'))
            ++i;
        bool ok = false;
        const double number = QStringView(lower).sliced(start, i - start).toDouble(&ok);
        if (!ok)
            return false;
        const qsizetype unitStart = i;
        while (i < lower.size() && (isAsciiLetter(lower.at(i)) || lower.at(i) == u'%'))
            ++i;
        const QStringView unit = QStringView(lower).sliced(unitStart, i - unitStart);
        if (fontSize) {
            if (unit != QLatin1String("px") && unit != QLatin1String("pt") && !unit.isEmpty())
                return false;
            if (number * (unit == QLatin1String("pt") ? 4.0 / 3 : 1) > kMaxFontPixels)
                return false;
            continue;
        }
        if (unit == QLatin1String("%")) {
            if (number > (lineHeight ? 400 : 100))
                return false;
            continue;
        }
        if (lineHeight && unit.isEmpty()) {
            if (number > 4)
                return false;
            continue;
        }
        const std::optional<double> perUnit = pixelsPerUnit(unit);
        if (!perUnit || number * *perUnit > (extent ? kMaxExtentPixels : kMaxSpacingPixels))
            return false;
    }
    return true;
}

// Keeps the CSS declarations that only colour, size or place text, within bounds. Anything that
// could name a resource (url(), image-set, @import, escapes that could spell them) goes with its
// declaration, and so do the reader's own extensions ("-qt-block-indent" and the like).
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
        const qsizetype colon = lower.indexOf(u':');
        const QString property = lower.left(qMax<qsizetype>(colon, 0)).trimmed();
        if (property.startsWith(u'-'))
            continue;
        if (colon >= 0 && !withinBounds(property, QStringView(lower).sliced(colon + 1)))
            continue;
        if (!declaration.trimmed().isEmpty())
            kept << declaration.trimmed();
    }
    return kept.join(u';');
}

// The value of a bounded attribute as written back, or nothing when it is dropped: spans and
// table spacing are cut to their bound, sizes beyond theirs go.
std::optional<QString> boundedAttribute(const QString& tag, const QString& name, const QString& value)
{
    const QString v = value.trimmed();
    if (name == QLatin1String("colspan") || name == QLatin1String("rowspan") || name == QLatin1String("cellpadding")
        || name == QLatin1String("cellspacing") || name == QLatin1String("border")) {
        qsizetype digits = 0;
        while (digits < v.size() && isAsciiDigit(v.at(digits)))
            ++digits;
        if (digits == 0)
            return std::nullopt;
        const bool span = name.endsWith(QLatin1String("span"));
        const int most = span ? kMaxSpan : name == QLatin1String("border") ? kMaxBorder : kMaxCellSpacing;
        const int number = digits > 4 ? most : qMin(QStringView(v).first(digits).toInt(), most);
        return QString::number(span ? qMax(number, 1) : number);
    }
    if (name == QLatin1String("width") || name == QLatin1String("height")) {
        qsizetype digits = 0;
        while (digits < v.size() && isAsciiDigit(v.at(digits)))
            ++digits;
        const QStringView unit = QStringView(v).sliced(digits).trimmed();
        if (digits == 0 || digits > 5 || !(unit.isEmpty() || unit == QLatin1String("%") || unit.compare(QLatin1String("px"), Qt::CaseInsensitive) == 0))
            return std::nullopt;
        const int number = QStringView(v).first(digits).toInt();
        if (number > (unit == QLatin1String("%") ? 100 : kMaxExtentPixels))
            return std::nullopt;
        return v;
    }
    if (name == QLatin1String("size")) {
        // A font's size 1 to 7, or a step from the normal one; a rule's thickness in pixels.
        static const QRegularExpression fontSize(QStringLiteral("^[+-]?[1-7]$"));
        static const QRegularExpression thickness(QStringLiteral("^([1-9]|1[0-6])$"));
        if (!(tag == QLatin1String("font") ? fontSize : thickness).match(v).hasMatch())
            return std::nullopt;
        return v;
    }
    return value;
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
        } else {
            const std::optional<QString> bounded = boundedAttribute(tag.name, a.name, value);
            if (!bounded)
                continue;
            value = *bounded;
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

// Elements whose nesting the layout pays for: within its depth an element keeps its tags; beyond
// it the element loses them (its text stays), and so does every element of the kind inside it.
class Nesting {
public:
    explicit Nesting(int maxDepth) : m_max(maxDepth) {}

    // Whether the start tag is written.
    bool open()
    {
        if (m_dropped == 0 && m_kept < m_max) {
            ++m_kept;
            return true;
        }
        ++m_dropped;
        return false;
    }
    // Whether the end tag is written: it ends the innermost element of the kind.
    bool close()
    {
        if (m_dropped > 0) {
            --m_dropped;
            return false;
        }
        if (m_kept == 0)
            return false;
        --m_kept;
        return true;
    }
    // Inside a kept element, and not inside a dropped one.
    bool insideKept() const { return m_kept > 0 && m_dropped == 0; }
    int keptDepth() const { return m_kept; }
    // Ends every element of the kind at once; their end tags then end nothing.
    int closeAll()
    {
        const int kept = m_kept;
        m_kept = 0;
        m_dropped = 0;
        return kept;
    }

private:
    int m_max;
    int m_kept = 0;
    int m_dropped = 0;
};

bool isTablePart(const QString& tag)
{
    static const QSet<QString> parts{"caption", "tbody", "td", "tfoot", "th", "thead", "tr"};
    return parts.contains(tag);
}

// The grid cells a table cell takes, its spans as they are written back.
int cellArea(const Tag& cell)
{
    int area = 1;
    for (const Attribute& a : cell.attributes) {
        if (a.name == QLatin1String("colspan") || a.name == QLatin1String("rowspan")) {
            if (const std::optional<QString> span = boundedAttribute(cell.name, a.name, decodeReferences(a.value)))
                area *= span->toInt();
        }
    }
    return area;
}

bool isIndentingBlock(const QString& tag)
{
    static const QSet<QString> blocks{"blockquote", "center", "div", "dl", "ol", "ul"};
    return blocks.contains(tag);
}

} // namespace

QString sanitize(const QString& page)
{
    // What lies beyond the longest page the view takes is not shown.
    const QString html = page.size() > kMaxPageLength ? utf16_text::left(page, kMaxPageLength) : page;
    QString out;
    out.reserve(html.size());
    DroppedElements dropping;
    Nesting tables(kMaxTableDepth);
    Nesting blocks(kMaxBlockDepth);
    int cells = 0;
    int columns[kMaxTableDepth] = {};   // cells in the current row of each kept table
    int listItems = 0;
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
        if (!dropping.isEmpty() || !allowedTags().contains(tag->name))
            continue;
        bool write = true;
        if (tag->name == QLatin1String("table")) {
            write = tag->end ? tables.close() : cells < kMaxTableCells && tables.open();
            if (write && !tag->end)
                columns[tables.keptDepth() - 1] = 0;
        } else if (isTablePart(tag->name)) {
            write = tables.insideKept();
            const bool cell = tag->name == QLatin1String("td") || tag->name == QLatin1String("th");
            if (write && !tag->end && tag->name == QLatin1String("tr"))
                columns[tables.keptDepth() - 1] = 0;
            if (write && !tag->end && cell) {
                if (cells >= kMaxTableCells) {
                    // The rest of the page goes on below the tables, at the page's width.
                    out += QStringLiteral("</table>").repeated(tables.closeAll());
                    write = false;
                } else {
                    cells += cellArea(*tag);
                    if (++columns[tables.keptDepth() - 1] > kMaxColumns) {
                        out += QLatin1String("</tr><tr>");
                        columns[tables.keptDepth() - 1] = 1;
                    }
                }
            }
        } else if (isIndentingBlock(tag->name)) {
            write = tag->end ? blocks.close() : blocks.open();
        } else if (tag->name == QLatin1String("li") && !tag->end) {
            write = ++listItems <= kMaxListItems;
        }
        if (write)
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
