// The limit check-up window on a real database: quiet and not, with and without a
// violation, a scan that fails, and its printed log.
#include "CheckupFormUnit.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
#include "PrintFormUnit.h"
#include "TestDatabase.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {
const QString Filer = QStringLiteral("123-4567");
// The amount in this text is the excess over the limit: the $3,000 that books() enters less the
// $2,500 limit leaves $500.00, so a change to either figure there has to be carried over here.
const QString Violation = QStringLiteral("Individual Contribution Limit Violation: GIVER $500.00");

// Gives an empty string when pdftotext cannot start or runs longer than 30 seconds. The tests look
// first for text that must be there, so an empty result fails them before the checks for an absent
// second page.
QString pdfText(const QString &file)
{
    QProcess p;
    // The lone dash as output name sends the text to standard output, where it can be read without
    // a second file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// Each test builds its own database world, so no rows or options carry over. Tests of the check as
// the program starts it go through run(); the others make the window themselves and call its timer
// slot, AddResult() or the print button directly.
class TestCheckup : public QObject
{
    Q_OBJECT

    // A committee of the type; with over, $3,000 from one person in the 2014
    // cycle against a $2,500 limit.
    void books(TTestWorld &w, int type, bool over)
    {
        Tdm &dm = w.startDataModule();
        w.openCommittee(Filer, type);
        dm.OptData().CurrentCycle = 2014;
        // The three limits get the same figure, so the outcome does not hang on which of them
        // applies to the committee type under test.
        w.exec(QStringLiteral("update LIMITS set LOCALLIMIT = 2500, STATEWIDELIMIT = 2500, "
                              "LEGLIMIT = 2500 where CYCLE = 2014 and CONTRIBUTIONTYPE = 1"));
        w.addName(
            {.filerId = Filer, .name = QStringLiteral("GIVER"), .user4 = QStringLiteral("IND")});
        // With over, 3000 is past 2500 and makes a finding of $500; without it, 100 stays well
        // under the limit, so the scan has a gift to look at but nothing to report.
        w.addTransaction({.filerId = Filer,
                          .amount = Money::fromDollars(over ? 3000 : 100),
                          .date = QDateTime(QDate(2013, 1, 1), QTime(0, 0))});
    }

    struct TSeen
    {
        bool opened = false;
        bool stayed = false; // still shown once Close was enabled
        QString log;
    };

    // Blocks until the window has closed. The watcher is set up before ShowCheckup(), because
    // nothing after that call runs while the window is open, and beforeScan gets its turn as the
    // window appears.
    TSeen run(Tdm &dm, bool quiet, const std::function<void()> &beforeScan = {})
    {
        TSeen seen;
        // the check runs inside the window's own loop: a poll there closes it once
        // "Close" is enabled; what the log holds is read as the window ends
        auto watch = WhenModal<TCheckupForm>([&](TCheckupForm *form) {
            seen.opened = true;
            // An empty std::function tests false; calling it would throw.
            if (beforeScan)
                beforeScan();
            // Reading the log on finished covers both ways out, the window closing itself and the
            // click below. With the form as context, the connection goes when the form does.
            connect(form, &QDialog::finished, form,
                    [&seen, form] { seen.log = form->Memo1->toPlainText(); });
            auto *poll = new QTimer(form);
            connect(poll, &QTimer::timeout, form, [&seen, form, poll] {
                // A window that closed itself is no longer visible, so this returns and stayed
                // keeps its false.
                if (!form->CloseButton->isEnabled() || !form->isVisible())
                    return;
                // Stopped before the click, so that a later tick cannot click a second time.
                poll->stop();
                seen.stayed = true;
                form->CloseButton->click();
            });
            poll->start(20);
        });
        dm.ShowCheckup(quiet);
        return seen;
    }

private slots:
    // Here stays and log are the expected outcome and the other columns the setup. The log text is
    // a part to be found, except that checks() compares the opening line exactly.
    void checks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("over");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<QString>("log");
        const QString checking = QStringLiteral("Checking for limit violations");
        QTest::newRow("not a candidate committee, quiet")
            << 4 << true << false << true << false << checking;
        // This row and the next have the same books and the same switch. Quiet, the switch stops
        // the scan after the opening line; from the menu the scan runs all the same and finds the
        // violation.
        QTest::newRow("switched off, quiet") << 1 << true << true << true << false << checking;
        QTest::newRow("switched off, from the menu")
            << 1 << true << true << false << true << Violation;
        QTest::newRow("nothing found, from the menu")
            << 1 << false << false << false << true << QStringLiteral("No limit violations found");
        // Differs from the row above in quiet alone: with nothing found, the quiet window closes
        // by itself and the other waits for Close.
        QTest::newRow("nothing found, quiet")
            << 1 << false << false << true << false << QStringLiteral("No limit violations found");
        // A finding keeps even the quiet window open, so that it is seen.
        QTest::newRow("violation, quiet") << 1 << true << false << true << true << Violation;
    }
    void checks()
    {
        QFETCH(int, type);
        QFETCH(bool, over);
        QFETCH(bool, switchedOff);
        QFETCH(bool, quiet);
        QFETCH(bool, stays);
        QFETCH(QString, log);
        TTestWorld w;
        books(w, type, over);
        Tdm &dm = *w.module();
        // Declared before the scope that is given its address, so it is destroyed after that
        // scope.
        TCheckupService checkup;
        TServicesScope services;
        services.set(&TServices::checkup, &checkup);
        dm.OptData().DisableLimitViolationsCheck = switchedOff;
        const TSeen seen = run(dm, quiet);
        QVERIFY(seen.opened);
        QCOMPARE(seen.stayed, stays);
        QVERIFY2(seen.log.contains(log), qPrintable(seen.log));
        // The contains() check would also pass if a scan had added more lines; comparing the whole
        // log shows that none ran.
        if (log == QLatin1String("Checking for limit violations"))
            QCOMPARE(seen.log, log); // one line only
        QCOMPARE(w.ui.texts(), QStringList());
    }

    // A scan with many findings brings the window up to date a batch of lines at a
    // time, not once a line; every line is in the log and its end is shown.
    void manyViolationsPaintInBatches()
    {
        TTestWorld w;
        // The giver from books() must stay under the limit: a line for "GIVER $500.00" would match
        // the text counted below as well and make 301.
        books(w, 1, false);
        Tdm &dm = *w.module();
        constexpr int Givers = 300;
        for (int i = 0; i < Givers; ++i) {
            // The same number ties a name to its gift: i = 0 makes name 10, transaction 10 and
            // "GIVER 000", i = 299 makes 309 and "GIVER 299".
            w.addName({.filerId = Filer,
                       .nameId = 10 + i,
                       .name = QStringLiteral("GIVER %1").arg(i, 3, 10, QLatin1Char('0')),
                       .user4 = QStringLiteral("IND")});
            w.addTransaction({.filerId = Filer,
                              .transId = 10 + i,
                              .nameId = 10 + i,
                              .amount = Money::fromDollars(3000),
                              .date = QDateTime(QDate(2013, 1, 1), QTime(0, 0))});
        }
        TCheckupForm form(dm.Limits());
        form.Quiet = false;
        // An hour, so the timer cannot start the scan while the test waits for the window to
        // appear.
        form.Timer1->setInterval(3600 * 1000); // run below, not by the timer
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Counts paint events and returns false, so that they still reach the viewport and are
        // carried out.
        struct TPaints : QObject
        {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++count;
                return false;
            }
        } paints;
        // A scroll area paints its contents on the viewport, so the filter sits there and not on
        // Memo1. It goes in after the window is exposed, which keeps the first painting out of the
        // count.
        form.Memo1->viewport()->installEventFilter(&paints);
        form.Timer1Timer();
        QVERIFY(form.CloseButton->isEnabled());
        const QString log = form.Memo1->toPlainText();
        QCOMPARE(log.count(QStringLiteral("Individual Contribution Limit Violation: GIVER ")),
                 Givers);
        // The bound is 300 / 3 = 100 paints; painting after every line would come to about 300.
        QVERIFY2(paints.count < Givers / 3, qPrintable(QString::number(paints.count)));
        QVERIFY(form.Memo1->textCursor().atEnd());
        QVERIFY(form.Memo1->viewport()->rect().contains(form.Memo1->cursorRect()));
        // A scrolled bar proves that the log is longer than the view; otherwise the end would be
        // in sight without any scrolling.
        QVERIFY(form.Memo1->verticalScrollBar()->value() > 0);
    }

    // The books hold a violation and the check is not quiet, so the log can stop at its opening
    // line only because no committee is open.
    void noCommitteeOpen()
    {
        TTestWorld w;
        books(w, 1, true);
        Tdm &dm = *w.module();
        TCheckupService checkup;
        TServicesScope services;
        services.set(&TServices::checkup, &checkup);
        dm.OptData().SetLastOrg(QString());
        const TSeen seen = run(dm, false);
        QCOMPARE(seen.log, QStringLiteral("Checking for limit violations"));
    }

    void failingScan()
    {
        // the connection goes before the scan runs: the window ends its check, then
        // the failure is logged and shown
        TTestWorld w;
        books(w, 1, true);
        Tdm &dm = *w.module();
        TCheckupService checkup;
        TServicesScope services;
        services.set(&TServices::checkup, &checkup);
        const TSeen seen = run(dm, false, [&dm] { dm.tlvdb().close(); });
        // Close must be enabled after a failure too, since the poll in run() waits for that before
        // it ends the window.
        QVERIFY(seen.stayed);
        QCOMPARE(w.ui.texts().size(), 1);
        QVERIFY2(w.ui.lastText().startsWith(QStringLiteral("App Exception: ")),
                 qPrintable(w.ui.lastText()));
    }

    void printedLog()
    {
        // the layout on a PDF page: title, the lines, the page number
        TTestWorld w;
        books(w, 1, true);
        QTemporaryDir dir;
        TCheckupForm form(w.module()->Limits());
        form.AddResult(1, 0, QStringLiteral("Checking for limit violations"));
        form.AddResult(1, 0xFF, Violation);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.path() + QStringLiteral("/log.pdf"));
        // Print() gets the log as HTML and a ready printer, so this test needs no print queue.
        TPrintForm::Print(form.Memo1->toHtml(), printer);
        const QString text = pdfText(dir.path() + QStringLiteral("/log.pdf"));
        QVERIFY2(text.contains(QStringLiteral("Checkup Log")), qPrintable(text));
        QVERIFY(text.contains(Violation));
        QVERIFY(text.contains(QStringLiteral("Page: 1")));
        QVERIFY(!text.contains(QStringLiteral("Page: 2")));
    }

    void printLogWithoutPrinter()
    {
        TTestWorld w;
        books(w, 1, true);
        TServicesScope services;
        TFakePrinters none;
        // The replacement goes in before the button is clicked, so the result is the same on a
        // machine that does have printers.
        services.set(&TServices::printers, &none);
        TCheckupForm form(w.module()->Limits());
        form.PrintButton->click();
        QCOMPARE(w.ui.lastText(), QStringLiteral("No Printers intalled.  Setup at least one "
                                                 "printer in Windows and select a default."));
    }

    void printLogThroughCups()
    {
        const QString reason = TestPrintQueueProblem();
        // A reason means the test queue cannot be used here; the test is then skipped, not failed.
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        TTestWorld w;
        books(w, 1, true);
        w.module()->OptData().Printer = TestPrintQueue;
        TCheckupForm form(w.module()->Limits());
        // a line no other job prints: the printout is found by it
        const QString marker = UniquePrintMarker(QStringLiteral("CHECKUPPRINT"));
        form.AddResult(1, 0, marker);
        form.AddResult(1, 0xFF, Violation);
        form.PrintButton->click();
        const QString printed = WaitForPrintedPdf(marker);
        QVERIFY2(!printed.isEmpty(), "the printed log did not come out of the queue");
        const QString text = pdfText(printed);
        QVERIFY2(text.contains(QStringLiteral("Checkup Log")), qPrintable(text));
        QVERIFY(text.contains(Violation));
        QVERIFY(text.indexOf(marker) < text.indexOf(Violation));
        QVERIFY(text.contains(QStringLiteral("Page: 1")));
        QVERIFY(!text.contains(QStringLiteral("Page: 2")));
        // The printout lies outside any temporary directory of this test, so it is removed by
        // hand. A failed check above returns earlier and leaves the file in place.
        QFile::remove(printed);
    }
};

// Makes a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCheckup)
#include "tst_checkup.moc"
