#include "HttpClient.h"
#include "TestHttpServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using TMode = TTestHttpServer::TMode;

// Qt Test calls the private slots as tests. A slot whose name ends in _data fills a table first,
// and the slot of the same name without that ending then runs once for each row, reading its
// columns with QFETCH by name and type. A new column therefore has to be filled in each row and
// fetched with the very type it was added with. A failed QCOMPARE or QVERIFY leaves the slot at
// once.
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
    void cutShortIsNeverOk();
    void cutChunkedAnswerIsNeverOk_data();
    void cutChunkedAnswerIsNeverOk();
    void chunkedCoding_data();
    void chunkedCoding();
    void plainHttpThroughAProxy();
    void proxyAskingForDigestIsAnswered();
    void serverCredentials_data();
    void serverCredentials();
    void lateAnswerWaitsTheReadTimeout_data();
    void lateAnswerWaitsTheReadTimeout();
    void deadlineEndsADrip();
    void readTimeoutRestartsAtEveryByte_data();
    void readTimeoutRestartsAtEveryByte();
    void errorPageKeepsItsStatus_data();
    void errorPageKeepsItsStatus();
    void questionPageIsReadToABound();
    void sizeLimit_data();
    void sizeLimit();
    void startReportsFromTheEventLoop();
    void framing_data();
    void framing();
    void cookiesComeBackWithinTheClient();
    void tlsPeerIsVerified_data();
    void tlsPeerIsVerified();
};

namespace {
// An HTTPS server on 127.0.0.1 for one test: each connection is answered
// "secure" once its handshake is done and its request has come.
class TTlsServer : public QTcpServer
{
public:
    // Certificate and key have to be set before the first connection comes in, since each new
    // socket is given them in incomingConnection.
    QSslCertificate certificate;
    QSslKey key;
    int handshakes = 0;

protected:
    // Takes the raw descriptor itself, so that the connection becomes a QSslSocket instead of the
    // plain socket QTcpServer would make. The sockets are children of the server and go with it if
    // they are still open when the test ends.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The server's side of a handshake needs both the certificate and its key, so they are in
        // place before startServerEncryption below.
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        QObject::connect(socket, &QSslSocket::encrypted, socket, [this] { ++handshakes; });
        // readyRead tells of decrypted bytes, so it comes after the handshake. The blank line ends
        // the head of a request, and a GET has nothing after it.
        QObject::connect(socket, &QSslSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // The length of 6 is that of "secure"; change one and the other has to follow.
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure");
            // Closes only after the bytes still waiting have been written, so the answer is not
            // lost.
            socket->disconnectFromHost();
        });
        // The socket is still sending its own signal here, so it is deleted later from the event
        // loop, not at once.
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }
};

// A certificate authority of the test's own and a server certificate it signed
// for 127.0.0.1, made with the openssl tool in dir; false when it cannot.
bool makeCertificates(const QString &dir)
{
    // Runs one openssl command in dir, so the file names in its arguments can be relative. It
    // counts as done only if it ended by itself within 30 s with exit code 0; a tool that cannot
    // be started gives false as well.
    const auto openssl = [&dir](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    // The extension that names the server's address goes in through a file, which the last command
    // below reads with -extfile. It names the address alone, which is why a request to "localhost"
    // must fail the check of the name.
    QFile extensions(dir + QStringLiteral("/san.cnf"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:127.0.0.1\n");
    // Closing writes the buffered line to disk before openssl, another process, reads it.
    extensions.close();
    // Both key pairs are elliptic curve keys, which is what the QSsl::Ec in tlsPeerIsVerified
    // relies on. With -nodes the keys are written without a passphrase, so no command stops to ask
    // for one.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // The order matters: first the authority's key and self-signed certificate, then the server's
    // key and signing request, then the signing, which reads files of both earlier steps. The
    // first command that fails ends the chain.
    return openssl(QStringList{"req", "-x509"} + ec +
                   QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                               "/CN=Tallivo Test CA"}) &&
           openssl(QStringList{"req"} + ec +
                   QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj",
                               "/CN=127.0.0.1"}) &&
           openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "san.cnf"});
}

