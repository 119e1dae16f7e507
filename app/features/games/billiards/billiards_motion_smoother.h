#pragma once
// Where one ball of an online game is drawn: its local body until the server's first snapshot of
// a shot, then eased toward the snapshot's position carried forward by a short prediction.

#include <QtCore/QPointF>

#include <algorithm>
#include <cmath>
#include <optional>

class BilliardsNetworkMotionSmoother {
public:
    static constexpr double kMaxLeadSeconds = 0.25;

    explicit BilliardsNetworkMotionSmoother(QPointF start = {}) : m_display(start) {}

    QPointF displayPosition() const { return m_display; }
    double leadSeconds() const { return m_lead; }
    bool hasTarget() const { return m_target.has_value(); }

    void reset(QPointF point)
    {
        m_target.reset();
        m_velocity.reset();
        m_lead = 0;
        m_display = point;
    }

    void applySnapshot(QPointF position, QPointF velocity)
    {
        const double speedSquared = velocity.x() * velocity.x() + velocity.y() * velocity.y();
        if (speedSquared > 0.0001) {
            // How far the drawing already runs ahead of the reported position along its motion.
            const QPointF ahead = m_display - position;
            m_lead = std::clamp((ahead.x() * velocity.x() + ahead.y() * velocity.y()) / speedSquared, 0.0, kMaxLeadSeconds);
        } else {
            m_lead = 0;
        }
        m_target = position;
        m_velocity = velocity;
    }

    void update(QPointF bodyPosition, double dt = 1.0 / 60.0)
    {
        if (!m_target || !m_velocity) {
            m_display = bodyPosition;
            return;
        }
        dt = std::clamp(dt, 0.0, 0.1);
        m_lead += dt;
        const QPointF predicted = *m_target + *m_velocity * std::min(m_lead, kMaxLeadSeconds);
        m_display += (predicted - m_display) * (1 - std::exp(-12 * dt));
    }

private:
    QPointF m_display;
    std::optional<QPointF> m_target;
    std::optional<QPointF> m_velocity;
    double m_lead = 0;
};
