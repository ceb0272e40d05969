#include "UpdateTestKey.h"

#include "UpdateSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
const char kPrivatePem[] = "-----BEGIN PRIVATE KEY-----\n"
                           "MC4CAQAwBQYDK2VwBCIEICsr0hSC/Cz2P5VfiRpMS6YictghNeiC9rF6DZeSktIs\n"
                           "-----END PRIVATE KEY-----\n";
const char kPublicBase64[] = "q2tR6Ok+3UdOeuudAdsV9MzMIZVAlR4CI2oBpnucG7A=";
} // namespace

QByteArray TlvTestKey::PublicKeyBase64()
{
    return QByteArray(kPublicBase64);
}

QByteArray TlvTestKey::PublicKey()
{
    return TlvSignature::PublicKeyFromBase64(PublicKeyBase64());
}

QByteArray TlvTestKey::PrivateKeyPem()
{
    return QByteArray(kPrivatePem);
}

QByteArray TlvTestKey::Sign(const QByteArray &message)
{
    BIO *bio = BIO_new_mem_buf(kPrivatePem, -1);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    const bool ok =
        key && ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok ? signature.left(qsizetype(length)) : QByteArray();
}

QByteArray TlvTestKey::SignComponent(const QString &name, const QString &version,
                                     const QByteArray &content)
{
    return Sign(TlvSignature::ComponentMessage(name, version, content));
}