// Gives the whole file, or an empty array when it cannot be opened. The certificate or key built
// from an empty array is null, which tlsPeerIsVerified checks before it goes on.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Makes size bytes of the alphabet over and over: byte i is 'a' + i % 26, so payload(30) is a to z
// and then "abcd". Because neighbouring bytes differ, a comparison with body.left(n) also shows
// bytes that were shifted or swapped, not just a wrong count. Size 0 gives an empty array.
static QByteArray payload(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

void TestHttpClient::transfers_data()
{
    // The columns code, reason and mode shape the server's answer; the others hold what the client
    // has to make of it.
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
    // Without an announced length the begin event carries 0, the same value as for a file that is
    // really empty in the next row. A handler cannot tell the two apart by it.
    QTest::newRow("no length") << 200 << QByteArray("OK") << int(TMode::NoLength) << true
                               << qint64(0) << body << QString();
    QTest::newRow("empty file") << 200 << QByteArray("OK") << int(TMode::Normal) << true
                                << qint64(0) << QByteArray() << QString();
    // For an error status the client keeps the page to itself: no begin event, nothing in the
    // target, and the reason phrase as the text.
    QTest::newRow("404") << 404 << QByteArray("Not Found") << int(TMode::Normal) << false
                         << qint64(-1) << QByteArray() << QString("Not Found");
    QTest::newRow("401") << 401 << QByteArray("Unauthorized") << int(TMode::Normal) << false
                         << qint64(-1) << QByteArray() << QString("Unauthorized");
    QTest::newRow("500") << 500 << QByteArray("Internal Server Error") << int(TMode::Normal)
                         << false << qint64(-1) << QByteArray() << QString("Internal Server Error");
    QTest::newRow("a reason with control characters")
        << 500 << QByteArray("Bad\x1b[2J\x7fGate") << int(TMode::Normal) << false << qint64(-1)
        << QByteArray() << QString("Bad\\u001b[2J\\u007fGate");
    // The begin event came with the full 2000 before the connection was lost, and the 700 bytes
    // that did arrive stay in the target although the reply is not ok.
    QTest::newRow("dropped half way")
        << 200 << QByteArray("OK") << int(TMode::Drop) << false << qint64(2000) << body.left(700)
        << QString("The answer ended after 700 of its 2000 bytes.");
    // A chunked answer has no length to announce, so begin reports 0 here too, and the target gets
    // the body without the coding.
    QTest::newRow("chunked") << 200 << QByteArray("OK") << int(TMode::Chunked) << true << qint64(0)
                             << body << QString("OK");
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
    // A 200 sends the 2000 bytes, except in the row named "empty file", which is picked by its
    // tag; renaming that row would break it. Other codes send their reason as the page, so a page
    // that leaked into the target would show up against the empty stored column.
    route.body = code == 200 ? (QString(QTest::currentDataTag()) == "empty file" ? QByteArray()
                                                                                 : payload(2000))
                             : reason;
    route.mode = TMode(mode);
    // Belongs to the row "dropped half way", whose stored bytes and message both count on 700.
    route.cutAt = 700;
    server.setRoute("/f.bin", route);

    THttpClient client;
    QList<qint64> begins, counts;
    int ends = 0;
    // The handlers have to be set before Get, which returns only when the transfer is over. They
    // hold references to locals of this test, which live as long as the client is used.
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
    // A transfer that never began must not report an end either: begin and end come as a pair or
    // not at all.
    if (beginMax < 0) {
        QVERIFY(begins.isEmpty());
        QCOMPARE(ends, 0);
    } else {
        // Exactly one begin and one end, also for the answer that was dropped half way.
        QCOMPARE(begins, QList<qint64>{beginMax});
        QCOMPARE(ends, 1);
        // The last progress report has to equal what was stored. For the empty file there may be
        // no report at all: the index is then -1, and value() falls back to 0, which matches.
        QCOMPARE(counts.value(counts.size() - 1, 0), qint64(stored.size()));
    }
}

// Leaves the options untouched, so the Accept and User-Agent values below are the client's
// defaults.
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
    // 307,200 bytes, enough for the upload to be more than a trifle for the progress reports and
    // for the comparison on the server's side.
    request.body = QByteArray(300 * 1024, 'p');
    QList<QPair<qint64, qint64>> uploads;
    client.OnUpload = [&](qint64 sent, qint64 total) { uploads.append({sent, total}); };
    QBuffer reply;
    reply.open(QIODevice::WriteOnly);
    QVERIFY(client.Execute(request, &reply).ok);
    // the body's progress as it goes out, up to the whole
    QVERIFY(!uploads.isEmpty());
    // The last report has both numbers at 307,200: all sent, of a total known from the body's
    // size.
    QCOMPARE(uploads.last(), qMakePair(request.body.size(), request.body.size()));
    // Each report has to be strictly higher than the one before, so the same count reported twice
    // fails as well.
    for (qsizetype i = 1; i < uploads.size(); ++i)
        QVERIFY(uploads.at(i).first > uploads.at(i - 1).first);
    QCOMPARE(reply.data(), QByteArray("received"));
    const auto &r = server.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.body, request.body);
    QCOMPARE(r.header("Content-Type"), QByteArray("application/octet-stream"));
}

// The client hands a redirect back to the caller: not ok, status 302 and the address in location.
// The second route exists so that following it would succeed and be seen, in requestedPaths and in
// the target.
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
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // this block, which leaves a port number that nobody listens on.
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
    // No answer came, so there is no HTTP status to report; 0 stands for that, and the text has to
    // say what happened. A refusal is not a time-out.
    QCOMPARE(reply.statusCode, 0);
    QVERIFY(!reply.statusText.isEmpty());
    QVERIFY(!reply.timedOut);
}

// The server sends 1000 of 4000 bytes and falls silent with the connection open, so nothing but
// the idle time-out of 300 ms can end the exchange.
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
    // The head had arrived, as the 1000 stored bytes show, but a reply that timed out still gives
    // status 0. The bytes received before the silence stay in the target.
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
    // abort() is called from inside the client's own handler while Get is still on the stack. Get
    // then has to return by itself with the client at rest. The stalled route makes sure that the
    // answer cannot simply finish first.
    client.OnWork = [&](qint64) { client.abort(); };
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/slow"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(reply.aborted);
    QVERIFY(!reply.timedOut);
    QVERIFY(!client.isRunning());
}

// However the close of a cut-short answer meets the reading of its last bytes,
// the reply is never taken as whole.
void TestHttpClient::cutShortIsNeverOk()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute announced;
    // 24 bytes: 11 for the first line and 13 for the second. The cut falls exactly between them,
    // so what arrives reads like a complete good answer and only the announced length shows that
    // it is not.
    announced.body = "status=ok\r\nReceipt=R-1\r\n";
    announced.mode = TMode::Drop;
    announced.cutAt = 11; // "status=ok\r\n"
    server.setRoute("/announced", announced);
    THttpClient client;
    // Whether the close is noticed before, with or after the last bytes changes from run to run,
    // so one round would prove little.
    for (int i = 0; i < 300; ++i) {
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const THttpReply reply = client.Get(server.url("/announced"), &target);
        QVERIFY2(!reply.ok, qPrintable(QStringLiteral("round %1").arg(i)));
        QVERIFY(reply.cutShort);
        QCOMPARE(reply.statusText, QStringLiteral("The answer ended after 11 of its 24 bytes."));
    }
}

