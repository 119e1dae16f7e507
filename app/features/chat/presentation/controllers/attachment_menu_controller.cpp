#include "features/chat/presentation/controllers/attachment_menu_controller.h"

#include "core/navigation/navigation_service.h"

#include <QtCore/QTimer>

AttachmentMenuController::AttachmentMenuController(bool isMeeting, Actions actions, bool isPrivate, QObject* parent)
    : RoomDialogController(parent),
      m_isMeeting(isMeeting),
      m_actions(std::move(actions)),
      m_isPrivate(isPrivate),
      m_musicLabel(arabic() ? QStringLiteral("مشغل الموسيقي") : QStringLiteral("Music"))
{
}

void AttachmentMenuController::ludo()
{
    if (m_isPrivate)
        return;
    const bool meeting = m_isMeeting;
    close();
    QTimer::singleShot(openDelayMs, &NavigationService::instance(), [meeting] {
        NavigationService::instance().showDialog(kLudoDialog, {{QStringLiteral("isMeeting"), meeting},
                                                               {QStringLiteral("heightFactor"), kLudoHeightFactor}});
    });
}

void AttachmentMenuController::billiards()
{
    const bool meeting = m_isMeeting;
    close();
    QTimer::singleShot(openDelayMs, &NavigationService::instance(), [meeting] {
        NavigationService::instance().push(kBilliardsRoute, {{QStringLiteral("isMeeting"), meeting},
                                                             {QStringLiteral("openOnline"), false},
                                                             {QStringLiteral("savedGame"), QVariant()},
                                                             {QStringLiteral("difficulty"), QStringLiteral("medium")}});
    });
}

void AttachmentMenuController::uploadImage()
{
    if (m_actions.uploadImage)
        m_actions.uploadImage();
}

void AttachmentMenuController::youtube()
{
    if (m_actions.shareMedia)
        m_actions.shareMedia(false);
}

void AttachmentMenuController::musicPlayer()
{
    auto open = m_actions.openMusicPlayer;
    close();
    QTimer::singleShot(openDelayMs, &NavigationService::instance(), [open] {
        if (open)
            open();
    });
}

void AttachmentMenuController::audio()
{
    if (m_actions.shareMedia)
        m_actions.shareMedia(true);
}

AttachmentMenuController* showAlert(bool isMeeting, std::function<void()> openMusicPlayer,
                                    std::function<void()> uploadImage, std::function<void(bool audio)> shareMedia,
                                    bool isPrivate)
{
    auto* menu = new AttachmentMenuController(
        isMeeting, {std::move(openMusicPlayer), std::move(uploadImage), std::move(shareMedia)}, isPrivate);
    menu->showAs(AttachmentMenuController::kDialogName, QStringLiteral("AttachmentMenu.qml"));
    return menu;
}

ImagePickerRequest::ImagePickerRequest(std::function<void(const QString& path)> done, QObject* parent)
    : RoomDialogController(parent), m_done(std::move(done))
{
}

ImagePickerRequest* ImagePickerRequest::show(std::function<void(const QString& path)> done)
{
    auto* request = new ImagePickerRequest(std::move(done));
    request->showAs(kDialogName, QStringLiteral("ImagePickerDialog.qml"));
    return request;
}

void ImagePickerRequest::picked(const QUrl& file) { finish(file.isLocalFile() ? file.toLocalFile() : QString()); }

void ImagePickerRequest::cancelled() { finish(QString()); }

void ImagePickerRequest::finish(const QString& path)
{
    auto done = std::exchange(m_done, nullptr);
    close();
    if (done)
        done(path);
}

