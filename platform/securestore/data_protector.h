#pragma once
// Protects small values at rest (for example saved passwords in a database) with the key of a
// SecureStore. A protected value is text-safe ASCII: the prefix "enc:v1:" followed by the base64
// of an AES-256-GCM box, so values written before protection existed can be told apart.
// Immutable after construction and safe to use from any thread.

#include <QtCore/QByteArray>

#include <optional>

class DataProtector {
public:
    static constexpr const char Prefix[] = "enc:v1:";

    // key: 32 bytes. A protector with a key of another size protects nothing (protect gives "").
    explicit DataProtector(QByteArray key);
    ~DataProtector();
    DataProtector(const DataProtector&) = delete;
    DataProtector& operator=(const DataProtector&) = delete;

    // The protected form of plain; empty only when encryption itself failed.
    QByteArray protect(const QByteArray& plain) const;

    // The plain bytes of a value made by protect() with the same key; nullopt when the value
    // lacks the prefix, is damaged or was protected with another key.
    std::optional<QByteArray> unprotect(const QByteArray& value) const;

    // True when value carries the prefix of a protected value (older plain values do not).
    static bool isProtected(const QByteArray& value);

private:
    QByteArray m_key;
};
