#include "HttpClient.h"

#include "LogFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include <curl/curl.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace {
const QString kCutChunked = QStringLiteral("The answer ended before its last part.");
const QString kMalformed = QStringLiteral("The answer is not well formed.");
const QString kPartial = QStringLiteral("The answer holds only a part of what was asked for.");
// The most of a 401 or 407 page read past before the question is answered.
constexpr curl_off_t kQuestionPageLimit = 1024 * 1024;

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The comma-separated items of every header line of that name, trimmed.
QList<QByteArray> headerItems(const QList<QPair<QByteArray, QByteArray>> &headers,
                              const QByteArray &name)
{
    QList<QByteArray> items;
    for (const auto &h : headers)
        if (sameName(h.first, name))
            for (const QByteArray &item : h.second.split(','))
                items << item.trimmed();
    return items;
}

bool allDigits(const QByteArray &text)
{
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The server's reason phrase as it is shown: its control characters written out.
QString reasonText(const QByteArray &reason)
{
    return TLogFile::OneLine(QString::fromLatin1(reason));
}

// libcurl's own set-up, once a process (never undone: it lasts as long as the process).
bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

bool curlHasTls()
{
    const curl_version_info_data *info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0;
}
} // namespace

// The state of one transfer; freed when its end has been delivered.
struct THttpClient::TTransfer
{
    quint64 serial = 0; // which of the client's transfers it is
    QIODevice *target = nullptr;
    TDoneEvent done;
    THttpRequest request;
    THttpReply result;
    CURL *easy = nullptr;
    curl_slist *headerLines = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    QByteArray address; // the address as libcurl is given it
    QByteArray proxyAddress;
    QTimer idle; // the read time-out, from the moment the request goes out
    QElapsedTimer clock;
    QString timeoutText;
    bool connected = false; // the request is going out: the read time-out applies
    bool begun = false;
    bool writeFailed = false;
    QString writeError;
    bool finished = false;
    // The transfer is to end: libcurl's callbacks refuse to go on, and the end is
    // taken when libcurl returns.
    bool stopping = false;
    CURLcode code = CURLE_OK;
    bool curlDone = false;
    curl_off_t uploaded = -1;
    // the proxy's question for credentials in another way than Basic: the
    // request is made again once, answering it in the way the proxy offers
    long proxyAuth = 0;

    // the answer as its header lines come (again for each answer of the exchange:
    // an interim 1xx, a question for credentials, the real one)
    bool inHead = false;
    bool headersDone = false; // the last answer's header lines have all come
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 announced = -1; // the announced body length, -1 when none
    bool chunked = false;
    bool errorPage = false; // the body of an answer that is not 2xx: never kept
    QString failure;        // what is wrong with the answer, when something is

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (sameName(h.first, name))
                return h.second;
        return QByteArray();
    }
};

