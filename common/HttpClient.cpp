#include "HttpClient.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

// The state of one transfer. Its connections are made with `context`, so they
// end with it; it is freed when its end has been delivered.
struct THttpClient::TTransfer
{
    QNetworkReply *reply = nullptr;
    QIODevice *target = nullptr;
    TDoneEvent done;
    THttpReply result;
    QObject context;
    QTimer timer;    // the connect time-out, then the read time-out
    QTimer deadline; // the whole exchange
    QByteArray method;
    QString timeoutText;
    bool connected = false; // the request is sent: the read time-out applies
    bool begun = false;
    bool writeFailed = false;
    QString writeError;
    bool authAnswered = false;
    qint64 announced = -1; // the announced body length, -1 when none
    bool finished = false;
};

THttpClient::THttpClient() : m_manager(new QNetworkAccessManager) {}

THttpClient::~THttpClient()
{
    QNetworkReply *reply = m_transfer ? m_transfer->reply : nullptr;
    m_transfer.reset(); // its connections end with it: nothing is delivered
    if (reply)
        reply->abort();
    delete m_manager; // also the replies still waiting to be deleted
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
    t->reply->abort();
    finish(); // abort() has normally finished it already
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
    t->method = request.method;

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Accept", options.accept);
    // the body as sent, so that its length can be held against the announced one
    req.setRawHeader("Accept-Encoding", "identity");
    req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(options.userAgent));
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    m_manager->setProxy(options.proxy);

    const auto status = [this](const QString &text) {
        if (OnStatus)
            OnStatus(text);
    };
    status(QStringLiteral("Connecting to ") + request.url.host() +
           (request.url.port() > 0 ? QLatin1Char(':') + QString::number(request.url.port())
                                   : QString()));
    QNetworkReply *reply = request.method == "GET" && request.body.isEmpty()
                               ? m_manager->get(req)
                               : m_manager->sendCustomRequest(req, request.method, request.body);
    t->reply = reply;
    // the answer comes no faster than it is taken: a flood stays in the socket
    reply->setReadBufferSize(256 * 1024);

    QObject::connect(m_manager, &QNetworkAccessManager::authenticationRequired, &t->context,
                     [this, t](QNetworkReply *asking, QAuthenticator *authenticator) {
                         // one answer: a second question means the credentials were refused
                         if (asking != t->reply || t->authAnswered || options.userName.isEmpty())
                             return;
                         t->authAnswered = true;
                         authenticator->setUser(options.userName);
                         authenticator->setPassword(options.password);
                     });

    const int idleMs = options.idleTimeoutMs;
    const qint64 limit = options.maxReplyBytes;
    const auto connectedNow = [t, idleMs] {
        t->connected = true;
        t->timer.start(idleMs);
    };
    const auto begin = [this, t] {
        if (t->begun)
            return;
        t->begun = true;
        if (OnWorkBegin)
            OnWorkBegin(qMax<qint64>(0, t->announced));
    };
    const auto tooLarge = [this, t] {
        t->result.tooLarge = true;
        t->reply->abort();
        finish();
    };

    QObject::connect(reply, &QNetworkReply::requestSent, &t->context, connectedNow);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &t->context,
                     [this, t, connectedNow](qint64 sent, qint64 total) {
                         if (t->finished)
                             return;
                         connectedNow();
                         if (OnUpload && total > 0)
                             OnUpload(sent, total);
                     });
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, &t->context,
        [t, connectedNow, status, begin, tooLarge, limit] {
            if (t->finished)
                return;
            connectedNow();
            const int code = t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            status(QStringLiteral("HTTP %1 %2")
                       .arg(code)
                       .arg(t->reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                .toString()
                                .trimmed()));
            // a status handler that lets events through may have seen the transfer end
            if (t->finished || code < 200 || code >= 300)
                return;
            const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
            t->announced = length.isValid() ? length.toLongLong() : -1;
            if (limit > 0 && t->announced > limit)
                return tooLarge();
            begin();
        });
    QObject::connect(reply, &QNetworkReply::readyRead, &t->context,
                     [this, t, connectedNow, begin, tooLarge, limit] {
                         if (t->finished)
                             return;
                         connectedNow();
                         const int code =
                             t->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                         const QByteArray chunk = t->reply->readAll();
                         if (code < 200 || code >= 300 || t->writeFailed || t->finished)
                             return; // an error page is not the body asked for
                         if (limit > 0 && t->result.bytes + chunk.size() > limit)
                             return tooLarge();
                         begin();
                         if (t->finished)
                             return;
                         if (t->target && t->target->write(chunk) != chunk.size()) {
                             t->writeFailed = true;
                             t->writeError = t->target->errorString();
                             t->reply->abort();
                             finish();
                             return;
                         }
                         t->result.bytes += chunk.size();
                         if (OnWork)
                             OnWork(t->result.bytes);
                     });
    QObject::connect(reply, &QNetworkReply::finished, &t->context, [this] { finish(); });
    QObject::connect(&t->timer, &QTimer::timeout, &t->context, [this, t] {
        t->result.timedOut = true;
        t->timeoutText =
            t->connected ? QStringLiteral("Read timed out.") : QStringLiteral("Connect timed out.");
        t->reply->abort();
        finish();
    });
    QObject::connect(&t->deadline, &QTimer::timeout, &t->context, [this, t] {
        t->result.timedOut = true;
        t->timeoutText = QStringLiteral("The exchange took longer than %1 s.")
                             .arg(QString::number(options.deadlineMs / 1000.0));
        t->reply->abort();
        finish();
    });
    t->timer.setSingleShot(true);
    t->deadline.setSingleShot(true);
    t->timer.start(options.connectTimeoutMs);
    if (options.deadlineMs > 0)
        t->deadline.start(options.deadlineMs);
}

void THttpClient::finish()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    t->finished = true;
    t->timer.stop();
    t->deadline.stop();
    QNetworkReply *reply = t->reply;
    THttpReply &result = t->result;

    result.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.location = reply->rawHeader("Location");
    const QNetworkReply::NetworkError error = reply->error();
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
        result.statusText =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        if (success && t->announced >= 0 && result.bytes != t->announced && t->method != "HEAD") {
            // whatever the transport says: a body shorter than announced is not the answer
            result.cutShort = true;
            result.statusText = QStringLiteral("The answer ended after %1 of its %2 bytes.")
                                    .arg(result.bytes)
                                    .arg(t->announced);
        } else if (success && error != QNetworkReply::NoError) {
            result.cutShort = true;
            result.statusText = reply->errorString();
        }
    } else {
        result.statusText = reply->errorString();
    }
    result.ok = !result.timedOut && !result.aborted && !result.tooLarge && !result.cutShort &&
                !t->writeFailed && error == QNetworkReply::NoError && success;

    reply->disconnect(&t->context);
    t->reply = nullptr;
    reply->deleteLater();
    if (t->begun && OnWorkEnd)
        OnWorkEnd();
    if (OnStatus)
        OnStatus(QStringLiteral("Disconnected"));

    // The end is delivered from the event loop, once the reply's signals are done.
    QMetaObject::invokeMethod(
        m_manager,
        [this, t] {
            if (m_transfer.get() != t)
                return;
            std::unique_ptr<TTransfer> ended = std::move(m_transfer);
            const TDoneEvent done = std::move(ended->done);
            const THttpReply outcome = ended->result;
            ended.reset();
            if (done)
                done(outcome);
        },
        Qt::QueuedConnection);
}
