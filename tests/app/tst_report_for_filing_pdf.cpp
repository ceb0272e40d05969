// Report for Filing end to end: the committee of the report books, the June 30
// report of 2014 chosen and run, the setup dialog's File, and the PDF read back.
#include "DataModule.h"
#include "FakeServices.h"
#include "MainFormUnit.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
#include "PeriodReportOutput.h"
#include "RecordSet.h"
#include "ReportBooks.h"
#include "ReportEngine.h"
#include "ReportSelectionFormUnit.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

// Takes one report the whole way from the menu command to a PDF file and checks that file page by
// page. Two handlers are armed before the single trigger: the first picks the period and runs the
// report, the second sends the output to a file. The file is read after the main window has
// closed. The checks go from page counts and text to word positions, which show that amounts stand
// in the right column.
class TestReportForFilingPdf : public QObject
{
    Q_OBJECT
private slots:
    void juneReportToPdf();
};

void TestReportForFilingPdf::juneReportToPdf()
{
    TTestWorld world;
    SetUserInteraction(&world.ui);
    AddReportBooksCommittee(world);
    // as the program installs it at start
    TReportPrintingService printing;
    TServicesScope services;
    services.set(&TServices::reportOutput, &printing);
    // Fixes the clock service; the form takes its own date from SetToday, so both are set to the
    // same day.
    TFakeClock clock(QDateTime(QDate(2014, 7, 15), QTime(9, 0)));
    services.set(&TServices::clock, &clock);
    // The directory is deleted with this object, so it has to live until the last PDF check.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("june.pdf"));
    {
        TMainForm form;
        QVERIFY(!form.StartFailed());
        form.SetToday([] { return QDate(2014, 7, 15); });
        form.show();
        auto selection = WhenModal<TReportSelectionForm>([](TReportSelectionForm *s) {
            QVERIFY(s->cdsPeriod->Locate({QStringLiteral("CYCLE"), QStringLiteral("PERIODID")},
                                         {2014, 2}));
            s->RunBtn->click();
        });
        auto setup = WhenModal<TReportSetupForm>([&file](TReportSetupForm *s) {
            // Preview is the dialog's starting choice, so File must be selected before the name is
            // used.
            QVERIFY(s->PreviewRadio->isChecked());
            s->FileRadio->setChecked(true);
            s->FileNameEdit->setText(file);
            s->accept();
        });
        form.MenuAction(QStringLiteral("ReportforFiling1"))->trigger();
    }
    // Two summary pages and one page for each of the six schedules: 2 + 6 = 8.
    QCOMPARE(PdfPageCount(file), 8);
    QCOMPARE(PdfInfo(file, QStringLiteral("Title")), QStringLiteral("TLV Report"));
    const QString p1 = PdfRawText(file, 1);
    QVERIFY(p1.contains(QStringLiteral("JUNE 30 REPORT")));
    QVERIFY(p1.contains(QStringLiteral("$1,100.00")));
    QCOMPARE(p1.count(QStringLiteral("$1,965.00")), 2);
    QVERIFY(PdfRawText(file, 2).contains(QStringLiteral("DETAILED SUMMARY PAGE")));
    const QStringList totals{"$250.00", "$500.00", "$170.00", "$40.00", "$50.00", "$170.00"};
    // Schedules start on page 3: i = 0 expects "Total $250.00" and "Page 3/8", and i = 5 expects
    // "Total $170.00" and "Page 8/8".
    for (int i = 0; i < totals.size(); ++i) {
        const QString text = PdfRawText(file, i + 3);
        QVERIFY2(text.contains(QStringLiteral("Total ") + totals.at(i)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Page %1/8").arg(i + 3)));
    }
    QVERIFY(PdfRawText(file, 3).contains(QStringLiteral("New Balance")));
    QVERIFY(PdfRawText(file).contains(QStringLiteral("$650.00")));
    // F-3: each bill's balance in its row, then the total, down the Balance column
    QVERIFY(PdfRawText(file, 8).contains(QStringLiteral("Outstanding Debts")));
    QList<TPdfWord> balances;
    // Amounts of different lengths share a right edge but not a left one, so the column is picked
    // by its right edge: 8.05, give or take 0.03. Dollar amounts elsewhere on the page are left
    // out.
    for (const TPdfWord &w : PdfWords(file, 8))
        if (w.text.startsWith(QLatin1Char('$')) && qAbs(w.right - (0.40 + 6.75 + 0.90)) < 0.03)
            balances << w;
    // Sorted from top to bottom, so the comparison does not depend on the order in which the words
    // were extracted.
    std::sort(balances.begin(), balances.end(),
              [](const TPdfWord &a, const TPdfWord &b) { return a.top < b.top; });
    QStringList column;
    for (const TPdfWord &w : balances)
        column << w.text;
    qInfo("F-3 Balance column: %s", qPrintable(column.join(QStringLiteral(", "))));
    // The last entry is the total of the rows above it: 70 + 100 = 170.
    QCOMPARE(column, (QStringList{"$70.00", "$100.00", "$170.00"}));
    QVERIFY(world.ui.shown.isEmpty());
    SetUserInteraction(nullptr);
}

QTEST_MAIN(TestReportForFilingPdf)
#include "tst_report_for_filing_pdf.moc"
