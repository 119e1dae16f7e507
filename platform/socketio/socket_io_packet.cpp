/*
 * Translates between Socket.IO text frames and SocketIoPacket values, and puts binary attachments
 * back into a decoded payload. decode() reads the header fields in wire order, hands the rest to
 * parseJson() and accepts the result only if payloadFits() agrees; encode() writes the same fields
 * in the same order. A binary packet needs a second step: decode() stores the announced attachment
 * count and leaves the placeholders in the payload, and attachBinary() swaps them once the frames
 * have been collected. Failures are reported through the return value plus an error text.
 */
#include "socket_io_packet.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace {

// More digits than this cannot be a real ack id or attachment count and would overflow.
constexpr qsizetype kMaxDigits = 15;

// An undefined value gives empty text, so a packet without data ends after its header, whereas a
// JSON null is written out as "null".
QString jsonText(const QJsonValue& value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isUndefined())
        return {};
    // A lone string, number or literal: let the array writer quote it, then drop the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The error pointer is written without a check, so callers must pass a valid one; decode() makes
// sure of that.
std::optional<QJsonValue> parseJson(QStringView text, QString* error)
{
    const bool container = text.startsWith(u'[') || text.startsWith(u'{');
    // Wrapping lets a bare value go through the document parser: "x" in quotes becomes a
    // one-element array, and its first element is returned.
    QByteArray utf8 = container ? text.toUtf8() : '[' + text.toUtf8() + ']';
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("invalid JSON payload: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (container)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // Text such as 1,2 turns into the valid array [1,2] once wrapped, so the element count is what
    // exposes it as more than one value.
    if (doc.array().size() != 1) {
        *error = QStringLiteral("invalid JSON payload");
        return std::nullopt;
    }
    return doc.array().first();
}

// Later code can rely on these shapes, for instance that an event's payload is a non-empty array
// whose first element is the name.
bool payloadFits(const SocketIoPacket& p)
{
    switch (p.type) {
    case SocketIoPacket::Connect:
        return p.data.isObject() || p.data.isUndefined();
    case SocketIoPacket::Disconnect:
        return p.data.isUndefined();
    case SocketIoPacket::ConnectError:
        return p.data.isObject() || p.data.isString();
    case SocketIoPacket::Event:
    case SocketIoPacket::BinaryEvent: {
        const QJsonArray a = p.data.toArray();
        return p.data.isArray() && !a.isEmpty() && a.first().isString();
    }
    case SocketIoPacket::Ack:
    case SocketIoPacket::BinaryAck:
        return p.data.isArray();
    }
    return false;
}

QJsonObject bytesAsJson(const QByteArray& bytes)
{
    // Base64 is ASCII, which a JSON value keeps at one byte per character.
    return QJsonObject{{QStringLiteral("$binary"), QJsonValue(QLatin1String(bytes.toBase64()))}};
}

// used[k] marks frame k as taken: a frame stands in for one placeholder only, or a small frame
// could be copied into the payload a thousand times.
bool replacePlaceholders(QJsonValue& value, const QList<QByteArray>& frames, QList<bool>& used, QString* error)
{
    // Qt's JSON containers are values, so each level changes its own copy and writes it back into
    // its parent; without the write-back a nested replacement would be lost.
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue item = array.at(i);
            if (!item.isArray() && !item.isObject())
                continue;
            if (!replacePlaceholders(item, frames, used, error))
                return false;
            array.replace(i, item);
        }
        value = array;
        return true;
    }
    if (!value.isObject())
        return true;
    QJsonObject object = value.toObject();
    // This test comes before the walk through the members, so a placeholder object is replaced
    // whole, along with any other keys it holds.
    if (object.value(QLatin1String("_placeholder")) == QJsonValue(true)) {
        const QJsonValue num = object.value(QLatin1String("num"));
        const double n = num.toDouble(-1);
        // With two frames only 0 and 1 pass: a missing or textual num, -1, 2 and 0.5 are all
        // refused. The range is tested before the cast, which keeps the conversion within
        // qsizetype.
        if (!num.isDouble() || n < 0 || n >= frames.size() || n != static_cast<qsizetype>(n)) {
            *error = QStringLiteral("binary placeholder points at no attachment");
            return false;
        }
        const auto k = static_cast<qsizetype>(n);
        if (used[k]) {
            *error = QStringLiteral("binary placeholder points at an attachment already used");
            return false;
        }
        used[k] = true;
        value = bytesAsJson(frames.at(k));
        return true;
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        QJsonValue item = it.value();
        if (!item.isArray() && !item.isObject())
            continue;
        if (!replacePlaceholders(item, frames, used, error))
            return false;
        *it = item;
    }
    value = object;
    return true;
}

} // namespace

