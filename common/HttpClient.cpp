#include "HttpClient.h"

#include <algorithm>
#include <cctype>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHash>
#include <QIODevice>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Bounds on what is kept of an answer's framing, so that a server sending one
// endless line cannot fill the memory.
constexpr qsizetype kMaxLine = 16 * 1024;  // a status, header or part-size line
constexpr qsizetype kMaxHead = 256 * 1024; // all the header lines of an answer
// The answer comes no faster than it is taken: a flood stays in the socket.
constexpr qint64 kReadBuffer = 256 * 1024;

const QString kCutChunked = QStringLiteral("The answer ended before its last part.");
const QString kMalformed = QStringLiteral("The answer is not well formed.");

// Where the reading of an answer stands.
enum class TRead {
    Status,    // the status line
    Headers,   // the header lines, up to the empty one
    Length,    // a body of the announced length
    PartSize,  // chunked: the size line of the next part
    PartData,  // chunked: the data of a part
    PartEnd,   // chunked: the line end after a part's data
    UntilClose // a body that ends when the connection closes
};

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The parameters of a challenge such as `Digest realm="x", nonce="y", qop="auth"`.
QHash<QByteArray, QByteArray> challengeParameters(const QByteArray &text)
{
    QHash<QByteArray, QByteArray> values;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == ',' || text[i] == '\t'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && text[i] != '=' && text[i] != ',')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).trimmed().toLower();
        if (i >= n || text[i] != '=') {
            continue;
        }
        ++i;
        QByteArray value;
        if (i < n && text[i] == '"') {
            for (++i; i < n && text[i] != '"'; ++i) {
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i];
            }
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < n && text[i] != ',')
                ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
        }
        if (!name.isEmpty())
            values.insert(name, value);
    }
    return values;
}
} // namespace

// The state of one transfer. Its connections are made with `context`, so they
// end with it; it is freed when its end has been delivered.
struct THttpClient::TTransfer
{
    QTcpSocket *socket = nullptr;
    QIODevice *target = nullptr;
    TDoneEvent done;
    THttpRequest request;
    THttpReply result;
    QObject context;
    QTimer timer;    // the connect time-out, then the read time-out
    QTimer deadline; // the whole exchange
    QString timeoutText;
    bool connected = false; // the request is sent: the read time-out applies
    bool begun = false;
    bool writeFailed = false;
    QString writeError;
    bool authAnswered = false;
    QByteArray authorization; // the answer to the server's question, once asked
    qint64 announced = -1;    // the announced body length, -1 when none
    bool finished = false;

    // the request as it goes out
    qint64 headBytes = 0; // the request's header, before its body
    qint64 written = 0;

    // the answer as it is read
    TRead read = TRead::Status;
    bool complete = false; // the answer was read to its end
    QByteArray in;         // bytes received and not yet read
    qsizetype headSize = 0;
    int code = 0;
    QByteArray reason;
    bool headersDone = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 partLeft = 0;
    QString failure; // what went wrong on the way, when something did
    // A handler that lets events through (a status line shown at once) may see
    // more bytes, the close or an error arrive while the answer is being read:
    // they wait for the reading under way.
    bool reading = false;
    bool closedMeanwhile = false;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (sameName(h.first, name))
                return h.second;
        return QByteArray();
    }
};

THttpClient::THttpClient() : m_owner(new QObject) {}

THttpClient::~THttpClient()
{
    m_transfer.reset(); // its connections end with it: nothing is delivered
    delete m_owner;     // the sockets, closed at once
}

THttpReply THttpClient::Get(const QUrl &url, QIODevice *target)
{
    THttpRequest request;
    request.url = url;
    return Execute(request, target);
}

THttpReply THttpClient::Execute(const THttpRequest &request, QIODevice *target)
{
    THttpReply result;
    bool ended = false;
    QEventLoop loop;
    Start(request, target, [&](const THttpReply &reply) {
        result = reply;
        ended = true;
        loop.quit();
    });
    TTransfer *mine = m_transfer.get();
    if (!ended)
        loop.exec(options.allowUserInput ? QEventLoop::AllEvents
                                         : QEventLoop::ExcludeUserInputEvents);
    if (!ended) {
        // the application is quitting and ended every loop: the transfer goes with it
        if (m_transfer.get() == mine) {
            m_transfer->done = nullptr;
            abort();
            m_transfer.reset();
        }
        result.aborted = true;
        result.statusText = QStringLiteral("Transfer cancelled.");
    }
    return result;
}