// libcurl's multi handle, run from the event loop: a notifier watches each socket
// libcurl names, a timer stands for the time-out it asks for. libcurl is never
// entered again from within one of its callbacks: a handler that lets events
// through (a status line shown at once) holds the notifiers and the timer until
// libcurl has returned.
struct THttpClient::TEngine
{
    struct TWatch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
        int what = CURL_POLL_NONE;
    };

    THttpClient *client = nullptr;
    CURLM *multi = nullptr;
    CURLSH *share = nullptr; // the cookies of the client's requests
    QTimer timer;
    QHash<curl_socket_t, TWatch> watches;
    int depth = 0;     // calls into libcurl under way
    bool held = false; // a notifier or the timer fired meanwhile
    bool driving = false;

    explicit TEngine(THttpClient *owner) : client(owner)
    {
        multi = curl_multi_init();
        share = curl_share_init();
        if (share)
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        if (multi) {
            curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &TEngine::onSocket);
            curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
            curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &TEngine::onTimer);
            curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        }
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, client->m_owner,
                         [this] { drive(CURL_SOCKET_TIMEOUT, 0); });
    }

    ~TEngine()
    {
        timer.stop();
        if (multi)
            curl_multi_cleanup(multi);
        if (share)
            curl_share_cleanup(share);
        for (const TWatch &w : std::as_const(watches)) {
            delete w.read;
            delete w.write;
        }
    }

    static int onSocket(CURL *, curl_socket_t socket, int what, void *self, void *)
    {
        static_cast<TEngine *>(self)->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM *, long ms, void *self)
    {
        auto *engine = static_cast<TEngine *>(self);
        if (ms < 0)
            engine->timer.stop();
        else
            engine->timer.start(int(qMin<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }

    void watch(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            const TWatch w = watches.take(socket);
            // it may be the notifier whose signal is running: freed from the event loop
            for (QSocketNotifier *n : {w.read, w.write})
                if (n) {
                    n->setEnabled(false);
                    n->disconnect();
                    n->deleteLater();
                }
            return;
        }
        TWatch &w = watches[socket];
        w.what = what;
        const auto make = [this, socket](QSocketNotifier::Type type, int mask) {
            auto *n = new QSocketNotifier(qintptr(socket), type, client->m_owner);
            QObject::connect(n, &QSocketNotifier::activated, client->m_owner,
                             [this, socket, mask, n] {
                                 if (mask == CURL_CSELECT_IN)
                                     client->bytesCame();
                                 if (depth > 0) {
                                     n->setEnabled(false);
                                     held = true;
                                     return;
                                 }
                                 drive(socket, mask);
                             });
            return n;
        };
        if (!w.read)
            w.read = make(QSocketNotifier::Read, CURL_CSELECT_IN);
        if (!w.write)
            w.write = make(QSocketNotifier::Write, CURL_CSELECT_OUT);
        enable(w);
    }

    void enable(TWatch &w)
    {
        w.read->setEnabled((w.what & CURL_POLL_IN) != 0);
        w.write->setEnabled((w.what & CURL_POLL_OUT) != 0);
    }

    // libcurl works on a socket that is ready, or on its time-out; then the
    // transfer's end is taken when it has come.
    void drive(curl_socket_t socket, int mask)
    {
        if (depth > 0) {
            held = true;
            return;
        }
        int running = 0;
        ++depth;
        curl_multi_socket_action(multi, socket, mask, &running);
        --depth;
        afterCurl();
    }

    // What waited for libcurl to return goes on.
    void afterCurl()
    {
        if (depth > 0)
            return;
        if (held) {
            held = false;
            for (TWatch &w : watches)
                enable(w);
            if (!timer.isActive())
                timer.start(0);
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            TTransfer *t = client->m_transfer.get();
            if (t && t->easy == message->easy_handle && !t->finished) {
                t->curlDone = true;
                t->code = message->data.result;
                client->finish();
                return; // the transfer and its handle are gone
            }
        }
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static int onProgress(void *self, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow);
    static int onRequestGoesOut(void *self, char *, char *, int, int);
    static void headersEnded(THttpClient *client, TTransfer *t);

    // libcurl is entered for a handler's sake (adding or removing a transfer).
    template <typename F> void call(F f)
    {
        ++depth;
        f();
        --depth;
    }
};

THttpClient::THttpClient() : m_owner(new QObject)
{
    curlReady();
    m_engine = std::make_unique<TEngine>(this);
}

THttpClient::~THttpClient()
{
    if (m_transfer) { // its end is never delivered
        m_transfer->done = nullptr;
        TTransfer *t = m_transfer.get();
        if (t->easy) {
            curl_multi_remove_handle(m_engine->multi, t->easy);
            curl_easy_cleanup(t->easy);
            t->easy = nullptr;
        }
        curl_slist_free_all(t->headerLines);
        t->headerLines = nullptr;
        m_transfer.reset();
    }
    m_engine.reset();
    delete m_owner;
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
    stop();
}

void THttpClient::status(const QString &text)
{
    if (OnStatus)
        OnStatus(text);
}

// Bytes of the answer are there to read: the read time-out starts again.
void THttpClient::bytesCame()
{
    TTransfer *t = m_transfer.get();
    if (t && t->connected && !t->finished && !t->stopping)
        t->idle.start(qMax(1, options.idleTimeoutMs));
}

// The transfer ends now, or, from within one of libcurl's callbacks, as soon as
// libcurl has returned.
void THttpClient::stop()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    t->stopping = true;
    if (m_engine->depth == 0)
        finish();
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
    t->serial = ++m_serial;
    t->target = target;
    t->done = std::move(done);
    t->request = request;
    t->clock.start();

    const QUrl &url = request.url;
    status(QStringLiteral("Connecting to ") + url.host() +
           (url.port() > 0 ? QLatin1Char(':') + QString::number(url.port()) : QString()));

    t->idle.setSingleShot(true);
    QObject::connect(&t->idle, &QTimer::timeout, m_owner, [this, t] {
        if (m_transfer.get() != t || t->finished)
            return;
        t->result.timedOut = true;
        t->timeoutText = QStringLiteral("Read timed out.");
        stop();
    });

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
    if (!curlReady() || !m_engine->multi || !m_engine->share) {
        t->failure = QStringLiteral("The HTTP library could not be set up.");
        finish();
        return;
    }
    if (scheme == QLatin1String("https") && !curlHasTls()) {
        t->failure = QStringLiteral("Secure connections are not available.");
        finish();
        return;
    }
    if (!startCurl(t))
        finish();
}

