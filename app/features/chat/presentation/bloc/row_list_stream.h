#pragma once
// The pushes of a message-row list: a controller that the room code pushes into, and a stable
// stream view that a window listens to and that can be rebound to a new controller.

#include "core/model/home_model.h"

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class RowListStreamController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void add(const QList<HomeModel>& rows)
    {
        ++m_pushes;
        emit pushed(rows);
    }
    int pushCount() const { return m_pushes; }

signals:
    void pushed(const QList<HomeModel>& rows);

private:
    int m_pushes = 0;
};

class RowListStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // From now on forwards the pushes of that controller only.
    void bind(RowListStreamController* controller)
    {
        QObject::disconnect(m_link);
        m_source = controller;
        if (controller)
            m_link = connect(controller, &RowListStreamController::pushed, this, &RowListStream::rows);
    }
    RowListStreamController* source() const { return m_source; }

signals:
    void rows(const QList<HomeModel>& rows);

private:
    QPointer<RowListStreamController> m_source;
    QMetaObject::Connection m_link;
};
