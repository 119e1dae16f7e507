/*
 * Holds the editable copy of one member's profile and sends it back to the server. start() or
 * startFromHandOver() fills the fields from the profile answer through readInfo(), the setters
 * change them, and save() gathers them with updateBody() and sends them, then the two pictures,
 * through saveStep() to finishSave(). savePass() is a separate request that shares the loading
 * view, and the saving and password flags keep the two from overlapping. The token and room id
 * must be set before the first request, because api() builds its ProfileApi from them once. Late
 * answers check a QPointer before they touch the controller.
 */
#include "features/profile_editor/change_user_profile_controller.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/functions/console.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/custom_alert.h"
#include "core/widgets/assets.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"
#include "features/chat/presentation/controllers/attachment_menu_controller.h"
#include "features/chat/presentation/controllers/lock_room_dialog_controller.h"
#include "features/chat/presentation/controllers/preview_image_before_send.h"
#include "features/chat/presentation/controllers/user_change_profile_bloc.h"
#include "features/profile/profile_api.h"
#include "features/profile/profile_image_files.h"
#include "features/profile_editor/profile_api_service.h"
#include "features/root/root_providers.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>

#include <memory>

namespace {

QUrl defaultPicture() { return Assets::url(QStringLiteral("assets/images/thumbnail.jpg")); }

// A picture the editor may show from the server: http(s), a path under the REST base, or data:.
QUrl serverPicture(const QString& path)
{
    // An empty result means the path is not one that may be shown, so the thumbnail stands in for
    // it. A profile with no picture takes the same way.
    const QString url = profile_images::pictureUrl(path);
    return url.isEmpty() ? defaultPicture() : QUrl(url);
}

} // namespace

// The one list behind the text fields: readInfo() loads these keys, setText() accepts them and
// updateBody() sends them, under the same names as in the JSON. A key added here therefore takes
// part in all three steps. The list is built on the first call and shared afterwards.
const QStringList& ChangeUserProfileController::textKeys()
{
    static const QStringList keys{QStringLiteral("gender"),       QStringLiteral("nickname"),
                                  QStringLiteral("relationship"), QStringLiteral("birthAddress"),
                                  QStringLiteral("birthDate"),    QStringLiteral("liveAddress"),
                                  QStringLiteral("job"),          QStringLiteral("bio"),
                                  QStringLiteral("about")};
    return keys;
}

ChangeUserProfileController::ChangeUserProfileController(QObject* parent) : QObject(parent)
{
    // The keys must be in the map from the start, since setText() ignores a key it does not find
    // there.
    for (const QString& key : textKeys())
        m_texts.insert(key, QString());
    m_picker = [](std::function<void(const QString&)> done) { ImagePickerRequest::show(std::move(done)); };
}

// An answer that arrives after the controller is gone returns early and closes nothing, so a
// loading view still open has to be closed here.
ChangeUserProfileController::~ChangeUserProfileController() { closeLoadingView(); }

// Builds a setter that signals on a real change and stays silent when the same value is written
// again, which keeps QML bindings from setting each other off in a loop. Type is the whole
// parameter type, so strings and maps are passed by const reference.
#define MORVEX_EDITOR_SETTER(Name, member, Type, Signal)                                                               \
    void ChangeUserProfileController::Name(Type v)                                                                     \
    {                                                                                                                  \
        if (member == v)                                                                                               \
            return;                                                                                                    \
        member = v;                                                                                                    \
        emit Signal();                                                                                                 \
    }
