/*
 * Runs the poppler and CUPS command line tools as child processes and turns what they print into
 * values a test can compare. The PDF readers start a tool for each call and parse its standard
 * output, so a file the tool rejects shows up as an empty or missing result, not as an error. The
 * printing half brings the queue up, prints a probe page and looks for it with
 * WaitForPrintedPdf(), which in turn searches the text PdfText() gives. The outcome of that set-up
 * is kept for the life of the process.
 */
#include "PdfTestUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

namespace {
// Returns standard output alone and does not look at the exit code. A tool that cannot start, or
// is not done after 60 seconds, gives an empty string.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs a tool; its exit code (-1 when it did not run or end), out its output.
int runTool(const QString &program, const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // Both streams are joined because callers put this text into their reasons, and a tool usually
    // explains a failure on standard error.
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    // A crashed tool has no exit code worth reading, so it counts as -1, like one that never ran.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Where cups-pdf writes the user's jobs: its "Out" setting, ${HOME}/PDF by default.
QString printedFolder()
{
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        static const QRegularExpression outLine(QStringLiteral("^\\s*Out\\s+(\\S.*)$"));
        // The last matching line wins. A line commented out with # does not match, because the
        // pattern wants Out as the first word.
        for (const QByteArray &line : conf.readAll().split('\n')) {
            const auto m = outLine.match(QString::fromUtf8(line).trimmed());
            if (m.hasMatch())
                out = m.captured(1).trimmed();
        }
    }
    return out.replace(QStringLiteral("${HOME}"), QDir::homePath());
}

// The wording is checked as well as the exit code, since a scheduler that is down is also an
// answer: "is not running" does not contain "is running".
bool schedulerAnswers()
{
    QString out;
    return runTool(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &out) == 0 &&
           out.contains(QStringLiteral("is running"));
}

// The scheduler running (started when it is not) and the queue added and enabled;
// the reason when not.
QString readyQueue()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lpstat")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("lp")).isEmpty())
        return QStringLiteral("CUPS is not installed (tools/install-deps.sh --tests installs it)");
    if (!QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
        return QStringLiteral("the cups-pdf back end is not installed (tools/install-deps.sh "
                              "--tests installs it)");
    if (!schedulerAnswers()) {
        // The sbin folders are named here because the PATH of an ordinary user often leaves them
        // out.
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (cupsd.isEmpty() || runTool(cupsd, {}) != 0)
            return QStringLiteral("the CUPS scheduler is not running and cannot be started here");
        // cupsd puts itself in the background, so its exit code 0 does not yet mean that it takes
        // requests; it is asked again for up to 30 seconds.
        if (!QTest::qWaitFor(schedulerAnswers, 30000))
            return QStringLiteral("the CUPS scheduler was started but does not answer lpstat -r");
    }
    // The queue as the PDF jobs Qt sends need it: with the cups-pdf PPD (a raw
    // queue, one without options, hands them to the back end unconverted and they
    // come out blank) and converting them to PostScript with pdftocairo (the
    // other converters lose the text of Qt's fonts).
    QString options;
    QString defaults;
    runTool(QStringLiteral("lpoptions"),
            {QStringLiteral("-p"), TestPrintQueue, QStringLiteral("-l")}, &options);
    runTool(QStringLiteral("lpoptions"), {QStringLiteral("-p"), TestPrintQueue}, &defaults);
    // PageSize among the options shows that the queue has a PPD, and the renderer among the
    // defaults that the conversion is set. When either is missing, lpadmin sets the queue up
    // again, which also creates a queue that does not exist, since both outputs then lack these
    // words.
    if (!options.contains(QStringLiteral("PageSize")) ||
        !defaults.contains(QStringLiteral("pdftops-renderer=pdftocairo"))) {
        QStringList args{QStringLiteral("-p"),
                         TestPrintQueue,
                         QStringLiteral("-E"),
                         QStringLiteral("-v"),
                         QStringLiteral("cups-pdf:/"),
                         QStringLiteral("-o"),
                         QStringLiteral("pdftops-renderer-default=pdftocairo")};
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
        // Without the PPD file the queue is still set up, and the probe page decides whether it
        // prints.
        if (QFile::exists(ppd))
            args << QStringLiteral("-P") << ppd;
        QString out;
        if (runTool(QStringLiteral("lpadmin"), args, &out) != 0)
            return QStringLiteral("the queue %1 could not be set up: %2").arg(TestPrintQueue, out);
    }
    // a queue whose back end once failed is stopped by CUPS: start it again
    for (const char *tool : {"cupsenable", "cupsaccept"}) {
        const QString path = QStandardPaths::findExecutable(
            QLatin1String(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        // The exit code is not looked at: a queue that stays stopped shows when the probe page
        // does not come out.
        if (!path.isEmpty())
            runTool(path, {TestPrintQueue});
    }
    return QString();
}

// Prints a page holding a marker through Qt, as the program prints, and waits for
// its PDF; the reason when it does not come out with its text.
QString probeQueue()
{
    const QString marker = UniquePrintMarker(QStringLiteral("QUEUEPROBE"));
    // One second of slack, because file times can be coarser than the clock. A job sent at
    // 12:00:05.4 may give a file stamped 12:00:05, which would look older than the job; against
    // 12:00:04.4 it counts as new.
    const QDateTime sent = QDateTime::currentDateTime().addSecs(-1);
    {
        // The printer and its painter live in this block so that the job is finished and handed
        // over before the wait begins. The painter is declared second and so is destroyed first,
        // also on the early returns.
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(TestPrintQueue);
        if (!printer.isValid())
            return QStringLiteral("Qt does not see the queue %1").arg(TestPrintQueue);
        printer.setDocName(QStringLiteral("Queue probe"));
        QPainter painter;
        if (!painter.begin(&printer))
            return QStringLiteral("Qt cannot print on the queue %1").arg(TestPrintQueue);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 20));
        // resolution() is in dots per inch, so the text starts one inch to the right of the
        // painter's origin, with its baseline one inch below it.
        painter.drawText(QPointF(printer.resolution(), printer.resolution()), marker);
        painter.end();
    }
    const QString printed = WaitForPrintedPdf(marker);
    if (!printed.isEmpty()) {
        QFile::remove(printed);
        return QString();
    }
    // what came out instead
    const QString folder = printedFolder();
    // A PDF changed since the probe was sent, yet without the marker, is taken for the probe page
    // that lost its text. This relies on no other job printing at the same time.
    for (const QFileInfo &file :
         QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
        if (file.lastModified() >= sent)
            return QStringLiteral("the queue %1 prints blank pages here: a probe page came out "
                                  "as %2 without its text")
                .arg(TestPrintQueue, file.filePath());
    }
    QString out;
    runTool(QStringLiteral("lpstat"), {QStringLiteral("-p"), TestPrintQueue}, &out);
    return QStringLiteral("the queue %1 wrote no PDF into %2 for a probe page within 60 s (%3)")
        .arg(TestPrintQueue, folder, out);
}
} // namespace

