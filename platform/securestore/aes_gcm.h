#pragma once
// AES-256-GCM sealing of small byte strings with a fresh random 96-bit nonce per message.
// A sealed box is: nonce (12 bytes) | ciphertext | tag (16 bytes).

#include <QtCore/QByteArray>

#include <optional>

namespace aesgcm {

inline constexpr int KeySize = 32;
inline constexpr int NonceSize = 12;
inline constexpr int TagSize = 16;

// A new random key of KeySize bytes; empty when the random source failed.
QByteArray randomKey();

// Seals plaintext under key, binding aad (authenticated, not stored). Empty on failure
// (wrong key size, no randomness).
QByteArray seal(const QByteArray& key, const QByteArray& plaintext, const QByteArray& aad);

// Opens a sealed box; nullopt when the key, the aad or any byte of the box does not match.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& box, const QByteArray& aad);

// Overwrites the bytes of a secret before it is released.
void wipe(QByteArray& secret);

} // namespace aesgcm
