#include "UpdateSignature.h"

#include <openssl/evp.h>

QByteArray TlvSignature::PublicKeyFromBase64(const QByteArray &text)
{
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return QByteArray();
    return decoded.decoded;
}

QByteArray TlvSignature::ComponentMessage(const QString &name, const QString &version,
                                          const QByteArray &content)
{
    QByteArray message = name.toUtf8();
    message.append('\0');
    message.append(version.toUtf8());
    message.append('\0');
    message.append(content);
    return message;
}

bool TlvSignature::Verify(const QByteArray &publicKey, const QByteArray &message,
                          const QByteArray &signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        size_t(publicKey.size()));
    if (!key)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = false;
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1)
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                              size_t(signature.size()),
                              reinterpret_cast<const unsigned char *>(message.constData()),
                              size_t(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}
