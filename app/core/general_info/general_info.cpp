/*
 * Turns typed settings into text entries of a key-value store and back, and keeps the last known
 * values in static fields shared by all GeneralInfo objects. A getter asks m_db for text and, once
 * it arrives, parses it, fills the cache field if the setting has one and yields a Result; a
 * setter stores first and touches the cache only after the store reports success. Plain texts and
 * flags go through four shared helpers, while icon, font size and colour have conversions of their
 * own. The continuations capture values, the db pointer or addresses of static fields, not the
 * GeneralInfo object, so they do not depend on that object staying alive.
 */
#include "general_info.h"

#include "local_secure_key_value_db_impl.h"

#include "core/constants/constants.h"

#include <QtCore/QLocale>

#include <cmath>

namespace {

const QString KeyUserName = QStringLiteral("userName");
const QString KeyUserPassword = QStringLiteral("userPassword");
const QString KeyRoomPassword = QStringLiteral("roomPassword");
const QString KeyUserIcon = QStringLiteral("userEnterIcon");
const QString KeyLeft = QStringLiteral("isLeft");
const QString KeyBold = QStringLiteral("isBold");
const QString KeyItalic = QStringLiteral("isItalic");
const QString KeyUnderline = QStringLiteral("isUnderline");
const QString KeyFontSize = QStringLiteral("fontSize");
// Stored as "true" in the same storeData call as the font size, both for the first-run default and
// in setFontSize.
const QString KeyFontSizeMigrated = QStringLiteral("fontSizeDefaultMigratedTo15");
const QString KeyRed = QStringLiteral("textColorR");
const QString KeyGreen = QStringLiteral("textColorG");
const QString KeyBlue = QStringLiteral("textColorB");
const QString KeyMicAudio = QStringLiteral("mic_audio");

// Equals the initial value of the fontSize field, so code that reads the cache before the first
// read completes sees the same size that a first run then stores.
constexpr double DefaultFontSize = 14.0;

// Wraps an already known result in a finished future, so that branches which need no store call
// return the same type as those that do.
template <typename T>
QFuture<Result<T>> ready(Result<T> result)
{
    return QtFuture::makeReadyFuture(std::move(result));
}

// "true" or "false" in any letter case; nothing for any other text.
std::optional<bool> parseFlag(const QString& text)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Writes the lower-case forms that parseFlag accepts.
QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// QColor::fromRgb ignores the alpha byte of a QRgb and gives an opaque colour: 0xFF404DC9 becomes
// red 64, green 77, blue 201.
QList<QColor> palette(std::initializer_list<QRgb> colours)
{
    QList<QColor> list;
    for (QRgb c : colours)
        list.append(QColor::fromRgb(c));
    return list;
}

} // namespace

// Filled during static initialisation, so initialisers of static objects in other source files
// must not rely on it.
const QList<QColor> GeneralInfo::msgColor = palette({
    0xFF404DC9, 0xFF000000, 0xFF607E81, 0xFF9B8188, 0xFF8B6E64, 0xFFDDBE5B, 0xFFE2A84E,
    0xFFC29B65, 0xFFC0B55B, 0xFFBBC54E, 0xFFFDC32D, 0xFF2DB052, 0xFF4FA98B, 0xFF7FC4D2,
    0xFF64AAD9, 0xFF6C7FE1, 0xFFFD7F35, 0xFFFC1681, 0xFFF290B1, 0xFFD6379C, 0xFFB6E337,
    0xFFFEDB6C, 0xFFA24CA1, 0xFFAB74DC, 0xFFDE61B3, 0xFFDE5F61, 0xFFE37094, 0xFFEF0D2E,
});

const QList<QColor> GeneralInfo::roomColor = palette({
    0xFFFFFFFF, 0xFF000000, 0xFF5F7E81, 0xFF9C8188, 0xFF8C6E63, 0xFFDDBE5C, 0xFFE2A84E, 0xFFC29C65,
    0xFFBFB55B, 0xFFBBC54E, 0xFFFDC32D, 0xFF2DB051, 0xFF4FA98B, 0xFF7FC4D2, 0xFF64AAD9, 0xFF6C7FE2,
    0xFF2294C1, 0xFFFD7F35, 0xFFEE999B, 0xFFF390B1, 0xFFEB93D6, 0xFFB6E437, 0xFFC19CD1, 0xFFA24CA2,
    0xFFAC74DC, 0xFFC7C0E5, 0xFFDF62B3, 0xFFDE5F61, 0xFFE37095, 0xFFC55D7C,
});

