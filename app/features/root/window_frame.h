#pragma once
// The desktop window around every page: the window's set-up (frameless, centred, sizes, title) and
// the actions of the custom title bar and resize border.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtGui/QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class WindowFrame : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WindowFrame)
    QML_SINGLETON
    Q_PROPERTY(QUrl logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(int titleBarHeight READ titleBarHeight CONSTANT)
    Q_PROPERTY(int resizeBorder READ resizeBorder CONSTANT)
    // The desktop's dark preference as the host reads it (the window's "darkFrame" property); the
    // frame the application draws follows it.
    Q_PROPERTY(bool darkFrame READ darkFrame NOTIFY darkFrameChanged)

public:
    static constexpr int kTitleBarHeight = 36;
    static constexpr int kResizeBorder = 8;
    static constexpr int kWidth = 1002;
    static constexpr int kHeight = 680;
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 600;
    static inline const QString kTitle = QStringLiteral("MorVex مورفكس");
    // The window as the host creates it, before any set-up.
    static constexpr QRect kHostGeometry{10, 10, 1280, 720};
    static inline const QString kHostTitle = QStringLiteral("Morvex");

    static WindowFrame* create(QQmlEngine*, QJSEngine*);
    static WindowFrame& instance();

    // The server's logo: the REST base and "/global/image?name=logo".
    static QUrl logoUrl();
    int titleBarHeight() const { return kTitleBarHeight; }
    int resizeBorder() const { return kResizeBorder; }
    bool darkFrame() const { return m_darkFrame; }

    // The window as the host makes it: titled "Morvex" at (10, 10), 1280 by 720, with the
    // system's frame.
    static void applyHostDefaults(QWindow* window);
    // The main window's set-up: title bar hidden (the frame draws its own), centred on its screen,
    // 1002 by 680 with a minimum of 900 by 600, titled "MorVex مورفكس", shown and focused.
    static void setUpMainWindow(QWindow* window);

    Q_INVOKABLE static void minimize(QWindow* window);
    // Restores a maximised window, maximises any other.
    Q_INVOKABLE static void toggleMaximized(QWindow* window);
    Q_INVOKABLE static void close(QWindow* window);
    // Dragging the title area moves the window, except while it is full screen.
    Q_INVOKABLE static bool startMove(QWindow* window);
    // edges: Qt::Edges of the border or corner being dragged.
    Q_INVOKABLE static bool startResize(QWindow* window, int edges);

signals:
    void darkFrameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFrame(QObject* parent = nullptr) : QObject(parent) {}
    void follow(QWindow* window);
    void readDarkFrame(QWindow* window);

    QPointer<QWindow> m_window;
    bool m_darkFrame = false;
};
