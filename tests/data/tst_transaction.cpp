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
const QString Filer = QStringLiteral("123-4567");
const QDateTime Day = QDateTime(QDate(2012, 3, 2), QTime(0, 0));
} // namespace

class TestTransaction : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TTestWorld> world;
    Tdm *dm = nullptr;

    int rows()
    {
        return world
            ->scalar(QStringLiteral("select count(*) from TRANSACT where FILERID = ?"), {Filer})
            .toInt();
    }
    void insertRaw(int transId)
    {
        QSqlQuery q(dm->tlvdb());
        DbPrepare(q, QStringLiteral("insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, "
                                    "NAMEID, DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, "
                                    "MASTERTRANSID, MODIFIED_DATE, MODIFIED_USER) "
                                    "values (?, ?, ?, ?, 1, 210, 100, 5, ?, ?, 'USER')"));
        for (const QVariant &v : QVariantList{Filer, transId, Day, Day, transId, Day})
            q.addBindValue(v);
        DbExec(q);
    }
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
            QSqlDatabase killer = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            TDatabaseSetup::ConfigureConnection(killer, world->databaseFile(),
                                                QStringLiteral("sysdba"),
                                                TDatabaseSetup::DefaultDatabasePassword());
            QVERIFY2(killer.open(), qPrintable(DbErrorText(killer.lastError())));
            QVERIFY(killer.transaction());
            QSqlQuery q(killer);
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
    void init()
    {
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        world->openCommittee(Filer);
        world->ui.clear();
    }
    void cleanup()
    {
        dm = nullptr;
        world.reset();
    }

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
        QCOMPARE(rows(), 2);
    }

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
        QCOMPARE(rows(), 0);
        QVERIFY(!TDbTransaction::Broken(dm->tlvdb()));
        QVERIFY(post() > 0); // the connection is fine for the next change
        QCOMPARE(rows(), 1);
    }

    void lostConnectionIsReportedOnceAndLaterWritesSaySo()
    {
        QVERIFY(post() > 0);
        killModuleConnection();

        QCOMPARE(post(), -1);
        // one message for one failed post, in the user's words, not the engine's
        const QString told = QStringLiteral("Error adding transaction.\n") + ConnectionLostText();
        QCOMPARE(world->ui.texts(), QStringList{told});
        QVERIFY(TDbTransaction::Broken(dm->tlvdb()));

        // The next writes do not run into a half-open transaction: each says the
        // same words, once, and stores nothing.
        for (int attempt = 0; attempt < 2; ++attempt) {
            world->ui.clear();
            QCOMPARE(post(), -1);
            QCOMPARE(world->ui.texts(), QStringList{told});
        }
        try {
            TDbTransaction later(dm->tlvdb());
            QFAIL("a guard on a lost connection must throw");
        } catch (const TDbError &e) {
            QVERIFY(e.ConnectionLost());
            QCOMPARE(e.message(), ConnectionLostText());
            QCOMPARE(QString::fromUtf8(e.what()), ConnectionLostText());
        }
    }

    void theWordsSayWhatHappenedAndWhatToDo()
    {
        const QString words = ConnectionLostText();
        for (const char *part :
             {"could not write to the books", "free some disk space", "start it again"})
            QVERIFY2(words.contains(QLatin1String(part)), part);
    }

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
        QVERIFY(world->ui.lastText().contains(ConnectionLostText()));
        // the day's log says why the connection cannot be used
        const QDir logs(world->dataFolder() + QStringLiteral("log"));
        QString logText;
        for (const QString &f : logs.entryList(QDir::Files)) {
            QFile file(logs.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                logText += QString::fromLocal8Bit(file.readAll());
        }
        QVERIFY2(logText.contains(QLatin1String("Database connection unusable")),
                 qPrintable(logText.right(500)));
    }

    void recognisesTheEnginesWordsForALostConnection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("lost");
        QTest::newRow("shutdown") << "connection shutdown" << true;
        QTest::newRow("handle") << "invalid database handle (no active connection)" << true;
        QTest::newRow("network") << "Error reading data from the connection." << true;
        QTest::newRow("disk full") << "I/O error during \"write\" operation for file" << true;
        QTest::newRow("no space") << "No space left on device" << true;
        QTest::newRow("duplicate") << "violation of PRIMARY or UNIQUE KEY constraint" << false;
        QTest::newRow("truncation") << "string right truncation" << false;
    }
    void recognisesTheEnginesWordsForALostConnection()
    {
        QFETCH(QString, text);
        QFETCH(bool, lost);
        QCOMPARE(IsConnectionLostMessage(text), lost);
        const TDbError error(text);
        QCOMPARE(error.ConnectionLost(), lost);
        // the user reads the words in place of the engine's; the log keeps the engine's
        QCOMPARE(error.message(), lost ? ConnectionLostText() : text);
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
        QCOMPARE(error.EngineText(), text);
    }
};

QTEST_MAIN(TestTransaction)
#include "tst_transaction.moc"
