/*
 * Feeds the terms page from the shared TermsSource. start() fetches that holder and subscribes to
 * it; each change is passed on as termsChanged(), upon which bindings read hasTerms() and
 * termsHtml() again. Both read the holder's current state, as no copy of the text is kept here.
 */
#include "features/welcome/terms_page_view_model.h"

#include "features/welcome/app_look.h"
#include "features/welcome/terms_html.h"
#include "features/welcome/terms_source.h"

#include "core/constants/api_url.h"
#include "core/constants/constants.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"

#include <exception>

namespace {
// Missing app info and an unset field both reach convertToColor() as an empty string.
QColor lookColor(std::optional<QString> RemoteAppInfoData::*field)
{
    const auto& info = AppLook::appInfo();
    return Constants::convertToColor(info ? ((*info).*field).value_or(QString()) : QString());
}
} // namespace

TermsPageViewModel::TermsPageViewModel(QObject* parent)
    : QObject(parent)
{
}

TermsPageViewModel::~TermsPageViewModel() = default;

void TermsPageViewModel::start()
{
    if (m_started)
        return;
    // Set before the lookup, so a failed one is not retried by a later call.
    m_started = true;
    try {
        m_terms = appServiceLocator().get<TermsSource>();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The terms cannot be asked for: ") + QString::fromUtf8(e.what()));
        return;
    }
    // Connected before getTerms(), so even an answer published during that call is seen.
    connect(m_terms.get(), &TermsSource::changed, this, &TermsPageViewModel::onTerms);
    emit termsChanged();
    m_terms->getTerms();
}

bool TermsPageViewModel::openLink(const QString& link)
{
    return terms_html::openExternalLink(link);
}

void TermsPageViewModel::back()
{
    NavigationService::instance().pop();
}

bool TermsPageViewModel::hasTerms() const
{
    // m_terms stays null until start() has found the holder.
    return m_terms && m_terms->status() == TermsSource::Status::Loaded;
}

QString TermsPageViewModel::termsHtml() const
{
    // text() may hold a failure message instead, hence the status check.
    return hasTerms() ? terms_html::sanitize(m_terms->text()) : QString();
}

QColor TermsPageViewModel::bottomColor() const
{
    return lookColor(&RemoteAppInfoData::rgb_bottom_main);
}

QColor TermsPageViewModel::topColor() const
{
    return lookColor(&RemoteAppInfoData::rgb_top_main);
}

QUrl TermsPageViewModel::logoImage() const
{
    return ApiUrl::endpoint(QStringLiteral("/global/image?name=logo"));
}

QUrl TermsPageViewModel::backgroundImage() const
{
    return ApiUrl::endpoint(QStringLiteral("/global/image?name=terms"));
}

void TermsPageViewModel::onTerms()
{
    if (m_terms->status() == TermsSource::Status::Failed)
        consolePrint(QStringLiteral("error get Terms : ") + m_terms->text());
    emit termsChanged();
}
