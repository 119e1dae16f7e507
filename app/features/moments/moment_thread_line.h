#pragma once
// The drawn lines that join a top-level comment to its replies: a stem under the comment's
// avatar, and a branch with an elbow in front of each item under it. Measured from the start
// edge, so right-to-left threads stand at the right.

#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class MomentThreadLine : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool branch READ branch WRITE setBranch NOTIFY shapeChanged)
    Q_PROPERTY(bool last READ last WRITE setLast NOTIFY shapeChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY shapeChanged)
public:
    explicit MomentThreadLine(QQuickItem* parent = nullptr);
    bool branch() const { return m_branch; }
    bool last() const { return m_last; }
    bool rightToLeft() const { return m_rtl; }
    void setBranch(bool v);
    void setLast(bool v);
    void setRightToLeft(bool v);
    void paint(QPainter* painter) override;

signals:
    void shapeChanged();

private:
    bool m_branch = false;
    bool m_last = false;
    bool m_rtl = false;
};
