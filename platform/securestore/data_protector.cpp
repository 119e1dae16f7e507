#include "data_protector.h"

#include "aes_gcm.h"

namespace {
QByteArray prefix() { return QByteArray(DataProtector::Prefix); }
} // namespace

DataProtector::DataProtector(QByteArray key) : m_key(std::move(key)) {}

DataProtector::~DataProtector() { aesgcm::wipe(m_key); }

QByteArray DataProtector::protect(const QByteArray& plain) const
{
    // The prefix is bound as associated data so a box cannot be moved between formats.
    const QByteArray box = aesgcm::seal(m_key, plain, prefix());
    if (box.isEmpty())
        return {};
    return prefix() + box.toBase64();
}

std::optional<QByteArray> DataProtector::unprotect(const QByteArray& value) const
{
    if (!isProtected(value))
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(value.mid(prefix().size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return aesgcm::open(m_key, *decoded, prefix());
}

bool DataProtector::isProtected(const QByteArray& value) { return value.startsWith(prefix()); }