void TestHttpClient::cutChunkedAnswerIsNeverOk_data()
{
    // 30 bytes in pieces of 7: "7\r\n" + 7 bytes + "\r\n" four times (12 bytes of
    // coding each), "2\r\n" + 2 bytes + "\r\n" (bytes 48 to 54), then "0\r\n\r\n"
    QTest::addColumn<qint64>("cutAt"); // bytes of the coding sent
    QTest::addColumn<int>("stored");   // body bytes they hold; -1: the whole answer
    // A negative cutAt makes the test use the uncut mode. This row shows that the same body and
    // route do succeed when nothing is missing.
    QTest::newRow("whole") << qint64(-1) << -1;
    QTest::newRow("no part at all") << qint64(0) << 0;
    // 13 is one whole part of 12 bytes and the "7" of the next size line, so just the first 7 body
    // bytes are known.
    QTest::newRow("inside a size line") << qint64(13) << 7;
    QTest::newRow("a size line without its LF") << qint64(14) << 7;
    // 19 is 12 for the first part, 3 for the size line "7\r\n" and 4 bytes of data. The target
    // holds 7 + 4 = 11: data is passed on as it comes, not part by part.
    QTest::newRow("inside the data of a part") << qint64(19) << 11;
    // 22 is 12 + 3 + 7: the data of the second part is complete and counts, though its line end is
    // missing.
    QTest::newRow("a part without its CRLF") << qint64(22) << 14;
    QTest::newRow("after a whole part") << qint64(24) << 14;
    // 4 * 12 + 7 = 55 bytes carry the whole body of 30. The missing last part is the one sign that
    // the answer was cut.
    QTest::newRow("all data, no last part") << qint64(55) << 30;
    QTest::newRow("the last part without its line end") << qint64(56) << 30;
}

// A chunked answer is whole only with its last (empty) part: however the close
// meets the reading, one cut before it is never taken as whole.
void TestHttpClient::cutChunkedAnswerIsNeverOk()
{
    QFETCH(qint64, cutAt);
    QFETCH(int, stored);
    const QByteArray body = payload(30);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.body = body;
    route.mode = cutAt < 0 ? TMode::Chunked : TMode::ChunkedCut;
    route.cutAt = cutAt;
    server.setRoute("/parts", route);
    THttpClient client;
    // Repeated for the same reason as in cutShortIsNeverOk; each round opens a new target so that
    // the stored bytes are those of one answer.
    for (int i = 0; i < 50; ++i) {
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const THttpReply reply = client.Get(server.url("/parts"), &target);
        const QByteArray round = QByteArray("round ") + QByteArray::number(i);
        // Unlike a time-out, an answer that was cut keeps the status it came with, so a caller has
        // to look at ok and not at the code alone.
        QCOMPARE(reply.statusCode, 200);
        if (stored < 0) {
            QVERIFY2(reply.ok, round.constData());
            QCOMPARE(reply.statusText, QStringLiteral("OK"));
            QCOMPARE(target.data(), body);
            continue;
        }
        QVERIFY2(!reply.ok, round.constData());
        QVERIFY(reply.cutShort);
        QCOMPARE(reply.statusText, QStringLiteral("The answer ended before its last part."));
        QCOMPARE(target.data(), body.left(stored));
        QCOMPARE(reply.bytes, qint64(stored));
    }
}

void TestHttpClient::chunkedCoding_data()
{
    QTest::addColumn<QByteArray>("coded"); // sent as it is, then the connection closes
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("stored");
    // What follows the ';' on a size line and the header line after the last part are both
    // dropped: they reach neither the target nor the verdict.
    QTest::newRow("extension and trailer")
        << QByteArray("5;name=x\r\nhello\r\n0\r\nExpires: never\r\n\r\n") << true
        << QByteArray("hello");
    // The size A is 10 in hex, the count of the digits that follow. Lines that end in LF without
    // CR are accepted.
    QTest::newRow("capital hex, bare LF")
        << QByteArray("A\n0123456789\n0\n\n") << true << QByteArray("0123456789");
    QTest::newRow("size not hex") << QByteArray("zz\r\nhello\r\n0\r\n\r\n") << false
                                  << QByteArray();
    // Three bytes are taken as the size says; then "lo" stands where the line end of the part has
    // to be, and the request fails with "hel" already stored.
    QTest::newRow("data longer than its size")
        << QByteArray("3\r\nhello\r\n0\r\n\r\n") << false << QByteArray("hel");
    // 65,536 digits and no line end. The answer must be refused as malformed, not reported as cut
    // short, so the client has to give up on the size line itself instead of waiting for its end.
    QTest::newRow("an endless size line") << QByteArray(64 * 1024, '1') << false << QByteArray();
}

// The parts of a chunked answer are read as they are written; a malformed one
// fails the request.
void TestHttpClient::chunkedCoding()
{
    QFETCH(QByteArray, coded);
    QFETCH(bool, ok);
    QFETCH(QByteArray, stored);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    // With this mode the body goes out exactly as written, and the header added below declares it
    // to be chunked. That way the test writes the coding byte by byte, errors included.
    route.mode = TMode::NoLength;
    route.headers = {{"Transfer-Encoding", "chunked"}};
    route.body = coded;
    server.setRoute("/raw", route);
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/raw"), &target);
    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.statusCode, 200);
    QCOMPARE(reply.statusText,
             ok ? QStringLiteral("OK") : QStringLiteral("The answer is not well formed."));
    QCOMPARE(target.data(), stored);
}

// Through an HTTP proxy a plain request names the whole address, with the
// proxy's credentials when it has some.
void TestHttpClient::plainHttpThroughAProxy()
{
    TTestHttpServer proxy;
    QVERIFY(proxy.start());
    // The test server plays the proxy. A proxy gets the whole address in the request line, so the
    // route's key is the full URL and not a path. The host name ends in the reserved "example" and
    // cannot be reached directly.
    proxy.setFile("http://filing.example:8080/check?id=1", "via proxy");
    THttpClient client;
    client.options.proxy =
        QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "agent", "pass");
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    // The "#part" must not be sent: the route's key does not have it, and the request would find
    // no route.
    const THttpReply reply =
        client.Get(QUrl("http://filing.example:8080/check?id=1#part"), &target);
    QVERIFY2(reply.ok, qPrintable(reply.statusText));
    QCOMPARE(target.data(), QByteArray("via proxy"));
    const auto &r = proxy.requests().first();
    // Host names the server the request is for, with its port, and not the proxy.
    QCOMPARE(r.header("Host"), QByteArray("filing.example:8080"));
    QCOMPARE(r.header("Proxy-Authorization"), "Basic " + QByteArray("agent:pass").toBase64());
}

