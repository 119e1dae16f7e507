/*
 * Holds one room's main settings in memory, lets the page change them field by field, and sends
 * the whole set as one multipart update. setup stores the room record and the hub's colours and
 * must run before onInit, which parses that record into the fields. Setters and edit functions
 * then change the fields and emit one shared signal, so any change makes the page's bindings read
 * again. save checks the speaking times, prepares the picked picture, turns the fields into text
 * parts and posts them. On success it hands the private-chat rule to the hub and has it reload the
 * room.
 */
#include "features/room_admin/main_setting_controller.h"

#include "features/room_admin/admin_request.h"
#include "features/room_admin/room_setting_controller.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/functions/mic_duration.h"
#include "core/functions/permissions.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/theme/room_theme_catalog.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

#include <stdexcept>

namespace {

const QString kRefusedTime = QStringLiteral("أدخل مدة التحدث بالدقائق بشكل صحيح");
const QString kSaved = QStringLiteral("تم تعديل الاعدادات بنجاح");
const QString kNotSaved = QStringLiteral("تعذر حفظ الإعدادات، حاول مرة أخرى");
const QString kCapacityLimit = QStringLiteral("الحد الأقصى للمايك المشترك هو 6");
constexpr int kMaxSharedMic = 6;
constexpr int kJpegQuality = 80;

// Turns a JSON scalar into text so that a number and its quoted form read alike: 5 and "5" both
// give "5", 2.5 gives "2.5". Null, a missing value, a list or an object give a null string, which
// the number parsers then reject.
QString valueText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Accepts a JSON number without a fraction: 3 passes, while 3.5 and the quoted "3" throw. The name
// in what ends up in the console line that onInit prints.
int strictIntOrThrow(const QJsonValue& v, const char* what)
{
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        throw std::runtime_error(std::string(what) + " is not an integer");
    return int(v.toDouble());
}

// More lenient than strictIntOrThrow: going through valueText lets 300 and "300" both pass, while
// "2.5", null and empty text throw.
qint64 textInt(const QJsonValue& v, const char* what)
{
    bool ok = false;
    const qint64 n = valueText(v).toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(std::string(what) + " is not a decimal integer");
    return n;
}

// The program's own temporary folder, removed when the program ends.
QString privateTempFolder()
{
    // A function-local static, so the folder is created at the first call and shared by later
    // ones. An empty result tells jpegCopy that it could not be created.
    static QTemporaryDir dir;
    return dir.isValid() ? dir.path() : QString();
}

// Joins the items into a bracketed list: 300 and 240 become "[300, 240]", an empty list "[]".
template <typename T>
QString listText(const QList<T>& items, auto&& text)
{
    QStringList parts;
    for (const T& item : items)
        parts.append(text(item));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

MainSettingController::MainSettingController(QObject* parent) : QObject(parent) {}

void MainSettingController::setup(const QVariantMap& roomRecord, const QColor& mainColor, const QColor& secondColor,
                                  const QColor& borderColor, const QColor& fontColor, const QColor& welcomeColor,
                                  const QString& roomId, const QString& token, RoomSettingController* hub)
{
    m_record = QJsonObject::fromVariantMap(roomRecord);
    // Slots follow ColorKind, not the parameter order: Text is 2 and Frame is 4. onInit uses these
    // colours where the record has none.
    m_hubColors[TopFrame] = mainColor;
    m_hubColors[BottomFrame] = secondColor;
    m_hubColors[Frame] = borderColor;
    m_hubColors[Text] = fontColor;
    m_hubColors[WelcomeText] = welcomeColor;
    m_roomId = roomId;
    m_token = token;
    // Held as a QPointer, so it turns null if the hub is destroyed, and privateChatAccess then
    // falls back to the local value.
    m_hub = hub;
}

void MainSettingController::setActingUser(const QVariantMap& user)
{
    const QJsonObject u = QJsonObject::fromVariantMap(user);
    m_token = u.value(QStringLiteral("token")).toString();
    m_canEdit = can(permission::kRoomSettings, u.value(QStringLiteral("permissions")).toString());
    notify();
}

bool MainSettingController::allow(const QColor& buttonColor, const QColor& buttonTextColor)
{
    if (m_canEdit)
        return true;
    customAlert(kOwnerOnly, buttonColor, buttonTextColor)->show();
    return false;
}

// Gives 0 for whatever is no whole number: null, a missing value, 4.5 or "abc". Both 4 and "4"
// give 4. onInit turns results below 1 into the default theme.
int MainSettingController::parseThemeId(const QJsonValue& v)
{
    if (v.isNull() || v.isUndefined())
        return 0;
    if (v.isDouble() && v.toDouble() == double(qint64(v.toDouble())))
        return int(v.toDouble());
    bool ok = false;
    const int n = valueText(v).toInt(&ok);
    return ok ? n : 0;
}

// Writes the red|green|blue form sent in the update, with channels from 0 to 255: pure red gives
// "255|0|0". Alpha is dropped.
QString MainSettingController::colorText(const QColor& c)
{
    return QStringLiteral("%1|%2|%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

void MainSettingController::onInit()
{
    m_durationTexts = QStringList(5, QStringLiteral("3"));
    m_micCapacity = QStringLiteral("6");

    const QJsonObject inside = m_record.value(QStringLiteral("inside_style")).toObject();
    const QJsonObject welcome = m_record.value(QStringLiteral("welcome")).toObject();
    int themeId = parseThemeId(inside.value(QStringLiteral("theme_id")));
    if (themeId < 1)
        themeId = RoomThemeCatalog::kDefaultThemeId;

    // Picks the record's colour as text, or the hub's colour in the same form when the key is null
    // or missing.
    auto stored = [this](const QJsonObject& o, const QString& key, int kind) {
        const QJsonValue v = o.value(key);
        return v.isNull() || v.isUndefined() ? colorText(m_hubColors[kind]) : valueText(v);
    };
    const RoomThemeChromeColors chrome = RoomThemeCatalog::resolveChrome(
        stored(inside, QStringLiteral("background_1"), TopFrame), stored(inside, QStringLiteral("background_2"), BottomFrame),
        stored(inside, QStringLiteral("border_1"), Frame), stored(inside, QStringLiteral("font_color"), Text), themeId,
        stored(welcome, QStringLiteral("color"), WelcomeText));
    m_colors[TopFrame] = chrome.background1Color;
    m_colors[BottomFrame] = chrome.background2Color;
    m_colors[Frame] = chrome.borderColor;
    m_colors[Text] = chrome.fontColor;
    m_colors[WelcomeText] = chrome.welcomeColor;
    // Keeps the colours as loaded, for applyDefaultTheme to restore after a preset was tried.
    for (int i = 0; i < 5; ++i)
        m_defaults[i] = m_colors[i];

    m_roomName = m_record.value(QStringLiteral("title")).toString();
    m_roomWelcome = welcome.value(QStringLiteral("text")).toString();
    m_direction = welcome.value(QStringLiteral("direction")).toString();

    // Parsing stops at the first bad value. Fields read before it keep their new values, later
    // ones what they held; the title, welcome text and colours above are already set.
    try {
        const QJsonObject mic = m_record.value(QStringLiteral("mic")).toObject();
        m_micAccess = strictIntOrThrow(mic.value(QStringLiteral("mic_permission")), "mic_permission");
        const QJsonValue settings = mic.value(QStringLiteral("mic_setting"));
        if (!settings.isArray())
            throw std::runtime_error("mic_setting is not a list");
        QList<bool> switches;
        for (const QJsonValue& s : settings.toArray()) {
            // Accepts true and "true" alike; 1 or "yes" throws. Filling a local list first means a
            // bad entry leaves m_micSwitches as it was.
            const QString t = valueText(s);
            if (t != QLatin1String("true") && t != QLatin1String("false"))
                throw std::runtime_error("mic_setting holds a value that is no flag");
            switches.append(t == QLatin1String("true"));
        }
        // The page shows four switches and the fifth travels as it came; short lists are padded.
        while (switches.size() < 5)
            switches.append(false);
        m_micSwitches = switches;
        m_sharedMicLimit = strictIntOrThrow(mic.value(QStringLiteral("shared_mic_capacity")), "shared_mic_capacity");
        m_micCapacity = QString::number(m_sharedMicLimit);
        const QJsonValue durations = mic.value(QStringLiteral("talk_dur"));
        if (!durations.isArray())
            throw std::runtime_error("talk_dur is not a list");
        QList<qint64> talk;
        for (const QJsonValue& d : durations.toArray())
            talk.append(textInt(d, "talk_dur"));
        // The text loop below, editDuration and save index the first five entries, so a shorter
        // list must not get through. A longer one is kept whole.
        if (talk.size() < 5)
            throw std::runtime_error("talk_dur has fewer than five times");
        m_talkDurations = talk;
        m_sendImagesFlag = strictIntOrThrow(m_record.value(QStringLiteral("allow_send_imgs")), "allow_send_imgs");
        const QJsonValue fullBg = m_record.value(QStringLiteral("allow_full_bg"));
        m_fullBackgroundFlag = fullBg.isNull() || fullBg.isUndefined() ? 1 : strictIntOrThrow(fullBg, "allow_full_bg");
        m_chosenThemeId = themeId;
        const QJsonValue camera = m_record.value(QStringLiteral("camera"));
        // A record without a camera rule leaves m_cameraAccess alone. A rule that is present is
        // read leniently: 2 and "2" give 2, null or unreadable text gives 1.
        if (camera.isObject() && camera.toObject().contains(QStringLiteral("camera_permission"))) {
            const QJsonValue p = camera.toObject().value(QStringLiteral("camera_permission"));
            if (p.isDouble() && p.toDouble() == double(qint64(p.toDouble()))) {
                m_cameraAccess = int(p.toDouble());
            } else {
                bool ok = false;
                const int n = valueText(p).toInt(&ok);
                m_cameraAccess = ok ? n : 1;
            }
        }
        for (int i = 0; i < 5; ++i)
            m_durationTexts[i] = MicDuration::minutesText(m_talkDurations.at(i));
        notify();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("error in parse mic: ") + QString::fromUtf8(e.what()));
    }
    m_firstColorTest = m_colors[TopFrame];
    notify();
}

void MainSettingController::setMicAccess(int v)
{
    m_micAccess = v;
    notify();
}

void MainSettingController::setCameraAccess(int v)
{
    m_cameraAccess = v;
    notify();
}

// The hub's value wins while a hub is set, so page and hub share one rule. setPrivateChatAccess
// writes to the same place this reads from.
int MainSettingController::privateChatAccess() const { return m_hub ? m_hub->privateStatus() : m_privateChatAccess; }

void MainSettingController::setPrivateChatAccess(int v)
{
    if (m_hub)
        m_hub->setPrivateStatus(v);
    else
        m_privateChatAccess = v;
    notify();
}

QVariantList MainSettingController::talkDurationList() const
{
    QVariantList out;
    for (qint64 d : m_talkDurations)
        out.append(d);
    return out;
}

QVariantList MainSettingController::micSwitchList() const
{
    QVariantList out;
    for (bool b : m_micSwitches)
        out.append(b);
    return out;
}

void MainSettingController::setMicSwitch(int index, bool on)
{
    if (index < 0 || index >= m_micSwitches.size())
        return;
    m_micSwitches[index] = on;
    notify();
}

void MainSettingController::setSendImagesFlag(int v)
{
    m_sendImagesFlag = v;
    notify();
}

void MainSettingController::setFullBackgroundFlag(int v)
{
    m_fullBackgroundFlag = v;
    notify();
}

QString MainSettingController::themeLabel() const
{
    const RoomThemePreset& preset = RoomThemeCatalog::byId(m_chosenThemeId);
    if (preset.id() == RoomThemeCatalog::kDefaultThemeId)
        return QStringLiteral("الوضع الحالي: افتراضي");
    return QStringLiteral("الثيم الحالي: ") + QString::number(preset.id());
}

void MainSettingController::setDirection(const QString& d)
{
    m_direction = d;
    notify();
}

void MainSettingController::setRoomName(const QString& v)
{
    if (m_roomName == v)
        return;
    m_roomName = v;
    notify();
}

void MainSettingController::setRoomWelcome(const QString& v)
{
    if (m_roomWelcome == v)
        return;
    m_roomWelcome = v;
    notify();
}

QUrl MainSettingController::welcomeImage() const
{
    if (!m_welcomeImageDeleted && !m_pickedWelcomeImage.isEmpty())
        return QUrl::fromLocalFile(m_pickedWelcomeImage);
    const QString stored = m_record.value(QStringLiteral("welcome")).toObject().value(QStringLiteral("img")).toString();
    if (!m_welcomeImageDeleted && !stored.isEmpty())
        return QUrl(ApiUrl::remoteMediaUrl(stored));
    return {};
}

QVariantList MainSettingController::swatches()
{
    QVariantList out;
    for (const QColor& c : GeneralInfo::roomColor)
        out.append(c);
    return out;
}

QVariantList MainSettingController::themeTiles()
{
    QVariantList out;
    for (const RoomThemePreset& p : RoomThemeCatalog::selectablePresets()) {
        out.append(QVariantMap{{QStringLiteral("id"), p.id()},
                               {QStringLiteral("color"), p.baseColor()},
                               {QStringLiteral("label"), p.label().isEmpty() ? QStringLiteral("افتراضي") : p.label()},
                               {QStringLiteral("whiteCheck"), p.fontColor() == QColor(Qt::white)}});
    }
    return out;
}

QColor MainSettingController::colorOf(int kind) const { return kind >= 0 && kind < 5 ? m_colors[kind] : QColor(); }

void MainSettingController::setColor(int kind, const QColor& color)
{
    if (kind < 0 || kind >= 5 || !color.isValid())
        return;
    // settingsParts sends red, green and blue alone, so a see-through pick is made opaque to look
    // on the page as it will be saved.
    QColor opaque = color;
    opaque.setAlpha(255);
    m_colors[kind] = opaque;
    notify();
}

// Filters typing: text that parseMinutes refuses brings the old text back. Empty text passes, so
// the user can clear the field before entering a new number.
QString MainSettingController::filterDuration(const QString& oldText, const QString& newText)
{
    if (newText.isEmpty())
        return newText;
    return MicDuration::parseMinutes(newText) ? newText : oldText;
}

QString MainSettingController::filterCapacity(const QString& oldText, const QString& newText, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // Whatever is no digit is stripped before judging: "4a" gives "4", but "1a2" becomes 12 and is
    // refused.
    QString digits = newText;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.isEmpty())
        return digits;
    bool ok = false;
    // Digits too long for 64 bits also bring the old text back, but with tooLarge left false, so
    // editCapacity shows no toast.
    const qint64 n = digits.toLongLong(&ok);
    if (!ok)
        return oldText;
    if (n > kMaxSharedMic) {
        if (tooLarge)
            *tooLarge = true;
        return oldText;
    }
    return digits;
}

QString MainSettingController::editDuration(int index, const QString& text)
{
    if (index < 0 || index >= 5)
        return text;
    const QString kept = filterDuration(m_durationTexts.at(index), text);
    m_durationTexts[index] = kept;
    // When the kept text holds no valid duration, the last good one stays in m_talkDurations; save
    // parses the texts again before sending.
    if (const auto parsed = MicDuration::parseMinutes(kept))
        m_talkDurations[index] = *parsed;
    notify();
    return kept;
}

QString MainSettingController::editCapacity(const QString& text)
{
    bool tooLarge = false;
    const QString kept = filterCapacity(m_micCapacity, text, &tooLarge);
    if (tooLarge)
        NavigationService::instance().showToast(kCapacityLimit, 2000);
    m_micCapacity = kept;
    // Clearing the field keeps the former limit, which is what gets sent: with a limit of 3, an
    // emptied field still sends 3.
    if (!kept.isEmpty())
        m_sharedMicLimit = kept.toInt();
    notify();
    return kept;
}

void MainSettingController::applyThemePreset(int themeId)
{
    const RoomThemePreset& preset = RoomThemeCatalog::byId(themeId);
    // byId hands back a preset even for an id it does not know, so a differing id marks an unknown
    // theme, which is treated like the default.
    if (preset.id() != themeId || themeId == RoomThemeCatalog::kDefaultThemeId) {
        applyDefaultTheme();
        return;
    }
    m_chosenThemeId = preset.id();
    m_colors[TopFrame] = preset.baseColor();
    m_colors[BottomFrame] = preset.baseColor();
    m_colors[Frame] = preset.borderColor();
    m_colors[Text] = preset.fontColor();
    m_colors[WelcomeText] = preset.welcomeColor();
    m_firstColorTest = m_colors[TopFrame];
    notify();
}

void MainSettingController::applyDefaultTheme()
{
    m_chosenThemeId = RoomThemeCatalog::kDefaultThemeId;
    // Brings back the snapshot taken in onInit, so the room's colours as loaded and not a fixed
    // set. Colours picked by hand since then are lost.
    for (int i = 0; i < 5; ++i)
        m_colors[i] = m_defaults[i];
    m_firstColorTest = m_colors[TopFrame];
    notify();
}

void MainSettingController::pickWelcomeImage(const QUrl& file)
{
    // An empty or non-local address changes nothing, so a cancelled pick keeps an earlier picture
    // or deletion. A real pick withdraws a pending deletion.
    if (file.isLocalFile() && !file.toLocalFile().isEmpty()) {
        m_pickedWelcomeImage = file.toLocalFile();
        m_welcomeImageDeleted = false;
    }
    notify();
}

void MainSettingController::deleteWelcomeImage()
{
    m_pickedWelcomeImage.clear();
    m_welcomeImageDeleted = true;
    notify();
}

QList<QPair<QString, QString>> MainSettingController::settingsParts() const
{
    const QString number = QStringLiteral("%1");
    // Keys go out without quotes, so this is not strict JSON. The default fields give
    // {mic_permission: 1, talk_dur: [300, 300, 300, 300, 300], mic_setting: [false, true, true,
    // false, false], shared_mic_capacity: 3}.
    const QString mic = QStringLiteral("{mic_permission: %1, talk_dur: %2, mic_setting: %3, shared_mic_capacity: %4}")
                            .arg(m_micAccess)
                            .arg(listText(m_talkDurations, [](qint64 d) { return QString::number(d); }))
                            .arg(listText(m_micSwitches, [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }))
                            .arg(m_sharedMicLimit);
    // The send-images flag goes out under two keys, allow_send_imgs and allow_send_images; both
    // read m_sendImagesFlag, so the two cannot disagree.
    return {
        {QStringLiteral("title"), m_roomName},
        {QStringLiteral("welcome_text"), m_roomWelcome},
        {QStringLiteral("welcome_direction"), m_direction},
        {QStringLiteral("private_status"), number.arg(privateChatAccess())},
        {QStringLiteral("allow_send_imgs"), number.arg(m_sendImagesFlag)},
        {QStringLiteral("allow_full_bg"), number.arg(m_fullBackgroundFlag)},
        {QStringLiteral("mic"), mic},
        {QStringLiteral("camera"), QStringLiteral("{camera_permission: %1}").arg(m_cameraAccess)},
        {QStringLiteral("allow_send_images"), number.arg(m_sendImagesFlag)},
        {QStringLiteral("welcome_color"), colorText(m_colors[WelcomeText])},
        {QStringLiteral("background_1"), colorText(m_colors[TopFrame])},
        {QStringLiteral("background_2"), colorText(m_colors[BottomFrame])},
        {QStringLiteral("border_1"), colorText(m_colors[Frame])},
        {QStringLiteral("font_color"), colorText(m_colors[Text])},
        {QStringLiteral("theme_id"), number.arg(m_chosenThemeId)},
    };
}

std::optional<QString> MainSettingController::prepareWelcomeImage(const QString& path)
{
    // Judged by the file name, in either letter case. A QImage holds a single frame, so converting
    // a GIF would lose its animation.
    if (path.toLower().endsWith(QLatin1String(".gif")))
        return path;
    return jpegCopy(path);
}

std::optional<QString> MainSettingController::jpegCopy(const QString& path)
{
    QImage image;
    if (!image.load(path))
        return std::nullopt;
    const QString folder = privateTempFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // Always a ".jpg" name of the picked file's base, whatever dots the picked name has.
    const QString target = folder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral("_compressed.jpg");
    // JPEG has no alpha channel, so the picture is brought to RGB32 first. A pick named "a.b.png"
    // is written as "a.b_compressed.jpg"; a later pick with the same base name overwrites it.
    if (!image.convertToFormat(QImage::Format_RGB32).save(target, "JPEG", kJpegQuality))
        return std::nullopt;
    return target;
}

QFuture<bool> MainSettingController::setRoomInfo(const std::optional<QString>& file,
                                                 const QList<QPair<QString, QString>>& settings, bool deleteImage,
                                                 const QString& roomId, const QString& token)
{
    QList<HttpMultipartField> parts;
    for (const auto& [key, value] : settings)
        parts.append({key, value.toUtf8(), {}, {}});
    // A new picture takes precedence over deletion. With neither, no image part is sent at all.
    if (file) {
        QFile f(*file);
        if (!f.open(QIODevice::ReadOnly)) {
            consolePrint(QStringLiteral("failed for some thing wrong"));
            return QtFuture::makeReadyFuture(false);
        }
        parts.append({QStringLiteral("welcome_img"), f.readAll(), QFileInfo(*file).fileName(),
                      file->toLower().endsWith(QLatin1String(".gif")) ? QByteArray("image/gif") : QByteArray("image/jpeg")});
    } else if (deleteImage) {
        parts.append({QStringLiteral("delete_welcome_img"), QByteArray("yes"), {}, {}});
    }
    HttpRequest request = AdminRequest::multipart(
        AdminRequest::address(AdminRequest::Scope::RoomAdmin, roomId, {QStringLiteral("update")}), token, std::move(parts));
    // The continuation captures nothing from a controller, so it does not depend on one still
    // being alive. Status 0 marks a transport failure.
    return AdminRequest::send(std::move(request)).then([](const AdminAnswer& answer) {
        if (answer.status == 0)
            consolePrint(QStringLiteral("failed for some thing wrong"));
        return answer.accepted(true);
    });
}

QFuture<void> MainSettingController::save(RoomSettingController* hub)
{
    // The times are collected first and stored afterwards, so one bad field stops the save with
    // m_talkDurations untouched and nothing sent.
    QList<qint64> parsed;
    for (const QString& text : std::as_const(m_durationTexts)) {
        const auto value = MicDuration::parseMinutes(text);
        if (!value) {
            Constants::makeToast(kRefusedTime);
            return QtFuture::makeReadyFuture();
        }
        parsed.append(*value);
    }
    // Overwrites the first five; further entries the record brought are sent back unchanged.
    for (int i = 0; i < 5; ++i)
        m_talkDurations[i] = parsed.at(i);

    // Opened after validation, so a refused time shows no progress. A new early return below must
    // close the ticket, as the present one does.
    ProgressTicket ticket = m_progress.open();
    std::optional<QString> file;
    if (!m_pickedWelcomeImage.isEmpty() && !m_welcomeImageDeleted) {
        file = prepareWelcomeImage(m_pickedWelcomeImage);
        if (!file) {
            ticket.close();
            Constants::makeToast(kNotSaved);
            return QtFuture::makeReadyFuture();
        }
    }
    QPointer<RoomSettingController> target(hub);
    // Passing this as context runs the continuation in the controller's thread and drops it if the
    // controller is destroyed first. It is mutable because close is called on the captured copy of
    // the ticket.
    return setRoomInfo(file, settingsParts(), m_welcomeImageDeleted, m_roomId, m_token)
        .then(this, [this, ticket, target](bool ok) mutable {
            ticket.close();
            if (!ok) {
                Constants::makeToast(kNotSaved);
                return;
            }
            Constants::makeToast(kSaved);
            // The hub may be gone when the answer comes, hence the QPointer. It gets the
            // private-chat rule before its reload is started.
            if (target) {
                target->setPrivateStatus(privateChatAccess());
                target->getRoomDetails();
            }
        });
}
