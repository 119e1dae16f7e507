/*
 * Stands between the settings page and the shared SettingController. Reads and edits are forwarded
 * to the controller, and its changed() comes back through onControllerChanged, which refills the
 * tiles and makes the page read again. Kept here is only what the page itself needs: framing
 * colours, window id, the pending picker colour and the busy flags. The pending colour reaches the
 * controller only through acceptPicker. A save runs the controller's save, then finishMicSound,
 * then closePage, with m_saving held from start to end so that two saves cannot overlap.
 */
#include "features/setting/setting_page_model.h"

#include "core/theme/readable_colors.h"

#include "features/setting/blocked_users_model.h"
#include "features/setting/general_tile_model.h"
#include "features/setting/setting_controller.h"

#include "core/constants/build_number.h"
#include "core/constants/constants.h"
#include "core/diagnostics/server_log.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "core/services/user_moderation_service.h"
#include "features/chat/data/session/main_user_session.h"
#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"
#include "features/chat/presentation/bloc/room_context.h"

#include <QtCore/QSettings>
#include <QtGui/QDesktopServices>

#include <cmath>

namespace {

// One opener shared by all instances, empty until setLinkOpener fills it; while it is empty,
// openLink uses the desktop's own handler.
std::function<bool(const QUrl&)>& linkOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// The environment wins over QSettings. A value of blanks only counts as unset, and the result is
// empty when neither source has one.
QString optionalSetting(const char* env, const QString& key)
{
    const QString fromEnv = qEnvironmentVariable(env).trimmed();
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QSettings().value(key).toString().trimmed();
}

} // namespace

SettingPageModel::SettingPageModel(QObject* parent)
    : SettingPageModel(SettingController::obtain(), &UserModerationService::instance(), parent)
{
}

// The two list models are children of this object and go with it. The moderation service is
// neither owned nor checked, so it must be non-null and outlive the calls made here.
SettingPageModel::SettingPageModel(std::shared_ptr<SettingController> controller, UserModerationService* moderation,
                                   QObject* parent)
    : QObject(parent), m_controller(std::move(controller)), m_moderation(moderation),
      m_tiles(new GeneralTileModel(this)), m_blocked(new BlockedUsersModel(this))
{
    m_moderation->init();
    connect(m_moderation, &UserModerationService::changeCounterChanged, this, &SettingPageModel::blockedChanged);
    connect(m_controller.get(), &SettingController::changed, this, &SettingPageModel::onControllerChanged);
    connect(m_controller.get(), &SettingController::filePickerRequested, this, &SettingPageModel::filePickerRequested);
    // An already registered controller may hold loaded values and send no further changed(), so
    // the tiles are filled here instead of waiting for the signal.
    m_tiles->setSettings(m_controller->settings());
    refreshBlockedUsers();
}

SettingPageModel::~SettingPageModel() = default;

// The tiles are refilled before the signal, so whoever reacts to valuesChanged already finds them
// up to date.
void SettingPageModel::onControllerChanged()
{
    m_tiles->setSettings(m_controller->settings());
    emit valuesChanged();
}

// framingChanged also announces headerEnd, headerInk, accentInk and accentText, which are computed
// from this colour on each read and have no stored copy to update.
void SettingPageModel::setMainColor(const QColor& c)
{
    if (c == m_mainColor)
        return;
    m_mainColor = c;
    emit framingChanged();
}

// A factor of 160 multiplies the HSV value by 1.6: (100, 50, 50) becomes (160, 80, 80), while
// black stays black.
QColor SettingPageModel::headerEnd() const { return m_mainColor.lighter(160); }

// One ink has to serve four grounds: both ends of the gradient, and both again under a tag. The
// tag ground is translucent (alpha 0x33, 51 of 255), so its visible colour exists only once it is
// composited over each end.
QColor SettingPageModel::headerInk() const
{
    const QColor start = m_mainColor, end = headerEnd();
    return readable_colors::inkOn({start, end, readable_colors::composite(headerTagGround(), start),
                                   readable_colors::composite(headerTagGround(), end)},
                                  QColor(Qt::white));
}

QColor SettingPageModel::accentInk() const { return readable_colors::inkOn(m_mainColor, QColor(Qt::white)); }

QList<QColor> SettingPageModel::cardGrounds() { return {QColor(Qt::white), QColor(0xf6, 0xf7, 0xf9)}; }

// The roles are reversed from accentInk: the main colour is the wanted ink here and the card
// colours are the grounds.
QColor SettingPageModel::accentText() const { return readable_colors::inkOn(cardGrounds(), m_mainColor); }

