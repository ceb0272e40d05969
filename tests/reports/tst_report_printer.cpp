// Printing on a real printer queue: a CUPS queue with the cups-pdf back end,
// whose output PDF is read back. Skipped with its reason where the queue cannot
// print.
#include "FakeServices.h"
#include "OptData.h"
#include "PdfTestUtil.h"
#include "RecordSet.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"

#include <QPrinterInfo>
#include <QRegularExpression>
#include <QtTest>

class TestReportPrinter : public QObject
{
    Q_OBJECT
private slots:
    void printsOnTheQueue();
};

void TestReportPrinter::printsOnTheQueue()
{
    const QString reason = TestPrintQueueProblem();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    TServicesScope services;
    TFakePrinters machine(QPrinterInfo::availablePrinterNames());
    services.set(&TServices::printers, &machine);
    QVERIFY(TRvSystem::PrinterInstalled());
    QCOMPARE(TRvSystem::ChoosePrinter(TestPrintQueue), TestPrintQueue);

    TRecordSet rows;
    QList<QVariantList> values;
    for (int i = 0; i < 28; ++i)
        values << QVariantList{QDateTime(QDate(2014, 5, 1), QTime(0, 0)),
                               QStringLiteral("R%1").arg(i),
                               QStringLiteral("PRINTED DONOR %1").arg(i + 1),
                               QStringLiteral("Contributions"),
                               QString(),
                               QVariant::fromValue(Money::fromDollars(5)),
                               QVariant(),
                               QVariant::fromValue(Money::fromDollars(5 * (i + 1)))};
    rows.SetRows({"TRANSDATE", "REFNO", "Name", "AccountName", "TransMemo", "CreditAmount",
                  "DebitAmount", "Balance"},
                 values);
    TReportRun run;
    run.report = QStringLiteral("RegisterReport");
    // a title no other job prints: the printout is found by it
    const QString title = UniquePrintMarker(QStringLiteral("Printed Register "));
    run.params.insert(QStringLiteral("ReportTitle"), title);
    run.params.insert(QStringLiteral("TLVVer"), TTLVReportPrinting::VersionLine(true));
    run.params.insert(QStringLiteral("LicenseeName"), TTLVReportPrinting::LicenseeText());
    run.views.insert(QStringLiteral("dvRegister"), std::make_shared<TRecordSetView>(&rows));
    TReportDocument doc;
    doc.AddReport(run);
    QVERIFY(TRvSystem::Print(doc, TestPrintQueue, 1));

    // the queue converts the job in its own time: wait for the PDF with the title
    const QString printed = WaitForPrintedPdf(title);
    QVERIFY2(!printed.isEmpty(), "the printed register did not come out of the queue");
    QCOMPARE(PdfPageCount(printed), 2);
    const QString text = PdfText(printed);
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("PRINTED DONOR 1\\b"))));
    QVERIFY(text.contains(QStringLiteral("PRINTED DONOR 28")));
    QVERIFY(text.contains(QStringLiteral("Page 2/2")));
    QFile::remove(printed);
}

QTEST_MAIN(TestReportPrinter)
#include "tst_report_printer.moc"
