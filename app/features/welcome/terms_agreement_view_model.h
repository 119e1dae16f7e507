#pragma once
// The terms agreement page: the fixed safety notice, the server's terms (made safe, with a heading
// in their place until they arrive), and the agreement. On the first run it asks MainBloc whether
// the terms were already accepted and leaves for the home window when they were; the view-only
// form (from the settings page) only shows the texts.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MainBloc;
class TermsSource;

class TermsAgreementViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool viewOnly READ viewOnly WRITE setViewOnly NOTIFY viewOnlyChanged)
    Q_PROPERTY(QString noticeHtml READ noticeHtml CONSTANT)
    Q_PROPERTY(QString termsHtml READ termsHtml NOTIFY termsChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl backgroundImage READ backgroundImage CONSTANT)

public:
    explicit TermsAgreementViewModel(QObject* parent = nullptr);
    ~TermsAgreementViewModel() override;

    // Asks for the terms and, unless view-only, for the stored agreement (once).
    Q_INVOKABLE void start();
    // Opens the home window in place of this page, then stores the agreement.
    Q_INVOKABLE void agree();
    // The "agreement required" alert; nothing is stored.
    Q_INVOKABLE void refuse();
    // A link tapped in the terms; only http, https and mailto leave the program.
    Q_INVOKABLE bool openLink(const QString& link);
    // The view-only form's back button.
    Q_INVOKABLE void back();

    bool viewOnly() const { return m_viewOnly; }
    void setViewOnly(bool viewOnly);
    QString noticeHtml() const;
    QString termsHtml() const;
    QString title() const { return QStringLiteral("شروط الاستخدام / Terms of Service"); }
    QUrl backgroundImage() const;

    static QString refuseTitle() { return QStringLiteral("Required Agreement / موافقة مطلوبة"); }
    static QString refuseText();
    static QString refuseButton() { return QStringLiteral("OK / حسناً"); }

signals:
    void viewOnlyChanged();
    void termsChanged();

private:
    void onTerms();
    void onMainState();
    void leaveForHome();

    std::shared_ptr<TermsSource> m_terms;
    std::shared_ptr<MainBloc> m_main;
    bool m_viewOnly = false;
    bool m_started = false;
    bool m_left = false;
    QString m_text; // the last terms that arrived; "" until then
};
