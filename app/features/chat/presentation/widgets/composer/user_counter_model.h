#pragma once
// What UserCounter binds to: the number of users in the room and the bursts of dots thrown when
// it changes (green for arrivals, red for departures). The view animates; this decides when and
// how many, and clears the dots when the last wave has run.

#include "room_view_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

// The dots in flight.
class WaveDotModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role { AngleRole = Qt::UserRole + 1, ColorRole, DistanceRole, SizeRole };
    struct Dot {
        double angle = 0;     // radians
        QColor color;
        double distance = 1;  // 0.5 to 1.0
        double size = 2;      // 2 to 6 logical pixels
    };
    // Every restarted wave draws all dots from the ring again, so older dots look like new ones;
    // members coming and going without a 2 s pause would otherwise pile dots up without end.
    static constexpr int kMaxDots = 30;

    explicit WaveDotModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // Adds a burst's dots after those in flight, dropping the oldest beyond kMaxDots.
    void append(const QList<Dot>& dots);
    void clear();
    const QList<Dot>& dots() const { return m_dots; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Dot> m_dots;
};

class UserCounterModel : public RoomViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QColor fontColor READ fontColor NOTIFY fontColorChanged)
    // The meeting draws the count on a rounded badge shaded from the first to the second
    // background colour; the public room shows the icon and the number alone.
    Q_PROPERTY(bool badge READ badge NOTIFY fontColorChanged)
    Q_PROPERTY(QColor background1 READ background1 NOTIFY fontColorChanged)
    Q_PROPERTY(QColor background2 READ background2 NOTIFY fontColorChanged)
    Q_PROPERTY(WaveDotModel* dots READ dots CONSTANT)
public:
    static constexpr int kWaveMs = 2000;
    static constexpr int kBounceMs = 500;

    explicit UserCounterModel(QObject* parent = nullptr);

    int count() const { return m_lastCount; }
    QColor fontColor() const;
    bool badge() const;
    QColor background1() const;
    QColor background2() const;
    WaveDotModel* dots() const { return m_dots; }
    // Tests shorten the wave.
    void setWaveMs(int ms) { m_waveTimer.setInterval(ms); }

signals:
    void countChanged();
    void fontColorChanged();
    // The count changed: the counter bounces once.
    void bounce();
    // A burst was added: the wave restarts from 0.
    void waveRestarted();

protected:
    void refresh() override;

private:
    int members() const;
    void addWaveDots(int k, const QColor& color);

    int m_lastCount = 0;
    WaveDotModel* m_dots;
    QTimer m_waveTimer;
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
};