QString SocketIoPacket::encode() const
{
    QString out = QString::number(static_cast<int>(type));
    if (isBinary())
        out += QString::number(attachments) + QLatin1Char('-');
    if (!nsp.isEmpty() && nsp != QLatin1String("/"))
        out += nsp + QLatin1Char(',');
    // No separator follows the id. The reader can still find its end because a payload that fits
    // its type starts with a bracket, a brace or a quote, not a digit.
    if (id)
        out += QString::number(*id);
    out += jsonText(data);
    return out;
}

// An event with id 12 arrives as 212["a"]: type 2, no count, no namespace, id 12, payload ["a"].
// Each optional part is recognised by its first characters, so the order of the steps below must
// match the wire.
std::optional<SocketIoPacket> SocketIoPacket::decode(QStringView text, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (text.isEmpty() || text.at(0) < u'0' || text.at(0) > u'6') {
        *error = QStringLiteral("unknown packet type");
        return std::nullopt;
    }
    SocketIoPacket p;
    p.type = static_cast<Type>(text.at(0).unicode() - u'0');
    qsizetype i = 1;

    if (p.isBinary()) {
        const qsizetype dash = text.indexOf(u'-', i);
        bool ok = false;
        // The count must be one to six characters long and directly follow the type; ok stays
        // false when the dash is missing or misplaced, so that case fails below too.
        const int count = dash > i && dash - i <= 6 ? text.sliced(i, dash - i).toInt(&ok) : -1;
        if (!ok || count < 0) {
            *error = QStringLiteral("invalid attachment count");
            return std::nullopt;
        }
        p.attachments = count;
        i = dash + 1;
    }

    if (i < text.size() && text.at(i) == u'/') {
        const qsizetype comma = text.indexOf(u',', i);
        // A namespace with no comma after it runs to the end of the frame, as in 1/admin, which
        // leaves neither id nor payload.
        const qsizetype end = comma < 0 ? text.size() : comma;
        p.nsp = text.sliced(i, end - i).toString();
        i = comma < 0 ? end : comma + 1;
    }

    qsizetype digits = 0;
    while (i + digits < text.size() && text.at(i + digits) >= u'0' && text.at(i + digits) <= u'9')
        ++digits;
    if (digits > kMaxDigits) {
        *error = QStringLiteral("invalid ack id");
        return std::nullopt;
    }
    if (digits > 0) {
        p.id = text.sliced(i, digits).toLongLong();
        i += digits;
    }

    if (i < text.size()) {
        auto data = parseJson(text.sliced(i), error);
        if (!data)
            return std::nullopt;
        p.data = *data;
    }
    if (!payloadFits(p)) {
        *error = QStringLiteral("payload does not fit packet type %1").arg(static_cast<int>(p.type));
        return std::nullopt;
    }
    return p;
}

// Works on a copy and assigns data last, so a failure leaves the packet as it was. Frames are
// matched by position: num 0 takes the first one.
bool SocketIoPacket::attachBinary(const QList<QByteArray>& frames, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (frames.size() != attachments) {
        *error = QStringLiteral("binary attachments do not match the announced count");
        return false;
    }
    // The raw sizes are added up before any base64 text is built, since encoding makes each frame
    // about a third larger.
    qsizetype bytes = 0;
    for (const QByteArray& frame : frames)
        bytes += frame.size();
    if (bytes > kMaxAttachmentBytes) {
        *error = QStringLiteral("binary attachments over %1 bytes").arg(kMaxAttachmentBytes);
        return false;
    }
    QList<bool> used(frames.size(), false);
    QJsonValue replaced = data;
    if (!replacePlaceholders(replaced, frames, used, error))
        return false;
    if (used.contains(false)) {
        *error = QStringLiteral("binary attachment without a placeholder");
        return false;
    }
    data = replaced;
    return true;
}