// A proxy that asks for Digest credentials is answered in its way, with the
// proxy's user and password.
void TestHttpClient::proxyAskingForDigestIsAnswered()
{
    TTestHttpServer proxy;
    QVERIFY(proxy.start());
    TTestHttpServer::TRoute route;
    route.body = "via proxy";
    route.proxyDigestRealm = "office";
    proxy.setRoute("http://filing.example:8080/check?id=1", route);
    THttpClient client;
    client.options.proxy =
        QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.port(), "agent", "pass");
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(QUrl("http://filing.example:8080/check?id=1"), &target);
    QVERIFY2(reply.ok, qPrintable(reply.statusText));
    QCOMPARE(target.data(), QByteArray("via proxy"));

    // the answer to the question, checked as the proxy checks it
    const QByteArray answer = proxy.requests().last().header("Proxy-Authorization");
    // The last request recorded is the one that answers the proxy's question, so it has to carry
    // the Digest scheme.
    QVERIFY2(answer.startsWith("Digest "), answer.constData());
    QHash<QByteArray, QByteArray> p;
    // mid(7) skips "Digest " with its space. The user, realm and address used here hold no comma,
    // so splitting at commas keeps the name=value pairs whole.
    for (const QByteArray &part : answer.mid(7).split(',')) {
        // The first '=' is the one that ends the name; the address in uri has another in "id=1".
        const qsizetype eq = part.indexOf('=');
        QByteArray value = part.mid(eq + 1).trimmed();
        // Some values come in quotes and some, such as nc, usually without; both forms end up bare
        // in the table.
        if (value.startsWith('"'))
            value = value.mid(1, value.size() - 2);
        p.insert(part.left(eq).trimmed(), value);
    }
    QCOMPARE(p.value("username"), QByteArray("agent"));
    QCOMPARE(p.value("realm"), QByteArray("office"));
    const auto md5 = [](const QByteArray &text) {
        return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
    };
    // Works the response out again from its parts: one hash over user, realm and password, one
    // over method and address, and a third that joins them with the nonce and the client's
    // counters. Equality shows that the client used the proxy's password without the test ever
    // seeing it sent.
    const QByteArray ha1 = md5("agent:office:pass");
    // The address is taken as the client wrote it in its answer, so the test does not fix whether
    // that is the path or the full URL.
    const QByteArray ha2 = md5("GET:" + p.value("uri"));
    QCOMPARE(p.value("response"),
             md5(ha1 + ":n0nce-1:" + p.value("nc") + ':' + p.value("cnonce") + ":auth:" + ha2));
    for (const auto &r : proxy.requests())
        QVERIFY(r.header("Authorization").isEmpty()); // nothing for the server itself
}

void TestHttpClient::serverCredentials_data()
{
    QTest::addColumn<QByteArray>("scheme");
    QTest::addColumn<QString>("password"); // the options'
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("page");             // the question's page, 0: its reason phrase
    QTest::addColumn<bool>("connectionClose"); // the question says "Connection: close"
    // Two requests: the first without credentials, which the server answers with a question, and
    // the second with them.
    QTest::newRow("Basic") << QByteArray("Basic") << "secret" << 200 << 2 << 0 << true;
    // A wrong password also stops at two requests: the second 401 is final, and the same
    // credentials are not tried again.
    QTest::newRow("Basic, wrong password")
        << QByteArray("Basic") << "guess" << 401 << 2 << 0 << true;
    QTest::newRow("Digest") << QByteArray("Digest") << "secret" << 200 << 2 << 0 << true;
    QTest::newRow("Digest, wrong password")
        << QByteArray("Digest") << "guess" << 401 << 2 << 0 << true;
    // Without a user there is nothing to answer with, so the first 401 is the result.
    QTest::newRow("no user") << QByteArray("Digest") << "" << 401 << 1 << 0 << true;
    // the size limit is for the body asked for, not for the question's page
    QTest::newRow("Basic, a page over the limit")
        << QByteArray("Basic") << "secret" << 200 << 2 << 20 * 1024 << true;
    QTest::newRow("Digest, a page over the limit")
        << QByteArray("Digest") << "secret" << 200 << 2 << 20 * 1024 << true;
    // Here the page of the final 401 is over the limit as well, and the reply still has to say 401
    // and not that it was too large.
    QTest::newRow("Basic, wrong password, a page over the limit")
        << QByteArray("Basic") << "guess" << 401 << 2 << 20 * 1024 << true;
    // With the connection left open, the client has to read past the 20 KB before the second
    // request can use the same connection.
    QTest::newRow("Basic, a page over the limit, read past")
        << QByteArray("Basic") << "secret" << 200 << 2 << 20 * 1024 << false;
    QTest::newRow("Digest, a page over the limit, read past")
        << QByteArray("Digest") << "secret" << 200 << 2 << 20 * 1024 << false;
}

