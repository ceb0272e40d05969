// A database failure a window shows (here the connection the engine shut down
// under the names list, the accounts list and the committee properties) is in the
// day's log with the engine's own words by the time the user reads its message,
// not only when the program ends.
#include "AccountsListFormUnit.h"
#include "CommitteeInfoFormUnit.h"
#include "DataModule.h"
#include "DbError.h"
#include "NamesListFormUnit.h"
#include "TestDatabase.h"
#include "WindowParts.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace {
const QString Filer = QStringLiteral("123-4567");
const QString ShutDown = QStringLiteral("connection shutdown");
} // namespace

class TestDbFailureLog : public QObject
{
    Q_OBJECT
private slots:
    void failureShownInAWindowIsLoggedAtOnce_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("names list") << "names";
        QTest::newRow("accounts list") << "accounts";
        QTest::newRow("committee properties") << "committee";
    }
    void failureShownInAWindowIsLoggedAtOnce()
    {
        QFETCH(QString, window);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        w.openCommittee(Filer);
        w.addName({.filerId = Filer, .nameId = 1});

        // the window open on the books, and what makes it read them again
        std::unique_ptr<QWidget> open;
        std::function<void()> readAgain;
        if (window == QLatin1String("names")) {
            auto *names = new TNamesListForm({dm.Lookups(), dm.Notices()});
            open.reset(names);
            readAgain = [names] { names->RefreshNames(); };
        } else if (window == QLatin1String("accounts")) {
            auto *accounts = new TAccountsListForm({dm.Lookups(), dm.Notices()});
            open.reset(accounts);
            readAgain = [accounts] { accounts->RefreshAccounts(); };
        } else {
            readAgain = [&dm] { TCommitteeInfoForm::EditCommittee(CommitteePartsOf(dm), nullptr); };
        }
        if (open)
            open->show();
        QVERIFY(w.ui.shown.isEmpty());

        // the engine ends the program's attachment
        w.execOnFile({QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                     "CURRENT_CONNECTION")});
        QString logAtMessage;
        w.ui.onMessage = [&](const TScriptedInteraction::Shown &) { logAtMessage = w.logText(); };
        readAgain();

        QCOMPARE(w.ui.texts(), QStringList{ConnectionLostText(ShutDown)});
        const qsizetype at = logAtMessage.indexOf(QStringLiteral("The database engine says: "));
        QVERIFY2(at >= 0, qPrintable(logAtMessage.right(800)));
        QVERIFY2(logAtMessage.indexOf(ShutDown, at) > at, qPrintable(logAtMessage.right(800)));
        QVERIFY2(logAtMessage.contains(ConnectionLostText(ShutDown)),
                 qPrintable(logAtMessage.right(800)));
    }
};

QTEST_MAIN(TestDbFailureLog)
#include "tst_db_failure_log.moc"
