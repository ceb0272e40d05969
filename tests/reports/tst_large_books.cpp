// Large generated books printed before and after a backup and a restore: the
// engine may store the restored rows in another order, and so add the payments of a
// bill in another order, but the period report is the same.
#include "BackupUnit.h"
#include "BenchData.h"
#include "DataModule.h"
#include "PeriodReportRun.h"
#include "ReportBooks.h"
#include "TLVReport.h"
#include "TestDatabase.h"

#include <QTest>

class TestLargeBooks : public QObject
{
    Q_OBJECT

    // What a report prints: every summary value and each schedule's rows with their
    // amounts and balances.
    QStringList printed(const TPeriodReport &report)
    {
        QStringList out;
        for (const TSummaryValue &v : report.SummaryData)
            out << v.Column + QLatin1Char('=') + v.Value.toPlainString();
        for (const TScheduleRows &s : report.ScheduleRows) {
            out << s.Schedule.Name + QStringLiteral(" total ") + s.SumTotal;
            for (const TScheduleRow &r : s.Rows)
                out << s.Schedule.Name + QLatin1Char(' ') + QString::number(r.TRANSID) +
                           QLatin1Char(' ') + r.AMOUNT.toPlainString() + QLatin1Char(' ') +
                           (r.BALANCE ? r.BALANCE->toPlainString() : QString()) + QLatin1Char(' ') +
                           r.Balance.toPlainString();
        }
        return out;
    }

private slots:
    // 4,000 generated transactions with about a hundred bills, many paid in parts: no
    // bill paid in full is on F-3, every open one is, before and after.
    void largeBooksSameAfterBackupAndRestore()
    {
        TTestWorld w;
        Tdm &books = w.startDataModule();
        const QString filer = QStringLiteral("999-0001");
        const TGeneratedBooks made = GenerateBooks(books, filer, 400, 4000);
        books.OptData().SetLastOrg(filer);
        const auto print = [&] {
            TPeriodReport r;
            r.FilerId = filer;
            r.CommitteeTypeId = 1;
            r.CycleStart = QDate(2019, 1, 1);
            r.BeginDate = QDate(2019, 1, 1);
            r.EndDate = QDate(2099, 12, 31);
            TlvPeriodReport::Compute(books.tlvdb(), r);
            return r;
        };
        const TPeriodReport before = print();
        const QList<int> f3 = ScheduleIds(before.Schedule(QStringLiteral("F-3")));
        QVERIFY(!f3.isEmpty());
        for (const int bill : made.paidBills)
            QVERIFY2(!f3.contains(bill), qPrintable(QStringLiteral("bill %1").arg(bill)));
        for (const int bill : made.openBills)
            QVERIFY2(f3.contains(bill), qPrintable(QStringLiteral("bill %1").arg(bill)));

        const QString file = w.dataFolder() + QStringLiteral("large.tqb");
        w.ui.fileNames << file;
        QVERIFY(TBackupUnit(books.BackupParts()).BackupData().IsDone());
        w.ui.clear();
        w.ui.fileNames << file;
        TBackupUnit(books.BackupParts()).RestoreData();
        QCOMPARE(w.ui.texts(), QStringList());
        books.OptData().SetLastOrg(filer);
        const TPeriodReport after = print();
        QCOMPARE(printed(after), printed(before));
    }
};

QTEST_MAIN(TestLargeBooks)
#include "tst_large_books.moc"
