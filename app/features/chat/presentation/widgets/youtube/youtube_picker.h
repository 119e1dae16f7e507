#pragma once
// The video picker: a modal dialog with the video site in a web view; once the view shows a watch
// page a red button ends the dialog with that page's address. It only picks; its callers share.

#include "features/chat/presentation/controllers/room_dialog_controller.h"
#include "features/chat/presentation/widgets/youtube/youtube_site.h"

#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>


class YoutubePickerRequest : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by YoutubePickerRequest::show()")
    Q_PROPERTY(QUrl home READ home CONSTANT)
    Q_PROPERTY(bool isAudioOnly READ isAudioOnly CONSTANT)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(bool watchPage READ watchPage NOTIFY watchPageChanged)
    Q_PROPERTY(bool closing READ closing NOTIFY closingChanged)
    Q_PROPERTY(QString stopMediaScript READ stopMediaScript CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("youtubePicker");
    // The chosen watch address, or none when the dialog was closed without a choice.
    using Done = std::function<void(const std::optional<QString>& url)>;

    YoutubePickerRequest(YoutubeSite site, bool isAudioOnly, Done done, QObject* parent = nullptr);
    // Opens the picker; without a configured site it answers none at once and shows nothing.
    static YoutubePickerRequest* show(bool isAudioOnly, Done done);

    QUrl home() const { return m_site.home(); }
    bool isAudioOnly() const { return m_isAudioOnly; }
    QString buttonLabel() const;
    bool watchPage() const { return m_watchPage; }
    bool closing() const { return m_closing; }

    // Every address the view reports (load start and end, history); an empty one changes nothing.
    Q_INVOKABLE void urlReported(const QString& url);
    // Whether the view may follow a link: only to the site and its subdomains.
    Q_INVOKABLE bool allowsNavigation(const QUrl& url) const;
    Q_INVOKABLE bool isHome(const QString& url) const { return m_site.isHome(url); }
    // The red button, with the view's current address.
    Q_INVOKABLE void choose(const QString& currentUrl);
    // The close cross, or the back action on the home page.
    Q_INVOKABLE void cancel();
    // Called by the view once it has stopped the page's media.
    Q_INVOKABLE void mediaStopped();

    // Stops the page's players and empties every media element, each step guarded.
    static QString stopMediaScript();

signals:
    void watchPageChanged();
    void closingChanged();
    // The view stops its media and calls mediaStopped().
    void stopMediaRequested();

private:
    void beginClosing(std::optional<QString> result);

    YoutubeSite m_site;
    bool m_isAudioOnly = false;
    Done m_done;
    bool m_watchPage = false;
    // The last address the view reported, when it is a shareable watch page.
    std::optional<QString> m_reportedWatch;
    bool m_closing = false;
    std::optional<QString> m_result;
};
