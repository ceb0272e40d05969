#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QIODevice;
class QObject;

// How a request is made: the settings every request of a client shares.
struct THttpOptions
{
    // Until the connection stands and the request is sent.
    int connectTimeoutMs = 10000;
    // The read time-out: the longest wait for the answer, and then for each next
    // bytes of it, once the request is sent: any byte that comes (of a header
    // line as of the body) starts the wait again.
    int idleTimeoutMs = 30000;
    // The whole exchange, from the start to the last byte of the answer,
    // however steadily the bytes come.
    int deadlineMs = 120000;
    // The largest answer body taken; a larger one (announced or sent) fails at
    // once and nothing beyond the limit is kept. It is the limit of the body
    // asked for: an answer that is not 2xx keeps its status whatever the length
    // of its page, of which no more than one read is taken (the page of a
    // question for credentials is read past, up to 1 MiB, before it is answered).
    qint64 maxReplyBytes = 64 * 1024 * 1024;
    QByteArray accept = "text/html, */*";
    QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    // No proxy unless one is given.
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // A blocking call excludes user input while it waits; a window that offers a
    // Cancel button during the transfer lets it through.
    bool allowUserInput = false;
    // The certificates (PEM) a server's TLS certificate is verified against;
    // empty: the system's.
    QByteArray caCertificates;
    // The answer to a server that asks for HTTP authentication: given once per
    // request, and only when asked (never sent unasked). Empty user: no answer.
    QString userName;
    QString password;
};

// One request: the method, the address, extra header lines and a body.
struct THttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// What came back. A request that got no whole answer (refused connection,
// time-out, abort, a body cut short or too large) has ok false, and statusCode 0
// unless the server's status line came; the reason is in statusText.
struct THttpReply
{
    bool ok = false;    // a 2xx answer whose body arrived whole and was stored
    int statusCode = 0; // the HTTP status, 0 when there was no answer
    QString statusText; // the server's reason phrase (its control characters written
                        // out), else what went wrong
    bool timedOut = false;
    bool aborted = false;
    bool tooLarge = false; // the body is larger than the options allow
    bool cutShort = false; // the body ended before its announced end
    qint64 bytes = 0;      // body bytes received
    QByteArray location;   // the Location header of a redirect (never followed)
};

// An HTTP/1.1 client on libcurl (its multi interface, driven by the caller's
// event loop), one request a connection. Besides what libcurl checks, it judges
// the answer's framing itself: a body shorter than its Content-Length, a chunked
// body without its last (empty) part, a transfer coding other than chunked,
// Content-Length values that disagree or are not numbers, a content coding that
// was not asked for, or a partial (206) answer is a failed request. Redirects
// are never followed (a 3xx answer is a failed request), every request has the
// connect, read and overall time-outs and the size limit of its options, and
// abort() ends the transfer at once. Cookies the server sets are kept in memory
// for the client's life and sent back with its later requests (never written
// anywhere). Execute blocks in a local event loop; Start runs the same transfer
// from the caller's event loop and reports its end to a handler.
class THttpClient
{
public:
    using TBeginEvent = std::function<void(qint64 max)>; // 0 when the size is unknown
    using TProgressEvent = std::function<void(qint64 count)>;
    using TEndEvent = std::function<void()>;
    using TDoneEvent = std::function<void(const THttpReply &reply)>;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    THttpOptions options;
    // A read begins (the response headers arrived), bytes so far, the read ended
    // (also when it failed after it began).
    TBeginEvent OnWorkBegin;
    TProgressEvent OnWork;
    TEndEvent OnWorkEnd;
    // The request body going out: bytes sent of the whole.
    using TUploadEvent = std::function<void(qint64 sent, qint64 total)>;
    TUploadEvent OnUpload;
    // The state of the connection in words ("Connecting to 127.0.0.1:8080",
    // "HTTP 200 OK", "Disconnected"), for a debug log; never holds credentials
    // or cookies.
    using TStatusEvent = std::function<void(const QString &status)>;
    TStatusEvent OnStatus;

    // GET url, writing the body into target (left open; the caller closes it).
    THttpReply Get(const QUrl &url, QIODevice *target);
    // Runs any request; the body goes into target when it is given.
    THttpReply Execute(const THttpRequest &request, QIODevice *target);
    // Starts the request and returns at once; done runs from the event loop when
    // the transfer has ended (never from within Start or abort, and never once
    // the client is destroyed). One transfer at a time: a running one is aborted
    // first. target must live until done runs.
    void Start(const THttpRequest &request, QIODevice *target, TDoneEvent done);

    // Ends the running transfer (its reply says aborted); harmless when none runs.
    void abort();
    bool isRunning() const { return m_transfer != nullptr; }

private:
    struct TTransfer;
    struct TEngine; // libcurl's handles and the event loop's watch on its sockets
    void status(const QString &text);
    void bytesCame();
    bool startCurl(TTransfer *t);
    bool askProxyAgain(TTransfer *t);
    void stop();
    void finish();
    void deliverEnd(quint64 serial);

    QObject *m_owner = nullptr; // the notifiers' and timers' parent
    std::unique_ptr<TTransfer> m_transfer;
    quint64 m_serial = 0; // the number of the last transfer started
    std::unique_ptr<TEngine> m_engine;
};
