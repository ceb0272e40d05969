/*
 * Answers HTTP requests on the loopback address from a table of routes, including answers that are
 * slow, cut short or endless. Bytes gather per socket in onReadyRead() until a request is whole;
 * it is then logged in m_requests, answer() picks the route or an authentication question, and
 * send() writes it in the route's mode. m_answering marks the sockets whose answer is not
 * finished, which is how a client that leaves early is told from a close by the server. All of it
 * runs on signals and timers, so the event loop must be running.
 */
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

QByteArray TTestHttpServer::TRequest::header(const QByteArray &name) const
{
    // The first header of that name wins; a missing header and an empty one both give an empty
    // value.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

TTestHttpServer::TTestHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &TTestHttpServer::onConnection);
}

TTestHttpServer::~TTestHttpServer() = default;

bool TTestHttpServer::start()
{
    // Port 0 lets the system choose a free port, so port() and url() are of use only after this
    // has succeeded.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 TTestHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl TTestHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void TTestHttpServer::setRoute(const QString &path, const TRoute &route)
{
    // A route set again replaces the old one. Paths are compared whole, query included: "/a?x=1"
    // is not found when only "/a" has a route.
    m_routes.insert(path, route);
}

void TTestHttpServer::setFile(const QString &path, const QByteArray &body)
{
    TRoute route;
    route.body = body;
    setRoute(path, route);
}

void TTestHttpServer::setStatus(const QString &path, int code, const QByteArray &reason)
{
    TRoute route;
    route.code = code;
    route.reason = reason;
    route.body = reason;
    setRoute(path, route);
}

void TTestHttpServer::removeRoute(const QString &path)
{
    m_routes.remove(path);
}

QList<QByteArray> TTestHttpServer::requestedPaths() const
{
    QList<QByteArray> paths;
    // Holds repeats, paths without a route and requests that were met with an authentication
    // question, in order of arrival.
    for (const auto &r : m_requests)
        paths << r.path;
    return paths;
}

void TTestHttpServer::onConnection()
{
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A finished answer has set its mark to false before closing, so what is counted here
            // is a client that left during a delay, a stall or an answer still being sent.
            if (m_answering.value(socket))
                ++m_droppedByClient;
            m_answering.remove(socket);
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TTestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // A request may come in several pieces; what has arrived stays in m_buffers for the next call.
    if (headerEnd < 0)
        return;
    TRequest request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    // With the blank line at 60 and a Content-Length of 10, the request is whole at 74 bytes.
    // Without that header the length is 0 and the request ends at the blank line.
    if (buffer.size() - (headerEnd + 4) < length)
        return; // the body is still coming
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    m_requests.append(request);
    answer(socket, request);
}

namespace {
// The parameters of a Digest answer: `Digest username="u", nc=00000001, ...`.
QHash<QByteArray, QByteArray> digestParameters(const QByteArray &answer)
{
    QHash<QByteArray, QByteArray> values;
    for (const QByteArray &part : answer.mid(answer.indexOf(' ') + 1).split(',')) {
        // Only the first "=" divides, so uri="/a?x=1" gives uri with the value /a?x=1.
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        values.insert(part.left(eq).trimmed().toLower(), value);
    }
    return values;
}

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// Whether a Digest answer holds the right response for user:password.
bool digestAnswered(const QByteArray &answer, const QByteArray &credentials,
                    const QByteArray &method)
{
    if (!answer.startsWith("Digest "))
        return false;
    const QHash<QByteArray, QByteArray> p = digestParameters(answer);
    const qsizetype colon = credentials.indexOf(':');
    const QByteArray user = credentials.left(colon);
    // The realm "filing" and the nonce below must stay the same as in the question answer() sends,
    // or no login succeeds. The first colon ends the user name, so a password may hold colons.
    const QByteArray ha1 = md5Hex(user + ":filing:" + credentials.mid(colon + 1));
    const QByteArray ha2 = md5Hex(method + ':' + p.value("uri"));
    return p.value("username") == user && p.value("nonce") == "n0nce-1" &&
           p.value("response") ==
               md5Hex(ha1 + ":n0nce-1:" + p.value("nc") + ':' + p.value("cnonce") + ":auth:" + ha2);
}
} // namespace

void TTestHttpServer::answer(QTcpSocket *socket, const TRequest &request)
{
    const QString path = QString::fromLatin1(request.path);
    TRoute route;
    if (m_routes.contains(path)) {
        route = m_routes.value(path);
    } else {
        route.code = 404;
        route.reason = "Not Found";
        route.body = "Not Found";
    }
    // Copied before the checks because a failed check replaces route as a whole. The question
    // starts from a fresh TRoute, so the route's own mode, delay and headers do not carry over to
    // it.
    const QByteArray questionPage = route.questionPage;
    const bool connectionClose = route.connectionClose;
    const auto question = [&](int code, const QByteArray &reason) {
        TRoute q;
        q.code = code;
        q.reason = reason;
        q.body = questionPage.isEmpty() ? reason : questionPage;
        q.connectionClose = connectionClose;
        return q;
    };
    // For the credentials "u:p" the header must be exactly "Basic dTpw".
    if (!route.basicAuth.isEmpty() &&
        request.header("Authorization") != "Basic " + route.basicAuth.toBase64()) {
        route = question(401, "Unauthorized");
        route.headers = {{"WWW-Authenticate", "Basic realm=\"filing\""}};
    }
    if (!route.digestAuth.isEmpty() &&
        !digestAnswered(request.header("Authorization"), route.digestAuth, request.method)) {
        route = question(401, "Unauthorized");
        route.headers = {
            {"WWW-Authenticate", "Digest realm=\"filing\", nonce=\"n0nce-1\", qop=\"auth\""}};
    }
    // Any answer that begins with "Digest " is accepted here; its response is not worked out.
    if (!route.proxyDigestRealm.isEmpty() &&
        !request.header("Proxy-Authorization").startsWith("Digest ")) {
        const QByteArray realm = route.proxyDigestRealm;
        route = question(407, "Proxy Authentication Required");
        route.headers = {{"Proxy-Authenticate",
                          "Digest realm=\"" + realm + "\", nonce=\"n0nce-1\", qop=\"auth\""}};
    }
    // Set before the delay, so that a client leaving while it waits is counted too.
    m_answering.insert(socket, true);
    if (route.delayMs <= 0) {
        send(socket, route);
        return;
    }
    // The socket may be deleted before the timer fires; the QPointer is then null and nothing is
    // sent.
    QPointer<QTcpSocket> later(socket);
    QTimer::singleShot(route.delayMs, this, [this, later, route] {
        if (later && later->state() == QAbstractSocket::ConnectedState)
            send(later, route);
    });
}

void TTestHttpServer::send(QTcpSocket *socket, const TRoute &route)
{
    const auto done = [this, socket] {
        // The mark is cleared first, so that this close is not counted as the client's. Bytes
        // still waiting are written out before the connection closes.
        m_answering.insert(socket, false);
        socket->disconnectFromHost();
    };
    if (route.mode == TMode::Raw) {
        socket->write(route.raw);
        done();
        return;
    }
    // the bytes one at a time, one every `dripMs`, then the close
    const auto drip = [socket, done, &route](const QByteArray &bytes) {
        socket->flush();
        // As a child of the socket the timer ends with it, so the drip stops when the client
        // leaves. Five bytes at a dripMs of 100 go out from 100 to 500 ms, and the close follows
        // at 600.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, bytes, done] {
            if (*sent >= bytes.size()) {
                timer->stop();
                done();
                return;
            }
            socket->write(bytes.mid((*sent)++, 1));
            socket->flush();
        });
        timer->start(route.dripMs);
    };
    if (route.mode == TMode::RawDrip) {
        socket->write(route.raw.left(route.cutAt));
        drip(route.raw.mid(route.cutAt));
        return;
    }
    const bool chunked = route.mode == TMode::Chunked || route.mode == TMode::ChunkedCut;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.code) + ' ' + route.reason + "\r\n";
    if (route.mode == TMode::Flood) {
        if (route.floodAnnounced)
            head += "Content-Length: " + QByteArray::number(route.floodBytes) + "\r\n";
    } else if (chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else if (route.mode != TMode::NoLength) {
        // The full size is announced even in the modes that send less: a body of 100 with cutAt 40
        // promises 100 bytes and delivers 40. With NoLength the close alone marks the end.
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    }
    head += "Content-Type: application/octet-stream\r\n";
    if (route.connectionClose)
        head += "Connection: close\r\n";
    for (const auto &h : route.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "\r\n";
    socket->write(head);
    switch (route.mode) {
    case TMode::Normal:
    case TMode::NoLength:
        socket->write(route.body);
        done();
        break;
    // No done() here: the connection stays open until the client gives up, which then counts as
    // dropped.
    case TMode::Stall:
        socket->write(route.body.left(route.cutAt));
        socket->flush();
        break;
    case TMode::Drop:
        socket->write(route.body.left(route.cutAt));
        done();
        break;
    case TMode::Chunked:
    case TMode::ChunkedCut: {
        // pieces of 7 bytes: "7\r\n" + 7 bytes + "\r\n", 12 bytes of coding each
        QByteArray coded;
        for (qsizetype at = 0; at < route.body.size(); at += 7) {
            const QByteArray piece = route.body.mid(at, 7);
            coded += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        }
        coded += "0\r\n\r\n";
        // cutAt counts coded bytes, not body bytes. A body of 10 is coded in 12 + 8 + 5 = 25
        // bytes; a cut at 15 ends right after the second size line, before its data.
        socket->write(route.mode == TMode::Chunked ? coded : coded.left(route.cutAt));
        done();
        break;
    }
    case TMode::Drip:
        drip(route.body);
        break;
    case TMode::Raw:
    case TMode::RawDrip:
        break;
    case TMode::Flood: {
        auto sent = std::make_shared<qint64>(0);
        const qint64 total = route.floodBytes;
        const QByteArray block(64 * 1024, 'x');
        // Refills the socket as it drains and holds it to about four or five blocks, so a huge
        // floodBytes does not fill memory. A total of 150000 goes as 65536, 65536 and 18928.
        // done() waits for an empty socket, so a client leaving midway still counts as dropped.
        const auto pump = [socket, sent, total, block, done] {
            while (*sent < total && socket->bytesToWrite() < 4 * block.size()) {
                const qint64 n = qMin<qint64>(block.size(), total - *sent);
                socket->write(block.constData(), n);
                *sent += n;
            }
            if (*sent >= total && socket->bytesToWrite() == 0)
                done();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
        break;
    }
    }
}