// A server that asks for credentials gets those of the options, once and only
// when it asks; a POST goes again whole.
void TestHttpClient::serverCredentials()
{
    QFETCH(QByteArray, scheme);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(int, requests);
    QFETCH(int, page);
    QFETCH(bool, connectionClose);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.body = "status=ok\r\n";
    (scheme == "Basic" ? route.basicAuth : route.digestAuth) = "treasurer:secret";
    route.questionPage = payload(page);
    route.connectionClose = connectionClose;
    server.setRoute("/put", route);
    THttpClient client;
    // 8192 bytes lie between the two sizes that matter: above the 11 bytes of the real answer and
    // below the page of 20,480.
    client.options.maxReplyBytes = 8 * 1024;
    // The row with no password leaves the user name unset too, so that the client has no
    // credentials at all.
    if (!password.isEmpty()) {
        client.options.userName = "treasurer";
        client.options.password = password;
    }
    THttpRequest request;
    request.method = "POST";
    request.url = server.url("/put");
    // A body of this size makes the second sending a real one: it has to start from the first byte
    // again, or the comparison of the last request's body below fails.
    request.body = QByteArray(70000, 'z');
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Execute(request, &target);
    QCOMPARE(reply.statusCode, code);
    QCOMPARE(reply.ok, code == 200);
    QVERIFY(!reply.tooLarge);
    QCOMPARE(server.requests().size(), requests);
    QVERIFY(server.requests().first().header("Authorization").isEmpty()); // never unasked
    // Checks that the answer uses the scheme the server asked for. With a single request there is
    // no answer to look at.
    if (requests > 1)
        QVERIFY(server.requests().last().header("Authorization").startsWith(scheme + ' '));
    QCOMPARE(server.requests().last().body, request.body);
    // The page of the question must not show up in the target, neither ahead of the real body nor
    // in place of it.
    QCOMPARE(target.data(), code == 200 ? QByteArray("status=ok\r\n") : QByteArray());
}

void TestHttpClient::lateAnswerWaitsTheReadTimeout_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("POST") << QByteArray("POST");
}

// Once connected, a request waits the read time-out for its answer, not the
// (shorter) connect time-out.
void TestHttpClient::lateAnswerWaitsTheReadTimeout()
{
    QFETCH(QByteArray, method);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute late;
    late.body = "status=ok\r\n";
    // 900 ms is three times the connect time-out and well below the 5000 ms read time-out, so the
    // request succeeds only if the first of them stops counting once the connection stands.
    late.delayMs = 900;
    server.setRoute("/late", late);
    THttpClient client;
    client.options.connectTimeoutMs = 300;
    client.options.idleTimeoutMs = 5000;
    THttpRequest request;
    request.method = method;
    request.url = server.url("/late");
    if (method == "POST")
        request.body = "archive";
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Execute(request, &target);
    QVERIFY2(reply.ok, qPrintable(reply.statusText));
    QCOMPARE(target.data(), QByteArray("status=ok\r\n"));

    // and the read time-out still ends an answer that does not come
    client.options.idleTimeoutMs = 300;
    // The same client now waits 300 ms for an answer that takes 3000. Options changed between two
    // requests have to count for the next one.
    late.delayMs = 3000;
    server.setRoute("/late", late);
    const THttpReply waited = client.Execute(request, &target);
    QVERIFY(!waited.ok);
    QVERIFY(waited.timedOut);
    QCOMPARE(waited.statusText, QStringLiteral("Read timed out."));
}

// A byte now and then keeps the read time-out from ending the exchange; the
// deadline ends it.
void TestHttpClient::deadlineEndsADrip()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute drip;
    // At one byte every 50 ms the 200 bytes would take about 10 s. The gaps are far below the read
    // time-out of 1000 ms, so the deadline of 1500 ms is what ends it.
    drip.body = QByteArray(200, 'd');
    drip.mode = TMode::Drip;
    drip.dripMs = 50;
    server.setRoute("/drip", drip);
    THttpClient client;
    client.options.idleTimeoutMs = 1000;
    client.options.deadlineMs = 1500;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    QElapsedTimer clock;
    clock.start();
    const THttpReply reply = client.Get(server.url("/drip"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(reply.timedOut);
    QCOMPARE(reply.statusCode, 0);
    QCOMPARE(reply.statusText, QStringLiteral("The exchange took longer than 1.5 s."));
    // About 30 bytes can come in 1.5 s. The bounds are wide on purpose, so that a slow machine
    // does not fail the test, but they still show that data was flowing and that the body was not
    // complete.
    QVERIFY(target.data().size() > 3 && target.data().size() < 200);
    // The server learns of the closed connection from its events, some time after Get has
    // returned, so the count is polled.
    QTRY_COMPARE(server.droppedByClient(), 1);
}

void TestHttpClient::readTimeoutRestartsAtEveryByte_data()
{
    QTest::addColumn<int>("dripMs");
    QTest::addColumn<bool>("ok");
    // Against a time-out of 3 s, gaps of 0.5 s are harmless however many there are, while a single
    // gap of 8 s is not.
    QTest::newRow("a byte every 0.5 s") << 500 << true;
    QTest::newRow("a silence longer than the time-out") << 8000 << false;
}

// Any byte of the answer that comes restarts the read time-out, also within a
// header line; a silence longer than it ends the exchange.
void TestHttpClient::readTimeoutRestartsAtEveryByte()
{
    QFETCH(int, dripMs);
    QFETCH(bool, ok);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.mode = TMode::RawDrip;
    // The head ends in the middle of the X-Slow line, after its name. A client that restarted its
    // clock only at complete lines would give up after 3 s, before the 4.5 s the rest of that line
    // needs.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Slow: ";
    // the header line takes 4.5 s to come whole at a byte every 0.5 s
    route.raw = head + "abcdefgh\r\n\r\nok";
    route.cutAt = head.size();
    route.dripMs = dripMs;
    server.setRoute("/slow", route);
    THttpClient client;
    client.options.idleTimeoutMs = 3000;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/slow"), &target);
    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.timedOut, !ok);
    if (ok) {
        QCOMPARE(reply.statusCode, 200);
        QCOMPARE(target.data(), QByteArray("ok"));
    } else {
        // No part of the status line is reported after a time-out, even though it had been sent at
        // the start.
        QCOMPARE(reply.statusCode, 0);
        QCOMPARE(reply.statusText, QStringLiteral("Read timed out."));
    }
}

