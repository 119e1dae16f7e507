#pragma once
// The snack bars of the main window: the navigation service's toasts shown one at a time at the
// foot of the current page, each for its own time, in the order they were asked for.

#include "core/functions/display_text.h"

#include <QtCore/QObject>
#include <QtCore/QQueue>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

class SnackBarQueue : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(QColor background READ background NOTIFY currentChanged)
    Q_PROPERTY(int pending READ pending NOTIFY currentChanged)
    // Follow the navigation service's toasts (on by default).
    Q_PROPERTY(bool followNavigation READ followNavigation WRITE setFollowNavigation NOTIFY followNavigationChanged)

public:
    // The shell's own background when a toast names none or an unreadable one.
    static constexpr QRgb kDefaultBackground = 0xFF323232;
    // Toasts carry texts of the server too (a refused command's): each is cut to a line's length,
    // and of a burst only the newest wait their turn.
    static constexpr qsizetype kMaxTextLength = display_text::kLineMax;
    static constexpr int kMaxPending = 8;

    explicit SnackBarQueue(QObject* parent = nullptr);

    bool showing() const { return m_showing; }
    QString text() const { return m_text; }
    QColor background() const { return m_background; }
    int pending() const { return int(m_queue.size()); }
    bool followNavigation() const { return m_follow; }
    void setFollowNavigation(bool follow);

    // background: "#rrggbb" or "#aarrggbb"; empty for the default.
    Q_INVOKABLE void enqueue(const QString& text, int durationMs, const QString& background);
    // Hides the current snack bar at once and shows the next.
    Q_INVOKABLE void dismiss();

signals:
    void currentChanged();
    void followNavigationChanged();

private:
    struct Toast {
        QString text;
        int durationMs;
        QColor background;
    };
    void showNext();

    QQueue<Toast> m_queue;
    QTimer m_timer;
    bool m_showing = false;
    QString m_text;
    QColor m_background = QColor::fromRgba(kDefaultBackground);
    bool m_follow = false;
    QMetaObject::Connection m_navigation;
};
