#include "HttpClient.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QTcpServer>
#include <QtTest>

using TMode = TTestHttpServer::TMode;

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    void transfers_data();
    void transfers();
    void sendsTheRequestSettings();
    void postSendsItsBodyAndHeaders();
    void redirectIsNotFollowed();
    void refusedConnectionHasNoStatus();
    void stallEndsAtTheIdleTimeout();
    void abortFromAHandlerEndsTheTransfer();
};

static QByteArray payload(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

void TestHttpClient::transfers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("beginMax");    // -1: no begin event
    QTest::addColumn<QByteArray>("stored");  // what reaches the file
    QTest::addColumn<QString>("statusText"); // empty: not checked

    const QByteArray body = payload(2000);
    QTest::newRow("file") << 200 << QByteArray("OK") << int(TMode::Normal) << true << qint64(2000)
                          << body << QString("OK");
    QTest::newRow("no length") << 200 << QByteArray("OK") << int(TMode::NoLength) << true
                               << qint64(0) << body << QString();
    QTest::newRow("empty file") << 200 << QByteArray("OK") << int(TMode::Normal) << true
                                << qint64(0) << QByteArray() << QString();
    QTest::newRow("404") << 404 << QByteArray("Not Found") << int(TMode::Normal) << false
                         << qint64(-1) << QByteArray() << QString("Not Found");
    QTest::newRow("401") << 401 << QByteArray("Unauthorized") << int(TMode::Normal) << false
                         << qint64(-1) << QByteArray() << QString("Unauthorized");
    QTest::newRow("500") << 500 << QByteArray("Internal Server Error") << int(TMode::Normal)
                         << false << qint64(-1) << QByteArray() << QString("Internal Server Error");
    QTest::newRow("dropped half way") << 200 << QByteArray("OK") << int(TMode::Drop) << false
                                      << qint64(2000) << body.left(700) << QString();
}

void TestHttpClient::transfers()
{
    QFETCH(int, code);
    QFETCH(QByteArray, reason);
    QFETCH(int, mode);
    QFETCH(bool, ok);
    QFETCH(qint64, beginMax);
    QFETCH(QByteArray, stored);
    QFETCH(QString, statusText);

    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.code = code;
    route.reason = reason;
    route.body = code == 200 ? (QString(QTest::currentDataTag()) == "empty file" ? QByteArray()
                                                                                 : payload(2000))
                             : reason;
    route.mode = TMode(mode);
    route.cutAt = 700;
    server.setRoute("/f.bin", route);

    THttpClient client;
    QList<qint64> begins, counts;
    int ends = 0;
    client.OnWorkBegin = [&](qint64 max) { begins << max; };
    client.OnWork = [&](qint64 count) { counts << count; };
    client.OnWorkEnd = [&] { ++ends; };
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/f.bin"), &target);

    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.statusCode, code);
    if (!statusText.isEmpty())
        QCOMPARE(reply.statusText, statusText);
    QCOMPARE(target.data(), stored);
    QCOMPARE(reply.bytes, qint64(stored.size()));
    if (beginMax < 0) {
        QVERIFY(begins.isEmpty());
        QCOMPARE(ends, 0);
    } else {
        QCOMPARE(begins, QList<qint64>{beginMax});
        QCOMPARE(ends, 1);
        QCOMPARE(counts.value(counts.size() - 1, 0), qint64(stored.size()));
    }
}

void TestHttpClient::sendsTheRequestSettings()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    server.setFile("/a", "x");
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    QVERIFY(client.Get(server.url("/a"), &target).ok);
    QCOMPARE(server.requests().size(), 1);
    const auto &r = server.requests().first();
    QCOMPARE(r.method, QByteArray("GET"));
    QCOMPARE(r.header("Accept"), QByteArray("text/html, */*"));
    QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
}

void TestHttpClient::postSendsItsBodyAndHeaders()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    server.setFile("/receive", "received");
    THttpClient client;
    THttpRequest request;
    request.method = "POST";
    request.url = server.url("/receive");
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    request.body = QByteArray(5000, 'p');
    QBuffer reply;
    reply.open(QIODevice::WriteOnly);
    QVERIFY(client.Execute(request, &reply).ok);
    QCOMPARE(reply.data(), QByteArray("received"));
    const auto &r = server.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.body, request.body);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/octet-stream"));
}

void TestHttpClient::redirectIsNotFollowed()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute moved;
    moved.code = 302;
    moved.reason = "Found";
    moved.headers.append({"Location", server.url("/b").toEncoded()});
    server.setRoute("/a", moved);
    server.setFile("/b", "elsewhere");
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/a"), &target);
    QVERIFY(!reply.ok);
    QCOMPARE(reply.statusCode, 302);
    QCOMPARE(reply.location, server.url("/b").toEncoded());
    QCOMPARE(server.requestedPaths(), QList<QByteArray>{"/a"});
    QVERIFY(target.data().isEmpty());
}

void TestHttpClient::refusedConnectionHasNoStatus()
{
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply =
        client.Get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)), &target);
    QVERIFY(!reply.ok);
    QCOMPARE(reply.statusCode, 0);
    QVERIFY(!reply.statusText.isEmpty());
    QVERIFY(!reply.timedOut);
}

void TestHttpClient::stallEndsAtTheIdleTimeout()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.body = payload(4000);
    route.mode = TMode::Stall;
    route.cutAt = 1000;
    server.setRoute("/slow", route);
    THttpClient client;
    client.options.idleTimeoutMs = 300;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/slow"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(reply.timedOut);
    QCOMPARE(reply.statusCode, 0);
    QCOMPARE(target.data().size(), 1000);
}

void TestHttpClient::abortFromAHandlerEndsTheTransfer()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.body = payload(4000);
    route.mode = TMode::Stall;
    route.cutAt = 1000;
    server.setRoute("/slow", route);
    THttpClient client;
    client.OnWork = [&](qint64) { client.abort(); };
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/slow"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(reply.aborted);
    QVERIFY(!reply.timedOut);
    QVERIFY(!client.isRunning());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