MORVEX_EDITOR_SETTER(setMemberId, m_memberId, const QString&, inputsChanged)
MORVEX_EDITOR_SETTER(setToken, m_token, const QString&, inputsChanged)
MORVEX_EDITOR_SETTER(setRoomId, m_roomId, const QString&, inputsChanged)
MORVEX_EDITOR_SETTER(setUser, m_user, const QVariantMap&, inputsChanged)
MORVEX_EDITOR_SETTER(setMainColor, m_mainColor, const QColor&, inputsChanged)
MORVEX_EDITOR_SETTER(setFontColor, m_fontColor, const QColor&, inputsChanged)
MORVEX_EDITOR_SETTER(setOldPassword, m_oldPassword, const QString&, passwordsChanged)
MORVEX_EDITOR_SETTER(setNewPassword, m_newPassword, const QString&, passwordsChanged)
MORVEX_EDITOR_SETTER(setConfirmPassword, m_confirmPassword, const QString&, passwordsChanged)
MORVEX_EDITOR_SETTER(setFileCode, m_fileCode, const QString&, passwordsChanged)
#undef MORVEX_EDITOR_SETTER

void ChangeUserProfileController::setInfo(const QVariantMap& v)
{
    // The map is turned into JSON first so that the comparison is made between two JSON objects.
    // The editable fields are not refreshed here: readInfo() copies them when start() runs, so the
    // info has to be set before that.
    const QJsonObject info = QJsonObject::fromVariantMap(v);
    if (info == m_info)
        return;
    m_info = info;
    emit inputsChanged();
}

void ChangeUserProfileController::setTimeoutMs(int ms)
{
    // The value is kept as well as passed on, because the ProfileApi may not exist yet; api()
    // applies it on creation. Zero or less is not applied there, which leaves the ProfileApi with
    // its own limit.
    m_timeoutMs = ms;
    if (m_api)
        m_api->setTimeoutMs(ms);
}

ProfileApi& ChangeUserProfileController::api()
{
    if (!m_api) {
        m_api = new ProfileApi(m_token, m_roomId, this);
        if (m_timeoutMs > 0)
            m_api->setTimeoutMs(m_timeoutMs);
    }
    return *m_api;
}

void ChangeUserProfileController::start()
{
    // Later calls do nothing, because a second readInfo() would overwrite what the user has typed
    // or chosen since the first.
    if (m_started)
        return;
    m_started = true;
    readInfo();
}

void ChangeUserProfileController::startFromHandOver()
{
    // Checked before anything is copied, so a repeated call cannot swap the member or token under
    // fields already being edited.
    if (m_started)
        return;
    if (const auto handOver = RootProviders::instance().get<UserChangeProfileBloc>()) {
        const RemoteUser user = handOver->userOrEmpty();
        m_user = user.toJson().toVariantMap();
        // The id of the embedded member record wins; the bare reference is used when that record
        // is absent or has an empty id.
        m_memberId = user.member && !user.member->id.isEmpty() ? user.member->id : user.memberRef;
        m_token = handOver->tokenOrEmpty();
        m_roomId = handOver->roomIdOrEmpty();
        m_info = QJsonObject::fromVariantMap(handOver->infoOrEmpty());
    }
    if (ChatBloc* bloc = RoomContext::current()) {
        m_mainColor = bloc->background1Color;
        m_fontColor = bloc->fontColor;
    }
    // The members above were assigned directly, past their setters, so this one signal announces
    // them all. It comes before start() so that listeners hear of the new inputs before the fields
    // are filled from them.
    emit inputsChanged();
    start();
}

// Keeps "not given" apart from false, so the caller can choose the default. A number is true
// unless it is 0, and " ON " is trimmed and lowered to "on" and gives true. "yes", an array or an
// object gives nullopt, which readInfo() turns into true for the entry effect.
std::optional<bool> ChangeUserProfileController::readOptionalBool(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0;
    default:
        break;
    }
    const QString text = value.isString() ? value.toString().trimmed().toLower() : QString();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// Reads "r|g|b" in decimal. Fewer than three parts or a part that is not a number gives nullopt,
