#pragma once
#include <QByteArray>
#include <QString>

// The key pair the update tests sign with. It belongs to the tests only: no
// program ./run.sh starts is built with its public half.
namespace TlvTestKey {
QByteArray PublicKey();       // 32 bytes
QByteArray PublicKeyBase64(); // as a build is given it
QByteArray PrivateKeyPem();
// An Ed25519 signature (64 bytes) of message with the test key.
QByteArray Sign(const QByteArray &message);
// The signature a component is published with: over its name, NUL, its
// version, NUL, content.
QByteArray SignComponent(const QString &name, const QString &version, const QByteArray &content);
} // namespace TlvTestKey
