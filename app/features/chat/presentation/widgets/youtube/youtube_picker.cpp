/*
 * Runs one pick from opening the dialog to handing its result to a callback. Addresses reported by
 * the view update the watch-page flag and the last shareable address, and choose or cancel then
 * fixes the result. Closing takes two steps: the view is asked to stop its media, and the dialog
 * closes once mediaStopped comes back. The callback runs from the closed signal, so it also
 * answers when the dialog is closed from elsewhere.
 */
#include "features/chat/presentation/widgets/youtube/youtube_picker.h"

#include "core/functions/console.h"

#include <QtCore/QCoreApplication>

YoutubePickerRequest::YoutubePickerRequest(YoutubeSite site, bool isAudioOnly, Done done, QObject* parent)
    : RoomDialogController(parent)
    , m_site(std::move(site))
    , m_isAudioOnly(isAudioOnly)
    , m_done(std::move(done))
{
    // Closed from outside (the dialog host closing everything) counts as no choice.
    connect(this, &RoomDialogController::closed, this, [this] {
        // The exchange empties m_done before the call, so the callback runs at most once even if
        // closed is emitted again. m_result is still empty unless beginClosing has run.
        if (Done done = std::exchange(m_done, nullptr))
            done(m_result);
    });
}

YoutubePickerRequest* YoutubePickerRequest::show(bool isAudioOnly, Done done)
{
    const auto site = YoutubeSite::fromSettings(QCoreApplication::arguments());
    // The callback runs before show returns here, so callers must be ready for an answer while
    // still inside the call, and for a null pointer.
    if (!site) {
        consolePrint(QStringLiteral("[youtube] the video site address is not a web address; the picker does not open"));
        if (done)
            done(std::nullopt);
        return nullptr;
    }
    auto* request = new YoutubePickerRequest(*site, isAudioOnly, std::move(done));
    request->showAs(kDialogName, QStringLiteral("qrc:/qt/qml/Morvex/RoomYoutube/YoutubePicker.qml"));
    return request;
}

QString YoutubePickerRequest::buttonLabel() const
{
    if (m_isAudioOnly)
        return arabic() ? QStringLiteral("تشغيل الصوت") : QStringLiteral("Play Audio");
    return arabic() ? QStringLiteral("تشغيل الفيديو") : QStringLiteral("Play Video");
}

void YoutubePickerRequest::urlReported(const QString& url)
{
    if (url.isEmpty())
        return;
    const bool watch = m_site.containsWatchPage(url);
    m_reportedWatch = m_site.isShareableWatchUrl(url) ? std::optional<QString>(url) : std::nullopt;
    if (watch != m_watchPage) {
        m_watchPage = watch;
        emit watchPageChanged();
    }
}

bool YoutubePickerRequest::allowsNavigation(const QUrl& url) const
{
    // An empty address has no http(s) scheme and the site's rule would refuse it, so it is let
    // through first.
    return url.isEmpty() || m_site.allowsNavigation(url);
}

void YoutubePickerRequest::choose(const QString& currentUrl)
{
    // Only a watch page of the site is handed on; anything else counts as no choice. The button
    // shows once a watch page starts loading, while the view's address is still the page before:
    // a press then hands on the page being loaded, not nothing.
    if (m_site.isShareableWatchUrl(currentUrl))
        beginClosing(currentUrl);
    else
        beginClosing(m_watchPage ? m_reportedWatch : std::nullopt);
}

void YoutubePickerRequest::cancel()
{
    beginClosing(std::nullopt);
}

void YoutubePickerRequest::beginClosing(std::optional<QString> result)
{
    // The first choice or cancel wins. A second press while the media is stopping can't change the
    // result.
    if (m_closing)
        return;
    // The flag and result are set before the signals, because mediaStopped does nothing until
    // m_closing is true and the view may answer at once.
    m_closing = true;
    m_result = std::move(result);
    emit closingChanged();
    emit stopMediaRequested();
}

void YoutubePickerRequest::mediaStopped()
{
    if (m_closing)
        close();
}

QString YoutubePickerRequest::stopMediaScript()
{
    // Pausing alone would leave the source attached; removing src and calling load() makes the
    // element let go of it. The try inside the loop lets the remaining elements be handled when
    // one throws.
    return QStringLiteral(
        "(function(){"
        "try{var p=document.getElementById('movie_player');"
        "if(p){if(typeof p.stopVideo==='function')p.stopVideo();else if(typeof p.pauseVideo==='function')p.pauseVideo();}}catch(e){}"
        "var m=document.querySelectorAll('video,audio');"
        "for(var i=0;i<m.length;i++){try{m[i].pause();m[i].currentTime=0;m[i].removeAttribute('src');m[i].load();}catch(e){}}"
        "return true;})()");
}