void TestHttpClient::errorPageKeepsItsStatus_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("announced");
    // The pages are larger than the limit of 8 KB set in the test, so each row would fail as too
    // large if the limit were applied to error pages as it is to a good answer.
    QTest::newRow("404, a 20 KB page")
        << 404 << QByteArray("Not Found") << int(TMode::Normal) << qint64(20 * 1024) << true;
    QTest::newRow("500, a 20 KB page without a length")
        << 500 << QByteArray("Internal Server Error") << int(TMode::NoLength) << qint64(20 * 1024)
        << false;
    QTest::newRow("404 announcing 999,999,999 bytes")
        << 404 << QByteArray("Not Found") << int(TMode::Flood) << qint64(999999999) << true;
    QTest::newRow("503, 999,999,999 bytes without a length")
        << 503 << QByteArray("Service Unavailable") << int(TMode::Flood) << qint64(999999999)
        << false;
}

// An answer that is not 2xx says its status whatever the length of its page;
// the page is not read beyond the limit, and never kept.
void TestHttpClient::errorPageKeepsItsStatus()
{
    QFETCH(int, code);
    QFETCH(QByteArray, reason);
    QFETCH(int, mode);
    QFETCH(qint64, size);
    QFETCH(bool, announced);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.code = code;
    route.reason = reason;
    route.mode = TMode(mode);
    // The body is held to 1 MB, because the flood rows would otherwise build almost a gigabyte in
    // memory; their length goes to the server in floodBytes. The cap also keeps the value within
    // an int.
    route.body = payload(int(qMin<qint64>(size, 1024 * 1024)));
    route.floodBytes = size;
    route.floodAnnounced = announced;
    server.setRoute("/error", route);
    THttpClient client;
    client.options.maxReplyBytes = 8 * 1024;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/error"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(!reply.tooLarge);
    QCOMPARE(reply.statusCode, code);
    QCOMPARE(reply.statusText, QString::fromLatin1(reason));
    QCOMPARE(target.data(), QByteArray());
    // Checked for the floods alone: a page of 20 KB may be written whole before the client closes,
    // and then the server would not see it as dropped.
    if (mode == int(TMode::Flood)) // the client hung up long before the end
        QTRY_COMPARE(server.droppedByClient(), 1);
}

// The page of a question for credentials, which is read past before the
// question is answered, is read only up to a bound: then the exchange ends with
// the question's status.
void TestHttpClient::questionPageIsReadToABound()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute question;
    question.code = 401;
    question.reason = "Unauthorized";
    // The header is written by hand, so this route asks for credentials whatever the request
    // brings.
    question.headers = {{"WWW-Authenticate", "Basic realm=\"filing\""}};
    question.mode = TMode::Flood;
    question.floodBytes = 999999999;
    // An open connection is what gives the client a reason to read past the page; with almost a
    // gigabyte to come, it has to stop at some point.
    question.connectionClose = false;
    server.setRoute("/put", question);
    THttpClient client;
    client.options.maxReplyBytes = 8 * 1024;
    client.options.userName = "treasurer";
    client.options.password = "secret";
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/put"), &target);
    QVERIFY(!reply.ok);
    QVERIFY(!reply.tooLarge);
    QCOMPARE(reply.statusCode, 401);
    QCOMPARE(reply.statusText, QStringLiteral("Unauthorized"));
    // The client had credentials but never got to use them: no second request was made.
    QCOMPARE(server.requests().size(), 1);
    QTRY_COMPARE(server.droppedByClient(), 1);
    QCOMPARE(target.data(), QByteArray());
}

void TestHttpClient::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("ok");
    // 262,144 bytes, the same value that sizeLimit sets in the options and expects in the message.
    // The rows sit right at the edge: exactly the limit passes, one byte more fails.
    const qint64 limit = 256 * 1024;
    QTest::newRow("at the limit") << limit << true << true;
    QTest::newRow("at the limit, no length") << limit << false << true;
    QTest::newRow("announced larger") << limit + 1 << true << false;
    QTest::newRow("sent larger, no length") << limit + 1 << false << false;
    // The multiplication starts from a qint64, since 3 GB does not fit in an int. The size is also
    // beyond what a signed 32-bit count can hold.
    QTest::newRow("a flood, announced") << qint64(3) * 1024 * 1024 * 1024 << true << false;
    QTest::newRow("a flood, no length") << qint64(3) * 1024 * 1024 * 1024 << false << false;
}

// A body larger than the limit fails at once, and no more than the limit is kept.
void TestHttpClient::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, announced);
    QFETCH(bool, ok);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute flood;
    flood.mode = TMode::Flood;
    flood.floodBytes = size;
    flood.floodAnnounced = announced;
    server.setRoute("/big", flood);
    THttpClient client;
    client.options.maxReplyBytes = 256 * 1024;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/big"), &target);
    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.tooLarge, !ok);
    // Holds for each row: even a flood leaves no more than the limit in the target.
    QVERIFY(target.data().size() <= client.options.maxReplyBytes);
    if (ok) {
        QCOMPARE(target.data().size(), size);
        return;
    }
    QCOMPARE(reply.statusText, QStringLiteral("The answer is larger than 262144 bytes."));
    // An announced length over the limit is enough to refuse the answer before any of its body is
    // stored. Without one the client finds out only while reading, so some bytes may have been
    // kept.
    if (announced)
        QCOMPARE(target.data().size(), 0);
}

