// A termination signal becomes a request to close, delivered on the event loop.
#include "TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

class TestTermination : public QObject
{
    Q_OBJECT
private slots:
    void signalsBecomeCloseRequests_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalsBecomeCloseRequests()
    {
        QFETCH(int, sig);
        TTerminationSignals termination;
        QSignalSpy spy(&termination, &TTerminationSignals::terminationRequested);
        std::raise(sig); // the process goes on: the handler only queues the request
        QTRY_COMPARE(spy.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "tst_termination.moc"
