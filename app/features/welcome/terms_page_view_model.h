#pragma once
// The about page's terms: what the lobby's terms holder currently carries (shown only while it
// holds terms), under a bar in the server's main colours.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

class TermsSource;

class TermsPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasTerms READ hasTerms NOTIFY termsChanged)
    Q_PROPERTY(QString termsHtml READ termsHtml NOTIFY termsChanged)
    // "rgb_bottom_main" and "rgb_top_main" of the app info, black when absent.
    Q_PROPERTY(QColor bottomColor READ bottomColor CONSTANT)
    Q_PROPERTY(QColor topColor READ topColor CONSTANT)
    Q_PROPERTY(QUrl logoImage READ logoImage CONSTANT)
    Q_PROPERTY(QUrl backgroundImage READ backgroundImage CONSTANT)

public:
    explicit TermsPageViewModel(QObject* parent = nullptr);
    ~TermsPageViewModel() override;

    // Shows what the holder has now, then asks it for the terms again (once).
    Q_INVOKABLE void start();
    Q_INVOKABLE bool openLink(const QString& link);
    Q_INVOKABLE void back();

    bool hasTerms() const;
    QString termsHtml() const;
    QColor bottomColor() const;
    QColor topColor() const;
    QUrl logoImage() const;
    QUrl backgroundImage() const;

signals:
    void termsChanged();

private:
    void onTerms();

    std::shared_ptr<TermsSource> m_terms;
    bool m_started = false;
};
