#pragma once
#include <QByteArray>
#include <QString>

// Ed25519 signatures of update components and of the update description.
namespace TlvSignature {

// The 32 bytes of a public key from its base64 text; empty when the text is not one.
QByteArray PublicKeyFromBase64(const QByteArray &text);

// What is signed for a component: its name in UTF-8, one NUL byte, its version
// as four numbers joined by dots ("10.0.0.52"), one NUL byte, its content.
QByteArray ComponentMessage(const QString &name, const QString &version, const QByteArray &content);

// Whether signature (64 bytes) is publicKey's (32 bytes) over message.
bool Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace TlvSignature
