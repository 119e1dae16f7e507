/*
 * Runs two independent requests from start(): the terms text, which comes back through onTerms(),
 * and the agreement state, which comes back through onMainState(). Each has its own try block, so
 * a failure to set up one is logged and the other still goes ahead. Both agree() and an already
 * accepted agreement end in leaveForHome(), whose m_left flag keeps the page from navigating
 * twice.
 */
#include "features/welcome/terms_agreement_view_model.h"

#include "features/welcome/terms_html.h"
#include "features/welcome/terms_source.h"

#include "core/constants/api_url.h"
#include "core/di/service_locator.h"
#include "core/functions/console.h"
#include "core/navigation/navigation_service.h"
#include "features/root/main_bloc.h"

#include <exception>

TermsAgreementViewModel::TermsAgreementViewModel(QObject* parent)
    : QObject(parent)
{
}

TermsAgreementViewModel::~TermsAgreementViewModel() = default;

void TermsAgreementViewModel::setViewOnly(bool viewOnly)
{
    if (m_viewOnly == viewOnly)
        return;
    m_viewOnly = viewOnly;
    emit viewOnlyChanged();
}

QString TermsAgreementViewModel::noticeHtml() const
{
    return terms_html::safetyNotice();
}

QString TermsAgreementViewModel::termsHtml() const
{
    // Terms that loaded as an empty text also show the heading.
    return m_text.isEmpty() ? terms_html::fallbackHeading() : terms_html::sanitize(m_text);
}

QUrl TermsAgreementViewModel::backgroundImage() const
{
    return ApiUrl::endpoint(QStringLiteral("/global/image?name=terms"));
}

QString TermsAgreementViewModel::refuseText()
{
    return QStringLiteral("You must agree to the Terms of Service & EULA to access and use the application.\n\n"
                          "يجب الموافقة على شروط الاستخدام واتفاقية الترخيص لاستخدام التطبيق.");
}

void TermsAgreementViewModel::start()
{
    if (m_started)
        return;
    m_started = true;
    auto& sl = appServiceLocator();
    try {
        m_terms = sl.get<TermsSource>();
        // Connected before the request, so a change signalled during getTerms() is not missed.
        connect(m_terms.get(), &TermsSource::changed, this, &TermsAgreementViewModel::onTerms);
        m_terms->getTerms();
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The terms cannot be asked for: ") + QString::fromUtf8(e.what()));
    }
    // Read only here, so viewOnly must be set before start(); clearing it later does not ask for
    // the agreement, as m_started blocks a second run.
    if (m_viewOnly)
        return;
    try {
        m_main = sl.get<MainBloc>();
        connect(m_main.get(), &BlocBase::stateChanged, this, &TermsAgreementViewModel::onMainState);
        m_main->add(GetAgreement{});
    } catch (const std::exception& e) {
        consolePrint(QStringLiteral("The agreement cannot be read: ") + QString::fromUtf8(e.what()));
    }
}

void TermsAgreementViewModel::agree()
{
    if (m_viewOnly || m_left)
        return;
    // Sets m_left first, so state changes that follow SignAgreement are ignored by onMainState().
    // Without m_main the page still leaves, but nothing is stored.
    leaveForHome();
    if (m_main)
        m_main->add(SignAgreement{});
}

void TermsAgreementViewModel::refuse()
{
    NavigationService::instance().showAlert(refuseTitle(), refuseText(), refuseButton());
}

bool TermsAgreementViewModel::openLink(const QString& link)
{
    return terms_html::openExternalLink(link);
}

void TermsAgreementViewModel::back()
{
    NavigationService::instance().pop();
}

void TermsAgreementViewModel::onTerms()
{
    // Any other status keeps the text already shown.
    if (m_terms->status() != TermsSource::Status::Loaded)
        return;
    m_text = m_terms->text();
    emit termsChanged();
}

void TermsAgreementViewModel::onMainState()
{
    if (m_viewOnly || m_left)
        return;
    if (const auto* s = std::get_if<GetAgreementSuccess>(&m_main->state()); s && s->agreed)
        leaveForHome();
}

void TermsAgreementViewModel::leaveForHome()
{
    m_left = true;
    NavigationService::instance().resetTo(QStringLiteral("/main"));
}
