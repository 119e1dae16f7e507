#pragma once
// The logic of the small room views: the stop countdown, the room strip's copy action and the
// reconnect overlay's leave action.

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Counts down to an end time (milliseconds since the epoch) once a second. The first end time
// given is kept: a later one does not restart the count.
class StopCountdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A double for QML: milliseconds since the epoch are exact in it.
    Q_PROPERTY(double endTime READ endTimeMs WRITE setEndTimeMs NOTIFY endTimeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool running READ running NOTIFY textChanged)
public:
    explicit StopCountdown(QObject* parent = nullptr);

    qint64 endTime() const { return m_endTime; }
    void setEndTime(qint64 endTime);
    double endTimeMs() const { return double(m_endTime); }
    void setEndTimeMs(double endTime) { setEndTime(qint64(endTime)); }
    QString text() const { return m_text; }
    bool running() const { return m_timer.isActive(); }

    // Tests put their own clock here.
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    // Recomputes the text now (the timer does it every second).
    void tick();

signals:
    void endTimeChanged();
    void textChanged();

private:
    qint64 m_endTime = 0;
    bool m_started = false;
    QString m_text;
    QTimer m_timer;
    std::function<qint64()> m_now;
};

// Actions of the room strip and of the reconnect overlay.
class SmallRoomActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SmallRoomActions(QObject* parent = nullptr) : QObject(parent) {}

    // One line: the translated "User", then count, serial and name, each in parentheses.
    static QString roomSummary(const QString& userWord, int count, const QString& serial, const QString& name);
    // Copies the summary to the clipboard and tells the user.
    Q_INVOKABLE void copyRoomSummary(int count, const QString& serial, const QString& name);
    // The reconnect overlay's dismiss: leaves the room for good and closes the page.
    Q_INVOKABLE void leaveDisconnectedRoom();
};