// The handle for the request, with every setting the client promises, added to
// the multi handle; false (with the reason) when libcurl refuses a setting.
bool THttpClient::startCurl(TTransfer *t)
{
    CURL *easy = curl_easy_init();
    if (!easy) {
        t->failure = QStringLiteral("The HTTP library could not be set up.");
        return false;
    }
    t->easy = easy;
    const THttpRequest &request = t->request;
    CURLcode rc = CURLE_OK;
    const auto set = [&rc, easy](CURLoption option, auto value) {
        if (rc == CURLE_OK)
            rc = curl_easy_setopt(easy, option, value);
    };
    t->address = request.url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    set(CURLOPT_URL, t->address.constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_ERRORBUFFER, t->error);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PRIVATE, static_cast<void *>(t));

    // one request a connection; a 3xx is the answer, never followed
    set(CURLOPT_FORBID_REUSE, 1L);
    set(CURLOPT_FRESH_CONNECT, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);

    // the time-outs: connect and overall by libcurl, the read time-out by our timer
    set(CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, options.connectTimeoutMs)));
    if (options.deadlineMs > 0)
        set(CURLOPT_TIMEOUT_MS, long(options.deadlineMs));
    set(CURLOPT_PREREQFUNCTION, &TEngine::onRequestGoesOut);
    set(CURLOPT_PREREQDATA, static_cast<void *>(this));

    // the size limit is the body's, judged once a 2xx answer's headers have come
    // (headersEnded, onWrite): libcurl's own would refuse an error page too

    // the body and the headers as they come, and the progress both ways
    set(CURLOPT_HEADERFUNCTION, &TEngine::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void *>(this));
    set(CURLOPT_WRITEFUNCTION, &TEngine::onWrite);
    set(CURLOPT_WRITEDATA, static_cast<void *>(this));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &TEngine::onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void *>(this));
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // the body as it is sent: no content decoding, no transfer decoding but chunked
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);

    // cookies: kept in memory for the client's requests, never read from or
    // written to a file
    set(CURLOPT_SHARE, m_engine->share);
    set(CURLOPT_COOKIEFILE, "");

    // TLS: the peer and its name are verified, against the given certificates
    // when there are some
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caCertificates.isEmpty()) {
        curl_blob blob{const_cast<char *>(options.caCertificates.constData()),
                       size_t(options.caCertificates.size()), CURL_BLOB_COPY};
        set(CURLOPT_CAINFO_BLOB, &blob);
    }

    // the server's question for credentials: Basic or Digest, answered once,
    // never sent unasked (two methods: libcurl waits for the question)
    if (!options.userName.isEmpty()) {
        set(CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        set(CURLOPT_USERNAME, options.userName.toUtf8().constData());
        set(CURLOPT_PASSWORD, options.password.toUtf8().constData());
    }

    // the proxy of the options, never one of the environment
    const QNetworkProxy &proxy = options.proxy;
    if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
        QUrl address;
        address.setScheme(proxy.type() == QNetworkProxy::HttpProxy ? QStringLiteral("http")
                                                                   : QStringLiteral("socks5h"));
        address.setHost(proxy.hostName());
        address.setPort(proxy.port() > 0 ? proxy.port() : 80);
        t->proxyAddress = address.toEncoded();
        set(CURLOPT_PROXY, t->proxyAddress.constData());
        set(CURLOPT_NOPROXY, "");
        if (!proxy.user().isEmpty()) {
            // sent with the first request, as a proxy that wants them expects
            set(CURLOPT_PROXYAUTH, t->proxyAuth != 0 ? t->proxyAuth : long(CURLAUTH_BASIC));
            set(CURLOPT_PROXYUSERNAME, proxy.user().toUtf8().constData());
            set(CURLOPT_PROXYPASSWORD, proxy.password().toUtf8().constData());
        }
    } else {
        set(CURLOPT_PROXY, "");
    }

    // the request
    const QByteArray method = request.method.toUpper();
    const bool hasBody =
        !request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.constData());
        if (method != "POST")
            set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    } else {
        set(CURLOPT_HTTPGET, 1L);
        if (method != "GET")
            set(CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    QList<QPair<QByteArray, QByteArray>> lines{{"Accept", options.accept},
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
    lines.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    for (const auto &line : lines)
        t->headerLines =
            curl_slist_append(t->headerLines, (line.first + ": " + line.second).constData());
    // no content type of libcurl's own, and the body goes out without waiting
    // for a "100 Continue"
    bool typed = false;
    for (const auto &line : lines)
        typed = typed || sameName(line.first, "Content-Type");
    if (!typed)
        t->headerLines = curl_slist_append(t->headerLines, "Content-Type:");
    t->headerLines = curl_slist_append(t->headerLines, "Expect:");
    set(CURLOPT_HTTPHEADER, t->headerLines);

    if (rc != CURLE_OK) {
        t->failure = QString::fromUtf8(curl_easy_strerror(rc));
        return false;
    }
    CURLMcode added = CURLM_OK;
    m_engine->call([&] { added = curl_multi_add_handle(m_engine->multi, easy); });
    if (added != CURLM_OK) {
        t->failure = QString::fromUtf8(curl_multi_strerror(added));
        return false;
    }
    return true;
}

// The request is going out on a connection that stands: from here the read
// time-out applies.
int THttpClient::TEngine::onRequestGoesOut(void *self, char *, char *, int, int)
{
    auto *client = static_cast<THttpClient *>(self);
    TTransfer *t = client->m_transfer.get();
    if (!t || t->stopping)
        return CURL_PREREQFUNC_ABORT;
    t->connected = true;
    t->idle.start(qMax(1, client->options.idleTimeoutMs));
    return CURL_PREREQFUNC_OK;
}

// The answer's header lines, one by one, for each answer of the exchange (an
// interim 1xx, a question for credentials, the real one), then any trailer lines
// of a chunked body.
size_t THttpClient::TEngine::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<THttpClient *>(self);
    TTransfer *t = client->m_transfer.get();
    const size_t n = size * count;
    if (!t || t->stopping)
        return 0;
    if (t->connected)
        t->idle.start(qMax(1, client->options.idleTimeoutMs));
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        bool number = false;
        const int code = parts.value(1).toInt(&number);
        if (!number || code < 100 || code > 999) {
            t->failure = kMalformed;
            client->stop();
            return 0;
        }
        t->status = code;
        t->reason = line.mid(parts.value(0).size() + 1 + parts.value(1).size()).trimmed();
        t->headers.clear();
        t->headersDone = false;
        t->inHead = true;
        return n;
    }
    if (!t->inHead)
        return n; // trailer lines after a chunked body: not needed
    if (line.isEmpty()) {
        t->inHead = false;
        if (t->status >= 200)
            headersEnded(client, t);
        return t->stopping ? 0 : n;
    }
    if ((line.startsWith(' ') || line.startsWith('\t')) && !t->headers.isEmpty()) {
        t->headers.last().second += ' ' + line.trimmed();
        return n;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        t->failure = kMalformed;
        client->stop();
        return 0;
    }
    t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return n;
}

