#pragma once
// The send box's attachment and games menu: ludo, billiards and picture upload on top; YouTube,
// the music player and audio sharing below. The games open through the navigation service.

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QUrl>

#include <functional>



class AttachmentMenuController : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showAlert()")
    Q_PROPERTY(bool isMeeting READ isMeeting CONSTANT)
    Q_PROPERTY(bool showLudo READ showLudo CONSTANT)
    Q_PROPERTY(bool showMusicPlayer READ showMusicPlayer CONSTANT)
    Q_PROPERTY(bool showSharedMedia READ showSharedMedia CONSTANT)
    Q_PROPERTY(QString musicPlayerLabel READ musicPlayerLabel CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("attachmentMenu");
    // What the games open: a dialog with the ludo screen, a route with the billiards screen.
    static inline const QString kLudoDialog = QStringLiteral("ludoScreen");
    static inline const QString kBilliardsRoute = QStringLiteral("/billiards");
    static constexpr double kLudoHeightFactor = 0.7;
    // The menu closes before a game or the music player opens.
    static inline int openDelayMs = 150;
    // Whether the program has a ludo screen to open; its tile stays hidden without one.
    static inline bool ludoAvailable = true;

    struct Actions {
        std::function<void()> openMusicPlayer;
        std::function<void()> uploadImage;
        std::function<void(bool audio)> shareMedia; // true: audio, false: YouTube
    };

    AttachmentMenuController(bool isMeeting, Actions actions, bool isPrivate, QObject* parent = nullptr);

    bool isMeeting() const { return m_isMeeting; }
    bool showLudo() const { return !m_isPrivate && ludoAvailable; }
    // A tile shows only when the menu was given something for it to do.
    bool showMusicPlayer() const { return bool(m_actions.openMusicPlayer); }
    bool showSharedMedia() const { return bool(m_actions.shareMedia); }
    // "مشغل الموسيقي" in Arabic, "Music" otherwise (read when the menu opens).
    QString musicPlayerLabel() const { return m_musicLabel; }

    Q_INVOKABLE void ludo();
    Q_INVOKABLE void billiards();
    Q_INVOKABLE void uploadImage();
    Q_INVOKABLE void youtube();
    Q_INVOKABLE void musicPlayer();
    Q_INVOKABLE void audio();

private:
    bool m_isMeeting;
    Actions m_actions;
    bool m_isPrivate;
    QString m_musicLabel;
};

// Opens the menu.
AttachmentMenuController* showAlert(bool isMeeting, std::function<void()> openMusicPlayer,
                                    std::function<void()> uploadImage, std::function<void(bool audio)> shareMedia,
                                    bool isPrivate = false);

// The system's picture chooser, shown through the dialog host; answers once, with the chosen
// local file or "" when the user cancelled.
class ImagePickerRequest : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by ImagePickerRequest::show()")
public:
    static inline const QString kDialogName = QStringLiteral("imagePicker");
    explicit ImagePickerRequest(std::function<void(const QString& path)> done, QObject* parent = nullptr);
    static ImagePickerRequest* show(std::function<void(const QString& path)> done);

    Q_INVOKABLE void picked(const QUrl& file);
    Q_INVOKABLE void cancelled();

private:
    void finish(const QString& path);
    std::function<void(const QString& path)> m_done;
};

