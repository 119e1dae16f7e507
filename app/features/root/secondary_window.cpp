/*
 * Turns the entry arguments into a SecondaryPage or a failure with its reason. read() checks the
 * mode and the argument count, parses the third argument as JSON, finds the page's view by name,
 * then has PageFields copy the fields that page needs into its properties. The name decides which
 * fields are required, so a page added to viewFor() also needs its own branch in read(), or it
 * falls into the one for "setting".
 */
#include "features/root/secondary_window.h"

#include "core/functions/console.h"
#include "features/root/my_app.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

#include <cmath>

namespace {

// A missing key gives an undefined value, which fails the type test just as a wrong type does, so
// both get the same message. Nothing is converted: the number 5 is not accepted as "5".
Result<QString> readText(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (!v.isString())
        return Result<QString>::failure(QStringLiteral("\"") + key + QStringLiteral("\" is not a text"));
    return Result<QString>::success(v.toString());
}

Result<QVariantMap> readObject(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (!v.isObject())
        return Result<QVariantMap>::failure(QStringLiteral("\"") + key + QStringLiteral("\" is not an object"));
    return Result<QVariantMap>::success(v.toObject().toVariantMap());
}

Result<bool> readFlag(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    if (!v.isBool())
        return Result<bool>::failure(QStringLiteral("\"") + key + QStringLiteral("\" is not a flag"));
    return Result<bool>::success(v.toBool());
}

// Collects the fields of one page; the first failure stops it.
class PageFields {
public:
    explicit PageFields(const QJsonObject& json) : m_json(json) {}

    void text(const QString& key, const QString& property) { take(readText(m_json, key), property); }
    void object(const QString& key, const QString& property) { take(readObject(m_json, key), property); }
    void flag(const QString& key, const QString& property) { take(readFlag(m_json, key), property); }
    void color(const QString& key, const QString& property)
    {
        take(SecondaryWindow::readColor(m_json, key), property);
    }
    // Checks the type and stores nothing: an absent key or null passes, a number fails.
    void optionalText(const QString& key)
    {
        if (m_json.contains(key) && !m_json.value(key).isNull() && !m_json.value(key).isString())
            fail(QStringLiteral("\"") + key + QStringLiteral("\" is not a text"));
    }

    // The error text doubles as the failed state, so a failure must not carry an empty message.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QVariantMap properties() const { return m_properties; }

private:
    // The field is read before this check, but after a failure its result is dropped. So error()
    // names the first bad field in call order, and properties() holds just the fields taken before
    // it.
    template <typename T>
    void take(const Result<T>& r, const QString& property)
    {
        if (!ok())
            return;
        if (r.isFailure())
            fail(r.error());
        else
            m_properties.insert(property, QVariant::fromValue(r.value()));
    }
    void fail(const QString& error)
    {
        if (ok())
            m_error = error;
    }

    // A reference, so the object passed in must outlive this collector.
    const QJsonObject& m_json;
    QVariantMap m_properties;
    QString m_error;
};

} // namespace

bool SecondaryWindow::isRequested(const QStringList& arguments)
{
    return !arguments.isEmpty() && arguments.first() == kMode;
}

QUrl SecondaryWindow::viewFor(const QString& name)
{
    if (name == QLatin1String("room_setting"))
        return MyApp::pageView(QStringLiteral("RoomSettingPage"));
    if (name == QLatin1String("user_profile"))
        return MyApp::pageView(QStringLiteral("UserProfile"));
    if (name == QLatin1String("setting"))
        return MyApp::pageView(QStringLiteral("SettingPage"));
    return {};
}

Result<QColor> SecondaryWindow::readColor(const QJsonObject& json, const QString& key)
{
    const QJsonValue v = json.value(key);
    const double d = v.toDouble(-1);
    // The range and whole-number tests must come before the cast, because converting an
    // out-of-range double to quint32 is undefined. For example, 4278190335 is 0xFF0000FF, an
    // opaque blue, while 1.5 and -1 are refused.
    if (!v.isDouble() || d < 0 || d > double(0xFFFFFFFFu) || std::floor(d) != d)
        return Result<QColor>::failure(QStringLiteral("\"") + key + QStringLiteral("\" is not a colour"));
    // fromRgba keeps the alpha byte; the QColor(QRgb) constructor would make the colour opaque.
    return Result<QColor>::success(QColor::fromRgba(QRgb(quint32(d))));
}

QString SecondaryWindow::colorText(const QColor& color) { return color.name(QColor::HexArgb); }

Result<SecondaryPage> SecondaryWindow::read(const QStringList& arguments)
{
    using R = Result<SecondaryPage>;
    if (!isRequested(arguments))
        return R::failure(QStringLiteral("not a secondary window"));
    // The mode, the window id and the JSON text are needed; further arguments are ignored.
    if (arguments.size() < 3)
        return R::failure(QStringLiteral("the window id and the page are missing"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(arguments.at(2).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return R::failure(QStringLiteral("the page is not a JSON object"));
    const QJsonObject json = document.object();

    SecondaryPage page;
    page.windowId = arguments.at(1);
    // A missing or non-text name becomes empty, which viewFor() turns into the failure below.
    page.name = json.value(QStringLiteral("name")).toString();
    page.view = viewFor(page.name);
    if (page.view.isEmpty())
        return R::failure(QStringLiteral("no page is named \"") + page.name + QLatin1Char('"'));

    // A token or a user record (which may hold one) given here is ignored: a command line is
    // readable by every local user, so no secret ever goes on it, and nothing starts a window so.
    PageFields fields(json);
    if (page.name == QLatin1String("room_setting")) {
        fields.text(QStringLiteral("roomId"), QStringLiteral("roomId"));
        fields.color(QStringLiteral("color"), QStringLiteral("color"));
        fields.object(QStringLiteral("roomModel"), QStringLiteral("roomModel"));
    } else if (page.name == QLatin1String("user_profile")) {
        fields.flag(QStringLiteral("isMe"), QStringLiteral("isMe"));
        // The JSON key is room_id here while the page's property is roomId; for room_setting both
        // are roomId.
        fields.text(QStringLiteral("room_id"), QStringLiteral("roomId"));
        fields.color(QStringLiteral("color1"), QStringLiteral("color1"));
        fields.color(QStringLiteral("color2"), QStringLiteral("color2"));
        fields.color(QStringLiteral("fontColor"), QStringLiteral("fontColor"));
        fields.optionalText(QStringLiteral("userShield"));
    } else {
        fields.color(QStringLiteral("mainColor"), QStringLiteral("mainColor"));
        fields.color(QStringLiteral("secondColor"), QStringLiteral("secondColor"));
    }
    if (!fields.ok())
        return R::failure(fields.error());
    page.properties = fields.properties();
    // Of the three pages, this one alone receives its window id as a property. mainColor is
    // present by now, as a missing colour has already returned a failure.
    if (page.name == QLatin1String("setting")) {
        page.properties.insert(QStringLiteral("windowId"), page.windowId);
        consolePrint(QStringLiteral("received color: ") +
                     colorText(page.properties.value(QStringLiteral("mainColor")).value<QColor>()));
    }
    return R::success(page);
}
