// Socket.IO and Engine.IO frames as a server sends them: the handshake, packets, and binary
// attachments matched to their placeholders. The input's first line is the text frame, each
// further line one binary attachment.

#include "engine_io_handshake.h"
#include "socket_io_packet.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QList>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> lines = input.split('\n');
    const QString frame = QString::fromUtf8(lines.takeFirst());
    if (frame.startsWith(u'0')) {
        if (const auto handshake = EngineIoHandshake::parse(QStringView(frame).sliced(1))) {
            const int ms = handshake->watchdogMs();
            if (ms < EngineIoHandshake::kMinWatchdogMs || ms > 2 * EngineIoHandshake::kMaxPingMs)
                std::abort();
        }
        return 0;
    }
    if (!frame.startsWith(u'4'))
        return 0;
    QString error;
    std::optional<SocketIoPacket> packet = SocketIoPacket::decode(QStringView(frame).sliced(1), &error);
    if (!packet)
        return 0;
    // What we send must read back.
    if (!SocketIoPacket::decode(packet->encode(), &error))
        std::abort();
    if (packet->isBinary()) {
        qsizetype attached = 0;
        for (const QByteArray& l : std::as_const(lines))
            attached += l.size();
        const qsizetype before = QJsonDocument(packet->data.toArray()).toJson(QJsonDocument::Compact).size();
        if (packet->attachBinary(lines, &error)) {
            // Each attachment is used once, and held compactly: the payload grows by its bytes in
            // base64 and a few characters around them, not by a number per byte.
            const qsizetype after = QJsonDocument(packet->data.toArray()).toJson(QJsonDocument::Compact).size();
            if (attached > SocketIoPacket::kMaxAttachmentBytes || after > before + (4 * attached) / 3 + 16 * lines.size())
                std::abort();
        }
    }
    return 0;
}