void SettingPageModel::setSecondColor(const QColor& c)
{
    if (c == m_secondColor)
        return;
    m_secondColor = c;
    emit framingChanged();
}

void SettingPageModel::setWindowId(const QString& id)
{
    if (id == m_windowId)
        return;
    m_windowId = id;
    emit framingChanged();
}

double SettingPageModel::fontSize() const { return m_controller->fontSize(); }
// Rounds down, so a controller value of 17.8 reads "17 px".
QString SettingPageModel::fontSizeText() const
{
    return QString::number(qint64(std::floor(m_controller->fontSize()))) + QStringLiteral(" px");
}
bool SettingPageModel::bold() const { return m_controller->bold(); }
bool SettingPageModel::italic() const { return m_controller->italic(); }
bool SettingPageModel::underline() const { return m_controller->underline(); }
QColor SettingPageModel::textColor() const { return m_controller->textColor(); }
bool SettingPageModel::privateRefused() const { return m_controller->privateMessagesRefused(); }
// A key without a value gives nullopt, which compares unequal to the text, so a missing switch
// reads as off.
bool SettingPageModel::privateSoundOff() const
{
    return m_controller->settingValue(QStringLiteral("RSMN")) == QStringLiteral("true");
}
bool SettingPageModel::preventScreenshots() const
{
    return m_controller->settingValue(QStringLiteral("PSS")) == QStringLiteral("true");
}

// Cuts at the last slash and then at the last backslash, so both path styles work: "/tmp/a.mp3"
// gives "a.mp3" and "C:\snd\b.mp3" gives "b.mp3".
QString SettingPageModel::micFileName() const
{
    const std::optional<QString>& path = m_controller->micPath();
    if (!path || path->isEmpty())
        return QStringLiteral("app default");
    return path->section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
}

bool SettingPageModel::hasMicPath() const { return m_controller->micPath() && !m_controller->micPath()->isEmpty(); }
int SettingPageModel::languageChoice() const { return m_controller->languageChoice(); }

int SettingPageModel::blockedCount() const { return int(m_moderation->blockedUserIds().size()); }

QString SettingPageModel::blockedSubtitle() const
{
    return QStringLiteral("إجمالي المحظورين: ") + QString::number(blockedCount()) +
           QStringLiteral(" / Manage accounts you blocked");
}

// No address is built in: the operator of the service configures it.
QString SettingPageModel::supportEmail() { return optionalSetting("MORVEX_SUPPORT_EMAIL", QStringLiteral("supportEmail")); }

QString SettingPageModel::supportPhone() { return optionalSetting("MORVEX_SUPPORT_PHONE", QStringLiteral("supportPhone")); }

QString SettingPageModel::supportNotice() const
{
    return QStringLiteral("للتواصل المباشر والإبلاغ عن أي محتوى أو مستخدم مسيء:\n📧 البريد الإلكتروني للدعم: ") +
           supportEmail() +
           QStringLiteral("\n\n⚠️ نلتزم بمراجعة كافة البلاغات واتخاذ الإجراء بإزالة المحتوى المسيء وحظر المستخدم خلال 24 ساعة كحد أقصى.");
}

QString SettingPageModel::versionText() { return QStringLiteral(MORVEX_SETTING_VERSION); }

QString SettingPageModel::buildText() { return QStringLiteral("Build ") + appBuildNumber(); }

QVariantList SettingPageModel::presetColors()
{
    QVariantList out;
    // Taken by value, so forcing full opacity leaves the shared colour table unchanged.
    for (QColor c : GeneralInfo::msgColor) {
        c.setAlpha(255);
        out.append(c);
    }
    return out;
}

double SettingPageModel::pickerHue() const { return m_hue; }
double SettingPageModel::pickerSaturation() const { return m_saturation; }
double SettingPageModel::pickerValue() const { return m_value; }

QString SettingPageModel::pickerRgbText() const
{
    return QStringLiteral("RGB %1, %2, %3").arg(m_pickerColor.red()).arg(m_pickerColor.green()).arg(m_pickerColor.blue());
}

// The modulo folds a full turn back to zero: a hue of 1.0 gives 360 and is shown as 0°.
QString SettingPageModel::pickerHsvText() const
{
    return QStringLiteral("HSV %1°, %2%, %3%")
        .arg(qRound(m_hue * 360) % 360)
        .arg(qRound(m_saturation * 100))
        .arg(qRound(m_value * 100));
}

