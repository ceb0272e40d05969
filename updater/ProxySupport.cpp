#include "ProxySupport.h"

#include <QStringList>

QString TlvProxy::StripProxyAddress(const QString &address)
{
    QString s = address.trimmed();
    const qsizetype scheme = s.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        s = s.mid(scheme + 3);
    const qsizetype at = s.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        s = s.mid(at + 1);
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

bool TlvProxy::ParseProxySetting(const QString &setting, const QString &protocol, int defaultPort,
                                 QString &server, int &port)
{
    server.clear();
    port = 0;
    QString text = setting;
    if (text.contains(QLatin1Char('='))) {
        QString found;
        const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &item : items) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            if (eq > 0 && item.left(eq).compare(protocol, Qt::CaseInsensitive) == 0) {
                found = item.mid(eq + 1);
                break;
            }
        }
        text = found;
    }
    if (text.isEmpty())
        return false;
    int p = defaultPort;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        p = text.mid(colon + 1).toInt(&ok);
        if (!ok)
            return false;
        text = text.left(colon);
    }
    if (text.isEmpty() || text.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
        text == QStringLiteral("127.0.0.1"))
        return false;
    server = text;
    port = p;
    return true;
}

bool ReadSystemProxy(const QString &protocol, int defaultPort, QString &server, int &port)
{
    const bool secure = protocol.compare(QStringLiteral("HTTPS"), Qt::CaseInsensitive) == 0;
    const char *lower = secure ? "https_proxy" : "http_proxy";
    const char *upper = secure ? "HTTPS_PROXY" : "HTTP_PROXY";
    QString value = qEnvironmentVariable(lower);
    if (value.isEmpty())
        value = qEnvironmentVariable(upper);
    return TlvProxy::ParseProxySetting(TlvProxy::StripProxyAddress(value), protocol, defaultPort,
                                       server, port);
}
