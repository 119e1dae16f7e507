#pragma once
// The pushes of a message-row list: a controller that the room code pushes into, and a stable
// stream view that a window listens to and that can be rebound to a new controller.

#include "core/model/home_model.h"

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>

// What a push changed against the list of the push before it, when the pusher knows; a listener
// that holds that earlier list applies only the change, any other listener takes the whole list.
struct RowListChange {
    enum Kind { Unknown, Appended, Replaced };
    Kind kind = Unknown;
    qsizetype index = -1;  // Appended: the first new row; Replaced: the row replaced in place

    static RowListChange appended(qsizetype first) { return {Appended, first}; }
    static RowListChange replaced(qsizetype row) { return {Replaced, row}; }
};

class RowListStreamController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // rows is passed on by reference (listeners run at once), never copied.
    void add(const QList<HomeModel>& rows, RowListChange change = {})
    {
        ++m_pushes;
        emit pushed(rows, change);
    }
    int pushCount() const { return m_pushes; }

signals:
    void pushed(const QList<HomeModel>& rows, RowListChange change);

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
    void rows(const QList<HomeModel>& rows, RowListChange change);

private:
    QPointer<RowListStreamController> m_source;
    QMetaObject::Connection m_link;
};