// HSL and HSV share the same hue angle, so m_hue is used again; the converted colour would report
// -1 for a grey. Pure red, with saturation and value 1, reads "HSL 0°, 100%, 50%".
QString SettingPageModel::pickerHslText() const
{
    const QColor hsl = m_pickerColor.toHsl();
    return QStringLiteral("HSL %1°, %2%, %3%")
        .arg(qRound(m_hue * 360) % 360)
        .arg(qRound(hsl.hslSaturationF() * 100))
        .arg(qRound(hsl.lightnessF() * 100));
}

// Rounds first, then limits to 14 to 25: 17.6 becomes 18, 13.4 becomes 14 and 30 becomes 25.
void SettingPageModel::setFontSize(double size) { m_controller->setFontSize(std::clamp(std::round(size), 14.0, 25.0)); }
void SettingPageModel::toggleBold() { m_controller->setBold(!m_controller->bold()); }
void SettingPageModel::toggleItalic() { m_controller->setItalic(!m_controller->italic()); }
void SettingPageModel::toggleUnderline() { m_controller->setUnderline(!m_controller->underline()); }
void SettingPageModel::choosePrivateMessages(bool refuse) { m_controller->setPrivateMessagesRefused(refuse); }
void SettingPageModel::setPrivateSoundOff(bool on) { m_controller->setSettingValue(QStringLiteral("RSMN"), on); }
void SettingPageModel::setPreventScreenshots(bool on) { m_controller->setSettingValue(QStringLiteral("PSS"), on); }
void SettingPageModel::toggleGeneral(const QString& key, bool on) { m_controller->applyGeneralSetting(key, on); }
void SettingPageModel::pickAudio() { m_controller->pickAudio(); }
void SettingPageModel::audioPicked(const QUrl& file) { m_controller->audioPicked({file}); }
void SettingPageModel::audioPickCancelled() { m_controller->audioPickCancelled(); }
// Sends nothing yet. The empty path is what finishMicSound later takes as a wish to delete,
// provided a sound was saved before.
void SettingPageModel::deleteAudio() { m_controller->setMicPath(QString()); }

// 1 is English and 2 is Arabic; other numbers change nothing. The locale is switched before the
// controller notifies, so bindings that read again on that signal already get the new language.
void SettingPageModel::selectLanguage(int choice)
{
    if (choice != 1 && choice != 2)
        return;
    if (Localization* loc = Localization::current())
        loc->setLocale(choice == 2 ? QStringLiteral("ar") : QStringLiteral("en"));
    m_controller->setLanguageChoice(choice);
}

void SettingPageModel::refreshBlockedUsers()
{
    m_blocked->setUsers(m_moderation->blockedUserIds(), m_moderation->blockedUserNames());
}

// The rows are read again here because the service's change signal is only passed on as
// blockedChanged and does not refill m_blocked.
void SettingPageModel::unblock(const QString& userId)
{
    m_moderation->unblockUser(userId);
    refreshBlockedUsers();
}

void SettingPageModel::openTerms()
{
    NavigationService::instance().push(QStringLiteral("/agreement"), {{QStringLiteral("viewOnly"), true}});
}

// An empty number skips the link altogether and ends in the same toast as a link that failed to
// open.
void SettingPageModel::contactSupport()
{
    const QString number = Constants::whatsappNumber(supportPhone());
    const bool opened = !number.isEmpty() && openLink(Constants::whatsappUrl(number));
    if (!opened)
        NavigationService::instance().showToast(QStringLiteral("Failed to open WhatsApp"), 4000);
}

void SettingPageModel::writeSupportEmail() { openLink(QUrl(QStringLiteral("mailto:") + supportEmail())); }

void SettingPageModel::setLinkOpener(std::function<bool(const QUrl&)> opener) { linkOpener() = std::move(opener); }

// A url without a scheme is refused too, as is a local file. False means refused here or not
// opened by the handler.
bool SettingPageModel::openLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return false;
    return linkOpener() ? linkOpener()(url) : QDesktopServices::openUrl(url);
}

// An invalid colour starts the picker at white. Greys report hue -1, which is raised to 0 because
// fromHsvF accepts no negative hue. Rebuilding from the three parts also drops any transparency.
void SettingPageModel::startPicker(const QColor& color)
{
    const QColor c = color.isValid() ? color.toHsv() : QColor(Qt::white).toHsv();
    m_hue = std::max(0.0, double(c.hsvHueF()));
    m_saturation = c.hsvSaturationF();
    m_value = c.valueF();
    m_pickerColor = QColor::fromHsvF(float(m_hue), float(m_saturation), float(m_value)).toRgb();
    emit pickerChanged();
}

