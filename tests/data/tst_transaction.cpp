// The one transaction guard: joining, half-done changes, and a connection that is
// lost under it (killed through the engine's monitoring tables from a second
// attachment, as a server shutdown would).
#include "DataModule.h"
#include "DatabaseSetup.h"
#include "DbTransaction.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
// Every raw row is stored under this id and rows() counts by it; init() opens the same committee,
// so posted rows are counted too.
const QString Filer = QStringLiteral("123-4567");
const QDateTime Day = QDateTime(QDate(2012, 3, 2), QTime(0, 0));
// the engine's words when an attachment is ended under its program
const QString ShutDown = QStringLiteral("connection shutdown");

} // namespace

// Tests the guard by its effects: how many rows are stored, whether the connection counts as
// active or broken, and which messages reach the scripted user. init() builds a new world before
// each test function and each data row, so a connection killed by one test is not met by the next.
class TestTransaction : public QObject
{
    Q_OBJECT

private:
    // Owns the database under test and the scripted user interface; everything the tests reach
    // through dm lives no longer than this.
    std::unique_ptr<TTestWorld> world;
    // Not owned: it points at the module that startDataModule() returned by reference, so it must
    // not be used once world is reset.
    Tdm *dm = nullptr;

    // The measure of what was really stored: 0 after a rollback, 2 after two posts committed
    // together.
    int rows()
    {
        return world
            ->scalar(QStringLiteral("select count(*) from TRANSACT where FILERID = ?"), {Filer})
            .toInt();
    }
    // Writes one row by a plain statement, without a guard of its own, so the row belongs to
    // whatever guard the caller holds. A second call with the same number breaks the key, and the
    // tests count on that being thrown as TDbError.
    void insertRaw(int transId)
    {
        QSqlQuery q(dm->tlvdb());
        DbPrepare(q, QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, "
                                    "NAMEID, DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, "
                                    "MASTERTRANSID, MODIFIED_DATE, MODIFIED_USER) "
                                    "values (?, ?, ?, ?, 1, 210, 100, 5, ?, ?, 'USER')"));
        // Six values for the six question marks, in their order in the statement. The number is
        // bound twice, as TRANSID and as MASTERTRANSID, which makes the row its own master.
        for (const QVariant &v : QVariantList{Filer, transId, Day, Day, transId, Day})
            q.addBindValue(v);
        DbExec(q);
    }
    // Posts through the data module and folds the result into one number: the new id, or -1 when
    // the write was not done. A failure arrives as a result and a message in ui, not as an
    // exception, so callers need no try.
    int post()
    {
        int id = 0;
        const TWriteResult r =
            TakeNumber(dm->PostTransaction(1, 210, Day, 100, Money::fromDollars(5), 0, {}, {}), id);
        return r.IsDone() ? id : -1;
    }
    // Ends the data module's attachment from a second one, as a shutdown of the
    // server would: its next call finds the connection gone.
    void killModuleConnection()
    {
        const QString name = QStringLiteral("killer");
        {
            // The connection object and its query live in this inner block because Qt wants no
            // copy of a connection left in use when removeDatabase() is called with its name.
            QSqlDatabase killer = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            TDatabaseSetup::ConfigureConnection(killer, world->databaseFile(),
                                                QStringLiteral("sysdba"),
                                                TDatabaseSetup::DefaultDatabasePassword());
            QVERIFY2(killer.open(), qPrintable(DbErrorText(killer.lastError())));
            QVERIFY(killer.transaction());
            QSqlQuery q(killer);
            // CURRENT_CONNECTION is left out so that the killer does not end itself; every other
            // attachment to this database goes, the module's among them.
            QVERIFY2(q.exec(QStringLiteral("delete from MON$ATTACHMENTS where "
                                           "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")),
                     qPrintable(DbErrorText(q.lastError())));
            q.finish();
            QVERIFY(killer.commit());
            killer.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private slots:
    // The order matters: the module needs the world's database, the committee needs the module,
    // and the messages are cleared last so that texts() holds just what the test itself causes.
    void init()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer);
        world->ui.clear();
    }
    // The pointer is dropped before the world it points into is destroyed.
    void cleanup()
    {
        dm = nullptr;
        world.reset();
    }

    // Two rows go in under two nested guards and the owner rolls back, so both must vanish even
    // though the inner guard had committed. The second half then shows the opposite end: the owner
    // commits and both parts stay.
    void innerGuardJoinsAndOnlyTheOwnerDecides()
    {
        {
            TDbTransaction outer(dm->tlvdb());
            QVERIFY(outer.Owner());
            insertRaw(1);
            {
                TDbTransaction inner(dm->tlvdb());
                QVERIFY(!inner.Owner());
                insertRaw(2);
                inner.Commit(); // its part is complete; nothing is stored yet
            }
            // The inner guard has committed and been destroyed by now; a transaction that is still
            // active proves that neither step ended the owner's.
            QVERIFY(TDbTransaction::Active(dm->tlvdb()));
            outer.Rollback();
        }
        QVERIFY(!TDbTransaction::Active(dm->tlvdb()));
        QCOMPARE(rows(), 0);

        // A posting routine inside a larger change joins it.
        {
            TDbTransaction outer(dm->tlvdb());
            QVERIFY(post() > 0);
            QVERIFY(post() > 0);
            outer.Commit();
        }
        // The count started at 0 after the rollback above, so 2 means that both posts were stored
        // by the owner's one commit.
        QCOMPARE(rows(), 2);
    }

    // The first row 10 is good and the second breaks the key, so the inner guard is left by an
    // exception before its Commit() runs. That must be enough to make the owner's Commit() throw
    // and to take the good row away as well.
    void aFailedPartIsNeverCommittedByTheOwner()
    {
        TDbTransaction outer(dm->tlvdb());
        insertRaw(10);
        try {
            TDbTransaction inner(dm->tlvdb());
            insertRaw(10); // the same key again
            inner.Commit();
            QFAIL("a duplicate key must throw");
        } catch (const TDbError &) {
            // the caller swallowed it; the owner must still not store half the change
        }
        QVERIFY_THROWS_EXCEPTION(TDbError, outer.Commit());
        // The owner is still in scope here, so the clean state comes from the failed Commit() and
        // not from its destructor.
        QCOMPARE(rows(), 0);
        // A refused row must not be taken for a lost connection: Broken() would shut out the later
        // writes that the next lines expect to work.
        QVERIFY(!TDbTransaction::Broken(dm->tlvdb()));
        QVERIFY(post() > 0); // the connection is fine for the next change
        QCOMPARE(rows(), 1);
    }

    // The kill is not noticed until the module next uses its connection, which is the first post
    // after it. From then on the connection counts as broken, and each later attempt is refused in
    // the same words.
    void lostConnectionIsReportedOnceAndLaterWritesSaySo()
    {
        QVERIFY(post() > 0);
        killModuleConnection();

        QCOMPARE(post(), -1);
        // one message for one failed post, in the user's words, not the engine's
        const QString told =
            QStringLiteral("Error adding transaction.\n") + ConnectionLostText(ShutDown);
        // The whole list is compared, not just the last text, so a second message for the same
        // failure would fail the test.
        QCOMPARE(world->ui.texts(), QStringList{told});
        QVERIFY(TDbTransaction::Broken(dm->tlvdb()));

        // The next writes do not run into a half-open transaction: each says the
        // same words, once, and stores nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Cleared on each pass, so that a list of one text proves one message per attempt and
            // not one for both.
            world->ui.clear();
            QCOMPARE(post(), -1);
            QCOMPARE(world->ui.texts(), QStringList{told});
        }
        try {
            // The constructor itself must throw, so that no statement of a change can run before
            // the loss is known.
            TDbTransaction later(dm->tlvdb());
            QFAIL("a guard on a lost connection must throw");
        } catch (const TDbError &e) {
            QVERIFY(e.ConnectionLost());
            QCOMPARE(e.message(), ConnectionLostText(ShutDown));
            // what() carries the user's words in UTF-8, the same as message(); the engine's
            // wording is kept in EngineText() alone.
            QCOMPARE(QString::fromUtf8(e.what()), ConnectionLostText(ShutDown));
            QVERIFY(e.EngineText().contains(ShutDown));
        }
    }

    // Rows of engine text, phrases the user's message must hold, and phrases it must not. The last
    // column keeps the two families apart: a disk message must not speak of a server, nor a server
    // message of the disk.
    void theWordsSayWhatHappenedAndWhatToDo_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QStringList>("notParts");
        const QStringList disk{"could not write to the books", "free some disk space",
                               "start it again"};
        const QStringList server{"lost the connection to the database server",
                                 "the server was stopped", "running", "start it again"};
        QTest::newRow("disk full")
            << "I/O error during \"write\" operation" << disk << QStringList{"database server"};
        // The bare shutdown words name no server, so they belong to the disk family; the
        // recognition table below marks the same text as lost but not as a server loss.
        QTest::newRow("shut down") << ShutDown << disk << QStringList{"database server"};
        QTest::newRow("server stopped")
            << "Error writing data to the connection." << server << QStringList{"disk"};
        QTest::newRow("server gone while reading")
            << "Error reading data from the connection." << server << QStringList{"disk"};
        QTest::newRow("server unreachable")
            << "Unable to complete network request to host \"office\"." << server
            << QStringList{"disk"};
        QTest::newRow("connection lost")
            << "Connection lost to database" << server << QStringList{"disk"};
    }
    void theWordsSayWhatHappenedAndWhatToDo()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, notParts);
        const QString words = ConnectionLostText(engine);
        for (const QString &part : parts)
            QVERIFY2(words.contains(part), qPrintable(part));
        for (const QString &part : notParts)
            QVERIFY2(!words.contains(part), qPrintable(part));
    }

    // The database server stops under a running program: the next read and the
    // next write say that the connection to the server was lost, not that the disk
    // is full; the engine's own words go to the log.
    void serverStoppedUnderTheProgram()
    {
        // Declared before the world that connects to it, so it is destroyed after that world.
        // Being a server of the test's own, it can be stopped without harming other tests.
        TTestServerProcess server;
        QString why;
        if (!server.Start(&why))
            QSKIP(qPrintable(why));
        TTestWorld w(server.server());
        Tdm &module = w.startDataModule();
        w.openCommittee(Filer);
        w.ui.clear();
        server.Stop();

        // Keeps the message of the failed read, because the failed write below must repeat exactly
        // these words after its own first line.
        QString told;
        try {
            module.cdsOrg()->Open();
            QFAIL("a read from a stopped server must throw");
        } catch (const TDbError &e) {
            QVERIFY(e.ConnectionLost());
            told = e.message();
            QVERIFY2(told.contains("lost the connection to the database server"), qPrintable(told));
            QVERIFY2(!told.contains("disk"), qPrintable(told));
            QVERIFY2(IsServerLostMessage(e.EngineText()), qPrintable(e.EngineText()));
        }
        int id = 0;
        QVERIFY(!TakeNumber(
                     module.PostTransaction(1, 210, Day, 100, Money::fromDollars(5), 0, {}, {}), id)
                     .IsDone());
        QCOMPARE(w.ui.texts(), QStringList{"Error adding transaction.\n" + told});
        QVERIFY(TDbTransaction::Broken(module.tlvdb()));
        const QString logText = w.logText();
        // Which of the two the engine reports depends on whether sending or receiving failed
        // first, so either is accepted.
        QVERIFY2(logText.contains(QLatin1String("data to the connection")) ||
                     logText.contains(QLatin1String("data from the connection")),
                 qPrintable(logText.right(800)));
    }

    // The connection dies while the guard holds row 20 uncommitted, and the exception then makes
    // the guard's destructor roll back over a dead connection. Afterwards the transaction must not
    // count as active, while the connection must count as broken.
    void failedRollbackLeavesNoOpenTransactionBehind()
    {
        try {
            TDbTransaction trans(dm->tlvdb());
            insertRaw(20);
            killModuleConnection();
            throw TDbError(QStringLiteral("the change went wrong"));
        } catch (const TDbError &) {
            // the guard's rollback failed on the dead connection
        }
        QVERIFY(!TDbTransaction::Active(dm->tlvdb()));
        QVERIFY(TDbTransaction::Broken(dm->tlvdb()));
        QVERIFY_THROWS_EXCEPTION(TDbError, TDbTransaction(dm->tlvdb()));
        QCOMPARE(post(), -1);
        QVERIFY(world->ui.lastText().contains(ConnectionLostText(ShutDown)));
        // the day's log says why the connection cannot be used
        const QString logText = world->logText();
        QVERIFY2(logText.contains(QLatin1String("Database connection unusable")),
                 qPrintable(logText.right(500)));
    }

    // In these rows a server loss is also a connection loss, but not the reverse: a full disk
    // gives true and false. Faults of the data itself, such as a duplicate key, give false for
    // both and keep the engine's own text.
    void recognisesTheEnginesWordsForALostConnection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("server");
        QTest::newRow("shutdown") << "connection shutdown" << true << false;
        QTest::newRow("handle") << "invalid database handle (no active connection)" << true
                                << false;
        QTest::newRow("network read") << "Error reading data from the connection." << true << true;
        QTest::newRow("network write") << "Error writing data to the connection." << true << true;
        QTest::newRow("server unreachable")
            << "Unable to complete network request to host \"127.0.0.1\"." << true << true;
        QTest::newRow("connection lost") << "Connection lost to database" << true << true;
        QTest::newRow("disk full")
            << "I/O error during \"write\" operation for file" << true << false;
        QTest::newRow("no space") << "No space left on device" << true << false;
        QTest::newRow("duplicate")
            << "violation of PRIMARY or UNIQUE KEY constraint" << false << false;
        QTest::newRow("truncation") << "string right truncation" << false << false;
    }
    void recognisesTheEnginesWordsForALostConnection()
    {
        QFETCH(QString, text);
        QFETCH(bool, lost);
        QFETCH(bool, server);
        QCOMPARE(IsConnectionLostMessage(text), lost);
        QCOMPARE(IsServerLostMessage(text), server);
        // The error is built from the engine's text alone, so it has to recognise the loss itself:
        // "connection shutdown" gets the user's words as its message, "string right truncation"
        // stays as it is.
        const TDbError error(text);
        QCOMPARE(error.ConnectionLost(), lost);
        // the user reads the words in place of the engine's; the log keeps the engine's
        QCOMPARE(error.message(), lost ? ConnectionLostText(text) : text);
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
        QCOMPARE(error.EngineText(), text);
    }
};

QTEST_MAIN(TestTransaction)
#include "tst_transaction.moc"
