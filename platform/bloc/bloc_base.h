#pragma once
// Common QObject base of the state holders, so views and tests can watch any holder the same way.

#include <QtCore/QObject>

class BlocBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BlocBase() override;

    // True once close() ran: further events and states are ignored.
    bool isClosed() const { return m_closed; }
    // Stops the holder; subclasses release sockets, timers and subscriptions in onClose().
    void close();

signals:
    void stateChanged();
    void closed();

protected:
    virtual void onClose() {}

private:
    bool m_closed = false;
};