void THttpClient::abort()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    t->result.aborted = true;
    finish();
}

void THttpClient::status(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

void THttpClient::Start(const THttpRequest &request, QIODevice *target, TDoneEvent done)
{
    if (m_transfer) { // abandoned: its end is never delivered
        m_transfer->done = nullptr;
        abort();
        m_transfer.reset();
    }
    m_transfer = std::make_unique<TTransfer>();
    TTransfer *t = m_transfer.get();
    t->target = target;
    t->done = std::move(done);
    t->request = request;

    const QUrl &url = request.url;
    status(QStringLiteral("Connecting to ") + url.host() +
           (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString()));

    QObject::connect(&t->timer, &QTimer::timeout, &t->context, [this, t] {
        t->result.timedOut = true;
        t->timeoutText =
            t->connected ? QStringLiteral("Read timed out.") : QStringLiteral("Connect timed out.");
        finish();
    });
    QObject::connect(&t->deadline, &QTimer::timeout, &t->context, [this, t] {
        t->result.timedOut = true;
        t->timeoutText = QStringLiteral("The exchange took longer than %1 s.")
                             .arg(QString::number(options.deadlineMs / 1000.0));
        finish();
    });
    t->timer.setSingleShot(true);
    t->deadline.setSingleShot(true);
    t->timer.start(options.connectTimeoutMs);
    if (options.deadlineMs > 0)
        t->deadline.start(options.deadlineMs);

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        t->failure = QStringLiteral("Protocol \"%1\" is unknown").arg(url.scheme());
        finish();
        return;
    }
    if (url.host().isEmpty()) {
        t->failure = QStringLiteral("The address has no host.");
        finish();
        return;
    }
    if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl()) {
        t->failure = QStringLiteral("Secure connections are not available.");
        finish();
        return;
    }
    connectToServer();
}

