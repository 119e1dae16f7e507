/*
 * Drives the splash from the first fetch to the next page by listening to two state holders. The
 * SplashBloc brings the enter icons, then the app info; after a pause the MainBloc is asked for
 * the language and then for the agreement, whose answer picks the page. Each step is started by
 * the success state of the one before, so a failed fetch stops the chain until retry() repeats
 * that step.
 */
#include "features/welcome/splash_view_model.h"

#include "features/welcome/app_look.h"
#include "features/welcome/splash_bloc.h"
#include "features/welcome/splash_start_hooks.h"

#include "core/constants/api_url.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/general_info/general_info.h"
#include "core/localization/localization.h"
#include "core/navigation/navigation_service.h"
#include "features/root/main_bloc.h"

#include <QtCore/QTimer>

#include <exception>

namespace {

QUrl imageUrl(const char* name)
{
    return ApiUrl::endpoint(QStringLiteral("/global/image?name=") + QLatin1String(name));
}

// Merges several lambdas into one visitor. An exact state type wins over the generic const auto&
// handler, which takes the remaining states, so a newly added state is ignored silently until it
// gets its own handler.
template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

SplashViewModel::SplashViewModel(QObject* parent)
    : QObject(parent)
{
}

SplashViewModel::~SplashViewModel() = default;

QUrl SplashViewModel::splashImage() const
{
    return imageUrl("splash");
}
QUrl SplashViewModel::welcomeImage() const
{
    return imageUrl("welcome");
}
QUrl SplashViewModel::logoImage() const
{
    return imageUrl("logo");
}

void SplashViewModel::start()
{
    if (m_started)
        return;
    // Set before the lookup, so a start that fails below is not tried again by a second call.
    m_started = true;
    auto& sl = appServiceLocator();
    try {
        m_splash = sl.get<SplashBloc>();
        m_main = sl.get<MainBloc>();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The splash cannot start: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Both connections are made before the first event is added, so its states cannot be missed.
    connect(m_splash.get(), &BlocBase::stateChanged, this, &SplashViewModel::onSplashState);
    connect(m_main.get(), &BlocBase::stateChanged, this, &SplashViewModel::onMainState);
    m_splash->add(GetEnterIcons{});
    SplashStartHooks::runAll();
}

void SplashViewModel::retry()
{
    // A failure text means there is a failed step to repeat. It is cleared before the event goes
    // out, so a second press does nothing until another failure arrives.
    if (!m_splash || m_failureText.isEmpty())
        return;
    m_failureText.clear();
    emit changed();
    // Only the failed step is repeated. After an app info failure the icons are not fetched again,
    // so their success is not counted twice and the count can still reach 2.
    if (m_retryIcons)
        m_splash->add(GetEnterIcons{});
    else
        m_splash->add(GetAppInfo{});
}

void SplashViewModel::chooseLanguage(const QString& code)
{
    if (!m_main || !m_languageChoiceOpen)
        return;
    if (code != QLatin1String("en") && code != QLatin1String("ar"))
        return;
    m_main->add(SelectLanguage{code});
    if (Localization* loc = Localization::current())
        loc->setLocale(code);
    // Closing the choice makes further calls return early; the flow goes on when the MainBloc
    // reports the result of SelectLanguage.
    m_languageChoiceOpen = false;
    emit changed();
}

bool SplashViewModel::loadingTextShown() const
{
    // The app info is requested only after the icons succeeded, so in one pass a count of 2 means
    // that both have arrived.
    return m_splash && m_splash->successCount() == 2 && AppLook::appInfo().has_value();
}

QString SplashViewModel::loadingText() const
{
    const auto& info = AppLook::appInfo();
    return info && info->loading_text ? *info->loading_text : defaultLoadingText();
}

QColor SplashViewModel::loadingColor() const
{
    const auto& info = AppLook::appInfo();
    return loadingColorFrom(info ? info->rgb_loading_color : std::nullopt);
}

QColor SplashViewModel::loadingColorFrom(const std::optional<QString>& text)
{
    // Expects red|green|blue in decimal. Missing text, fewer than three parts or a part that is
    // not a number gives black; parts after the third are ignored.
    const QStringList parts = text.value_or(QStringLiteral("0|0|0")).split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QColor(Qt::black);
    int channel[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const qlonglong n = parts.at(i).trimmed().toLongLong(&ok, 10);
        if (!ok)
            return QColor(Qt::black);
        // Keeps the low eight bits instead of clamping: "300|-1|16" gives 44, 255 and 16.
        channel[i] = int(n & 0xFF);
    }
    return QColor(channel[0], channel[1], channel[2]);
}

void SplashViewModel::showFailure(const QString& text, bool icons)
{
    // Only stores the failure; onSplashState emits changed() after its visit.
    m_failureText = text;
    m_retryIcons = icons;
}

void SplashViewModel::onSplashState()
{
    if (m_left)
        return;
    std::visit(
        Overloaded{
            [this](const GetEnterIconsSuccess&) {
                m_failureText.clear();
                m_splash->add(GetAppInfo{});
            },
            [this](const GEtEnterIconsFailure&) { showFailure(QStringLiteral("Failure to get enter icons"), true); },
            [this](const GetAppInfoFailure&) { showFailure(QStringLiteral("Failure to get user info"), false); },
            [this](const GetAppInfoSuccess&) {
                m_failureText.clear();
                GeneralInfo().inBegin();
                const auto& info = AppLook::appInfo();
                consoleDebug(QStringLiteral("loading text: ")
                    + (info && info->loading_text ? *info->loading_text : QStringLiteral("null")));
                // The timer is bound to this object and is dropped with it. m_left is tested again
                // because the splash may have been left during the pause.
                QTimer::singleShot(m_splash->timings().pause, this, [this] {
                    if (!m_left)
                        m_main->add(GetLanguage{});
                });
            },
            [](const auto&) {},
        },
        m_splash->state());
    emit changed();
}

void SplashViewModel::onMainState()
{
    // The splash follows the root holder only once the look has arrived.
    if (m_left || !std::holds_alternative<GetAppInfoSuccess>(m_splash->state()))
        return;
    std::visit(Overloaded{
                   [this](const GetLanguageSuccess& s) {
                       // An empty language means none is stored: the choice opens and the chain
                       // waits for chooseLanguage(). Otherwise it goes straight to the agreement.
                       if (s.lang.isEmpty()) {
                           m_languageChoiceOpen = true;
                           emit changed();
                       } else {
                           m_main->add(GetAgreement{});
                       }
                   },
                   // A choice that could not be stored still holds for this run: go on rather
                   // than stay on the splash.
                   [this](const SelectLanguageSuccess&) { m_main->add(GetAgreement{}); },
                   [this](const SelectLanguageFailure&) { m_main->add(GetAgreement{}); },
                   [this](const GetAgreementSuccess& s) {
                       // Set before navigating, so later states of either holder cannot trigger a
                       // second page change, even during the pause before the main page.
                       m_left = true;
                       if (s.agreed) {
                           QTimer::singleShot(m_splash->timings().pause, this,
                               [] { NavigationService::instance().resetTo(QStringLiteral("/main")); });
                       } else {
                           NavigationService::instance().resetTo(QStringLiteral("/agreement"));
                       }
                   },
                   [](const auto&) {},
               },
        m_main->state());
}
