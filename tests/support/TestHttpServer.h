#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers each path with
// what the test put there (a file, an error code, a body without a length, a
// transfer that stalls, drips or floods, a connection that drops, a late
// answer), and records every request.
// It runs in the test's thread, so it answers while a blocking client waits in
// its local event loop, and while the test waits for another process.
class TTestHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class TMode {
        Normal,     // status line, Content-Length, body
        NoLength,   // no Content-Length: the body ends when the connection closes
        Stall,      // headers and the first `cutAt` bytes, then silence
        Drop,       // headers and the first `cutAt` bytes, then the connection closes
        Chunked,    // chunked transfer coding in pieces of 7 bytes, ending with its
                    // last chunk
        ChunkedCut, // the same coding cut after its first `cutAt` bytes (of the
                    // coding, not of the body), then the connection closes
        Drip,       // Content-Length, then one byte of the body every `dripMs`
        Flood,      // `floodBytes` filler bytes, as fast as the client takes them;
                    // announced with Content-Length unless `floodAnnounced` is false
        Raw,        // `raw` as it is (status line, header lines and body), then the
                    // connection closes
        RawDrip,    // the first `cutAt` bytes of `raw` at once, then one byte of the
                    // rest every `dripMs`, then the connection closes
    };

    struct TRoute
    {
        int code = 200;
        QByteArray reason = "OK";
        QByteArray body;
        TMode mode = TMode::Normal;
        qint64 cutAt = 0; // for Stall, Drop, ChunkedCut and RawDrip
        int delayMs = 0;  // the answer starts this long after the request came
        int dripMs = 100;
        qint64 floodBytes = 0;
        bool floodAnnounced = true;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray raw; // for Raw and RawDrip
        // "user:password": a request without these Basic credentials is answered
        // 401 with a WWW-Authenticate question instead.
        QByteArray basicAuth;
        // "user:password": likewise with Digest credentials (realm "filing", qop
        // "auth"), the answer checked as a server checks it.
        QByteArray digestAuth;
        // A realm: as a proxy, a request without Digest credentials for it is
        // answered 407 with a Proxy-Authenticate question instead.
        QByteArray proxyDigestRealm;
        // The page of the 401 or 407 question; empty: its reason phrase.
        QByteArray questionPage;
        // The answer (the question too) says "Connection: close"; without it a
        // client that asks again reads past the question's page (the server
        // closes after each answer all the same).
        bool connectionClose = true;
    };

    struct TRequest
    {
        QByteArray method;
        QByteArray path; // with its query
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    explicit TTestHttpServer(QObject *parent = nullptr);
    ~TTestHttpServer() override;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool start();
    quint16 port() const;
    // "http://127.0.0.1:<port>" + path.
    QUrl url(const QString &path) const;

    // What a path answers (the path as requested, without host). A path that
    // has no route answers 404 "Not Found".
    void setRoute(const QString &path, const TRoute &route);
    void setFile(const QString &path, const QByteArray &body);
    void setStatus(const QString &path, int code, const QByteArray &reason);
    void removeRoute(const QString &path);

    const QList<TRequest> &requests() const { return m_requests; }
    QList<QByteArray> requestedPaths() const;
    void clearRequests() { m_requests.clear(); }
    // Connections the client closed before the answer was all written.
    int droppedByClient() const { return m_droppedByClient; }

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const TRequest &request);
    void send(QTcpSocket *socket, const TRoute &route);

    QTcpServer *m_server;
    QHash<QString, TRoute> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<TRequest> m_requests;
    QHash<QTcpSocket *, bool> m_answering; // true until the answer is all written
    int m_droppedByClient = 0;
};