// The header lines of an answer have all come: its framing is judged, and the
// read of a 2xx answer begins.
void THttpClient::TEngine::headersEnded(THttpClient *client, TTransfer *t)
{
    t->headersDone = true;
    t->announced = -1;
    t->chunked = false;
    client->status(QStringLiteral("HTTP %1 %2").arg(t->status).arg(reasonText(t->reason)));
    // a status handler that lets events through may have seen the transfer end
    if (t->stopping || t->status < 200 || t->status >= 300)
        return;

    const QList<QByteArray> codings = headerItems(t->headers, "Transfer-Encoding");
    const QList<QByteArray> lengths = headerItems(t->headers, "Content-Length");
    const QList<QByteArray> contentCodings = headerItems(t->headers, "Content-Encoding");
    QString wrong;
    if (!codings.isEmpty()) {
        // chunked alone: no other transfer coding was asked for, and a length
        // beside it makes the end of the answer ambiguous
        if (codings.size() != 1 || codings.first().compare("chunked", Qt::CaseInsensitive) != 0 ||
            !lengths.isEmpty())
            wrong = kMalformed;
        t->chunked = true;
    } else if (!lengths.isEmpty()) {
        for (const QByteArray &length : lengths)
            if (!allDigits(length) || length.toLongLong() != lengths.first().toLongLong())
                wrong = kMalformed;
        if (wrong.isEmpty())
            t->announced = lengths.first().toLongLong();
    }
    for (const QByteArray &coding : contentCodings)
        if (!coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0)
            wrong = QStringLiteral("The answer is in a coding that was not asked for (%1).")
                        .arg(QString::fromLatin1(coding));
    if (wrong.isEmpty() && t->status == 206)
        wrong = kPartial;
    if (!wrong.isEmpty()) {
        t->failure = wrong;
        client->stop();
        return;
    }
    const qint64 limit = client->options.maxReplyBytes;
    if (limit > 0 && t->announced > limit) {
        t->result.tooLarge = true;
        client->stop();
        return;
    }
    t->begun = true;
    if (client->OnWorkBegin)
        client->OnWorkBegin(qMax<qint64>(0, t->announced));
}

