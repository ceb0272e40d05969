#pragma once
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// How a request is made: the settings every request of a client shares.
struct THttpOptions
{
    // Until the connection stands and the request is sent.
    int connectTimeoutMs = 10000;
    // The longest wait for the next bytes once the request is sent.
    int idleTimeoutMs = 30000;
    QByteArray accept = "text/html, */*";
    QByteArray userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    // No proxy unless one is given.
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    // A blocking call excludes user input while it waits; a window that offers a
    // Cancel button during the transfer lets it through.
    bool allowUserInput = false;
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

// What came back. A request that got no answer (refused connection, time-out,
// abort) has statusCode 0 and the reason in statusText.
struct THttpReply
{
    bool ok = false;    // a 2xx answer whose body arrived whole and was stored
    int statusCode = 0; // the HTTP status, 0 when there was no answer
    QString statusText; // the server's reason phrase, else what went wrong
    bool timedOut = false;
    bool aborted = false;
    qint64 bytes = 0;    // body bytes received
    QByteArray location; // the Location header of a redirect (never followed)
};

// A blocking HTTP client: each call runs a local event loop until the transfer
// ends. Redirects are never followed (a 3xx answer is a failed request), every
// request has the connect and idle time-outs of its options, and abort() (from
// a handler running inside the call) ends the transfer at once.
class THttpClient
{
public:
    using TBeginEvent = std::function<void(qint64 max)>; // 0 when the size is unknown
    using TProgressEvent = std::function<void(qint64 count)>;
    using TEndEvent = std::function<void()>;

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
    // "HTTP 200 OK", "Disconnected"), for a debug log; never holds credentials.
    using TStatusEvent = std::function<void(const QString &status)>;
    TStatusEvent OnStatus;

    // GET url, writing the body into target (left open; the caller closes it).
    THttpReply Get(const QUrl &url, QIODevice *target);
    // Runs any request; the body goes into target when it is given.
    THttpReply Execute(const THttpRequest &request, QIODevice *target);

    // Ends the running transfer (its reply says aborted); harmless when none runs.
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

private:
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    bool m_abortRequested = false;
};