// Start returns at once and reports the end from the event loop; an abort is
// reported the same way, and a client destroyed meanwhile reports nothing.
void TestHttpClient::startReportsFromTheEventLoop()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    server.setFile("/a", "answer");
    TTestHttpServer::TRoute late;
    late.body = "late";
    late.delayMs = 5000;
    server.setRoute("/late", late);

    // The list and the target are declared before the client's block, so they outlive the client:
    // its handlers refer to the list and its transfers write to the target.
    QList<THttpReply> ends;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    {
        THttpClient client;
        THttpRequest request;
        request.url = server.url("/a");
        client.Start(request, &target, [&](const THttpReply &r) { ends << r; });
        // Even a quick answer must not be reported from inside Start, so the list is still empty
        // here; it fills when QTRY_COMPARE lets the event loop run.
        QVERIFY(ends.isEmpty());
        QVERIFY(client.isRunning());
        QTRY_COMPARE(ends.size(), 1);
        QVERIFY(ends.first().ok);
        QCOMPARE(target.data(), QByteArray("answer"));
        QVERIFY(!client.isRunning());

        request.url = server.url("/late");
        client.Start(request, &target, [&](const THttpReply &r) { ends << r; });
        // Gives the request time to reach the server, so that the abort cuts a real exchange,
        // which the server counts as dropped at the end.
        QTest::qWait(100);
        client.abort();
        // abort() itself does not call the handler. The second end comes a moment later from the
        // event loop.
        QCOMPARE(ends.size(), 1);
        QTRY_COMPARE(ends.size(), 2);
        QVERIFY(ends.last().aborted);
        QVERIFY(!ends.last().ok);

        // a transfer started at once after an abort gets its own end, not the
        // aborted one's
        client.Start(request, &target, [&](const THttpReply &r) { ends << r; });
        QTest::qWait(100);
        client.abort();
        request.url = server.url("/a");
        // A target of its own: the first one already holds "answer", and bytes in it could not be
        // told apart from those of this transfer.
        QBuffer again;
        again.open(QIODevice::WriteOnly);
        client.Start(request, &again, [&](const THttpReply &r) { ends << r; });
        QTRY_COMPARE(ends.size(), 3);
        QVERIFY(ends.last().ok);
        QCOMPARE(again.data(), QByteArray("answer"));
        // Leaves time for an end of the aborted transfer to turn up, if one were still waiting.
        // The count has to stay at 3: the new Start took the place of that report.
        QTest::qWait(100);
        QCOMPARE(ends.size(), 3);

        // This transfer is still waiting for its answer when the block ends and the client is
        // destroyed.
        request.url = server.url("/late");
        client.Start(request, &target, [&](const THttpReply &r) { ends << r; });
        QTest::qWait(100);
    }
    QTest::qWait(100);
    // Had the destroyed client still reported, the list would now hold a fourth entry.
    QCOMPARE(ends.size(), 3);
    // Three exchanges with "/late" were broken off: two by abort() and one by the client's end.
    QTRY_COMPARE(server.droppedByClient(), 3);
}

void TestHttpClient::framing_data()
{
    // the whole answer as the server writes it, then the connection closes
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("statusText");
    const QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    // 11 + 15 bytes. 26 is 1a in hex, the size line used for the chunked rows, and the number in
    // the Content-Length rows, so a change of this text has to be carried through all of them.
    const QByteArray body = "status=ok\r\nReceipt=12345\r\n"; // 26 bytes
    // the body in one part, without the last (empty) one
    const QByteArray cutParts = "1a\r\n" + body + "\r\n";
    const QString malformed = "The answer is not well formed.";

    QTest::newRow("chunked, whole")
        << head + "Transfer-Encoding: chunked\r\n\r\n" + cutParts + "0\r\n\r\n"
        << true << "OK";
    // The codings of both lines count together. The last part is missing too, but the answer is
    // refused for its coding, which is why the text is not the one for a cut answer.
    QTest::newRow("gzip then chunked on two lines, cut")
        << head + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + cutParts
        << false << malformed;
    QTest::newRow("identity then chunked on two lines, cut")
        << head + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" + cutParts
        << false << malformed;
    // Complete in its parts and still refused: undoing the chunks would leave data marked as gzip,
    // which must not pass for the body.
    QTest::newRow("gzip, chunked on one line, whole")
        << head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + cutParts + "0\r\n\r\n"
        << false << malformed;
    // The two ways of giving the length even agree here on 26 bytes. Having both is enough for a
    // refusal.
    QTest::newRow("chunked beside a length")
        << head + "Transfer-Encoding: chunked\r\nContent-Length: 26\r\n\r\n" + cutParts +
               "0\r\n\r\n"
        << false << malformed;
    // The bytes sent match the first length exactly. A client that believed the first line would
    // store "status=ok" and miss that something is gone.
    QTest::newRow("two different lengths, the first whole")
        << head + "Content-Length: 11\r\nContent-Length: 26\r\n\r\n" + body.left(11) << false
        << malformed;
    QTest::newRow("two different lengths on one line")
        << head + "Content-Length: 11, 26\r\n\r\n" + body.left(11) << false << malformed;
    // Repeating one and the same length is not a contradiction and is accepted.
    QTest::newRow("the same length twice")
        << head + "Content-Length: 26\r\nContent-Length: 26\r\n\r\n" + body << true << "OK";
    // A lenient reading would take 26 from "26x" and find the body complete. The field has to be a
    // plain number from end to end; the next rows try a word, signs and nothing at all.
    QTest::newRow("length not a number")
        << head + "Content-Length: 26x\r\n\r\n" + body << false << malformed;
    QTest::newRow("length a word")
        << head + "Content-Length: many\r\n\r\n" + body << false << malformed;
    QTest::newRow("length with a sign")
        << head + "Content-Length: +26\r\n\r\n" + body << false << malformed;
    QTest::newRow("length below zero")
        << head + "Content-Length: -1\r\n\r\n" + body << false << malformed;
    QTest::newRow("length empty") << head + "Content-Length: \r\n\r\n" + body << false << malformed;
    // The 26 bytes arrive as announced, but the range says they are the first of 100. A 2xx status
    // with a whole body is therefore not enough for ok.
    QTest::newRow("a part of the answer (206)")
        << "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-25/100\r\n"
           "Content-Length: 26\r\n\r\n" +
               body
        << false << "The answer holds only a part of what was asked for.";
    QTest::newRow("a content coding not asked for")
        << head + "Content-Encoding: gzip\r\nContent-Length: 26\r\n\r\n" + body << false
        << "The answer is in a coding that was not asked for (gzip).";
    // longer than libcurl takes (100 KB): not "Out of memory"
    QTest::newRow("a header line too long")
        << head + "X-Long: " + QByteArray(200 * 1024, 'h') + "\r\nContent-Length: 26\r\n\r\n" + body
        << false << malformed;
    // The same limit holds for the first line: here the reason phrase alone has 204,800 bytes.
    QTest::newRow("a status line too long")
        << "HTTP/1.1 200 " + QByteArray(200 * 1024, 'o') + "\r\nContent-Length: 26\r\n\r\n" + body
        << false << malformed;
    // "identity" means no coding, so naming it does no harm.
    QTest::newRow("identity content coding")
        << head + "Content-Encoding: identity\r\nContent-Length: 26\r\n\r\n" + body << true << "OK";
}