// Body bytes: those of a 2xx answer kept while within the limit and written to
// the target; an error page is not the body asked for, and ends the reading.
size_t THttpClient::TEngine::onWrite(char *data, size_t size, size_t count, void *self)
{
    auto *client = static_cast<THttpClient *>(self);
    TTransfer *t = client->m_transfer.get();
    const size_t n = size * count;
    if (!t || t->stopping)
        return 0;
    if (!t->headersDone || t->status < 200 || t->status >= 300) {
        t->errorPage = true;
        return 0;
    }
    t->idle.start(qMax(1, client->options.idleTimeoutMs));
    const qint64 limit = client->options.maxReplyBytes;
    if (limit > 0 && t->result.bytes + qint64(n) > limit) {
        t->result.tooLarge = true;
        client->stop();
        return 0;
    }
    if (t->target && t->target->write(data, qint64(n)) != qint64(n)) {
        t->writeFailed = true;
        t->writeError = t->target->errorString();
        client->stop();
        return 0;
    }
    t->result.bytes += qint64(n);
    if (client->OnWork)
        client->OnWork(t->result.bytes);
    return t->stopping ? 0 : n;
}

// The request body going out; any handler may end the transfer meanwhile.
int THttpClient::TEngine::onProgress(void *self, curl_off_t, curl_off_t dlNow, curl_off_t,
                                     curl_off_t ulNow)
{
    auto *client = static_cast<THttpClient *>(self);
    TTransfer *t = client->m_transfer.get();
    if (!t || t->stopping)
        return 1;
    if (ulNow != t->uploaded && !t->request.body.isEmpty() && t->uploaded >= 0 && ulNow > 0) {
        t->idle.start(qMax(1, client->options.idleTimeoutMs));
        if (client->OnUpload)
            client->OnUpload(qBound<qint64>(0, qint64(ulNow), t->request.body.size()),
                             t->request.body.size());
    }
    t->uploaded = ulNow;
    // the page of a question for credentials, which libcurl reads past before it
    // asks again: read up to a bound, then the exchange ends with the question's
    // status
    if (t->headersDone && (t->status < 200 || t->status >= 300) && dlNow > kQuestionPageLimit)
        client->stop();
    return t->stopping ? 1 : 0;
}

