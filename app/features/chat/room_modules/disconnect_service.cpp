/*
 * Asks the server to let a socket leave the room, waits a limited time for the acknowledgement,
 * then closes the socket. Each leave is an Operation shared by the acknowledgement callback and
 * the check timer; the first of them to finish it sets done, and the other then does nothing.
 * m_current holds the one pending leave, so the callbacks of a replaced operation can tell that
 * they are stale.
 */
#include "features/chat/room_modules/disconnect_service.h"

#include "core/functions/console.h"
#include "socket_io_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>

struct DisconnectService::Operation {
    QPointer<SocketIoClient> socket;
    bool sent = false;
    bool done = false;
    int attempt = 0;
};

DisconnectService::DisconnectService(QObject* parent) : QObject(parent) {}

DisconnectService& DisconnectService::instance()
{
    // Owned by the application object when there is one, so its timers go with the event loop.
    static QPointer<DisconnectService> service;
    if (!service)
        service = new DisconnectService(QCoreApplication::instance());
    return *service;
}

void DisconnectService::fireAndForgetDisconnect(SocketIoClient* socket)
{
    if (m_current) {
        consolePrint(QStringLiteral("[DisconnectService] Cancelling previous disconnect operation"));
        cancelPendingDisconnect();
    }
    auto op = std::make_shared<Operation>();
    op->socket = socket;
    m_target = socket;
    m_current = op;
    m_inProgress = true;
    executeDisconnectWithRetry(op);
}

bool DisconnectService::isCurrent(const Operation& op) const
{
    // Comparing addresses is enough: the callbacks hold the operation through a shared_ptr, so a
    // newer one cannot reuse its address.
    return m_current.get() == &op && op.socket;
}

void DisconnectService::executeDisconnectWithRetry(const std::shared_ptr<Operation>& op)
{
    // A null socket given to fireAndForgetDisconnect ends here: isCurrent is false and the pending
    // state is cleared again.
    if (!isCurrent(*op) || op->done) {
        consolePrint(QStringLiteral("[DisconnectService] Operation cancelled or already disconnected"));
        forgetIfSocketGone(op);
        return;
    }
    ++op->attempt;
    consolePrint(QStringLiteral("[DisconnectService] Attempt %1 of %2").arg(op->attempt).arg(kMaxAttempts));
    // Only the first attempt emits the event; later attempts just extend the wait.
    if (op->attempt == 1) {
        op->sent = true;
        QPointer<DisconnectService> self(this);
        op->socket->emitWithAck(QStringLiteral("explicit-leave-room"), {QJsonObject{}}, [self, op](const QJsonArray&) {
            if (!self || op->done || !self->isCurrent(*op))
                return;  // forced close or cancelled meanwhile
            // Set before the close, so a check or acknowledgement that comes in during it finds
            // the operation finished.
            op->done = true;
            consolePrint(QStringLiteral("[DisconnectService] ACK received, disconnecting"));
            self->cleanupSocket(op);
        });
    }
    QTimer::singleShot(m_checkIntervalMs, this, [this, op] {
        if (op->done || !isCurrent(*op)) {
            forgetIfSocketGone(op);
            return;
        }
        // With 2000 ms checks, attempts 1 and 2 go on at 2 s and 4 s, and attempt 3 closes the
        // socket at about 6 s.
        if (op->attempt > 2) {
            consolePrint(QStringLiteral("[DisconnectService] Max attempts reached, force disconnecting"));
            op->done = true;
            cleanupSocket(op);
            return;
        }
        consolePrint(QStringLiteral("[DisconnectService] No ACK received, retrying..."));
        executeDisconnectWithRetry(op);
    });
}

void DisconnectService::forgetIfSocketGone(const std::shared_ptr<Operation>& op)
{
    // The socket was destroyed by its owner during the leave: nothing is left to leave.
    if (m_current == op && !op->socket) {
        m_current.reset();
        m_target = nullptr;
        m_inProgress = false;
    }
}

void DisconnectService::cleanupSocket(const std::shared_ptr<Operation>& op)
{
    if (SocketIoClient* socket = op->socket) {
        socket->disconnect();
        // Read again through the QPointer, in case the socket was destroyed during disconnect().
        if (op->socket)
            op->socket->dispose();
    }
    // A different pending leave keeps its own state.
    if (m_current == op) {
        m_target = nullptr;
        m_current.reset();
        m_inProgress = false;
    }
    consolePrint(QStringLiteral("[DisconnectService] Cleanup complete"));
}

void DisconnectService::cancelPendingDisconnect()
{
    if (!m_current)
        return;
    consolePrint(QStringLiteral("[DisconnectService] Cancelling pending disconnect"));
    if (SocketIoClient* socket = m_target) {
        socket->disconnect();
        if (m_target)
            m_target->dispose();
    }
    m_target = nullptr;
    m_current.reset();
    m_inProgress = false;
}