const QString TestPrintQueue = QStringLiteral("TallivoPDF");

QString TestPrintQueueProblem()
{
    static const QString problem = [] {
        const QString reason = readyQueue();
        // The probe needs a queue that is set up, so it runs only when readyQueue() gave no
        // reason.
        return reason.isEmpty() ? probeQueue() : reason;
    }();
    return problem;
}

QString UniquePrintMarker(const QString &prefix)
{
    // bounded() leaves out its upper limit, so the number runs from 10000000 to 99999998 and has
    // eight digits every time. With a fixed width, no marker can be the beginning of a longer one
    // with the same prefix, which matters because the printout is found with contains().
    return prefix + QString::number(QRandomGenerator::global()->bounded(10000000, 99999999));
}

QString WaitForPrintedPdf(const QString &marker, int timeoutMs)
{
    const QString folder = printedFolder();
    // a file is read again only when it changed since it was last read
    QHash<QString, QPair<QDateTime, qint64>> read;
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            for (const QFileInfo &file :
                 QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
                const QPair<QDateTime, qint64> stamp{file.lastModified(), file.size()};
                // For a path not read yet, value() gives an invalid time and size 0, which differs
                // from the stamp of a file with a valid time, so the file is read.
                if (read.value(file.filePath()) == stamp)
                    continue;
                // The stamp was taken before the text is read. A PDF still being written may lack
                // the marker now, but once its size or time changes the stamps differ and it is
                // read again.
                read.insert(file.filePath(), stamp);
                if (PdfText(file.filePath()).contains(marker)) {
                    found = file.filePath();
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

int PdfPageCount(const QString &file)
{
    const QString pages = PdfInfo(file, QStringLiteral("Pages"));
    bool ok = false;
    // When pdfinfo printed no Pages line the text is empty, toInt() fails and the result is -1.
    const int n = pages.toInt(&ok);
    return ok ? n : -1;
}

QString PdfInfo(const QString &file, const QString &field)
{
    const QString out = run(QStringLiteral("pdfinfo"), {file});
    // The colon is part of the match, so asking for "Page" does not pick up the line "Pages: 3".
    // The first line that matches is used.
    for (const QString &line : out.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return QString();
}

QString PdfText(const QString &file, int page)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    // The closing "-" sends the text to standard output, where run() collects it; without it
    // pdftotext writes a text file beside the PDF. Page 3 is asked for as -f 3 -l 3, and page 0
    // leaves both out.
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QString PdfRawText(const QString &file, int page)
{
    QStringList args{QStringLiteral("-raw")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << file << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

QList<TPdfWord> PdfWords(const QString &file, int page)
{
    const QString out =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    QList<TPdfWord> words;
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        TPdfWord w;
        // The tool gives points, 72 to the inch, measured from the top left corner: an xMin of 108
        // becomes 1.5 inches.
        w.left = m.captured(1).toDouble() / 72.0;
        w.top = m.captured(2).toDouble() / 72.0;
        w.right = m.captured(3).toDouble() / 72.0;
        w.bottom = m.captured(4).toDouble() / 72.0;
        w.text = m.captured(5)
                     .replace(QLatin1String("&amp;"), QLatin1String("&"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""))
                     .replace(QLatin1String("&apos;"), QLatin1String("'"))
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"));
        words << w;
    }
    return words;
}

TPdfWord FindPdfWord(const QList<TPdfWord> &words, const QString &text, int occurrence)
{
    // occurrence counts from 0 and goes down only on an equal word, because the comparison stands
    // first: among "TOTAL", "5", "TOTAL", occurrence 1 gives the second "TOTAL".
    for (const TPdfWord &w : words)
        if (w.text == text && occurrence-- == 0)
            return w;
    TPdfWord none;
    none.left = -1;
    return none;
}

QStringList PdfOverlappingWords(const QString &file, int page)
{
    // half a point: boxes that only touch, or share an edge, do not count
    constexpr double Hair = 0.5 / 72.0;
    const auto box = [](const TPdfWord &w) {
        return QStringLiteral("'%1' [%2, %3 - %4, %5]")
            .arg(w.text)
            .arg(w.left, 0, 'f', 3)
            .arg(w.top, 0, 'f', 3)
            .arg(w.right, 0, 'f', 3)
            .arg(w.bottom, 0, 'f', 3);
    };
    QStringList found;
    const int first = page > 0 ? page : 1;
    // An unreadable file has a page count of -1, so the loop below does not run and the list stays
    // empty.
    const int last = page > 0 ? page : PdfPageCount(file);
    for (int p = first; p <= last; ++p) {
        const QList<TPdfWord> words = PdfWords(file, p);
        // The inner loop starts after i, so each pair is compared once and no word with itself.
        for (qsizetype i = 0; i < words.size(); ++i)
            for (qsizetype j = i + 1; j < words.size(); ++j) {
                const TPdfWord &a = words.at(i), &b = words.at(j);
                // The width and height of the area two boxes share, negative when they lie apart.
                // Boxes from 1.0 to 1.5 and from 1.4 to 2.0 share 0.1 inch across, more than the
                // 0.007 of Hair. Both directions must exceed it, since words side by side on one
                // line share their full height.
                const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                if (across > Hair && down > Hair)
                    found << QStringLiteral("page %1: %2 over %3").arg(p).arg(box(a), box(b));
            }
    }
    return found;
}
