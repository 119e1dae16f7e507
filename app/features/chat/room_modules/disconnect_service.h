#pragma once
// The acknowledged explicit leave of a socket that its owner hands over and forgets (the
// background chat service owns its sockets itself): one "explicit-leave-room", then the socket is
// closed on the acknowledgement or at the third 2-second check. One leave is pending at a time; a
// new one closes the pending socket at once.

#include "socket_io_client.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>


class DisconnectService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxAttempts = 3;

    static DisconnectService& instance();

    // Starts the leave of that socket and returns at once. The socket is disconnected and disposed
    // (not deleted) when the leave ends; its owner keeps ownership.
    void fireAndForgetDisconnect(SocketIoClient* socket);
    // Closes the pending socket at once and forgets it.
    void cancelPendingDisconnect();

    bool inProgress() const { return m_inProgress; }
    SocketIoClient* target() const { return m_target; }

    // Between the checks of a leave; 2000 ms unless a test shortens it.
    void setCheckIntervalMs(int ms) { m_checkIntervalMs = ms; }

private:
    struct Operation;

    explicit DisconnectService(QObject* parent = nullptr);
    bool isCurrent(const Operation& op) const;
    void executeDisconnectWithRetry(const std::shared_ptr<Operation>& op);
    void forgetIfSocketGone(const std::shared_ptr<Operation>& op);
    void cleanupSocket(const std::shared_ptr<Operation>& op);

    QPointer<SocketIoClient> m_target;
    std::shared_ptr<Operation> m_current;   // the pending leave; a replaced one finds itself stale
    bool m_inProgress = false;
    int m_checkIntervalMs = 2000;
};