// Limits each part to 0 to 1, outside which fromHsvF gives an invalid colour. The hue is stored
// even at saturation 0, so dragging 0.6 down to grey and back up returns to 0.6.
void SettingPageModel::setPickerHsv(double hue, double saturation, double value)
{
    m_hue = std::clamp(hue, 0.0, 1.0);
    m_saturation = std::clamp(saturation, 0.0, 1.0);
    m_value = std::clamp(value, 0.0, 1.0);
    m_pickerColor = QColor::fromHsvF(float(m_hue), float(m_saturation), float(m_value)).toRgb();
    emit pickerChanged();
}

void SettingPageModel::acceptPicker() { m_controller->setTextColor(m_pickerColor); }

void SettingPageModel::setBusy(bool saving, bool uploading)
{
    if (saving == m_saving && uploading == m_uploading)
        return;
    m_saving = saving;
    m_uploading = uploading;
    emit busyChanged();
}

// Sends the sound only when it differs from the saved one. An unset path and an empty one compare
// equal, so a user who never had a sound causes no request.
QFuture<VoidResult> SettingPageModel::finishMicSound()
{
    const auto user = MainUserSession::instance().user;
    const std::optional<QString> current = m_controller->micPath();
    const bool differs = current.value_or(QString()) != m_controller->savedMicPath().value_or(QString());
    // Outside a room the sound is neither sent nor stored.
    if (!user || !differs)
        return QtFuture::makeReadyFuture(VoidResult::success({}));
    const QString roomId = RoomSession::instance().roomModel ? RoomSession::instance().roomModel->id : QString();
    const QString path = current.value_or(QString());
    // Runs after either request. The path is captured by value, so a new pick during the upload
    // cannot change what is stored. It is marked as saved only once storing succeeds; after a
    // failure the difference remains and the next save sends it again.
    auto store = [this, path](const Result<QString>& sent) {
        if (sent.isFailure())
            return QtFuture::makeReadyFuture(VoidResult::failure(sent.error()));
        return GeneralInfo().saveOnAndOFFMic(path).then(this, [this, path](const VoidResult& stored) {
            if (stored.isSuccess())
                m_controller->markMicPathSaved(path);
            return stored;
        });
    };
    if (!path.isEmpty()) {
        setBusy(true, true);
        return m_controller->uploadUserAudio(path, user->id, roomId, user->token)
            .then(this, [this, path](const Result<QString>& sent) {
                ServerLog::event(QStringLiteral("[mic] custom-mic-audio-save-upload-finished"), QStringLiteral("mic"),
                                 {{QStringLiteral("result"), sent.isSuccess() ? sent.value() : QString()},
                                  {QStringLiteral("localPath"), path}});
                // Only the upload is over; saving stays set while the path is being stored.
                setBusy(true, false);
                return sent;
            })
            .then(this, store)
            .unwrap();
    }
    return m_controller->deleteUserAudio(user->id, roomId, user->token).then(this, store).unwrap();
}

// A call during a running save fails at once without a toast and leaves the flags alone.
QFuture<VoidResult> SettingPageModel::saveSettings()
{
    if (m_saving)
        return QtFuture::makeReadyFuture(VoidResult::failure(QStringLiteral("A save is already running")));
    setBusy(true, false);
    return m_controller->save()
        .then(this, [this](const VoidResult& saved) {
            // A failed save skips the microphone step, and its error passes on to the last
            // continuation.
            if (saved.isFailure())
                return QtFuture::makeReadyFuture(saved);
            return finishMicSound();
        })
        .unwrap()
        .then(this, [this](const VoidResult& done) {
            // Cleared before the outcome is looked at, so the page can be used again after a
            // failure as well.
            setBusy(false, false);
            if (done.isFailure()) {
                Constants::makeToast(done.error());
                return done;
            }
            Constants::makeToast(kUpdatedToast);
            // The flag is set before closePage, which asks the bloc to switch the settings
            // display.
            ChatBloc* bloc = RoomContext::current();
            if (bloc && bloc->showSetting)
                bloc->settingsChanged = true;
            closePage();
            return done;
        });
}

void SettingPageModel::close() { closePage(); }

// Settings shown inside a room are switched off through its bloc; otherwise the page is a route to
// pop. The early return keeps one close from doing both.
void SettingPageModel::closePage()
{
    ChatBloc* bloc = RoomContext::current();
    if (bloc && bloc->showSetting) {
        bloc->add(SwitchShowSetting{});
        return;
    }
    NavigationService::instance().pop();
}
