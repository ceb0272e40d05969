#pragma once
#include <QString>

// The system's proxy for a protocol, as the update engine uses it.
namespace TlvProxy {

// The proxy setting in its two forms ("host:port", or a list such as
// "http=host:port;ftp=other:21") for one protocol, without regard to case:
// the server and port (DefaultPort when the setting names none). False when
// the setting is empty, names no server for the protocol, has a port that is
// not a number, or names localhost or 127.0.0.1.
bool ParseProxySetting(const QString &setting, const QString &protocol, int defaultPort,
                       QString &server, int &port);

// The environment form of a setting: an address such as
// "http://user:secret@proxy.example:8080/" becomes "proxy.example:8080".
QString StripProxyAddress(const QString &address);

} // namespace TlvProxy

// The proxy the user has set for Protocol ("HTTP" or "HTTPS"): http_proxy, or
// https_proxy for HTTPS (either in upper case when the lower-case one is unset).
bool ReadSystemProxy(const QString &protocol, int defaultPort, QString &server, int &port);