// The adapter takes the store that ProtectedStore::instance() gives at this moment; an object
// built before a call of ProtectedStore::setInstance keeps using the earlier store.
GeneralInfo::GeneralInfo() : m_db(std::make_shared<LocalSecureKeyValueDBImpl>()) {}

GeneralInfo::GeneralInfo(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

QString GeneralInfo::fontSizeText(double size)
{
    // Fixed notation with the shortest precision gives the fewest digits that still read back as
    // the same double, without an exponent: 15.5 gives "15.5" and 14.0 gives "14".
    QString text = QString::number(size, 'f', QLocale::FloatingPointShortest);
    // Adds the missing ".0" to whole numbers, so "14" becomes "14.0". Infinity and NaN have no
    // point in their text either and are excluded, or they would end up as "inf.0" and "nan.0".
    if (std::isfinite(size) && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// --- generic helpers ---------------------------------------------------------------------------

QFuture<Result<QString>> GeneralInfo::readText(const QString& key, std::optional<QString>* cache)
{
    // The cache pointer is used after this method has returned, so it must point to something that
    // outlives the read; the callers pass static fields. A key that was never written arrives as a
    // successful "", so the optional is then set to an empty text rather than left without a
    // value.
    return m_db->getValue(key).then([cache](const Result<QString>& read) {
        if (read.isSuccess())
            *cache = read.value();
        return read;
    });
}

// The value is copied into the continuation, because the caller's reference may be gone by the
// time the store finishes.
QFuture<Result<bool>> GeneralInfo::writeText(const QString& key, const QString& value, std::optional<QString>* cache)
{
    return m_db->storeData({{key, value}}).then([cache, value](const VoidResult& write) {
        if (write.isFailure())
            return Result<bool>::failure(write.error());
        *cache = value;
        return Result<bool>::success(true);
    });
}

// Empty text stands for a key that was never written and gives the fallback, which is cached like
// a stored value but not written to the store.
QFuture<Result<bool>> GeneralInfo::readFlag(const QString& key, bool fallback, std::optional<bool>* cache)
{
    return m_db->getValue(key).then([key, fallback, cache](const Result<QString>& read) {
        if (read.isFailure())
            return Result<bool>::failure(read.error());
        // The bool fallback is converted to the optional that parseFlag returns, so flag is
        // without a value only when the stored text is neither empty nor a known flag.
        const std::optional<bool> flag = read.value().isEmpty() ? fallback : parseFlag(read.value());
        if (!flag)
            return Result<bool>::failure(QStringLiteral("Invalid boolean for \"%1\": %2").arg(key, read.value()));
        // Null for a setting without a cache field, as in getLeft.
        if (cache)
            *cache = *flag;
        return Result<bool>::success(*flag);
    });
}

// The bool in the result says that the write was done and is not the flag itself: storing false
// also completes with true.
QFuture<Result<bool>> GeneralInfo::writeFlag(const QString& key, bool value, std::optional<bool>* cache)
{
    return m_db->storeData({{key, flagText(value)}}).then([value, cache](const VoidResult& write) {
        if (write.isFailure())
            return Result<bool>::failure(write.error());
        if (cache)
            *cache = value;
        return Result<bool>::success(true);
    });
}

// --- reads -------------------------------------------------------------------------------------

QFuture<Result<QString>> GeneralInfo::getUserName() { return readText(KeyUserName, &cachedUserName); }
QFuture<Result<QString>> GeneralInfo::getUserPassword() { return readText(KeyUserPassword, &cachedUserPassword); }
QFuture<Result<QString>> GeneralInfo::getRoomPassword() { return readText(KeyRoomPassword, &cachedRoomPassword); }
QFuture<Result<QString>> GeneralInfo::getOnAndOFFMic() { return readText(KeyMicAudio, &cachedMicAudio); }

// Bold is the one flag that counts as true when nothing is stored; the other three fall back to
// false.
QFuture<Result<bool>> GeneralInfo::getBold() { return readFlag(KeyBold, true, &cachedBold); }
QFuture<Result<bool>> GeneralInfo::getItalic() { return readFlag(KeyItalic, false, &cachedItalic); }
QFuture<Result<bool>> GeneralInfo::getUnderline() { return readFlag(KeyUnderline, false, &cachedUnderline); }
QFuture<Result<bool>> GeneralInfo::getLeft() { return readFlag(KeyLeft, false, nullptr); }

// Only the icon's key is in the store. The other fields come from Constants::enterIcons() at the
// moment the store answers, so the list has to be filled by then for the stored key to be found.
// With an empty list the result has no fields set, and userIcon is overwritten with it.
QFuture<Result<RemoteEnterIconData>> GeneralInfo::getUserIcon()
{
    return m_db->getValue(KeyUserIcon).then([](const Result<QString>& read) {
        if (read.isFailure())
            return Result<RemoteEnterIconData>::failure(read.error());
        RemoteEnterIconData chosen;
        const QList<QJsonObject>& icons = Constants::enterIcons();
        if (!icons.isEmpty()) {
            // The first icon stands in when no key is stored or the stored key is not in the list.
            // It is not written back, so the stored key can match again once the list contains it.
            chosen = RemoteEnterIconData::fromJson(icons.first());
            for (const QJsonObject& json : icons) {
                RemoteEnterIconData icon = RemoteEnterIconData::fromJson(json);
                // An icon without a key can never match, and the test must come first because the
                // optional may not be dereferenced when empty. With duplicate keys the earliest
                // icon wins.
                if (icon.key && *icon.key == read.value()) {
                    chosen = std::move(icon);
                    break;
                }
            }
        }
        userIcon = chosen;
        return Result<RemoteEnterIconData>::success(chosen);
    });
}

QFuture<Result<double>> GeneralInfo::getFontSize()
{
    // The continuation returns a future itself, because the first-run branch has to wait for a
    // write; unwrap() flattens the nested future for the caller. The db pointer is captured so
    // that this branch can store without the GeneralInfo object.
    return m_db->getValue(KeyFontSize)
        .then([db = m_db](const Result<QString>& read) -> QFuture<Result<double>> {
            if (read.isFailure())
                return ready(Result<double>::failure(read.error()));
            if (read.value().isEmpty()) {
                // First run: the default is stored, so every later read agrees on it.
                return db->storeData({{KeyFontSize, fontSizeText(DefaultFontSize)}, {KeyFontSizeMigrated, QStringLiteral("true")}})
                    .then([](const VoidResult& write) {
                        if (write.isFailure())
                            return Result<double>::failure(write.error());
                        // Set only after the default has been stored: a failed write leaves
                        // fontSize alone, and the next read that finds no size tries to store it
                        // again.
                        fontSize = DefaultFontSize;
                        return Result<double>::success(DefaultFontSize);
                    });
            }
            bool ok = false;
            const double size = read.value().toDouble(&ok);
            if (!ok)
                return ready(Result<double>::failure(QStringLiteral("Invalid font size: ") + read.value()));
            fontSize = size;
            return ready(Result<double>::success(size));
        })
        .unwrap();
}

QFuture<Result<QColor>> GeneralInfo::getTextColor()
{
    // The three reads are started together. whenAll keeps the list order whichever read finishes
    // first, so index 0 is red, 1 is green and 2 is blue.
    QList<QFuture<Result<QString>>> parts = {m_db->getValue(KeyRed), m_db->getValue(KeyGreen), m_db->getValue(KeyBlue)};
    return QtFuture::whenAll(parts.begin(), parts.end()).then([](const QList<QFuture<Result<QString>>>& done) {
        int rgb[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            const Result<QString> part = done.at(i).result();
            if (part.isFailure())
                return Result<QColor>::failure(part.error());
            // A component that was never written counts as 0, so the colour of a first run is
            // black.
            const QString text = part.value().isEmpty() ? QStringLiteral("0") : part.value();
            bool ok = false;
            const qlonglong value = text.toLongLong(&ok, 10);
            if (!ok)
                return Result<QColor>::failure(QStringLiteral("Invalid colour component: ") + text);
            // Keeps the low eight bits, so each component lands in 0 to 255: 255 stays 255, 256
            // becomes 0 and -1 becomes 255.
            rgb[i] = int(value & 0xFF);
        }
        // Assigned only after all three parts have parsed, so a bad part cannot leave a mix of old
        // and new components in the cache.
        textColor = QColor(rgb[0], rgb[1], rgb[2]);
        return Result<QColor>::success(textColor);
    });
}

// --- writes ------------------------------------------------------------------------------------

QFuture<Result<bool>> GeneralInfo::setUserName(const QString& name) { return writeText(KeyUserName, name, &cachedUserName); }
QFuture<Result<bool>> GeneralInfo::setUserPassword(const QString& password)
{
    return writeText(KeyUserPassword, password, &cachedUserPassword);
}
QFuture<Result<bool>> GeneralInfo::setRoomPassword(const QString& password)
{
    return writeText(KeyRoomPassword, password, &cachedRoomPassword);
}

QFuture<Result<bool>> GeneralInfo::setLeft(bool left) { return writeFlag(KeyLeft, left, nullptr); }
QFuture<Result<bool>> GeneralInfo::setBold(bool bold) { return writeFlag(KeyBold, bold, &cachedBold); }
QFuture<Result<bool>> GeneralInfo::setItalic(bool italic) { return writeFlag(KeyItalic, italic, &cachedItalic); }
QFuture<Result<bool>> GeneralInfo::setUnderline(bool underline) { return writeFlag(KeyUnderline, underline, &cachedUnderline); }

QFuture<Result<bool>> GeneralInfo::setUserIcon(const RemoteEnterIconData& icon)
{
    if (!icon.key)
        return ready(Result<bool>::failure(QStringLiteral("The entry icon has no key")));
    return m_db->storeData({{KeyUserIcon, *icon.key}}).then([icon](const VoidResult& write) {
        if (write.isFailure())
            return Result<bool>::failure(write.error());
        // The cache takes the whole icon as given, although only its key was stored; a later
        // getUserIcon replaces it with the entry from the list.
        userIcon = icon;
        return Result<bool>::success(true);
    });
}

QFuture<Result<bool>> GeneralInfo::setFontSize(double size)
{
    return m_db->storeData({{KeyFontSize, fontSizeText(size)}, {KeyFontSizeMigrated, QStringLiteral("true")}})
        .then([size](const VoidResult& write) {
            if (write.isFailure())
                return Result<bool>::failure(write.error());
            fontSize = size;
            return Result<bool>::success(true);
        });
}

QFuture<Result<bool>> GeneralInfo::setTextColor(const QColor& color)
{
    // A colour given in another model, such as HSV, is converted once, so the stored components
    // and the cached colour come from the same RGB value.
    const QColor rgb = color.toRgb();
    return m_db
        ->storeData({{KeyRed, QString::number(rgb.red())}, {KeyGreen, QString::number(rgb.green())},
                     {KeyBlue, QString::number(rgb.blue())}})
        .then([rgb](const VoidResult& write) {
            if (write.isFailure())
                return Result<bool>::failure(write.error());
            // Rebuilt from the three components to drop the alpha, which is not stored: a
            // half-transparent 10, 20, 30 is cached as opaque 10, 20, 30, just as a later read
            // would give it.
            textColor = QColor(rgb.red(), rgb.green(), rgb.blue());
            return Result<bool>::success(true);
        });
}

// With no path the cache becomes an empty optional, while a later getOnAndOFFMic caches the stored
// "" as a text. Code that reads cachedMicAudio can therefore meet either form of "no path".
QFuture<VoidResult> GeneralInfo::saveOnAndOFFMic(const std::optional<QString>& path)
{
    return m_db->storeData({{KeyMicAudio, path.value_or(QString())}}).then([path](const VoidResult& write) {
        if (write.isSuccess())
            cachedMicAudio = path;
        return write;
    });
}

void GeneralInfo::inBegin()
{
    // Not awaited: a failed read leaves its cache field as it was.
    getUserName();
    getUserIcon();
    getRoomPassword();
    getUserPassword();
    // May also write: when no size is stored yet, this read stores the default.
    getFontSize();
    getBold();
    getItalic();
    getUnderline();
    getTextColor();
}
