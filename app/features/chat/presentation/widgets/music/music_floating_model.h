#pragma once
// What the floating music player view draws and where its taps go: the owner's bar (close,
// play/pause and search) or, for everybody else, the indicator that follows the shared record's pause flag.
// The logic lives in MusicFloatingController; this object only exposes it to QML.

#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <memory>

class DesktopMusicLinkCubit;
class MusicFloatingController;

class MusicFloatingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool sharedPaused READ sharedPaused NOTIFY changed)
    Q_PROPERTY(QColor mainColor READ mainColor WRITE setMainColor NOTIFY changed)
public:
    explicit MusicFloatingModel(QObject* parent = nullptr);
    ~MusicFloatingModel() override;

    // Takes the player logic of the shown music and the holder whose pause flag the indicator shows.
    void attach(std::unique_ptr<MusicFloatingController> controller, std::shared_ptr<DesktopMusicLinkCubit> cubit);
    MusicFloatingController* controller() const { return m_controller.get(); }

    bool owner() const;
    bool playing() const;
    bool sharedPaused() const;
    QColor mainColor() const { return m_mainColor; }
    void setMainColor(const QColor& color);

    Q_INVOKABLE void close();
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void search();

signals:
    void changed();

private:
    std::unique_ptr<MusicFloatingController> m_controller;
    std::shared_ptr<DesktopMusicLinkCubit> m_cubit;
    QColor m_mainColor = Qt::black;
};
