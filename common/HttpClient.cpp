#include "HttpClient.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

THttpClient::THttpClient() : m_manager(new QNetworkAccessManager) {}

THttpClient::~THttpClient()
{
    delete m_manager;
}

THttpReply THttpClient::Get(const QUrl &url, QIODevice *target)
{
    THttpRequest request;
    request.url = url;
    return Execute(request, target);
}

void THttpClient::abort()
{
    m_abortRequested = true;
    if (m_reply)
        m_reply->abort();
}

THttpReply THttpClient::Execute(const THttpRequest &request, QIODevice *target)
{
    THttpReply result;
    m_abortRequested = false;

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setRawHeader("Accept", options.accept);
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
    QNetworkReply *reply = m_manager->sendCustomRequest(req, request.method, request.body);
    m_reply = reply;
    bool authAnswered = false;
    const QMetaObject::Connection authConnection =
        QObject::connect(m_manager, &QNetworkAccessManager::authenticationRequired, m_manager,
                         [&](QNetworkReply *asking, QAuthenticator *authenticator) {
                             // one answer: a second question means the credentials were refused
                             if (asking != reply || authAnswered || options.userName.isEmpty())
                                 return;
                             authAnswered = true;
                             authenticator->setUser(options.userName);
                             authenticator->setPassword(options.password);
                         });

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool begun = false;
    bool writeFailed = false;
    QString writeError;

    auto restartIdle = [&] { timer.start(options.idleTimeoutMs); };
    auto begin = [&] {
        if (begun)
            return;
        begun = true;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 max = length.isValid() ? length.toLongLong() : 0;
        if (OnWorkBegin)
            OnWorkBegin(max);
    };

    QObject::connect(reply, &QNetworkReply::requestSent, &loop, restartIdle);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64 total) {
        restartIdle();
        if (OnUpload && total > 0)
            OnUpload(sent, total);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        restartIdle();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        status(QStringLiteral("HTTP %1 %2")
                   .arg(code)
                   .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                            .toString()
                            .trimmed()));
        if (code >= 200 && code < 300)
            begin();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        restartIdle();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray chunk = reply->readAll();
        if (code < 200 || code >= 300 || writeFailed)
            return; // an error page is not the body asked for
        begin();
        if (target && target->write(chunk) != chunk.size()) {
            writeFailed = true;
            writeError = target->errorString();
            reply->abort();
            return;
        }
        result.bytes += chunk.size();
        if (OnWork)
            OnWork(result.bytes);
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        reply->abort();
    });

    timer.start(options.connectTimeoutMs);
    if (!reply->isFinished())
        loop.exec(options.allowUserInput ? QEventLoop::AllEvents
                                         : QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    result.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.location = reply->rawHeader("Location");
    const QNetworkReply::NetworkError error = reply->error();
    result.aborted = m_abortRequested;
    if (result.timedOut) {
        result.statusCode = 0;
        result.statusText = QStringLiteral("Read timed out.");
    } else if (result.aborted) {
        result.statusText = QStringLiteral("Transfer cancelled.");
    } else if (writeFailed) {
        result.statusText = writeError;
    } else if (result.statusCode != 0) {
        result.statusText =
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        if (error != QNetworkReply::NoError && result.statusCode >= 200 && result.statusCode < 300)
            result.statusText = reply->errorString(); // the body was cut short
    } else {
        result.statusText = reply->errorString();
    }
    result.ok = !result.timedOut && !result.aborted && !writeFailed &&
                error == QNetworkReply::NoError && result.statusCode >= 200 &&
                result.statusCode < 300;
    if (begun && OnWorkEnd)
        OnWorkEnd();
    QObject::disconnect(authConnection);
    status(QStringLiteral("Disconnected"));

    m_reply = nullptr;
    delete reply;
    return result;
}