// Opens the connection for the request; again when the server's question about
// credentials is answered.
void THttpClient::connectToServer()
{
    TTransfer *t = m_transfer.get();
    const QUrl &url = t->request.url;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // plain http goes to an HTTP proxy as a request for the whole address; https
    // (and any other proxy) tunnels through it
    const bool viaHttpProxy = !tls && options.proxy.type() == QNetworkProxy::HttpProxy;

    QSslSocket *secure = tls ? new QSslSocket(m_owner) : nullptr;
    QTcpSocket *socket = secure ? secure : new QTcpSocket(m_owner);
    t->socket = socket;
    socket->setReadBufferSize(kReadBuffer);
    socket->setProxy(viaHttpProxy ? QNetworkProxy(QNetworkProxy::NoProxy) : options.proxy);

    const auto connectedNow = [this, t] {
        markConnected(t);
        sendRequest();
    };
    if (secure)
        QObject::connect(secure, &QSslSocket::encrypted, &t->context, connectedNow);
    else
        QObject::connect(socket, &QTcpSocket::connected, &t->context, connectedNow);
    QObject::connect(socket, &QTcpSocket::bytesWritten, &t->context, [this, t](qint64 n) {
        if (t->finished)
            return;
        t->written += n;
        markConnected(t);
        const qint64 total = t->request.body.size();
        const qint64 sent = qBound<qint64>(0, t->written - t->headBytes, total);
        if (OnUpload && total > 0)
            OnUpload(sent, total);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, &t->context, [this, t] {
        if (t->finished)
            return;
        markConnected(t);
        take(t->socket->readAll());
    });
    QObject::connect(socket, &QTcpSocket::disconnected, &t->context, [this] { closed(); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, &t->context,
                     [this, t](QAbstractSocket::SocketError error) {
                         if (t->finished)
                             return;
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             return closed();
                         if (t->reading) {
                             t->failure = t->socket->errorString();
                             return; // the reading under way ends with it
                         }
                         take(t->socket->readAll());
                         if (t->finished)
                             return;
                         t->failure = t->socket->errorString();
                         finish();
                     });

    if (viaHttpProxy)
        socket->connectToHost(options.proxy.hostName(), options.proxy.port());
    else if (secure)
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        socket->connectToHost(url.host(), quint16(url.port(80)));
}

void THttpClient::markConnected(TTransfer *t)
{
    t->connected = true;
    t->timer.start(options.idleTimeoutMs);
}

void THttpClient::sendRequest()
{
    TTransfer *t = m_transfer.get();
    const THttpRequest &request = t->request;
    const QUrl &url = request.url;
    const bool viaHttpProxy =
        url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 &&
        options.proxy.type() == QNetworkProxy::HttpProxy;

    QByteArray path =
        viaHttpProxy
            ? url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
            : url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (path.isEmpty())
        path = "/";
    QByteArray host = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemovePath |
                                    QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (host.startsWith('/'))
        host.remove(0, 1);

    QList<QPair<QByteArray, QByteArray>> lines{{"Host", host},
                                               {"Accept", options.accept},
                                               {"Accept-Encoding", "identity"},
                                               {"User-Agent", options.userAgent}};
    for (const auto &h : request.headers) {
        bool replaced = false;
        for (auto &line : lines)
            if (sameName(line.first, h.first)) {
                line.second = h.second;
                replaced = true;
            }
        if (!replaced)
            lines.append(h);
    }
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT")
        lines.append(
            qMakePair(QByteArray("Content-Length"), QByteArray::number(request.body.size())));
    if (!t->authorization.isEmpty())
        lines.append(qMakePair(QByteArray("Authorization"), t->authorization));
    if (viaHttpProxy && !options.proxy.user().isEmpty())
        lines.append(qMakePair(
            QByteArray("Proxy-Authorization"),
            "Basic " + (options.proxy.user() + QLatin1Char(':') + options.proxy.password())
                           .toUtf8()
                           .toBase64()));
    // one request a connection: the answer ends at the latest when it closes
    lines.append(qMakePair(QByteArray("Connection"), QByteArray("close")));

    QByteArray head = request.method + ' ' + path + " HTTP/1.1\r\n";
    for (const auto &line : lines)
        head += line.first + ": " + line.second + "\r\n";
    head += "\r\n";
    t->headBytes = head.size();
    t->written = 0;
    t->socket->write(head + request.body);
}

// The server asks for credentials: the answer to a Basic or Digest question,
// empty when it asks in another way.
QByteArray THttpClient::authorization(const QList<QByteArray> &challenges) const
{
    const TTransfer *t = m_transfer.get();
    const QByteArray user = options.userName.toUtf8();
    const QByteArray password = options.password.toUtf8();
    for (const QByteArray &challenge : challenges) {
        const QByteArray text = challenge.trimmed();
        const qsizetype space = text.indexOf(' ');
        const QByteArray scheme = (space < 0 ? text : text.left(space)).toLower();
        const QHash<QByteArray, QByteArray> p =
            challengeParameters(space < 0 ? QByteArray() : text.mid(space + 1));
        if (scheme == "digest") {
            const QByteArray algorithm = p.value("algorithm", "MD5").toUpper();
            if (algorithm != "MD5" || !p.contains("nonce"))
                continue;
            const QByteArray uri = t->request.url.toEncoded(
                QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
            const QByteArray path = uri.isEmpty() ? QByteArray("/") : uri;
            const QByteArray ha1 = md5Hex(user + ':' + p.value("realm") + ':' + password);
            const QByteArray ha2 = md5Hex(t->request.method + ':' + path);
            const bool qop =
                p.value("qop").split(',').contains("auth") || p.value("qop").trimmed() == "auth";
            const QByteArray cnonce =
                QByteArray::number(QRandomGenerator::global()->generate64(), 16);
            const QByteArray nc = "00000001";
            const QByteArray response = qop ? md5Hex(ha1 + ':' + p.value("nonce") + ':' + nc + ':' +
                                                     cnonce + ":auth:" + ha2)
                                            : md5Hex(ha1 + ':' + p.value("nonce") + ':' + ha2);
            QByteArray answer = "Digest username=\"" + user + "\", realm=\"" + p.value("realm") +
                                "\", nonce=\"" + p.value("nonce") + "\", uri=\"" + path +
                                "\", response=\"" + response + "\", algorithm=MD5";
            if (p.contains("opaque"))
                answer += ", opaque=\"" + p.value("opaque") + '"';
            if (qop)
                answer += ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + '"';
            return answer;
        }
        if (scheme == "basic")
            return "Basic " + (user + ':' + password).toBase64();
    }
    return QByteArray();
}

// Reads what came of the answer, as far as it goes.
void THttpClient::take(const QByteArray &bytes)
{
    TTransfer *t = m_transfer.get();
    t->in += bytes;
    if (t->reading)
        return; // the reading under way goes on with them
    t->reading = true;
    qsizetype at = 0;
    const auto line = [t, &at](QByteArray &text) {
        const qsizetype end = t->in.indexOf('\n', at);
        if (end < 0) {
            if (t->in.size() - at > kMaxLine)
                t->failure = kMalformed;
            return false;
        }
        if (end - at > kMaxLine) {
            t->failure = kMalformed;
            return false;
        }
        text = t->in.mid(at, end - at);
        if (text.endsWith('\r'))
            text.chop(1);
        at = end + 1;
        return true;
    };

    while (!t->finished && !t->complete && t->failure.isEmpty()) {
        const TRead before = t->read;
        const qsizetype from = at;
        QByteArray text;
        switch (t->read) {
        case TRead::Status:
            if (!line(text))
                break;
            if (text.isEmpty())
                break; // a stray line end before the status line
            {
                const QList<QByteArray> parts = text.split(' ');
                bool number = false;
                const int code = parts.value(1).toInt(&number);
                if (!parts.value(0).startsWith("HTTP/") || !number || code < 100 || code > 999) {
                    t->failure = kMalformed;
                    break;
                }
                t->code = code;
                t->reason = text.mid(parts.value(0).size() + 1 + parts.value(1).size()).trimmed();
                t->headers.clear();
                t->headSize = text.size();
                t->read = TRead::Headers;
            }
            break;
        case TRead::Headers:
            if (!line(text))
                break;
            t->headSize += text.size() + 2;
            if (t->headSize > kMaxHead) {
                t->failure = kMalformed;
                break;
            }
            if (text.isEmpty()) {
                if (!headersRead()) {
                    t->reading = false;
                    return; // asked again on a new connection
                }
                break;
            }
            if ((text.startsWith(' ') || text.startsWith('\t')) && !t->headers.isEmpty()) {
                t->headers.last().second += ' ' + text.trimmed();
                break;
            }
            {
                const qsizetype colon = text.indexOf(':');
                if (colon <= 0) {
                    t->failure = kMalformed;
                    break;
                }
                t->headers.append({text.left(colon).trimmed(), text.mid(colon + 1).trimmed()});
            }
            break;
        case TRead::Length: {
            const qint64 n = qMin<qint64>(t->in.size() - at, t->announced - t->result.bytes);
            if (n > 0) {
                deliver(t->in.mid(at, n));
                at += n;
            }
            if (!t->finished && t->result.bytes == t->announced) {
                t->complete = true;
                finish();
            }
            break;
        }
        case TRead::PartSize: {
            if (!line(text))
                break;
            const qsizetype semicolon = text.indexOf(';');
            const QByteArray digits = (semicolon < 0 ? text : text.left(semicolon)).trimmed();
            bool number =
                digits.size() <= 15 && std::all_of(digits.begin(), digits.end(), [](char c) {
                    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                });
            const qint64 size = number ? digits.toLongLong(&number, 16) : 0;
            if (!number) {
                t->failure = kMalformed;
                break;
            }
            if (size == 0) {
                // the last part: the body is whole (trailing header lines are not needed)
                t->complete = true;
                finish();
                break;
            }
            t->partLeft = size;
            t->read = TRead::PartData;
            break;
        }
        case TRead::PartData: {
            const qint64 n = qMin<qint64>(t->in.size() - at, t->partLeft);
            if (n > 0) {
                deliver(t->in.mid(at, n));
                at += n;
                t->partLeft -= n;
            }
            if (t->partLeft == 0)
                t->read = TRead::PartEnd;
            break;
        }
        case TRead::PartEnd:
            if (!line(text))
                break;
            if (!text.isEmpty())
                t->failure = kMalformed;
            else
                t->read = TRead::PartSize;
            break;
        case TRead::UntilClose:
            if (at < t->in.size()) {
                deliver(t->in.mid(at));
                at = t->in.size();
            }
            break;
        }
        if (t->read == before && at == from)
            break; // nothing more to read until more comes
    }
    t->reading = false;
    if (t->finished)
        return;
    if (!t->failure.isEmpty()) {
        finish();
        return;
    }
    t->in.remove(0, at);
    if (t->closedMeanwhile)
        closed();
}

// The header of the answer has come: its status is taken, or the body is read;
// false when the question for credentials is answered on a new connection.
bool THttpClient::headersRead()
{
    TTransfer *t = m_transfer.get();
    const int code = t->code;
    if (code >= 100 && code < 200 && code != 101) {
        t->read = TRead::Status; // an interim answer: the real one follows
        return true;
    }
    if (code == 401 && !t->authAnswered && !options.userName.isEmpty()) {
        // one answer: a second question means the credentials were refused
        QList<QByteArray> challenges;
        for (const auto &h : t->headers)
            if (sameName(h.first, "WWW-Authenticate"))
                challenges << h.second;
        const QByteArray answer = authorization(challenges);
        if (!answer.isEmpty()) {
            t->authAnswered = true;
            t->authorization = answer;
            dropSocket();
            t->in.clear();
            t->read = TRead::Status;
            t->code = 0;
            t->reason.clear();
            connectToServer();
            return false;
        }
    }
    t->headersDone = true;
    status(QStringLiteral("HTTP %1 %2").arg(code).arg(QString::fromLatin1(t->reason)));
    // a status handler that lets events through may have seen the transfer end
    if (t->finished)
        return true;
    if (code < 200 || code >= 300) {
        // an error page is not the body asked for
        t->complete = true;
        finish();
        return true;
    }
    const QByteArray coding = t->header("Transfer-Encoding").trimmed().toLower();
    const bool noBody = t->request.method == "HEAD" || code == 204 || code == 304;
    if (!noBody && !coding.isEmpty() && coding != "identity") {
        // chunked when it is the last coding; else the body ends with the connection
        t->read = coding.endsWith("chunked") ? TRead::PartSize : TRead::UntilClose;
    } else {
        bool number = false;
        const QByteArray length = t->header("Content-Length").trimmed();
        const qint64 value = length.toLongLong(&number);
        if (!length.isEmpty() && (!number || value < 0)) {
            t->failure = kMalformed;
            return true;
        }
        t->announced = length.isEmpty() ? -1 : value;
        t->read = t->announced >= 0 ? TRead::Length : TRead::UntilClose;
    }
    const qint64 limit = options.maxReplyBytes;
    if (limit > 0 && t->announced > limit) {
        t->result.tooLarge = true;
        finish();
        return true;
    }
    begin();
    if (t->finished)
        return true;
    if (noBody || t->announced == 0) {
        t->complete = true;
        finish();
    }
    return true;
}

void THttpClient::begin()
{
    TTransfer *t = m_transfer.get();
    if (t->begun)
        return;
    t->begun = true;
    if (OnWorkBegin)
        OnWorkBegin(qMax<qint64>(0, t->announced));
}

// Body bytes: kept while within the limit and written to the target.
void THttpClient::deliver(const QByteArray &chunk)
{
    TTransfer *t = m_transfer.get();
    const qint64 limit = options.maxReplyBytes;
    if (limit > 0 && t->result.bytes + chunk.size() > limit) {
        t->result.tooLarge = true;
        finish();
        return;
    }
    if (t->target && t->target->write(chunk) != chunk.size()) {
        t->writeFailed = true;
        t->writeError = t->target->errorString();
        finish();
        return;
    }
    t->result.bytes += chunk.size();
    if (OnWork)
        OnWork(t->result.bytes);
}

// The connection closed: what it held is read, and the answer is whole only
// when its end had come (or its end is the close).
void THttpClient::closed()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    if (t->reading) {
        t->closedMeanwhile = true;
        return;
    }
    t->closedMeanwhile = false;
    take(t->socket->readAll());
    if (t->finished)
        return;
    switch (t->read) {
    case TRead::UntilClose:
        t->complete = true;
        break;
    case TRead::PartSize:
    case TRead::PartData:
    case TRead::PartEnd:
        t->failure = kCutChunked;
        break;
    case TRead::Length:
        break; // the bytes are held against the announced length
    case TRead::Status:
    case TRead::Headers:
        t->failure = t->socket->error() == QAbstractSocket::UnknownSocketError
                         ? QStringLiteral("Connection closed")
                         : t->socket->errorString();
        break;
    }
    finish();
}

// The socket is closed at once and freed from the event loop (it may be in one
// of its own signals).
void THttpClient::dropSocket()
{
    TTransfer *t = m_transfer.get();
    QTcpSocket *socket = t->socket;
    if (!socket)
        return;
    t->socket = nullptr;
    socket->disconnect(&t->context);
    socket->abort();
    socket->deleteLater();
}

void THttpClient::finish()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    t->finished = true;
    t->timer.stop();
    t->deadline.stop();
    dropSocket();
    THttpReply &result = t->result;

    result.statusCode = t->headersDone ? t->code : 0;
    result.location = t->header("Location");
    const bool success = result.statusCode >= 200 && result.statusCode < 300;
    if (result.timedOut) {
        result.statusCode = 0;
        result.statusText = t->timeoutText;
    } else if (result.aborted) {
        result.statusText = QStringLiteral("Transfer cancelled.");
    } else if (result.tooLarge) {
        result.statusText =
            QStringLiteral("The answer is larger than %1 bytes.").arg(options.maxReplyBytes);
    } else if (t->writeFailed) {
        result.statusText = t->writeError;
    } else if (result.statusCode != 0) {
        result.statusText = QString::fromLatin1(t->reason);
        if (success && t->announced >= 0 && result.bytes != t->announced &&
            t->request.method != "HEAD") {
            // a body shorter than announced is not the answer
            result.cutShort = true;
            result.statusText = QStringLiteral("The answer ended after %1 of its %2 bytes.")
                                    .arg(result.bytes)
                                    .arg(t->announced);
        } else if (success && (!t->failure.isEmpty() || !t->complete)) {
            result.cutShort = true;
            result.statusText = t->failure.isEmpty() ? kCutChunked : t->failure;
        }
    } else {
        result.statusText = t->failure.isEmpty() ? QStringLiteral("Connection closed") : t->failure;
    }
    result.ok = !result.timedOut && !result.aborted && !result.tooLarge && !result.cutShort &&
                !t->writeFailed && t->failure.isEmpty() && t->complete && success;

    if (t->begun && OnWorkEnd)
        OnWorkEnd();
    status(QStringLiteral("Disconnected"));

    // The end is delivered from the event loop, once the socket's signals are done.
    QMetaObject::invokeMethod(
        m_owner, [this, t] { deliverEnd(t); }, Qt::QueuedConnection);
}

// The end of a transfer goes to its handler, once no reading of it is under way
// further down the stack.
void THttpClient::deliverEnd(TTransfer *t)
{
    if (m_transfer.get() != t)
        return;
    if (t->reading) {
        QMetaObject::invokeMethod(
            m_owner, [this, t] { deliverEnd(t); }, Qt::QueuedConnection);
        return;
    }
    std::unique_ptr<TTransfer> ended = std::move(m_transfer);
    const TDoneEvent done = std::move(ended->done);
    const THttpReply outcome = ended->result;
    ended.reset();
    if (done)
        done(outcome);
}