// and parts after the third are ignored. Each number keeps its low eight bits, so "300|0|-1"
// becomes 44, 0, 255; without the mask QColor would be invalid for values outside 0 to 255.
std::optional<QColor> ChangeUserProfileController::parseColorFromString(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return std::nullopt;
    int rgb[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qint64 v = parts[i].trimmed().toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        rgb[i] = int(v & 0xFF);
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// The counterpart of parseColorFromString(): the text written here reads back as the same red,
// green and blue. Alpha is not part of the format.
QString ChangeUserProfileController::colorText(const QColor& color)
{
    return QStringLiteral("%1|%2|%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

void ChangeUserProfileController::readInfo()
{
    // Most switches below use toBool(false), which accepts a real JSON boolean and nothing else: 1
    // or "true" reads as false. The entry effect goes through readOptionalBool() instead, so it
    // also understands numbers and texts and is on when the field is missing.
    const QJsonObject d = data();
    for (const QString& key : textKeys()) {
        const QJsonValue v = d.value(key);
        m_texts.insert(key, v.isString() ? v.toString() : QString());
    }
    emit textsChanged();

    consolePrint(QStringLiteral("info content: ") + d.keys().join(QStringLiteral(", ")));
    // QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in an
    // array and the two brackets are cut off again: [true] is logged as true. A missing field is
    // logged as null.
    consolePrint(QStringLiteral("info isShaderBanner: ") +
                 QString::fromUtf8(QJsonDocument(QJsonArray{d.value(QStringLiteral("is_shader_banner"))}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // Colours that cannot be read keep their starting values; the status background stays absent.
    if (const auto c = parseColorFromString(d.value(QStringLiteral("name_color")).toString()))
        m_nameColor = *c;
    m_statusBgColor = parseColorFromString(d.value(QStringLiteral("bg_color")).toString());
    if (const auto c = parseColorFromString(d.value(QStringLiteral("img_color")).toString()))
        m_backgroundImgColor = *c;
    // The server's field says "animated" while the member says "stopped", so the value is turned
    // round here and back again in updateBody(). A missing field means stopped.
    m_statusTextStopped = !d.value(QStringLiteral("is_animated_text")).toBool(false);
    m_showCountry = d.value(QStringLiteral("showCountry")).toBool(false);
    m_flash = d.value(QStringLiteral("is_flash")).toBool(false);
    m_acceptPhotos = d.value(QStringLiteral("accept_photos")).toBool(false);
    m_screenshot = d.value(QStringLiteral("screenshot")).toBool(false);
    m_fullBackground = d.value(QStringLiteral("is_full_bg")).toBool(false);
    m_shaderBanner = d.value(QStringLiteral("is_shader_banner")).toBool(false);
    m_entryEffectEnabled = readOptionalBool(d.value(QStringLiteral("profile_entry_effect_enabled"))).value_or(true);
    m_entryOptions = ProfileEntryOption::fromJson(d.value(QStringLiteral("profile_entry_options")));
    const QJsonValue slotValue = d.value(QStringLiteral("profile_entry_selected_slot"));
    bool ok = false;
    // The slot may come as a number or as text. A number must be whole: 3 sets ok through the
    // comma expression and gives 3, while 2.5 leaves ok false. Text such as " 3 " is trimmed and
    // parsed, and null or an empty text also leaves ok false.
    const int slot = slotValue.isDouble() ? (slotValue.toDouble() == qint64(slotValue.toDouble())
                                                 ? (ok = true, int(slotValue.toDouble()))
                                                 : 0)
                                          : slotValue.toString().trimmed().toInt(&ok, 10);
    // A stored slot counts only if one of the loaded options carries it; otherwise the selection
    // falls back to 0. With options in slots 1 and 2, a stored 5 ends as 0. The options must
    // therefore be read before this loop.
    m_selectedSlot = 0;
    for (const ProfileEntryOption& o : m_entryOptions) {
        if (ok && o.slot == slot)
            m_selectedSlot = slot;
    }
    m_girlStatus = d.value(QStringLiteral("is_girl")).toBool(false) ? 1 : 0;
    emit changed();
}

void ChangeUserProfileController::setText(const QString& key, const QString& text)
{
    // An unknown key is dropped rather than added, so the map keeps exactly the keys of
    // textKeys(). An unchanged text sends no signal.
    if (!m_texts.contains(key) || m_texts.value(key).toString() == text)
        return;
    m_texts.insert(key, text);
    emit textsChanged();
}

void ChangeUserProfileController::setFlag(const QString& name, bool value)
{
    // The flag is written through Qt's property system, so the name must be that of a declared
    // property: for any other name QObject stores a dynamic property and the switches stay as they
    // were. The temporary byte array lives until the call returns, which keeps the pointer valid.
    setProperty(name.toUtf8().constData(), value);
}

void ChangeUserProfileController::setSelectedSlot(int slot)
{
    if (slot == m_selectedSlot)
        return;
    m_selectedSlot = slot;
    emit changed();
}

QVariantList ChangeUserProfileController::entryOptions() const
{
    QVariantList rows;
    for (const ProfileEntryOption& o : m_entryOptions)
        rows << o.toVariantMap();
    return rows;
}

void ChangeUserProfileController::setColor(int index, const QColor& color)
{
    // Alpha is dropped because colorText() sends three channels, so the page shows the same colour
    // that will be saved. Index 0 is the name, 1 the status background and 2 the image background;
    // another index returns without a signal. Setting index 1 also ends the "absent" state of the
    // status background.
    const QColor opaque(color.red(), color.green(), color.blue());
    if (index == 0)
        m_nameColor = opaque;
    else if (index == 1)
        m_statusBgColor = opaque;
    else if (index == 2)
        m_backgroundImgColor = opaque;
    else
        return;
    emit changed();
}

QColor ChangeUserProfileController::colorAt(int index) const
{
    return index == 0 ? m_nameColor : index == 1 ? statusBgColor() : m_backgroundImgColor;
}

QUrl ChangeUserProfileController::profileImageSource() const
{
    // Removal comes first, then a newly chosen local file, then the server's picture. useImage()
    // and removeImage() keep the first two apart: choosing clears the removed flag, and removing
    // clears the chosen path.
    if (m_profileImageRemoved)
        return defaultPicture();
    if (!m_chosenProfileImage.isEmpty())
        return QUrl::fromLocalFile(m_chosenProfileImage);
    return serverPicture(data().value(QStringLiteral("img")).toString());
}

QUrl ChangeUserProfileController::backgroundImageSource() const
{
    if (m_backgroundImageRemoved)
        return defaultPicture();
    if (!m_chosenBackgroundImage.isEmpty())
        return QUrl::fromLocalFile(m_chosenBackgroundImage);
    return serverPicture(data().value(QStringLiteral("background")).toString());
}

QJsonObject ChangeUserProfileController::profileSettings() const
{
    const QJsonValue settings = data().value(QStringLiteral("settings"));
    // A settings object in the profile answer wins even if it is empty; the two sources are not
    // merged. The user record's member settings are used when the answer has no such object.
    if (settings.isObject())
        return settings.toObject();
    return QJsonObject::fromVariantMap(m_user.value(QStringLiteral("member")).toMap().value(QStringLiteral("settings")).toMap());
}

bool ChangeUserProfileController::canSetting(const QString& key) const
{
    // A right is granted by true, by the number 1 or by the exact text "true". A missing key, 2 or
    // the text "1" refuses it, so this is stricter than readOptionalBool().
    const QJsonValue v = profileSettings().value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1;
    return v.isString() && v.toString() == QLatin1String("true");
}

std::optional<int> ChangeUserProfileController::memberType() const
{
    // The profile answer's type is preferred, and the user record's is asked when that is missing
    // or null. Both 100 and "100" give 100; 100.5 fails the whole-number test, is then parsed as
    // an empty text and gives nullopt.
    QJsonValue type = data().value(QStringLiteral("type"));
    if (type.isUndefined() || type.isNull())
        type = QJsonValue::fromVariant(m_user.value(QStringLiteral("member")).toMap().value(QStringLiteral("type")));
    if (type.isDouble() && type.toDouble() == qint64(type.toDouble()))
        return int(type.toDouble());
    bool ok = false;
    const int parsed = (type.isString() ? type.toString() : QString()).toInt(&ok, 10);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

// An empty optional does not compare equal to a number, so a member without a readable type is not
// a master.
bool ChangeUserProfileController::isMasterType() const { return memberType() == 100; }

QVariantMap ChangeUserProfileController::allowed() const
{
    QVariantMap map;
    // The map gets an entry for each listed key, so a right the server left out reads as false in
    // the page instead of undefined.
    for (const char* key : {"can_name_color", "can_background_color", "can_img_color", "can_background_img",
                            "can_animated_text", "can_country", "can_flash", "can_accept_album", "can_background"})
        map.insert(QLatin1String(key), canSetting(QLatin1String(key)));
    return map;
}

bool ChangeUserProfileController::fullBackgroundChangeable() const
{
    const auto& room = RoomSession::instance().roomModel;
    // With no room loaded the answer is false.
    return room && room->allowFullBg == 1;
}

void ChangeUserProfileController::fullBackgroundLocked()
{
    NavigationService::instance().showToast(kFullBackgroundLocked, 2000);
}

void ChangeUserProfileController::getImg(int which)
{
    // The picker and the preview answer later, when the page may already be closed, so the
    // callbacks hold a QPointer and check it first.
    QPointer<ChangeUserProfileController> self(this);
    m_picker([self, which](const QString& picked) {
        if (!self || picked.isEmpty())
            return;
        // The confirm callback has to close a preview that does not exist until show() returns.
        // The shared box is captured by the callback first and filled afterwards, and the QPointer
        // inside turns null if the preview is destroyed earlier. Of the two callbacks, the first
        // starts the choice again for the same picture and the second accepts the file.
        auto preview = std::make_shared<QPointer<PreviewImageBeforeSend>>();
        *preview = PreviewImageBeforeSend::show(
            picked,
            [self, which] {
                if (self)
                    self->getImg(which);
            },
            [self, preview, which, picked] {
                if (!self)
                    return;
                self->useImage(which, picked);
                if (*preview)
                    (*preview)->close();
            });
    });
}

void ChangeUserProfileController::useImage(int which, const QString& pickedFile)
{
    QString file = pickedFile;
    // A .gif, in any letter case, is used as picked; other files are replaced by the result of
    // prepareUpload() in the temp folder. A failure returns before any member is changed, so the
    // earlier choice stays in place.
    if (!pickedFile.toLower().endsWith(QLatin1String(".gif"))) {
        const Result<QString> prepared =
            profile_images::prepareUpload(pickedFile, QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        if (prepared.isFailure()) {
            Constants::makeToast(kCompressFailed + prepared.error());
            return;
        }
        file = prepared.value();
    }
    if (which == 0) {
        m_chosenProfileImage = file;
        m_profileImageRemoved = false;
    } else {
        m_chosenBackgroundImage = file;
        m_backgroundImageRemoved = false;
    }
    emit changed();
}

void ChangeUserProfileController::removeImage(int which)
{
    // Nothing is sent yet: the flag and the cleared path take effect on the server when save()
    // reaches that picture's step. Here as in useImage(), 0 is the profile picture and any other
    // value the background.
    if (which == 0) {
        m_chosenProfileImage.clear();
        m_profileImageRemoved = true;
    } else {
        m_chosenBackgroundImage.clear();
        m_backgroundImageRemoved = true;
    }
    emit changed();
}

QJsonObject ChangeUserProfileController::updateBody() const
{
    // The body carries all the fields, changed or not, with the texts trimmed on the way out; the
    // typed texts in the map stay untouched.
    QJsonObject body;
    for (const QString& key : textKeys())
        body.insert(key, m_texts.value(key).toString().trimmed());
    body.insert(QStringLiteral("is_animated_text"), !m_statusTextStopped);
    body.insert(QStringLiteral("showCountry"), m_showCountry);
    body.insert(QStringLiteral("is_flash"), m_flash);
    body.insert(QStringLiteral("accept_photos"), m_acceptPhotos);
    body.insert(QStringLiteral("screenshot"), m_screenshot);
    body.insert(QStringLiteral("is_full_bg"), m_fullBackground);
    body.insert(QStringLiteral("is_shader_banner"), m_shaderBanner);
    body.insert(QStringLiteral("profile_entry_effect_enabled"), m_entryEffectEnabled);
    body.insert(QStringLiteral("profile_entry_selected_slot"), m_selectedSlot);
    body.insert(QStringLiteral("is_girl"), m_girlStatus == 1);
    body.insert(QStringLiteral("name_color"), colorText(m_nameColor));
    body.insert(QStringLiteral("img_color"), colorText(m_backgroundImgColor));
    // An absent status background is sent as "0|0|0", which parseColorFromString() reads as black
    // and not as absent.
    body.insert(QStringLiteral("bg_color"),
                m_statusBgColor ? colorText(*m_statusBgColor) : QStringLiteral("0|0|0"));
    return body;
}

void ChangeUserProfileController::openLoadingView()
{
    // A view that is already open is kept, so repeated calls do not stack several on the screen.
    if (!m_loadingView)
        m_loadingView = showLoadingDialog(QColor(0, 0, 0, 66));
}

void ChangeUserProfileController::closeLoadingView()
{
    // The cast gives null for a view that is missing or already destroyed, so this may be called
    // at any time. The pointer is cleared as well, so the next openLoadingView() makes a new view.
    if (auto* view = qobject_cast<RoomDialogController*>(m_loadingView.data()))
        view->close();
    m_loadingView = nullptr;
}

void ChangeUserProfileController::showError(const QString& text)
{
    // The loading view goes first, so the alert does not have to share the screen with it. Callers
    // can thus report an error without closing the view themselves.
    closeLoadingView();
    customAlert(text, m_mainColor, m_fontColor)->show();
}

void ChangeUserProfileController::setSaving(bool v)
{
    if (m_saving == v)
        return;
    m_saving = v;
    emit busyChanged();
}

void ChangeUserProfileController::setChangingPassword(bool v)
{
    if (m_changingPassword == v)
        return;
    m_changingPassword = v;
    emit busyChanged();
}

void ChangeUserProfileController::save()
{
    // One request chain at a time: a second press, or a save during a password change, does
    // nothing.
    if (m_saving || m_changingPassword)
        return;
    setSaving(true);
    openLoadingView();
    // The fields are collected once, here. The pictures are read from the members when their steps
    // are reached, so a picture changed before then is the one that goes out.
    saveStep(0, updateBody());
}

// The three requests, each sent once the one before has answered; a failure stops the rest.
void ChangeUserProfileController::saveStep(int step, const QJsonObject& body)
{
    QPointer<ChangeUserProfileController> self(this);
    auto next = [self, step, body](const ProfileApiService::Outcome& outcome) {
        if (!self)
            return;
        // The step number chooses the message. Steps that already succeeded are not undone: if the
        // icon fails at step 1, the info from step 0 has been accepted and the background is not
        // sent. Another save() begins again at step 0.
        if (!outcome.ok) {
            self->finishSave(false, step == 0 ? kInfoFailed : step == 1 ? kIconFailed : kBackgroundFailed);
            return;
        }
        if (step == 2)
            self->finishSave(true, {});
        else
            self->saveStep(step + 1, body);
    };
    switch (step) {
    case 0:
        ProfileApiService::setUserProfileInfo(api(), body, m_memberId).then(this, next);
        break;
    case 1:
        ProfileApiService::setUserProfileIcon(api(), m_chosenProfileImage, m_profileImageRemoved, m_memberId)
            .then(this, next);
        break;
    default:
        ProfileApiService::setBackGroundUserProfileIcon(api(), m_chosenBackgroundImage, m_backgroundImageRemoved,
                                                        m_memberId)
            .then(this, next);
        break;
    }
}

void ChangeUserProfileController::finishSave(bool ok, const QString& error)
{
    // The flag falls before the signal at the end, so a handler of saveFinished() can call save()
    // again without being turned away.
    setSaving(false);
    if (ok) {
        closeLoadingView();
        Constants::makeToast(kSaved);
    } else {
        showError(error);
    }
    emit saveFinished(ok);
}

void ChangeUserProfileController::savePass()
{
    if (m_saving || m_changingPassword)
        return;
    // Opened before the checks, because each failing check ends in showError(), which closes it
    // again. The old password is not checked here; it goes to the server as typed.
    openLoadingView();
    if (m_newPassword.isEmpty()) {
        showError(kNewPasswordMissing);
        emit passwordFinished(false);
        return;
    }
    if (m_newPassword != m_confirmPassword) {
        showError(kPasswordMismatch);
        emit passwordFinished(false);
        return;
    }
    // Set after the local checks, so their early returns have no flag to reset.
    setChangingPassword(true);
    const QJsonObject body{{QStringLiteral("old_password"), m_oldPassword},
                           {QStringLiteral("new_password"), m_newPassword},
                           {QStringLiteral("code"), m_fileCode}};
    QPointer<ChangeUserProfileController> self(this);
    ProfileApiService::setUserProfilePass(api(), body, m_memberId)
        .then(this, [self](const ProfileApiService::PasswordAnswer& answer) {
            if (!self)
                return;
            // Cleared before the branches, since each of them returns on its own and a flag left
            // set would block both save() and savePass().
            self->setChangingPassword(false);
            const bool arabic = Localization::current() && Localization::current()->locale() == QLatin1String("ar");
            if (!answer.transportError.isEmpty()) {
                self->showError((arabic ? QStringLiteral("حدث خطأ: ") : QStringLiteral("Error: ")) + answer.transportError);
                emit self->passwordFinished(false);
                return;
            }
            const QJsonValue ok = answer.body.value(QStringLiteral("ok"));
            const QJsonValue message = answer.body.value(arabic ? QStringLiteral("msg_ar") : QStringLiteral("msg_en"));
            // An answer counts when "ok" is a real boolean and a refusal brings a text in the
            // current language. {"ok": true} is enough for success, {"ok": 1} is unexpected, and
            // so is a refusal with only msg_en while the locale is Arabic.
            if (answer.unreadable || !ok.isBool() || (!ok.toBool() && !message.isString())) {
                self->showError(kPasswordUnreadable +
                                (answer.unreadable ? QStringLiteral("no readable answer")
                                                   : QStringLiteral("unexpected answer")));
                emit self->passwordFinished(false);
                return;
            }
            if (ok.toBool()) {
                self->closeLoadingView();
                // The typed passwords are not kept once the change is done.
                self->m_oldPassword.clear();
                self->m_newPassword.clear();
                self->m_confirmPassword.clear();
                self->m_fileCode.clear();
                emit self->passwordsChanged();
                Constants::makeToast(kPasswordChanged);
                emit self->passwordFinished(true);
                return;
            }
            // The server refused, so its own words are shown. The typed passwords stay, and the
            // user can correct them and try again.
            self->showError(message.toString());
            emit self->passwordFinished(false);
        });
}

void ChangeUserProfileController::back()
{
    // Without a current room there are no panels to switch, so nothing happens. Each event below
    // is added only if its flag is not yet as wanted, so a profile panel already showing gets no
    // second switch.
    ChatBloc* bloc = RoomContext::current();
    if (!bloc)
        return;
    // The profile panel of the same member returns; the editor's flag clears. Neither is a route.
    if (!bloc->showUserProfile)
        bloc->add(SwitchShowUserProfile{RemoteUser::fromJson(QJsonObject::fromVariantMap(m_user))});
    if (bloc->showEditUserProfile)
        bloc->add(SwitchShowEditUserProfile{});
}
