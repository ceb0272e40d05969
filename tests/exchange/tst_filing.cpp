// Electronic filing against a real HTTP server on 127.0.0.1: the accepted filing
// (requests as sent, the archive opened with unzip and the MD5 password, the
// description's values, the package left in the temporary folder, the flag
// cleared), a table of failures with their exact lines, and the package routines.
#include "DataModule.h"
#include "ElectronicFilingFormUnit.h"
#include "FilingCredentialsFormUnit.h"
#include "FilingPackage.h"
#include "TestDatabase.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <memory>

namespace {
// The same id is spelled out again in verifyPath, putPath, the file name pattern and the expected
// INI text, so a new value has to be carried into all of them.
const QString Filer = QStringLiteral("123-4567");

// Makes a one-line PDF to stand for the report. The painter is ended by hand so that the file is
// finished before the function returns and the result can be reported: end() gives false when
// painting never started, as when the file can't be opened.
bool writePdf(const QString &fileName)
{
    QPdfWriter writer(fileName);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("Report"));
    return painter.end();
}

// Runs a program to its end, for at most 30 seconds, and returns only its standard output; error
// messages are not in the result. The exit code is read after the wait because it has no meaning
// while the process runs.
QByteArray run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}
} // namespace

// Drives the filing window the way a user would and judges it from three sides: the status lines
// it shows, the requests the local server recorded, and GENREPORTFLAG in the database. One world,
// data module and server serve the whole run, so init() puts their shared state back before each
// test and each data row. A test then changes a route or an option, calls fileReport() and
// compares. Anything a test alters that init() does not reset stays altered for the tests after
// it.
class TestFiling : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestWorld> world;
    // Points to the data module started by world and is not deleted here.
    Tdm *dm = nullptr;
    std::unique_ptr<TTestHttpServer> server;
    QString temp;
    // The limit for a whole exchange that fileReport() hands to the form. The "drip" row lowers it
    // and init() restores it, so the change lasts for one row.
    int deadlineMs = TElectronicFilingForm::kDeadlineMs;

    // Path and query together are the key of a server route and also what a recorded request is
    // compared with. An address with "&DebugMode=T" added is therefore a different route and needs
    // its own reply.
    const QString verifyPath = QStringLiteral("/filing/VerifyFilerid?Filerid=123-4567");
    const QString putPath = QStringLiteral("/filing/PutFile?Filerid=123-4567");

    // Asks the database itself instead of the cdsOrg dataset, so the tests see what was really
    // stored: "Y" before a filing, "N" once one was accepted.
    QString flag()
    {
        return world->scalar("select GENREPORTFLAG from ORGS where FILERID = ?", {Filer})
            .toString();
    }

    // Built anew for each form, so a debug mode or temporary folder set on the data module before
    // the call takes effect, while a later change does not reach the debug flag already passed.
    TFilingParts parts() const
    {
        return {dm->CommitteeStore(), dm->GetTempFolder(), dm->DebugMode()};
    }

    // Also sets the flag back to "Y", so that a later "N" can only come from the filing under
    // test. The update goes past the dataset, hence the refresh, and the locate makes the filer's
    // row current again: encodedFilerId() files for another committee just by moving to its row.
    void setEmail(const QString &email)
    {
        world->exec("update ORGS set EMAIL = ?, GENREPORTFLAG = 'Y' where FILERID = ?",
                    {email, Filer});
        dm->cdsOrg()->Refresh();
        dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer);
    }

    // One filing through the window; its status lines.
    QStringList fileReport(bool pdfOk = true, int readMs = 60000,
                           const QString &user = QStringLiteral("treasurer"),
                           const QString &password = QStringLiteral("secret"),
                           TElectronicFilingForm **keep = nullptr)
    {
        // With pdfOk false the callback returns before writePdf() is called, so it reports failure
        // and leaves no file behind.
        auto *form = new TElectronicFilingForm(
            parts(), [pdfOk](const QString &name) { return pdfOk && writePdf(name); });
        // These values come back in the INI text checked by accepted(): false as CustomReport=0,
        // 2014 as Cycle, 3 as Period, and the two dates as month/day/year.
        form->SetFilingParams(false, QStringLiteral("2013 Annual"), 2014, 3, QDate(2013, 1, 1),
                              QDate(2013, 12, 31), user, password);
        // The first time-out is for connecting, the second for waiting on an answer. Both must be
        // set before the button is clicked.
        form->SetTimeouts(5000, readMs);
        form->SetLimits(deadlineMs, TElectronicFilingForm::kReplyLimit);
        // The whole filing runs inside this call, which is why the status lines can be read
        // straight after it.
        form->SendFilingBtnClick();
        const QStringList lines = form->StatusLines();
        // A caller that passes keep becomes the owner of the form and must delete it; otherwise
        // the form ends here and only its lines survive.
        if (keep)
            *keep = form;
        else
            delete form;
        return lines;
    }

    // Bare file names without the folder, sorted by name.
    QStringList tempFiles() const { return QDir(temp).entryList(QDir::Files, QDir::Name); }

    // Joins folder and name without a separator, which works because temp ends in "/".
    void clearTemp()
    {
        for (const QString &f : tempFiles())
            QFile::remove(temp + f);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, so it comes before anything is
        // built.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        world = std::make_unique<TTestWorld>();
        dm = &world->startDataModule();
        // The committee must be open before init() runs, since setEmail() updates and locates its
        // row.
        world->openCommittee(Filer, 3);
        SetUserInteraction(&world->ui);
        server = std::make_unique<TTestHttpServer>();
        QVERIFY(server->start());
        // The closing slash is needed: clearTemp() and the upload tests append file names to it
        // directly.
        temp = world->dataFolder() + QStringLiteral("tmp/");
        QDir().mkpath(temp);
        dm->SetTempFolder(temp);
    }

    // Runs before each test function and before each data row. Setting both routes to plain
    // accepting replies replaces whatever mode, delay or status the row before left on them, and
    // the cleared request list lets a test count from zero.
    void init()
    {
        setEmail(QStringLiteral("treasurer@example.org"));
        dm->OptData().FilingURL = server->url(QStringLiteral("/filing")).toString();
        dm->SetDebugMode(false);
        deadlineMs = TElectronicFilingForm::kDeadlineMs;
        server->clearRequests();
        server->setFile(verifyPath, "status=ok\r\n");
        server->setFile(putPath, "status=ok\r\nReceipt=R-42\r\n");
        clearTemp();
    }

    // Accepted: the requests as sent, the archive, the description, the flag.
    void accepted()
    {
        TElectronicFilingForm *form = nullptr;
        const QStringList lines = fileReport(true, 60000, "treasurer", "secret", &form);
        // Takes ownership before the first comparison, because a failing QCOMPARE returns from the
        // function at once and would leave the form undeleted.
        std::unique_ptr<TElectronicFilingForm> owned(form);
        QCOMPARE(lines, (QStringList{"Generating electronic filing.", "Compressing filing.",
                                     "Validating Organization Filerid", "FilerID validated",
                                     "Transmitting Filing",
                                     "Your filing was accepted with receipt: R-42"}));
        QCOMPARE(form->Receipt, QStringLiteral("R-42"));
        // The window is never shown, so isVisible() would be false here whatever the form did.
        // isVisibleTo() asks whether the button would appear if the form were shown.
        QVERIFY(form->DoneBtn->isVisibleTo(form));
        QCOMPARE(flag(), QStringLiteral("N"));

        const auto &requests = server->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).method, QByteArray("GET"));
        QCOMPARE(requests.at(0).path, verifyPath.toLatin1());
        QCOMPARE(requests.at(1).method, QByteArray("POST"));
        QCOMPARE(requests.at(1).path, putPath.toLatin1());
        QCOMPARE(requests.at(1).header("Content-Type"), QByteArray("application/octet-stream"));
        for (const auto &r : requests) {
            QCOMPARE(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
            QCOMPARE(r.header("Accept"), QByteArray("text/html, */*"));
            QCOMPARE(r.header("Authorization"), QByteArray()); // never sent unasked
        }

        // the package: all three files left in the temporary folder
        const QStringList files = tempFiles();
        QCOMPARE(files.size(), 3);
        // The fourteen digits are date and time run together, as in 20120315143059 for 14:30:59 on
        // 15 March 2012; all three files carry the filer id in front.
        const QRegularExpression name(QStringLiteral("^123-4567_\\d{14}\\.(PDF|INI|ZIP)$"));
        for (const QString &f : files)
            QVERIFY2(name.match(f).hasMatch(), qPrintable(f));
        QCOMPARE(QFileInfo(form->ZipFileName).fileName(),
                 files.filter(QStringLiteral(".ZIP")).value(0));
        QFile zip(form->ZipFileName);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        // The upload is the archive byte for byte, with no form or multipart wrapping around it.
        QCOMPARE(requests.at(1).body, zip.readAll());

        // opened with the MD5 of user name and password: PDF then INI, deflated, encrypted
        const QString password = QStringLiteral("A32135FE827919F21ECBC647F1B80773");
        // User name and password are joined with nothing between them, hashed, and written in
        // capital hex. The digest is a fixed literal so that the archive is opened with a known
        // password and not with whatever the routine under test returns.
        QCOMPARE(TlvFiling::MD5HexDigest(QStringLiteral("treasurersecret")), password);
        // "-Z1" lists one entry name per line in archive order, so the indexes check the order as
        // well. The output ends in a line feed, which leaves an empty last element that is not
        // looked at.
        const QList<QByteArray> entries = run("unzip", {"-Z1", form->ZipFileName}).split('\n');
        QCOMPARE(entries.value(0), QFileInfo(form->PdfFileName).fileName().toLatin1());
        QCOMPARE(entries.value(1), QFileInfo(form->IniFileName).fileName().toLatin1());
        const QByteArray details = run("unzip", {"-Zv", form->ZipFileName});
        // The text matches unzip's own column layout, so the run of spaces must stay exactly as it
        // is. A count of two means one match for each of the two entries.
        QCOMPARE(details.count("compression method:                             deflated"), 2);
        QCOMPARE(details.count("file security status:                           encrypted"), 2);
        int code = 0;
        // "-p" writes only the file's content to standard output, which allows an exact
        // comparison. Exit code 0 shows that the password opened the entry and the data was
        // intact.
        const QByteArray ini =
            run("unzip",
                {"-p", "-P", password, form->ZipFileName, QFileInfo(form->IniFileName).fileName()},
                &code);
        QCOMPARE(code, 0);
        // Fixes the whole text: CRLF line ends, an empty line between the sections, the order of
        // the keys and dates such as 12/31/2013.
        QCOMPARE(ini, QByteArray("[Committee]\r\nName=Friends of Test\r\nFilerID=123-4567\r\n"
                                 "EmailAddress=treasurer@example.org\r\n\r\n[Report]\r\n"
                                 "CustomReport=0\r\nName=2013 Annual\r\nCycle=2014\r\n"
                                 "Period=3\r\nStartDate=01/01/2013\r\nEndDate=12/31/2013\r\n"));
        const QByteArray pdf = run("unzip", {"-p", "-P", password, form->ZipFileName,
                                             QFileInfo(form->PdfFileName).fileName()});
        QVERIFY(pdf.startsWith("%PDF"));
        // Without this step an archive that opens with any password would pass. The earlier run
        // left code at 0, so a nonzero value comes from this one.
        run("unzip", {"-p", "-P", "wrong", form->ZipFileName}, &code);
        QVERIFY(code != 0);
    }

    // Failures: the exact lines, the requests that arrived, the flag kept.
    void failures_data()
    {
        // "setup" is a small code that failures() turns into a server route, a time-out or a
        // changed option. "lines" are the expected status lines, where %1 stands for the server's
        // address and a lone "*" accepts any text. "requests" is how many requests reached the
        // server.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("requests");
        // The lines shown up to the sending of the verify request, common to the rows that get
        // that far.
        const QStringList start{"Generating electronic filing.", "Compressing filing.",
                                "Validating Organization Filerid"};
        // %1 is filled in by failures(), because the address is known only at run time and the
        // "noserver" and "https" rows use a different one.
        const QString verifyFail = "Error contacting filing web site: %1/filing/VerifyFilerid"
                                   "?Filerid=123-4567";
        const QString putFail =
            "Error during filing transmission: %1/filing/PutFile?Filerid=123-4567";
        const QString net = "Please verify your connection to the internet.";
        // The text after "verify:" is the reply's body. One request in all: a refused filer id
        // stops the filing before the upload.
        QTest::newRow("verify refused")
            << "verify:status=denied"
            << start + QStringList{"Error during account validation: denied"} << 1;
        // The value is everything after the first "=", here "ok=1", which is not "ok". A test for
        // a value merely beginning with "ok" would accept it.
        QTest::newRow("ok=1") << "verify:status=ok=1"
                              << start + QStringList{"Error during account validation: ok=1"} << 1;
        // With no status line in the reply the value is empty, so the message ends right after its
        // colon and space.
        QTest::newRow("no status")
            << "verify:hello=1" << start + QStringList{"Error during account validation: "} << 1;
        // The exchange itself worked, so the reply's own lines are shown with the refusal, and
        // neither the address nor the connection hint follows.
        QTest::newRow("upload refused")
            << "put:status=error\r\nReceipt=none"
            << start + QStringList{"FilerID validated", "Transmitting Filing", "status=error",
                                   "Receipt=none", "Error during file transmission or processing"}
            << 2;
        // "status=ok" with its line end is 11 bytes and "Receipt=R-1" with its own is 13, so the
        // cut at 11 of 24 leaves a complete, good-looking first line.
        QTest::newRow("upload cut short after ok")
            << "putcut"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer ended after 11 of its 24 bytes.", putFail, net}
            << 2;
        QTest::newRow("upload chunked, cut before its last part")
            << "putchunkcut"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer ended before its last part.", putFail, net}
            << 2;
        // the reply's framing is broken: however good its lines look, not accepted
        const QString rawHead = "putraw:HTTP/1.1 200 OK\r\nConnection: close\r\n";
        // One chunk of hex 1a, that is 26 bytes: 11 for the status line and 15 for the receipt
        // line. The closing chunk of size zero is absent, though the data is all there.
        const QString cutParts = "1a\r\nstatus=ok\r\nReceipt=12345\r\n\r\n";
        // A reader that missed the second Transfer-Encoding line would take everything up to the
        // close as the body and find "status=ok" among its lines.
        QTest::newRow("upload gzip then chunked, cut before its last part")
            << rawHead + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + cutParts
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is not well formed.", putFail, net}
            << 2;
        QTest::newRow("upload identity then chunked, cut before its last part")
            << rawHead + "Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n\r\n" +
                   cutParts
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is not well formed.", putFail, net}
            << 2;
        // The body sent is exactly 11 bytes, so believing the first length would make the reply
        // look whole and accepted.
        QTest::newRow("upload reply with two lengths")
            << rawHead + "Content-Length: 11\r\nContent-Length: 26\r\n\r\nstatus=ok\r\n"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is not well formed.", putFail, net}
            << 2;
        // The body really is 26 bytes long; a lenient parser that stops at the space would take
        // this reply as complete.
        QTest::newRow("upload reply length not a number")
            << rawHead + "Content-Length: 26 bytes\r\n\r\nstatus=ok\r\nReceipt=12345\r\n"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is not well formed.", putFail, net}
            << 2;
        // Length and body agree here, so the 206 status alone is what rules the reply out.
        QTest::newRow("upload reply a part (206)")
            << "putraw:HTTP/1.1 206 Partial Content\r\nContent-Length: 26\r\n\r\n"
               "status=ok\r\nReceipt=12345\r\n"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer holds only a part of what was asked for.", putFail,
                                   net}
            << 2;
        // The body is plain text in spite of the header, and the header is enough to refuse it.
        QTest::newRow("upload reply gzip coded")
            << rawHead + "Content-Encoding: gzip\r\nContent-Length: 26\r\n\r\n"
                         "status=ok\r\nReceipt=12345\r\n"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is in a coding that was not asked for (gzip).",
                                   putFail, net}
            << 2;
        // 24 bytes of reply and 9000 spaces make 9024, over the limit of 8192. Since "status=ok"
        // comes first, cutting the reply at the limit instead of failing would pass it as
        // accepted.
        QTest::newRow("upload reply too large")
            << "putlarge"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is larger than 8192 bytes.", putFail, net}
            << 2;
        QTest::newRow("upload reply announcing 999,999,999 bytes")
            << "putflood"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is larger than 8192 bytes.", putFail, net}
            << 2;
        // the limit is for the body asked for: an error page of any length says its status
        QTest::newRow("verify 404, a 20 KB page")
            << "verify404big" << start + QStringList{"HTTP/1.1 404 Not Found", verifyFail, net}
            << 1;
        QTest::newRow("verify 404 announcing 999,999,999 bytes")
            << "verify404flood" << start + QStringList{"HTTP/1.1 404 Not Found", verifyFail, net}
            << 1;
        QTest::newRow("upload 500, a 20 KB page")
            << "put500big"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "HTTP/1.1 500 Internal Server Error", putFail, net}
            << 2;
        // The header line is over 200 KB while status, length and body are all good, so only the
        // limit on headers can stop this reply.
        QTest::newRow("upload reply with a header line too long")
            << rawHead + "X-Long: " + QString(200 * 1024, 'h') +
                   "\r\nContent-Length: 26\r\n\r\nstatus=ok\r\nReceipt=12345\r\n"
            << start + QStringList{"FilerID validated", "Transmitting Filing",
                                   "The answer is not well formed.", putFail, net}
            << 2;
        QTest::newRow("verify drips")
            << "drip" << start + QStringList{"The exchange took longer than 1 s.", verifyFail, net}
            << 1;
        QTest::newRow("verify 500")
            << "verify500"
            << start + QStringList{"HTTP/1.1 500 Internal Server Error", verifyFail, net} << 1;
        // The redirect is not followed: its own status line is what is shown, and the upload
        // counts as failed.
        QTest::newRow("upload 302")
            << "put302"
            << start + QStringList{"FilerID validated", "Transmitting Filing", "HTTP/1.1 302 Found",
                                   putFail, net}
            << 2;
        QTest::newRow("stall") << "stall" << start + QStringList{"Read timed out.", verifyFail, net}
                               << 1;
        // The count is taken from the test's usual server, which this row never addresses.
        QTest::newRow("no server")
            << "noserver" << start + QStringList{"Connection refused", verifyFail, net} << 0;
        // https is taken as given: a plain server does not complete its handshake
        QTest::newRow("https to a plain server")
            << "https" << start + QStringList{"*", verifyFail, net} << 0;
        // The address is checked before anything else is done, so not even "Generating electronic
        // filing." appears. The PDF row below ends just as early.
        QTest::newRow("bad e-mail")
            << "email"
            << QStringList{"You must specify a valid email address in the Committee Properties "
                           "before proceeding with electronic filing."}
            << 0;
        QTest::newRow("PDF failing")
            << "pdf" << QStringList{"The report could not be written to a PDF file."} << 0;
    }
    // Turns the row's setup code into a route, time-out or option, files once, and compares lines,
    // request count and flag. Whatever went wrong, the flag must still be "Y" so that the report
    // can be filed again.
    void failures()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, lines);
        QFETCH(int, requests);
        QString base = server->url(QString()).toString();
        int readMs = 60000;
        bool pdf = true;
        // The numbers given to mid() are the lengths of the prefixes: 7 for "verify:" and
        // "putraw:", 4 for "put:". The last two can't be confused, since "putraw:" has an "r"
        // where "put:" has its colon.
        if (setup.startsWith("verify:"))
            server->setFile(verifyPath, setup.mid(7).toLatin1());
        else if (setup.startsWith("put:"))
            server->setFile(putPath, setup.mid(4).toLatin1());
        else if (setup.startsWith("putraw:")) {
            TTestHttpServer::TRoute r;
            // In raw mode the row supplies the complete answer, status line and headers included,
            // which is how badly framed replies can be sent.
            r.mode = TTestHttpServer::TMode::Raw;
            r.raw = setup.mid(7).toLatin1();
            server->setRoute(putPath, r);
        } else if (setup == "verify500")
            server->setStatus(verifyPath, 500, "Internal Server Error");
        else if (setup == "put302") {
            TTestHttpServer::TRoute r;
            r.code = 302;
            r.reason = "Found";
            r.headers = {{"Location", "http://127.0.0.1:1/elsewhere"}};
            server->setRoute(putPath, r);
        } else if (setup == "putcut") {
            TTestHttpServer::TRoute r;
            r.body = "status=ok\r\nReceipt=R-1\r\n";
            r.mode = TTestHttpServer::TMode::Drop;
            // Counts bytes of the body: 11 is just past the first line end.
            r.cutAt = 11;
            server->setRoute(putPath, r);
        } else if (setup == "putchunkcut") {
            TTestHttpServer::TRoute r;
            r.body = "status=ok\r\nReceipt=R-1\r\n";
            r.mode = TTestHttpServer::TMode::ChunkedCut;
            r.cutAt = 44; // the whole body, without the last part
            server->setRoute(putPath, r);
        } else if (setup == "putlarge") {
            server->setFile(putPath, "status=ok\r\nReceipt=R-1\r\n" + QByteArray(9000, ' '));
        } else if (setup == "putflood" || setup == "verify404flood") {
            TTestHttpServer::TRoute r;
            r.mode = TTestHttpServer::TMode::Flood;
            r.floodBytes = 999999999;
            if (setup == "verify404flood") {
                r.code = 404;
                r.reason = "Not Found";
            }
            server->setRoute(setup == "putflood" ? putPath : verifyPath, r);
        } else if (setup == "verify404big" || setup == "put500big") {
            const bool verify = setup == "verify404big";
            TTestHttpServer::TRoute r;
            r.code = verify ? 404 : 500;
            r.reason = verify ? "Not Found" : "Internal Server Error";
            r.body = QByteArray(20 * 1024, 'e');
            server->setRoute(verify ? verifyPath : putPath, r);
        } else if (setup == "drip") {
            TTestHttpServer::TRoute r;
            r.body = "status=ok\r\n";
            r.mode = TTestHttpServer::TMode::Drip;
            r.dripMs = 300;
            server->setRoute(verifyPath, r);
            readMs = 1000;
            // Each pause of 300 ms is well below the read time-out of 1000 ms, so that one is not
            // what ends the exchange; the limit on the whole exchange does.
            deadlineMs = 1000;
        } else if (setup == "stall") {
            TTestHttpServer::TRoute r;
            r.body = "status=ok\r\n";
            r.mode = TTestHttpServer::TMode::Stall;
            server->setRoute(verifyPath, r);
            readMs = 300;
        } else if (setup == "noserver") {
            // This server is destroyed at the end of the branch, after its address was noted, so
            // the address has no listener left and the connection is refused.
            TTestHttpServer closed;
            QVERIFY(closed.start());
            base = closed.url(QString()).toString();
        } else if (setup == "https") {
            base.replace(QStringLiteral("http://"), QStringLiteral("https://"));
        } else if (setup == "email")
            setEmail(QStringLiteral("not an address"));
        else if (setup == "pdf")
            pdf = false;
        // Set after the branches because two of them change base.
        dm->OptData().FilingURL = base + QStringLiteral("/filing");
        // Only lines holding the marker are passed to arg(), which prints a warning for text
        // without one.
        for (QString &l : lines)
            if (l.contains(QLatin1String("%1")))
                l = l.arg(base);
        TElectronicFilingForm *form = nullptr;
        QStringList got = fileReport(pdf, readMs, "treasurer", "secret", &form);
        // Copies the wildcard over the actual line so that one comparison covers the whole list.
        // The loop stops at the shorter list, and a missing or extra line still fails below.
        for (int i = 0; i < lines.size() && i < got.size(); ++i)
            if (lines.at(i) == QLatin1String("*")) // the transport's own words
                got[i] = lines.at(i);
        QCOMPARE(got, lines);
        std::unique_ptr<TElectronicFilingForm> owned(form);
        QVERIFY(form->DoneBtn->isVisibleTo(form)); // "Done" on every path
        // Page 1 is the one the form must have turned to, even when the filing stopped at the
        // first check.
        QCOMPARE(form->Pages->currentIndex(), 1);
        QCOMPARE(int(server->requests().size()), requests);
        QCOMPARE(flag(), QStringLiteral("Y"));
    }

    // An upload whose "status=ok" reply is cut short is never taken as accepted,
    // however the close meets the reading: a reply with a length cut after its
    // first line, a chunked one with all its data but not its last part.
    void cutShortUploadIsNeverAccepted_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("cutAt");
        QTest::newRow("announced length") << int(TTestHttpServer::TMode::Drop) << qint64(11);
        QTest::newRow("chunked") << int(TTestHttpServer::TMode::ChunkedCut) << qint64(44);
    }
    // Calls TransmitFiling() directly, without making a package, so that the same upload can be
    // repeated quickly. The repetition matters: whether the close arrives before, during or after
    // a read depends on timing, and no order may let the reply through.
    void cutShortUploadIsNeverAccepted()
    {
        QFETCH(int, mode);
        QFETCH(qint64, cutAt);
        TTestHttpServer::TRoute r;
        r.body = "status=ok\r\nReceipt=R-1\r\n";
        r.mode = TTestHttpServer::TMode(mode);
        r.cutAt = cutAt;
        server->setRoute(putPath, r);
        const QString zip = temp + QStringLiteral("package.ZIP");
        QFile f(zip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The content need not be an archive, as the server's reply does not depend on it. The
        // file is closed before use so that all 20000 bytes are on disk.
        f.write(QByteArray(20000, 'z'));
        f.close();
        // The PDF callback can simply fail, because transmitting an existing file does not ask for
        // a report.
        TElectronicFilingForm form(parts(), [](const QString &) { return false; });
        form.SetFilingParams(false, QStringLiteral("2013 Annual"), 2014, 3, QDate(2013, 1, 1),
                             QDate(2013, 12, 31), QStringLiteral("treasurer"),
                             QStringLiteral("secret"));
        for (int i = 0; i < 60; ++i) {
            QVERIFY2(!form.TransmitFiling(zip), qPrintable(QString::number(i)));
            QVERIFY(form.Receipt.isEmpty());
        }
        QVERIFY(form.StatusLines().filter(QStringLiteral("Your filing was accepted")).isEmpty());
        // Sixty rounds of two requests: every call verifies the filer id and then uploads. Fewer
        // would mean that some round failed before reaching the cut reply.
        QCOMPARE(server->requests().size(), 120);
    }

    // Once connected, the verify waits the read time-out for its answer, as the
    // upload does, not the connect time-out.
    void lateAnswersAreWaitedFor()
    {
        TTestHttpServer::TRoute verify;
        verify.body = "status=ok\r\n";
        // 1200 ms lies between the connect time-out of 500 and the read time-out of 5000 set
        // below, so a request that waited only the connect time would fail.
        verify.delayMs = 1200;
        server->setRoute(verifyPath, verify);
        TTestHttpServer::TRoute put;
        put.body = "status=ok\r\nReceipt=R-5\r\n";
        put.delayMs = 1200;
        server->setRoute(putPath, put);
        auto form = std::make_unique<TElectronicFilingForm>(
            parts(), [](const QString &name) { return writePdf(name); });
        form->SetFilingParams(false, QStringLiteral("2013 Annual"), 2014, 3, QDate(2013, 1, 1),
                              QDate(2013, 12, 31), QStringLiteral("treasurer"),
                              QStringLiteral("secret"));
        form->SetTimeouts(500, 5000);
        form->SendFilingBtnClick();
        QCOMPARE(form->StatusLines().last(),
                 QStringLiteral("Your filing was accepted with receipt: R-5"));
        QCOMPARE(flag(), QStringLiteral("N"));
    }

    // A refused upload in debug mode: the reply lines as every reply's, then again
    // with the refusal.
    void refusedUploadInDebugMode()
    {
        // The plain upload route still answers "status=ok", so a request sent without the debug
        // parameter would be accepted and the test would notice.
        server->setFile(putPath + "&DebugMode=T", "status=late\r\nReason=closed\r\n");
        dm->SetDebugMode(true);
        const QStringList lines = fileReport();
        QCOMPARE(lines.mid(lines.size() - 3),
                 (QStringList{"status=late", "Reason=closed",
                              "Error during file transmission or processing"}));
        // Once from the debug output of every reply and once from the refusal.
        QCOMPARE(lines.count("status=late"), 2);
        QCOMPARE(flag(), QStringLiteral("Y"));
    }

    // "STATUS=OK", trailing "/", DebugMode: reply and connection lines, the flag
    // on the upload address only.
    void statusCaseSlashesDebug()
    {
        server->setFile(verifyPath, "STATUS=OK\r\n");
        server->setFile(putPath + "&DebugMode=T", "Status=Ok\r\nreceipt=R-7\r\n");
        // The three slashes must be dropped before the page name is added; the requested paths
        // below hold a single one.
        dm->OptData().FilingURL = server->url("/filing///").toString();
        dm->SetDebugMode(true);
        const QStringList lines = fileReport();
        QCOMPARE(server->requestedPaths(),
                 (QList<QByteArray>{verifyPath.toLatin1(), (putPath + "&DebugMode=T").toLatin1()}));
        QVERIFY(lines.contains("STATUS=OK"));
        QVERIFY(lines.contains("receipt=R-7"));
        QVERIFY(lines.contains("Connection: HTTP 200 OK"));
        QVERIFY(lines.contains("Connection: Disconnected"));
        QVERIFY(!lines.filter(QStringLiteral("Connection: Connecting to 127.0.0.1")).isEmpty());
        QCOMPARE(lines.last(), QStringLiteral("Your filing was accepted with receipt: R-7"));
        QCOMPARE(flag(), QStringLiteral("N"));
    }

    // What the server says is shown with its control characters written out, as
    // the log writes them: nothing reaches the status list raw, nothing is cut.
    void serverTextIsShownEscaped_data()
    {
        // Each row gives the complete raw answer and the lines it must lead to. Other status lines
        // may surround them.
        QTest::addColumn<QString>("path"); // "verify" or "put"
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QStringList>("shown"); // lines among the status lines
        const QByteArray ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        // Built from a count and a character because a zero byte inside a string literal would end
        // the text there.
        const QByteArray nul(1, '\0');
        // Computes Content-Length from the text, zero bytes included, so that these replies are
        // well framed and fail or pass on their content alone.
        const auto body = [&ok](const QByteArray &text) {
            return ok + "Content-Length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text;
        };
        // The "X" after the zero byte shows that the receipt is not cut there. In the expected
        // text the doubled backslash is one real backslash, so the escape shows as plain
        // characters.
        QTest::newRow("a receipt")
            << "put" << body("status=ok\r\nReceipt=R-\x1b[31m42" + nul + "X\r\n")
            << QStringList{"Your filing was accepted with receipt: R-\\u001b[31m42\\u0000X"};
        QTest::newRow("a refusal")
            << "put" << body("status=no\x1b[2J\r\nReason=" + nul + "closed\x07\r\n")
            << QStringList{"status=no\\u001b[2J", "Reason=\\u0000closed\\u0007"};
        QTest::newRow("an account refused")
            << "verify" << body("status=\x1b]0;title\x07\r\n")
            << QStringList{"Error during account validation: \\u001b]0;title\\u0007"};
        // The reason phrase of the status line is server text too and goes through the same
        // escaping.
        QTest::newRow("a status line")
            << "verify"
            << QByteArray(
                   "HTTP/1.1 503 Closed\x1b[5m\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << QStringList{"HTTP/1.1 503 Closed\\u001b[5m"};
    }
    void serverTextIsShownEscaped()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, raw);
        QFETCH(QStringList, shown);
        TTestHttpServer::TRoute r;
        r.mode = TTestHttpServer::TMode::Raw;
        r.raw = raw;
        server->setRoute(path == "put" ? putPath : verifyPath, r);
        const QStringList lines = fileReport();
        for (const QString &line : shown)
            QVERIFY2(lines.contains(line), qPrintable(lines.join(QLatin1Char('|'))));
        // Checks every character of every line, not just the expected ones: nothing below 0x20 and
        // no 0x7F may appear.
        for (const QString &line : lines)
            for (const QChar c : line)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() != 0x7F, qPrintable(line));
    }

    // A server that asks for credentials gets them once; wrong ones are refused.
    void credentials_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("page"); // the size of the question's page, 0: its reason phrase
        QTest::newRow("right") << "secret"
                               << "N" << 0;
        QTest::newRow("wrong") << "guess"
                               << "Y" << 0;
        // a question's page over the size limit is still a question
        QTest::newRow("right, a 20 KB page") << "secret"
                                             << "N" << 20 * 1024;
        QTest::newRow("wrong, a 20 KB page") << "guess"
                                             << "Y" << 20 * 1024;
    }
    void credentials()
    {
        QFETCH(QString, password);
        QFETCH(QString, flag);
        QFETCH(int, page);
        TTestHttpServer::TRoute verify;
        verify.body = "status=ok\r\n";
        // The user name and password the server accepts. The "guess" rows send another password
        // and so end at the verify.
        verify.basicAuth = "treasurer:secret";
        verify.questionPage = QByteArray(page, 'q');
        server->setRoute(verifyPath, verify);
        // The upload route takes over the same credentials and question page and differs only in
        // its body.
        TTestHttpServer::TRoute put = verify;
        put.body = "status=ok\r\nReceipt=R-9\r\n";
        server->setRoute(putPath, put);
        const QStringList lines = fileReport(true, 60000, "treasurer", password);
        // The local variable fetched from the row hides the method of the same name, hence
        // "this->".
        QCOMPARE(this->flag(), flag);
        if (flag == "Y")
            QCOMPARE(lines.value(3), QStringLiteral("HTTP/1.1 401 Unauthorized"));
        else
            QCOMPARE(lines.last(), QStringLiteral("Your filing was accepted with receipt: R-9"));
        // the credentials are never written to the log
        for (const QFileInfo &log : QDir(world->dataFolder() + "log").entryInfoList(QDir::Files)) {
            QFile f(log.filePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(!f.readAll().contains(password.toLatin1()));
        }
    }

    // The cookies the verify answer sets go back with the upload of the same
    // filing, and are written nowhere; the next filing starts without them.
    void cookiesGoBackWithTheUpload()
    {
        TTestHttpServer::TRoute verify;
        verify.body = "status=ok\r\n";
        // Only the name and value may come back in the upload's Cookie header; Path and HttpOnly
        // are instructions to the client.
        verify.headers = {{"Set-Cookie", "FILINGSESSION=c00k1e-77; Path=/filing; HttpOnly"}};
        server->setRoute(verifyPath, verify);
        const QStringList lines = fileReport();
        QCOMPARE(lines.last(), QStringLiteral("Your filing was accepted with receipt: R-42"));
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->requests().at(0).header("Cookie"), QByteArray());
        QCOMPARE(server->requests().at(1).header("Cookie"), QByteArray("FILINGSESSION=c00k1e-77"));

        // The second filing needs a clean start: an empty request list, a verify reply that sets
        // no cookie, and the flag back at "Y", which setEmail() does. Any cookie seen now would
        // have been carried over from the first form.
        server->clearRequests();
        server->setFile(verifyPath, "status=ok\r\n");
        setEmail(QStringLiteral("treasurer@example.org"));
        fileReport();
        QCOMPARE(server->requests().size(), 2);
        for (const auto &r : server->requests())
            QCOMPARE(r.header("Cookie"), QByteArray());

        // kept in memory only: no file of the program's holds it
        QDirIterator files(world->dataFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            // Files over 64 MB are passed over because each one is read into memory whole, and
            // files that can't be opened are passed over too.
            if (f.size() > 64 * 1024 * 1024 || !f.open(QIODevice::ReadOnly))
                continue;
            QVERIFY2(!f.readAll().contains("c00k1e-77"), qPrintable(f.fileName()));
        }
    }

    // The filer id is percent-encoded in both addresses.
    void encodedFilerId()
    {
        // Unencoded, the "&" would end the parameter and leave the filer id as "A"; the routes
        // expect %26 for it and %20 for the space.
        const QString odd = QStringLiteral("A&B 1");
        world->addCommittee(odd, 3);
        // Done by hand because setEmail() works on the usual filer only.
        world->exec("update ORGS set EMAIL = 'filer@example.org' where FILERID = ?", {odd});
        dm->cdsOrg()->Refresh();
        // Moving to this row is what makes the next filing one for this committee.
        QVERIFY(dm->cdsOrg()->Locate(QStringLiteral("FILERID"), odd));
        QCOMPARE(dm->cdsOrg()->AsString("EMAIL"), QStringLiteral("filer@example.org"));
        server->setFile("/filing/VerifyFilerid?Filerid=A%26B%201", "status=ok\r\n");
        server->setFile("/filing/PutFile?Filerid=A%26B%201", "status=ok\r\nReceipt=1\r\n");
        const QStringList lines = fileReport();
        QCOMPARE(lines.last(), QStringLiteral("Your filing was accepted with receipt: 1"));
        QCOMPARE(server->requestedPaths(),
                 (QList<QByteArray>{"/filing/VerifyFilerid?Filerid=A%26B%201",
                                    "/filing/PutFile?Filerid=A%26B%201"}));
        // Puts the usual filer back as last and current organization for the tests that follow.
        dm->OptData().SetLastOrg(Filer);
        dm->cdsOrg()->Locate(QStringLiteral("FILERID"), Filer);
    }

    void package_data()
    {
        // known answers: the MD5 of the Windows-1252 bytes, in capital hex
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty") << ""
                               << "D41D8CD98F00B204E9800998ECF8427E";
        QTest::newRow("abc") << "abc"
                             << "900150983CD24FB0D6963F7D28E17F72";
        QTest::newRow("message digest") << "message digest"
                                        << "F96B697D7CB7938D525A2F31AAF161D0";
        QTest::newRow("user, empty password") << "treasurer"
                                              << "242FB277E2E5EBD600540AF0C99EDFB6";
        QTest::newRow("user and password") << "treasurersecret"
                                           << "A32135FE827919F21ECBC647F1B80773";
        // The accented letter is the single byte E9 in Windows-1252 but two bytes, C3 A9, in
        // UTF-8, so the digest tells which encoding was hashed.
        QTest::newRow("Windows-1252 byte, not UTF-8")
            << QString::fromUtf8("caf\xC3\xA9") << "961F50F6282239D09E48F812C1CA7276";
        // The euro sign is 0x80 in Windows-1252 and has no place in Latin-1, so this row fails if
        // Latin-1 is used instead.
        QTest::newRow("euro sign as 0x80")
            << QString::fromUtf8("\xE2\x82\xACuro") << "203B6DA413075E767581E4BE9354295B";
    }
    void package()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        QCOMPARE(TlvFiling::MD5HexDigest(text), digest);
    }

    void replyLookup_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("receipt");
        // Splitting at the first "=" keeps the rest of the value whole, so the receipt is "A=B".
        QTest::newRow("ok") << QByteArray("status=ok\r\nReceipt=A=B\r\n") << true << "A=B";
        // The keys match in any case, so "Status=no" is found first and the later "status=ok" does
        // not count. This row also ends its lines with a bare line feed.
        QTest::newRow("first wins") << QByteArray("Status=no\nstatus=ok\n") << false << "";
        QTest::newRow("ok=1") << QByteArray("status=ok=1") << false << "";
        // A receipt can be read without any status, but it does not make the reply accepted.
        QTest::newRow("missing") << QByteArray("receipt=9") << false << "9";
    }
    void replyLookup()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, receipt);
        const QStringList lines = TlvFiling::SplitReply(reply);
        QCOMPARE(TlvFiling::ReplyAccepted(lines), accepted);
        // Asked for in capitals on purpose: the rows spell the key "Receipt" and "receipt".
        QCOMPARE(TlvFiling::ReplyValue(lines, "RECEIPT"), receipt);
    }

    void description()
    {
        // Cycle and period are left unset, as a custom report has dates instead, and both must be
        // written as 0.
        TlvFiling::TDescription d;
        d.customReport = true;
        d.reportName = "Independent Expenditure Report";
        d.startDate = QDate(2012, 3, 1);
        d.endDate = QDate(2012, 3, 15);
        QVERIFY(TlvFiling::DescriptionText(d).contains(
            "CustomReport=1\r\nName=Independent Expenditure Report\r\nCycle=0\r\nPeriod=0\r\n"));
        QCOMPARE(TlvFiling::PackageFileName(
                     "123-4567", QDateTime(QDate(2012, 3, 15), QTime(14, 30, 59)), ".PDF"),
                 QStringLiteral("123-4567_20120315143059.PDF"));
    }

    // The OK button follows the user name alone: it is enabled while the password is still empty
    // and disabled again when the name is cleared.
    void credentialsForm()
    {
        TFilingCredentialsForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Filing Credentials"));
        QVERIFY(!form.OkBtn->isEnabled());
        // Types 25 characters as key presses, of which the field keeps the first 20.
        QTest::keyClicks(form.UserNameEdit, "averyveryverylongusername");
        QCOMPARE(form.UserNameEdit->text().size(), 20);
        QVERIFY(form.OkBtn->isEnabled());
        form.UserNameEdit->clear();
        QVERIFY(!form.OkBtn->isEnabled());
        QCOMPARE(form.PasswordEdit->maxLength(), 10);
        QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
    }
};

// Supplies main() with the application object that the windows need. The generated code is
// included below because the class with Q_OBJECT is declared in a source file, and the test slots
// are found through it.
QTEST_MAIN(TestFiling)
#include "tst_filing.moc"
