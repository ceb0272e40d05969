// Printing on a real printer queue: a CUPS queue with the cups-pdf back end,
// whose output PDF is read back. Skipped with its reason where no CUPS runs.
#include "OptData.h"
#include "PdfTestUtil.h"
#include "RecordSet.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"

#include <QDir>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString Queue = QStringLiteral("TallivoPDF");

int run(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The cups-pdf queue, made when CUPS runs (started when it does not); the reason
// when there is none.
QString ensureQueue()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty())
        return QStringLiteral("CUPS is not installed (tools/install-deps.sh installs it)");
    if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
        return QStringLiteral("the cups-pdf back end is not installed");
    QString out;
    if (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) != 0 ||
        !out.contains(QStringLiteral("is running"))) {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd.isEmpty() || run(cupsd, {}) != 0)
            return QStringLiteral("the CUPS scheduler is not running and cannot be started here");
        for (int i = 0; i < 50; ++i) {
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) == 0 &&
                out.contains(QStringLiteral("is running")))
                break;
            QTest::qWait(100);
        }
        if (!out.contains(QStringLiteral("is running")))
            return QStringLiteral("the CUPS scheduler did not start");
    }
    if (run(QStringLiteral("lpstat"), {QStringLiteral("-p"), Queue}) != 0) {
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        QStringList args{QStringLiteral("-p"), Queue, QStringLiteral("-E"), QStringLiteral("-v"),
                         QStringLiteral("cups-pdf:/")};
        if (QFile::exists(ppd))
            args << QStringLiteral("-P") << ppd;
        if (run(QStringLiteral("lpadmin"), args, &out) != 0)
            return QStringLiteral("the cups-pdf queue could not be added: ") + out;
    }
    return QString();
}

QStringList pdfsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
}

// The first new PDF in the folder whose text holds the marker (other jobs may
// print on the same queue); empty when none comes within the wait.
QString waitForPrinted(const QString &folder, const QStringList &before, const QString &marker)
{
    for (int i = 0; i < 600; ++i) {
        for (const QString &f : pdfsIn(folder)) {
            const QString path = folder + QLatin1Char('/') + f;
            if (!before.contains(f) && PdfText(path).contains(marker))
                return path;
        }
        QTest::qWait(100);
    }
    return QString();
}

// The queue turns a plain PostScript page into a PDF with its text; the reason
// when it does not on this machine.
QString queueWorks(const QString &folder)
{
    QTemporaryDir dir;
    const QString ps = dir.filePath(QStringLiteral("probe.ps"));
    QFile f(ps);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("no probe file");
    f.write("%!PS\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (QUEUEPROBE) show "
            "showpage\n");
    f.close();
    const QStringList before = pdfsIn(folder);
    if (run(QStringLiteral("lp"), {QStringLiteral("-d"), Queue, ps}) != 0)
        return QStringLiteral("the cups-pdf queue refuses jobs");
    if (waitForPrinted(folder, before, QStringLiteral("QUEUEPROBE")).isEmpty())
        return QStringLiteral("the cups-pdf queue on this machine writes no text for a plain "
                              "PostScript page");
    return QString();
}
} // namespace

class TestReportPrinter : public QObject
{
    Q_OBJECT
private slots:
    void printsOnTheQueue();
};

void TestReportPrinter::printsOnTheQueue()
{
    const QString reason = ensureQueue();
    if (!reason.isEmpty())
        QSKIP(qPrintable(reason));
    // cups-pdf writes to the PDF folder of the job's user (its "Out" setting)
    const QString folder = QDir::homePath() + QStringLiteral("/PDF");
    const QString broken = queueWorks(folder);
    if (!broken.isEmpty())
        QSKIP(qPrintable(broken));
    const QStringList before = pdfsIn(folder);
    TOptData::InstalledPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    QVERIFY(TRvSystem::PrinterInstalled());
    QCOMPARE(TRvSystem::ChoosePrinter(Queue), Queue);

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
    run.params.insert(QStringLiteral("ReportTitle"), QStringLiteral("Printed Register"));
    run.params.insert(QStringLiteral("TLVVer"), TTLVReportPrinting::VersionLine(true));
    run.params.insert(QStringLiteral("LicenseeName"), TTLVReportPrinting::LicenseeText());
    run.views.insert(QStringLiteral("dvRegister"), std::make_shared<TRecordSetView>(&rows));
    TReportDocument doc;
    doc.AddReport(run);
    QVERIFY(TRvSystem::Print(doc, Queue, 1));

    // the queue converts the job in its own time: wait for the new file
    const QString printed = waitForPrinted(folder, before, QStringLiteral("Printed Register"));
    QVERIFY(!printed.isEmpty());
    QCOMPARE(PdfPageCount(printed), 2);
    const QString text = PdfText(printed);
    QVERIFY(text.contains(QStringLiteral("Printed Register")));
    QVERIFY(text.contains(QStringLiteral("PRINTED DONOR 28")));
    QVERIFY(text.contains(QStringLiteral("Page 2/2")));
    QFile::remove(printed);
    TOptData::InstalledPrinters = nullptr;
}

QTEST_MAIN(TestReportPrinter)
#include "tst_report_printer.moc"