// A proxy that refused the Basic credentials and asks for Digest, NTLM or
// Negotiate is asked again, once, in its way (libcurl first asks which it takes).
bool THttpClient::askProxyAgain(TTransfer *t)
{
    if (!t->easy || !t->curlDone || t->stopping || t->proxyAuth != 0 ||
        options.proxy.user().isEmpty())
        return false;
    long code = 0, connectCode = 0, offered = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_getinfo(t->easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    curl_easy_getinfo(t->easy, CURLINFO_PROXYAUTH_AVAIL, &offered);
    const long others = offered & long(CURLAUTH_DIGEST | CURLAUTH_NTLM | CURLAUTH_NEGOTIATE);
    if ((code != 407 && connectCode != 407) || others == 0)
        return false;
    m_engine->call([&] {
        curl_multi_remove_handle(m_engine->multi, t->easy);
        curl_easy_cleanup(t->easy);
    });
    t->easy = nullptr;
    curl_slist_free_all(t->headerLines);
    t->headerLines = nullptr;
    t->proxyAuth = others;
    t->curlDone = false;
    t->code = CURLE_OK;
    t->error[0] = 0;
    t->connected = false;
    t->uploaded = -1;
    t->inHead = false;
    t->headersDone = false;
    t->status = 0;
    t->reason.clear();
    t->headers.clear();
    t->announced = -1;
    t->chunked = false;
    t->errorPage = false;
    t->failure.clear();
    if (startCurl(t))
        return true;
    return false; // ends with the reason startCurl gave
}

void THttpClient::finish()
{
    TTransfer *t = m_transfer.get();
    if (!t || t->finished)
        return;
    if (askProxyAgain(t))
        return;
    t->finished = true;
    t->idle.stop();
    long osError = 0;
    if (t->easy)
        curl_easy_getinfo(t->easy, CURLINFO_OS_ERRNO, &osError);
    if (t->easy) {
        m_engine->call([&] {
            curl_multi_remove_handle(m_engine->multi, t->easy);
            curl_easy_cleanup(t->easy);
        });
        t->easy = nullptr;
        m_engine->afterCurl();
    }
    curl_slist_free_all(t->headerLines);
    t->headerLines = nullptr;
    THttpReply &result = t->result;

    const CURLcode code = t->curlDone ? t->code : CURLE_OK;
    // libcurl's own time-outs: the connect one, or the whole exchange's
    if (code == CURLE_OPERATION_TIMEDOUT && !result.timedOut && !result.aborted) {
        result.timedOut = true;
        const bool overall = options.deadlineMs > 0 && t->clock.elapsed() >= options.deadlineMs;
        t->timeoutText = overall || t->connected
                             ? QStringLiteral("The exchange took longer than %1 s.")
                                   .arg(QString::number(options.deadlineMs / 1000.0))
                             : QStringLiteral("Connect timed out.");
    }

    result.statusCode = t->headersDone ? t->status : 0;
    result.location = t->headersDone ? t->header("Location") : QByteArray();
    const bool success = result.statusCode >= 200 && result.statusCode < 300;
    // the whole answer came when libcurl ended without an error, or when it was
    // stopped at the first byte of an error page
    const bool whole = t->curlDone && !t->stopping &&
                       (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t->errorPage));
    QString failure = t->failure;
    if (failure.isEmpty() && !whole && !t->stopping && t->curlDone) {
        if (code == CURLE_PARTIAL_FILE && t->chunked)
            failure = kCutChunked;
        else if (code == CURLE_PARTIAL_FILE && t->announced >= 0)
            failure = QString(); // said below, with the counts
        else if (t->headersDone && t->chunked &&
                 (code == CURLE_RECV_ERROR || code == CURLE_WEIRD_SERVER_REPLY))
            failure = kMalformed; // the chunked coding is broken
        else if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL ||
                 code == CURLE_BAD_CONTENT_ENCODING)
            failure = kMalformed;
        else if (code == CURLE_OUT_OF_MEMORY && t->connected && (!t->headersDone || t->chunked))
            failure = kMalformed; // a status, header or trailer line longer than libcurl takes
        else if (code == CURLE_COULDNT_CONNECT || code == CURLE_RECV_ERROR ||
                 code == CURLE_SEND_ERROR) {
            // the system's reason ("Connection refused") where there is one
            failure = osError != 0  ? QString::fromLocal8Bit(std::strerror(int(osError)))
                      : t->error[0] ? QString::fromUtf8(t->error)
                                    : QString::fromUtf8(curl_easy_strerror(code));
        } else if (code == CURLE_GOT_NOTHING)
            failure = QStringLiteral("Connection closed");
        else
            failure = t->error[0] ? QString::fromUtf8(t->error)
                                  : QString::fromUtf8(curl_easy_strerror(code));
    }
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
        result.statusText = reasonText(t->reason);
        if (success && t->announced >= 0 && result.bytes != t->announced &&
            t->request.method != "HEAD" && failure.isEmpty()) {
            // a body shorter than announced is not the answer
            result.cutShort = true;
            result.statusText = QStringLiteral("The answer ended after %1 of its %2 bytes.")
                                    .arg(result.bytes)
                                    .arg(t->announced);
        } else if (success && (!failure.isEmpty() || !whole)) {
            result.cutShort = true;
            result.statusText = failure.isEmpty() ? kCutChunked : failure;
        }
    } else {
        result.statusText = failure.isEmpty() ? QStringLiteral("Connection closed") : failure;
    }
    result.ok = !result.timedOut && !result.aborted && !result.tooLarge && !result.cutShort &&
                !t->writeFailed && failure.isEmpty() && whole && success;

    if (t->begun && OnWorkEnd)
        OnWorkEnd();
    status(QStringLiteral("Disconnected"));

    // The end is delivered from the event loop, once libcurl's calls are done.
    QMetaObject::invokeMethod(
        m_owner, [this, serial = t->serial] { deliverEnd(serial); }, Qt::QueuedConnection);
}

// The end of a transfer goes to its handler.
void THttpClient::deliverEnd(quint64 serial)
{
    // (a transfer started meanwhile may have the ended one's address, never its number)
    if (!m_transfer || m_transfer->serial != serial)
        return;
    std::unique_ptr<TTransfer> ended = std::move(m_transfer);
    const TDoneEvent done = std::move(ended->done);
    const THttpReply outcome = ended->result;
    ended.reset();
    if (done)
        done(outcome);
}
