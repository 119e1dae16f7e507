#include "user_counter_model.h"

#include "room_view_rules.h"

#include "features/chat/data/session/room_session.h"
#include "features/chat/presentation/bloc/chat_bloc.h"

#include <numbers>

void WaveDotModel::append(const QList<Dot>& dots)
{
    if (dots.isEmpty())
        return;
    const QList<Dot> added = dots.size() > kMaxDots ? dots.mid(dots.size() - kMaxDots) : dots;
    const qsizetype excess = m_dots.size() + added.size() - kMaxDots;
    if (excess > 0) {
        beginRemoveRows({}, 0, int(excess - 1));
        m_dots.remove(0, excess);
        endRemoveRows();
    }
    beginInsertRows({}, int(m_dots.size()), int(m_dots.size() + added.size() - 1));
    m_dots.append(added);
    endInsertRows();
    emit countChanged();
}

void WaveDotModel::clear()
{
    if (m_dots.isEmpty())
        return;
    beginResetModel();
    m_dots.clear();
    endResetModel();
    emit countChanged();
}

int WaveDotModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_dots.size()); }

QVariant WaveDotModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Dot& d = m_dots.at(index.row());
    switch (role) {
    case AngleRole: return d.angle;
    case ColorRole: return d.color;
    case DistanceRole: return d.distance;
    case SizeRole: return d.size;
    default: return {};
    }
}

QHash<int, QByteArray> WaveDotModel::roleNames() const
{
    return {{AngleRole, "angle"}, {ColorRole, "dotColor"}, {DistanceRole, "distance"}, {SizeRole, "dotSize"}};
}

UserCounterModel::UserCounterModel(QObject* parent) : RoomViewModel(parent), m_dots(new WaveDotModel(this))
{
    m_lastCount = members();
    m_waveTimer.setSingleShot(true);
    m_waveTimer.setInterval(kWaveMs);
    // Only the last wave's end clears: a restarted wave keeps the older dots flying.
    connect(&m_waveTimer, &QTimer::timeout, m_dots, &WaveDotModel::clear);
    attach();
}

int UserCounterModel::members() const
{
    // The bound controller's list: the room's members, or the meeting's.
    const RoomVariant& variant = bloc() ? bloc()->variant() : RoomVariant::publicRoom();
    return int(variant.joinedUsers(RoomSession::instance()).size());
}

QColor UserCounterModel::fontColor() const { return bloc() ? bloc()->fontColor : QColor(Qt::black); }
bool UserCounterModel::badge() const { return bloc() && bloc()->variant().features.counterBadge; }
QColor UserCounterModel::background1() const { return bloc() ? bloc()->background1Color : QColor(Qt::transparent); }
QColor UserCounterModel::background2() const { return bloc() ? bloc()->background2Color : QColor(Qt::transparent); }

void UserCounterModel::refresh()
{
    announceChanges(&UserCounterModel::fontColorChanged);
    const int n = members();
    if (n == m_lastCount)
        return;
    emit bounce();
    if (n > m_lastCount)
        addWaveDots(n - m_lastCount, roomview::joinColor());
    else
        addWaveDots(m_lastCount - n, roomview::leaveColor());
    m_lastCount = n;
    emit countChanged();
}

void UserCounterModel::addWaveDots(int k, const QColor& color)
{
    QList<WaveDotModel::Dot> dots;
    for (int i = roomview::burstDotCount(k); i > 0; --i) {
        WaveDotModel::Dot d;
        d.angle = m_random.generateDouble() * 2 * std::numbers::pi;
        d.color = color;
        d.distance = 0.5 + m_random.generateDouble() / 2;
        d.size = 2 + 4 * m_random.generateDouble();
        dots.append(d);
    }
    m_dots->append(dots);
    m_waveTimer.start();
    emit waveRestarted();
}
