// What reaches the application object's handler: no exception crosses the event
// loop; a database failure is told in the user's words, once, and its engine text is
// kept in the log. Runs under the program's own application object.
#include "DataModule.h"
#include "DbError.h"
#include "TallivoApplication.h"
#include "TestDatabase.h"

#include <QEvent>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {
// Throws what it was given from its event handler.
class TThrower : public QObject
{
public:
    std::function<void()> toThrow;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            toThrow();
        return QObject::event(e);
    }
};
} // namespace

class TestAppErrors : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;

private slots:
    void init()
    {
        world = std::make_unique<TTestWorld>();
        g_dm = &world->startDataModule();
        world->ui.clear();
    }
    void cleanup()
    {
        g_dm = nullptr;
        world.reset();
    }

    void whatReachesTheEventLoop_data()
    {
        QTest::addColumn<int>("kind"); // 0 lost connection, 1 other database error, 2 other
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lost connection")
            << 0 << "I/O error during \"write\" operation for file \"/x/tlvdb.gdb\""
            << QStringLiteral("App Exception: ") +
                   ConnectionLostText("I/O error during \"write\" operation");
        QTest::newRow("engine shut down")
            << 0 << "connection shutdown"
            << QStringLiteral("App Exception: ") + ConnectionLostText("connection shutdown");
        QTest::newRow("database server stopped")
            << 0 << "Error reading data from the connection."
            << QStringLiteral("App Exception: ") +
                   ConnectionLostText("Error reading data from the connection.");
        QTest::newRow("other database error")
            << 1 << "violation of PRIMARY or UNIQUE KEY constraint"
            << "App Exception: violation of PRIMARY or UNIQUE KEY constraint";
        QTest::newRow("not the database") << 2 << "out of paper"
                                          << "App Exception: out of paper";
    }
    void whatReachesTheEventLoop()
    {
        QFETCH(int, kind);
        QFETCH(QString, thrown);
        QFETCH(QString, shown);
        TThrower thrower;
        thrower.toThrow = [&] {
            if (kind == 2)
                throw std::runtime_error(thrown.toStdString());
            throw TDbError(thrown);
        };
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower, QEvent::User);

        QCOMPARE(world->ui.texts(), QStringList{shown});
        // the engine's words are for the log, not for the user
        QVERIFY(world->logText().contains(thrown));
        if (kind == 0)
            QVERIFY(!world->ui.lastText().contains(thrown));
    }
};

int main(int argc, char **argv)
{
    TTallivoApplication app(argc, argv);
    TestAppErrors test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_apperrors.moc"
