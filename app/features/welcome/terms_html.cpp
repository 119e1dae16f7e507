#include "features/welcome/terms_html.h"

#include "core/functions/console.h"

#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>

namespace terms_html {

namespace {

constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Elements removed with everything inside them.
const QRegularExpression& blockElements()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(<(script|style|iframe|frame|frameset|object|embed|applet|noscript|template|svg|math)\b[^>]*>.*?</\1\s*>)"),
        kOptions);
    return re;
}

// Tags removed on their own (self-closing, unclosed or stray).
const QRegularExpression& resourceTags()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(</?(script|style|iframe|frame|frameset|object|embed|applet|noscript|template|svg|math|link|meta|base|img|image|picture|source|video|audio|track|input|form)\b[^>]*>)"),
        kOptions);
    return re;
}

const QRegularExpression& openingTag()
{
    static const QRegularExpression re(QStringLiteral(R"(<([A-Za-z][A-Za-z0-9]*)(\s[^>]*)?>)"), kOptions);
    return re;
}

const QRegularExpression& resourceAttribute()
{
    static const QRegularExpression re(
        QStringLiteral(R"(\s(background|src|srcset|lowsrc|dynsrc|poster|data)\s*=\s*("[^"]*"|'[^']*'|[^\s>]*))"),
        kOptions);
    return re;
}

const QRegularExpression& cssUrl()
{
    static const QRegularExpression re(QStringLiteral(R"(url\s*\([^)]*\)?)"), kOptions);
    return re;
}

QString cleanAttributes(QString attributes)
{
    attributes.remove(resourceAttribute());
    attributes.replace(cssUrl(), QStringLiteral("none"));
    return attributes;
}

} // namespace

QString sanitize(const QString& html)
{
    QString text = html;
    text.remove(blockElements());
    text.remove(resourceTags());

    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = openingTag().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QLatin1Char('<') + m.captured(1) + cleanAttributes(m.captured(2)) + QLatin1Char('>');
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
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