// An answer whose framing is broken or ambiguous is never taken as whole,
// however much of it looks like a good answer.
void TestHttpClient::framing()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, ok);
    QFETCH(QString, statusText);
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute route;
    route.mode = TMode::Raw;
    route.raw = raw;
    server.setRoute("/raw", route);
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const THttpReply reply = client.Get(server.url("/raw"), &target);
    QCOMPARE(reply.ok, ok);
    QCOMPARE(reply.statusText, statusText);
    // Checked in each row: the client asks for the body uncoded, and that is what makes the gzip
    // answer one that was not asked for.
    QCOMPARE(server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
    if (ok)
        QCOMPARE(target.data(), QByteArray("status=ok\r\nReceipt=12345\r\n"));
}

// The cookies an answer sets go back with the client's next requests, and only
// with its own.
void TestHttpClient::cookiesComeBackWithinTheClient()
{
    TTestHttpServer server;
    QVERIFY(server.start());
    TTestHttpServer::TRoute first;
    first.body = "status=ok\r\n";
    // Two header lines of the same name, one cookie each. Both must be kept; the second must not
    // replace the first.
    first.headers = {{"Set-Cookie", "session=s-42; Path=/"}, {"Set-Cookie", "lane=b; Path=/"}};
    server.setRoute("/first", first);
    server.setFile("/second", "status=ok\r\n");
    THttpClient client;
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    QVERIFY(client.Get(server.url("/first"), &target).ok);
    THttpRequest post;
    post.method = "POST";
    post.url = server.url("/second");
    post.body = "archive";
    QVERIFY(client.Execute(post, &target).ok);
    QCOMPARE(server.requests().size(), 2);
    QVERIFY(server.requests().at(0).header("Cookie").isEmpty());
    // Both cookies go back in one header, in the order they were set, and with a POST just as with
    // a GET. Their Path=/ makes them fit the other address.
    QCOMPARE(server.requests().at(1).header("Cookie"), QByteArray("session=s-42; lane=b"));

    // A second client in the same process, against the same server, starts with no cookies: the
    // store belongs to the client and is not shared.
    THttpClient other;
    QVERIFY(other.Get(server.url("/second"), &target).ok);
    QVERIFY(server.requests().at(2).header("Cookie").isEmpty());
}

void TestHttpClient::tlsPeerIsVerified_data()
{
    QTest::addColumn<bool>("ownCa"); // the options give the test's certificate authority
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ok");
    QTest::newRow("signed by the given authority") << true << "127.0.0.1" << true;
    // The server's certificate is the same one as before. Without the test's authority in the
    // options there is nothing to trace it back to, so it fails on its chain.
    QTest::newRow("an authority the system does not know") << false << "127.0.0.1" << false;
    // The authority is known here, so the chain holds and the name alone is wrong: the certificate
    // is made out to 127.0.0.1.
    QTest::newRow("a name the certificate does not hold") << true << "localhost" << false;
}

// A server's certificate is verified, its chain and its name, against the
// certificates the options give; no error is passed over.
void TestHttpClient::tlsPeerIsVerified()
{
    QFETCH(bool, ownCa);
    QFETCH(QString, host);
    QFETCH(bool, ok);
    if (!QSslSocket::supportsSsl())
        QSKIP("Qt has no TLS for the test server");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("the openssl tool is not installed");
    QTemporaryDir dir;
    QVERIFY(makeCertificates(dir.path()));
    TTlsServer server;
    // Set before listen, so that no connection can arrive at a server without its certificate.
    server.certificate = QSslCertificate(readAll(dir.filePath("server.pem")));
    server.key = QSslKey(readAll(dir.filePath("server.key")), QSsl::Ec);
    // Stops here if a file could not be read, since a null certificate or key would show up later
    // as a failed handshake and look like the result the last two rows expect.
    QVERIFY(!server.certificate.isNull() && !server.key.isNull());
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    THttpClient client;
    if (ownCa)
        client.options.caCertificates = readAll(dir.filePath("ca.pem"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    // The server lives in this same thread and works from its events, so Get has to keep the event
    // loop running while it waits, or the handshake would never be answered.
    const THttpReply reply = client.Get(
        QUrl(QStringLiteral("https://%1:%2/secure").arg(host).arg(server.serverPort())), &target);
    QCOMPARE(reply.ok, ok);
    if (ok) {
        QCOMPARE(target.data(), QByteArray("secure"));
        return;
    }
    // The exchange ended before any HTTP answer, so there is no status and nothing in the target.
    QCOMPARE(reply.statusCode, 0);
    QVERIFY(!reply.statusText.isEmpty());
    QVERIFY(target.data().isEmpty());
    // The text must name the certificate. A connection that failed for some other reason, such as
    // a refusal, would meet the checks above but not this one.
    QVERIFY2(reply.statusText.contains("certificate"), qPrintable(reply.statusText));
}

// Runs the tests under a QCoreApplication: the sockets and timers need an event loop, but no
// display is needed. The moc file is included below because the class with Q_OBJECT is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
