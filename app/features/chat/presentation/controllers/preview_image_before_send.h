#pragma once
// The picked picture shown before it is sent or used: a close icon (the send boxes then pick
// again) and a send picture (the send box sends, then closes the preview itself).

#include "features/chat/presentation/controllers/room_dialog_controller.h"

#include <QtCore/QUrl>

#include <functional>

class PreviewImageBeforeSend : public RoomDialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PreviewImageBeforeSend::show()")
    Q_PROPERTY(QUrl imageSource READ imageSource CONSTANT)
public:
    static inline const QString kDialogName = QStringLiteral("previewImageBeforeSend");
    static constexpr double kWidthFactor = 0.6;
    static constexpr double kMaxHeightFactor = 0.7;

    PreviewImageBeforeSend(QString file, std::function<void()> onClose, std::function<void()> onSend,
                           QObject* parent = nullptr);

    // Opens the preview of the picked file (a local path). The send operation closes it with
    // close() when it is done.
    static PreviewImageBeforeSend* show(const QString& file, std::function<void()> onClose,
                                        std::function<void()> onSend);

    QString file() const { return m_file; }
    QUrl imageSource() const { return QUrl::fromLocalFile(m_file); }

    // The close icon: closes, then runs the close operation.
    Q_INVOKABLE void closePressed();
    // The send picture: runs the send operation and leaves the closing to it.
    Q_INVOKABLE void sendPressed();

private:
    QString m_file;
    std::function<void()> m_onClose;
    std::function<void()> m_onSend;
};
