#include "aes_gcm.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace aesgcm {

namespace {

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

} // namespace

QByteArray randomKey()
{
    QByteArray key(KeySize, Qt::Uninitialized);
    if (RAND_bytes(bytes(key), KeySize) != 1)
        return {};
    return key;
}

QByteArray seal(const QByteArray& key, const QByteArray& plaintext, const QByteArray& aad)
{
    if (key.size() != KeySize)
        return {};
    QByteArray box(NonceSize + plaintext.size() + TagSize, Qt::Uninitialized);
    unsigned char* nonce = bytes(box);
    unsigned char* out = nonce + NonceSize;
    if (RAND_bytes(nonce, NonceSize) != 1)
        return {};

    CipherCtx ctx = newCtx();
    int len = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) != 1)
        return {};
    if (!aad.isEmpty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return {};
    int written = 0;
    if (!plaintext.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), out, &len, bytes(plaintext), int(plaintext.size())) != 1)
            return {};
        written = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), out + written, &len) != 1)
        return {};
    written += len;
    if (written != plaintext.size()
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out + written) != 1)
        return {};
    return box;
}

std::optional<QByteArray> open(const QByteArray& key, const QByteArray& box, const QByteArray& aad)
{
    if (key.size() != KeySize || box.size() < NonceSize + TagSize)
        return std::nullopt;
    const unsigned char* nonce = bytes(box);
    const unsigned char* in = nonce + NonceSize;
    const int inLen = int(box.size()) - NonceSize - TagSize;
    QByteArray tag = box.right(TagSize);

    CipherCtx ctx = newCtx();
    int len = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), nonce) != 1)
        return std::nullopt;
    if (!aad.isEmpty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1)
        return std::nullopt;
    QByteArray plain(inLen, Qt::Uninitialized);
    int written = 0;
    if (inLen > 0) {
        if (EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, in, inLen) != 1)
            return std::nullopt;
        written = len;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, bytes(tag)) != 1)
        return std::nullopt;
    // Final fails when the tag does not match: wrong key, wrong aad or altered bytes.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + written, &len) != 1) {
        wipe(plain);
        return std::nullopt;
    }
    written += len;
    plain.truncate(written);
    return plain;
}

void wipe(QByteArray& secret)
{
    if (!secret.isEmpty())
        OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    secret.clear();
}

} // namespace aesgcm
