#include "DateUtil.h"
#include "IniFile.h"
#include "ProxySupport.h"
#include "TestDatabase.h"
#include "TmpfsMount.h"
#include "UpdateSignature.h"
#include "UpdateSite.h"
#include "UpdateTestKey.h"
#include "Version.h"
#include "WebUpdaterUnit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// A test's world: private data and temporary folders, an install folder, the
// update site, and an engine set up as the updater sets it up.
struct TUpdateFixture
{
    TTestWorld world;
    QTemporaryDir install;
    TUpdateSite site;
    QStringList status;

    TUpdateFixture() { QDir().mkpath(world.dataFolder()); }
    QString installDir() const { return install.path() + QStringLiteral("/"); }
    std::unique_ptr<TWebUpdater>
    engine(const QString &lastUpdate = QStringLiteral("01/01/2013 00:00:00"))
    {
        if (!site.server.port())
            site.start();
        site.configure(world.iniFile(), lastUpdate);
        auto e = std::make_unique<TWebUpdater>();
        e->InstallDir = installDir();
        e->PublicKey = TlvTestKey::PublicKey();
        e->LoadSettings(installDir() + QStringLiteral("Tallivo"));
        e->OnStatus = [this](const QString &m) { status << m; };
        return e;
    }
    void writeInstalled(const QString &name, const QByteArray &content, mode_t mode)
    {
        QFile f(installDir() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ::chmod(QFile::encodeName(f.fileName()).constData(), mode);
    }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString lastSFUpdate()
    {
        return TIniFile(world.iniFile())
            .ReadString(QStringLiteral("UPDATER"), QStringLiteral("LastSFUpdate"), QString());
    }
};

static mode_t modeOf(const QString &path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

class TestWebUpdater : public QObject
{
    Q_OBJECT
private slots:
    void urlForms_data();
    void urlForms();
    void buildWithoutKeyRefusesEverything();
    void descriptionLines_data();
    void descriptionLines();
    void refusals_data();
    void refusals();
    void versions_data();
    void versions();
    void folderMacros();
    void descriptionErrors_data();
    void descriptionErrors();
    void descriptionSignature_data();
    void descriptionSignature();
    void descriptionWithoutFilesGivesNone();
    void applyKeepsBakModeAndDate();
    void cookiesLastTheRun();
    void componentSignatures_data();
    void componentSignatures();
    void olderVersionsAreNotListed_data();
    void olderVersionsAreNotListed();
    void olderReleaseServedAsCurrent();
    void skippedDownload_data();
    void skippedDownload();
    void cutShortDownloadLeavesNothing();
    void unwritableInstallation_data();
    void unwritableInstallation();
    void downloadFillsTheDisk_data();
    void downloadFillsTheDisk();
    void newFileModes();
    void runFirstFlaggedOnly();
    void runMissingFileSaysWhy();
    void lastUpdateFallbacks();
    void proxySettings_data();
    void proxySettings();
    void proxyFromEnvironment_data();
    void proxyFromEnvironment();
    void signingScript_data();
    void signingScript();
};

void TestWebUpdater::urlForms_data()
{
    QTest::addColumn<QString>("url"); // "%1": the site's description address without "http://"
    QTest::addColumn<bool>("accepted");
    QTest::newRow("http") << "http://%1" << true;
    QTest::newRow("capitals") << "HTTP://%1" << true;
    QTest::newRow("https") << "https://%1" << true;
    QTest::newRow("no scheme") << "%1" << false;
    QTest::newRow("other scheme") << "ftp://%1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebUpdater::urlForms()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    TUpdateFixture fx;
    auto e = fx.engine();
    fx.site.publishDescription({});
    const QString address =
        url.contains(QStringLiteral("%1"))
            ? url.arg(fx.site.descriptionUrl().mid(QStringLiteral("http://").size()))
            : url;
    e->UpdateURL = address;
    e->IdHTTP.options.connectTimeoutMs = 500; // the plain server never completes a TLS handshake
    const int r = e->CheckForUpdates();
    const QString refusal =
        QStringLiteral("Update URL is not set correctly in TQ INI. \"") + address + "\"";
    if (!accepted) {
        QCOMPARE(r, -1);
        QCOMPARE(fx.status, QStringList{refusal});
        QVERIFY(fx.site.server.requests().isEmpty());
        QVERIFY(fx.world.ui.shown.isEmpty());
    } else {
        QVERIFY(!fx.status.contains(refusal));
        QVERIFY(
            fx.status.contains(QStringLiteral("Checking for updates on web site... ") + address));
        if (address.startsWith(QStringLiteral("http"), Qt::CaseInsensitive) &&
            !address.startsWith(QStringLiteral("https")))
            QCOMPARE(r, 0);
    }
}

void TestWebUpdater::buildWithoutKeyRefusesEverything()
{
    TUpdateFixture fx;
    auto e = fx.engine();
    fx.site.publishDescription({fx.site.line("Tallivo", "01/15/2013", "10:30")});
    e->PublicKey.clear();
    QCOMPARE(e->CheckForUpdates(), -1);
    QCOMPARE(fx.status, QStringList{"Failed : This build has no update key"});
    QVERIFY(e->Mods.empty());
    QVERIFY(fx.site.server.requests().isEmpty());
}

void TestWebUpdater::descriptionLines_data()
{
    QTest::addColumn<QString>("value"); // "%B": the site's base address, "%I" the install folder
    QTest::addColumn<QString>("lastUpdate");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("run");

    const QString base = "Tallivo,99.0.0.40,01/15/2013,10:30,%B,<INSTALLDIR>,1";
    QTest::newRow("same time") << base << "01/15/2013 10:30:00" << false << ""
                               << "" << false;
    QTest::newRow("one minute later") << base << "01/15/2013 10:29:00" << true << "%B/"
                                      << "%I" << true;
    QTest::newRow("six fields") << "Tallivo,99.0.0.40,01/15/2013,10:30,%B,<INSTALLDIR>"
                                << "01/01/2013 00:00:00" << false << ""
                                << "" << false;
    QTest::newRow("eight fields") << base + ",x"
                                  << "01/01/2013 00:00:00" << false << ""
                                  << "" << false;
    QTest::newRow("bad date") << "Tallivo,99.0.0.40,13/45/2013,10:30,%B,<INSTALLDIR>,1"
                              << "01/01/2013 00:00:00" << false << ""
                              << "" << false;
    QTest::newRow("bad time") << "Tallivo,99.0.0.40,01/15/2013,25:99,%B,<INSTALLDIR>,1"
                              << "01/01/2013 00:00:00" << false << ""
                              << "" << false;
    QTest::newRow("base with slash") << "Tallivo,99.0.0.40,01/15/2013,10:30,%B/,<INSTALLDIR>,0"
                                     << "01/01/2013 00:00:00" << true << "%B/"
                                     << "%I" << false;
    QTest::newRow("empty base") << "Tallivo,99.0.0.40,01/15/2013,10:30,,<INSTALLDIR>,0"
                                << "01/01/2013 00:00:00" << true << ""
                                << "%I" << false;
    QTest::newRow("quoted fields")
        << "\"Tallivo\",\"99.0.0.40\",01/15/2013,\"10:30:15\",%B,\"<INSTALLDIR>sub\",01"
        << "01/01/2013 00:00:00" << true << "%B/"
        << "%Isub/" << true;
    QTest::newRow("backslash folder")
        << "Tallivo,99.0.0.40,01/15/2013,10:30,%B,<INSTALLDIR>sub\\deep,0"
        << "01/01/2013 00:00:00" << true << "%B/"
        << "%Isub/deep/" << false;
    QTest::newRow("run 2") << "Tallivo,99.0.0.1,01/15/2013,10:30,%B,<INSTALLDIR>,2"
                           << "01/01/2013 00:00:00" << true << "%B/"
                           << "%I" << false;
    QTest::newRow("run yes") << "Tallivo,99.0.0.1,01/15/2013,10:30,%B,<INSTALLDIR>,yes"
                             << "01/01/2013 00:00:00" << true << "%B/"
                             << "%I" << false;
    QTest::newRow("run empty") << "Tallivo,99.0.0.1,01/15/2013,10:30,%B,<INSTALLDIR>,"
                               << "01/01/2013 00:00:00" << true << "%B/"
                               << "%I" << false;
}

void TestWebUpdater::descriptionLines()
{
    QFETCH(QString, value);
    QFETCH(QString, lastUpdate);
    QFETCH(bool, listed);
    QFETCH(QString, url);
    QFETCH(QString, dir);
    QFETCH(bool, run);
    TUpdateFixture fx;
    auto e = fx.engine(lastUpdate);
    const QString base = fx.site.baseUrl();
    auto fill = [&](QString s) {
        return s.replace(QStringLiteral("%B"), base).replace(QStringLiteral("%I"), fx.installDir());
    };
    // the line under test sits between two good ones, which are read whatever it holds
    const QString good = "Other,1.0.0.1,01/15/2014,09:00," + base + ",<INSTALLDIR>,0";
    fx.site.publishDescription({"a=" + good, "b=" + fill(value), "c=" + good});
    QCOMPARE(e->CheckForUpdates(), 1);
    QCOMPARE(int(e->Mods.size()), listed ? 3 : 2);
    QCOMPARE(e->Mods.front()->Name, QStringLiteral("Other"));
    if (listed) {
        const TWebMod &m = *e->Mods[1];
        QCOMPARE(m.Name, QStringLiteral("Tallivo"));
        QCOMPARE(m.URL, fill(url));
        QCOMPARE(m.Dir, fill(dir));
        QCOMPARE(m.Run, run);
        QCOMPARE(m.URL + m.Name, fill(url) + "Tallivo");
    }
    if (QString(QTest::currentDataTag()).startsWith(QStringLiteral("same time")) ||
        QString(QTest::currentDataTag()).startsWith(QStringLiteral("one minute")))
        QVERIFY(fx.status.contains(QStringLiteral("Checking mod date of 01/15/2013 10:30:00 "
                                                  "against update date ") +
                                   lastUpdate));
}

void TestWebUpdater::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty name") << ""
                                << "<INSTALLDIR>";
    QTest::newRow("slash") << "sub/Tallivo"
                           << "<INSTALLDIR>";
    QTest::newRow("backslash") << "sub\\Tallivo"
                               << "<INSTALLDIR>";
    QTest::newRow("dots") << "..Tallivo"
                          << "<INSTALLDIR>";
    QTest::newRow("control character") << QString("Tal\x01livo") << "<INSTALLDIR>";
    QTest::newRow("windows folder") << "Tallivo"
                                    << "<WINDIR>";
    QTest::newRow("system folder") << "Tallivo"
                                   << "<winsysdir>\\drivers";
    QTest::newRow("outside") << "Tallivo"
                             << "/etc";
    QTest::newRow("climbs out") << "Tallivo"
                                << "<INSTALLDIR>../elsewhere";
    // %I: the installation folder without its closing separator
    QTest::newRow("sibling sharing the folder's name as prefix") << "Tallivo"
                                                                 << "%I-evil";
}

void TestWebUpdater::refusals()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    TUpdateFixture fx;
    auto e = fx.engine();
    folder.replace(QStringLiteral("%I"), fx.install.path());
    e->FileList = {"x=" + name + ",1.0.0.1,01/15/2014,09:00,," + folder + ",1"};
    QVERIFY(!e->BuildUpdateList());
    QVERIFY(e->Mods.empty());
    QCOMPARE(fx.status.size(), 1);
    QVERIFY2(fx.status.first().startsWith("Refused " + name + ": "), qPrintable(fx.status.first()));
}

void TestWebUpdater::versions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four parts") << "9.0.0.40"
                                << "9.0.0.40";
    QTest::newRow("one number") << "7"
                                << "0.0.0.7";
    QTest::newRow("two numbers") << "1.2"
                                 << "1.0.0.2";
    QTest::newRow("not a number") << "a.2.x.4"
                                  << "0.2.0.4";
    QTest::newRow("empty") << ""
                           << "0.0.0.0";
}

void TestWebUpdater::versions()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TWebUpdater::VersionToString(ParseVersion(text)), shown);
}

void TestWebUpdater::folderMacros()
{
    TUpdateFixture fx;
    auto e = fx.engine();
    const QString temp = TWebUpdater::UserTempDir();
    QVERIFY(temp.endsWith('/'));
    QCOMPARE(e->ExpandFolderMacros("<tempdir>app"), temp + "app");
    QCOMPARE(e->ExpandFolderMacros("<INSTALLDIR>a<installdir>"),
             fx.installDir() + "a" + fx.installDir());
    QCOMPARE(e->ExpandFolderMacros("plain"), QStringLiteral("plain"));
    e->FileList = {"x=App,1,01/15/2014,09:00,,<tempdir>app,0"};
    QVERIFY(e->BuildUpdateList());
    QCOMPARE(e->Mods.front()->Dir, temp + "app/");
}

void TestWebUpdater::descriptionErrors_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("reason");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text"); // %U: the address
    QTest::newRow("404") << 404 << QByteArray("Not Found") << ""
                         << "Could not download updates ini file from web. (404). %U";
    QTest::newRow("401") << 401 << QByteArray("Unauthorized") << "HTTP Error"
                         << "Failed to download updates ini file. Please check internet "
                            "connection. \nRC(401) Unauthorized\n%U";
    QTest::newRow("500") << 500 << QByteArray("Internal Server Error") << "HTTP Error"
                         << "Failed to download updates ini file. Please check internet "
                            "connection. \nRC(500) Internal Server Error\n%U";
    QTest::newRow("redirect") << 302 << QByteArray("Found") << "HTTP Error"
                              << "Failed to download updates ini file. Please check internet "
                                 "connection. \nRC(302) Found\n%U";
    QTest::newRow("stall") << 0 << QByteArray() << "HTTP Error"
                           << "Failed to download updates ini file. Please check internet "
                              "connection. \nRC(0) Read timed out.\n%U";
}

void TestWebUpdater::descriptionErrors()
{
    QFETCH(int, code);
    QFETCH(QByteArray, reason);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    TUpdateFixture fx;
    auto e = fx.engine();
    TTestHttpServer::TRoute route;
    if (code == 0) {
        route.body = "[FILES]\r\n";
        route.mode = TTestHttpServer::TMode::Stall;
        route.cutAt = 3;
        e->IdHTTP.options.idleTimeoutMs = 200;
    } else {
        route.code = code;
        route.reason = reason;
        route.headers.append({"Location", fx.site.server.url("/elsewhere").toEncoded()});
    }
    fx.site.server.setRoute("/upd/tlvupdate.ini", route);
    QCOMPARE(e->CheckForUpdates(), -1);
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().text, QString(text).replace("%U", fx.site.descriptionUrl()));
    QCOMPARE(fx.world.ui.shown.first().caption, caption);
    QVERIFY(!fx.site.server.requestedPaths().contains("/elsewhere"));
}

void TestWebUpdater::descriptionSignature_data()
{
    QTest::addColumn<int>("kind"); // 0 missing, 1 altered text, 2 signature of another text
    QTest::newRow("missing") << 0;
    QTest::newRow("altered") << 1;
    QTest::newRow("another text's") << 2;
}

void TestWebUpdater::descriptionSignature()
{
    QFETCH(int, kind);
    TUpdateFixture fx;
    auto e = fx.engine();
    const QByteArray text =
        "[FILES]\r\na=" + fx.site.line("Tallivo", "01/15/2013", "10:30").toUtf8() + "\r\n";
    QByteArray shown = text, signature = TlvTestKey::Sign(text);
    if (kind == 0)
        signature = QByteArray();
    else if (kind == 1)
        shown.replace("01/15/2013", "01/15/2015");
    else
        signature = TlvTestKey::Sign("[FILES]\r\n");
    fx.site.publishDescriptionText(shown, signature);
    QCOMPARE(e->CheckForUpdates(), -1);
    QCOMPARE(fx.status.last(), QStringLiteral("Failed : Bad signature for update description"));
    QVERIFY(fx.world.ui.shown.isEmpty());
    QVERIFY(e->Mods.empty());
}

void TestWebUpdater::descriptionWithoutFilesGivesNone()
{
    TUpdateFixture fx;
    auto e = fx.engine();
    const QByteArray text = "[GENERAL]\r\nTallivo=Tallivo,1,01/15/2014,09:00,,<INSTALLDIR>,1\r\n";
    fx.site.publishDescriptionText(text, TlvTestKey::Sign(text));
    QCOMPARE(e->CheckForUpdates(), 0);
    QCOMPARE(fx.status.last(), QStringLiteral("No update available..."));
}

void TestWebUpdater::applyKeepsBakModeAndDate()
{
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0750);
    fx.writeInstalled("Tallivo.bak", "older program", 0644);
    auto e = fx.engine();
    fx.site.publishComponent("Tallivo", "new program");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00", "<INSTALLDIR>", 1)});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(e->DownloadUpdates());
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(e->ApplyUpdates().IsDone());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("new program"));
    QCOMPARE(fx.read(fx.installDir() + "Tallivo.bak"), QByteArray("old program"));
    QCOMPARE(modeOf(fx.installDir() + "Tallivo"), mode_t(0750));
    const QDateTime saved = TlvDate::parseDateTime(fx.lastSFUpdate());
    QVERIFY(saved >= before && saved <= after);
    QCOMPARE(fx.status.last(), "Saving Update Date: " + fx.lastSFUpdate());
    // the download folder keeps nothing, the install folder no staging file
    QCOMPARE(QDir(e->TempFolder).entryList({"Tallivo*"}, QDir::Files), QStringList());
    QCOMPARE(QDir(fx.installDir()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Tallivo", "Tallivo.bak"}));

    // the same description checked again offers nothing
    fx.status.clear();
    TWebUpdater again;
    again.InstallDir = fx.installDir();
    again.PublicKey = TlvTestKey::PublicKey();
    again.LoadSettings(QString());
    QCOMPARE(again.CheckForUpdates(), 0);
}

// The cookie the description's answer sets goes back with every later request
// of the same run (its signature, the components), and with none of the next run.
void TestWebUpdater::cookiesLastTheRun()
{
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0755);
    auto e = fx.engine();
    fx.site.publishComponent("Tallivo", "new program");
    fx.site.publishDescription({"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00")});
    // the description as published, served again with a cookie
    QCOMPARE(e->CheckForUpdates(), 1);
    TTestHttpServer::TRoute description;
    description.body = fx.read(e->TempFolder + "tlvupdate.ini");
    description.headers = {{"Set-Cookie", "mirror=m-3; Path=/"}};
    fx.site.server.setRoute("/upd/tlvupdate.ini", description);
    fx.site.server.clearRequests();

    auto run = fx.engine();
    QCOMPARE(run->CheckForUpdates(), 1);
    QVERIFY(run->DownloadUpdates());
    const auto requests = fx.site.server.requests();
    QCOMPARE(requests.size(), 4); // description, its signature, the component, its signature
    QCOMPARE(requests.first().header("Cookie"), QByteArray());
    for (qsizetype i = 1; i < requests.size(); ++i)
        QCOMPARE(requests.at(i).header("Cookie"), QByteArray("mirror=m-3"));

    fx.site.server.clearRequests();
    auto next = fx.engine();
    QCOMPARE(next->CheckForUpdates(), 1);
    QCOMPARE(fx.site.server.requests().first().header("Cookie"), QByteArray());
}

void TestWebUpdater::componentSignatures_data()
{
    // 0 good, 1 missing, 2 altered content, 3 signed for another name, 4 for another version
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("box");
    QTest::newRow("good") << 0 << "";
    QTest::newRow("missing") << 1 << "Failed : No signature for Tallivo";
    QTest::newRow("altered") << 2 << "Failed : Bad signature for Tallivo";
    QTest::newRow("renamed") << 3 << "Failed : Bad signature for Tallivo";
    QTest::newRow("signed for another version") << 4 << "Failed : Bad signature for Tallivo";
}

void TestWebUpdater::componentSignatures()
{
    QFETCH(int, kind);
    QFETCH(QString, box);
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0755);
    fx.writeInstalled("Helper", "old helper", 0644);
    auto e = fx.engine();
    // a good component first: nothing is replaced when a later one fails its check
    fx.site.publishComponent("Helper", "new helper");
    fx.site.publishComponent("Tallivo", "new program", kind != 1);
    if (kind == 2)
        fx.site.server.setFile("/files/Tallivo", "new program, altered");
    if (kind == 3)
        fx.site.server.setFile(
            "/files/Tallivo.sig",
            TlvTestKey::SignComponent("Helper", TUpdateSite::version(), "new program"));
    if (kind == 4) // the file and signature of an older release
        fx.site.publishComponent("Tallivo", "new program", true, "98.0.0.1");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Helper", "01/15/2014", "09:00"),
         "b=" + fx.site.line("Tallivo", "01/15/2014", "09:00", "<INSTALLDIR>", 1)});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(e->DownloadUpdates());
    QCOMPARE(e->ApplyUpdates().IsDone(), box.isEmpty());
    if (box.isEmpty()) {
        QVERIFY(fx.world.ui.shown.isEmpty());
        QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("new program"));
        return;
    }
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("Filesave Error"));
    QCOMPARE(fx.world.ui.shown.first().text, box);
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("old program"));
    QCOMPARE(fx.read(fx.installDir() + "Helper"), QByteArray("old helper"));
    QVERIFY(!QFile::exists(fx.installDir() + "Helper.bak"));
    QCOMPARE(fx.lastSFUpdate(), QStringLiteral("01/01/2013 00:00:00"));
}

void TestWebUpdater::olderVersionsAreNotListed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("recorded"); // the installed version the settings hold
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("installed"); // empty: listed; else the version it is held against
    const QString own =
        TWebUpdater::VersionToString(TModVersion{ProgramVersion().major, ProgramVersion().minor,
                                                 ProgramVersion().release, ProgramVersion().build});
    QTest::newRow("older than recorded") << "Helper"
                                         << "<INSTALLDIR>"
                                         << "5.0.0.0"
                                         << "4.9.9.9"
                                         << "5.0.0.0";
    QTest::newRow("same as recorded") << "Helper"
                                      << "<INSTALLDIR>"
                                      << "5.0.0.0"
                                      << "5.0.0.0"
                                      << "5.0.0.0";
    QTest::newRow("build part newer") << "Helper"
                                      << "<INSTALLDIR>"
                                      << "5.0.0.0"
                                      << "5.0.0.1"
                                      << "";
    QTest::newRow("minor outweighs build") << "Helper"
                                           << "<INSTALLDIR>"
                                           << "5.1.0.0"
                                           << "5.0.9.99"
                                           << "5.1.0.0";
    QTest::newRow("nothing recorded") << "Helper"
                                      << "<INSTALLDIR>"
                                      << ""
                                      << "0.0.0.1"
                                      << "";
    QTest::newRow("the program, older than the build") << "Tallivo"
                                                       << "<INSTALLDIR>"
                                                       << ""
                                                       << "9.0.0.40" << own;
    QTest::newRow("the program, newer than the build") << "Tallivo"
                                                       << "<INSTALLDIR>"
                                                       << ""
                                                       << "99.0.0.40"
                                                       << "";
    QTest::newRow("the program's name elsewhere") << "Tallivo"
                                                  << "<INSTALLDIR>sub"
                                                  << ""
                                                  << "9.0.0.40"
                                                  << "";
    QTest::newRow("the program, recorded") << "Tallivo"
                                           << "<INSTALLDIR>"
                                           << "99.0.0.40"
                                           << "99.0.0.40"
                                           << "99.0.0.40";
}

// A component is listed only when its version is newer than the installed one's.
void TestWebUpdater::olderVersionsAreNotListed()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, recorded);
    QFETCH(QString, offered);
    QFETCH(QString, installed);
    TUpdateFixture fx;
    auto e = fx.engine();
    if (!recorded.isEmpty())
        TIniFile(fx.world.iniFile()).WriteString("UPDATER", "Version_" + name, recorded);
    fx.site.publishDescription(
        {"a=" + fx.site.line(name, "01/15/2014", "09:00", folder, 0, offered)});
    QCOMPARE(e->CheckForUpdates(), installed.isEmpty() ? 1 : 0);
    QCOMPARE(int(e->Mods.size()), installed.isEmpty() ? 1 : 0);
    const QString skipped = "Skipped " + name + ": version " + offered +
                            " is not newer than the installed version " + installed;
    QCOMPARE(fx.status.contains(skipped), !installed.isEmpty());
}

// After an update, the older release (its description and files, all validly
// signed, dated after the last update) is not installed over it.
void TestWebUpdater::olderReleaseServedAsCurrent()
{
    TUpdateFixture fx;
    fx.writeInstalled("Helper", "helper 1", 0644);
    auto e = fx.engine();
    fx.site.publishComponent("Helper", "helper 3", true, "3.0.0.0");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Helper", "01/15/2014", "09:00", "<INSTALLDIR>", 0, "3.0.0.0")});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(e->DownloadUpdates());
    QVERIFY(e->ApplyUpdates().IsDone());
    QCOMPARE(fx.read(fx.installDir() + "Helper"), QByteArray("helper 3"));
    QCOMPARE(TIniFile(fx.world.iniFile()).ReadString("UPDATER", "Version_Helper", QString()),
             QStringLiteral("3.0.0.0"));

    // release 2, published later in time than the last update but older in version
    fx.site.publishComponent("Helper", "helper 2", true, "2.0.0.0");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Helper", "01/15/2014", "09:00", "<INSTALLDIR>", 0, "2.0.0.0")});
    auto again = fx.engine();
    QCOMPARE(again->CheckForUpdates(), 0);
    QVERIFY(again->Mods.empty());

    // its file with its own signature, under the current release's description
    fx.site.publishDescription(
        {"a=" + fx.site.line("Helper", "01/15/2014", "09:00", "<INSTALLDIR>", 0, "4.0.0.0")});
    auto third = fx.engine();
    QCOMPARE(third->CheckForUpdates(), 1);
    QVERIFY(third->DownloadUpdates());
    QVERIFY(!third->ApplyUpdates().IsDone());
    QCOMPARE(fx.world.ui.shown.last().text, QStringLiteral("Failed : Bad signature for Helper"));
    QCOMPARE(fx.read(fx.installDir() + "Helper"), QByteArray("helper 3"));
}

void TestWebUpdater::skippedDownload_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("yes: skip it") << true;
    QTest::newRow("no: stop") << false;
}

void TestWebUpdater::skippedDownload()
{
    QFETCH(bool, goOn);
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0755);
    fx.writeInstalled("Helper", "old helper", 0644);
    auto e = fx.engine();
    fx.site.publishComponent("Helper", "new helper");
    fx.site.server.setStatus("/files/Tallivo", 404, "Not Found");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00", "<INSTALLDIR>", 1),
         "b=" + fx.site.line("Helper", "01/15/2014", "09:00")});
    QCOMPARE(e->CheckForUpdates(), 1);
    fx.world.ui.answers = {goOn ? TMsgResult::Yes : TMsgResult::No};
    QCOMPARE(e->DownloadUpdates(), goOn);
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("HTTP Download Error"));
    QCOMPARE(fx.world.ui.shown.first().text, "Failed : 404\n Not Found " + fx.site.baseUrl() +
                                                 "/Tallivo\n Try to restore and run orginal file?");
    if (!goOn) {
        QCOMPARE(fx.site.server.requestedPaths().count("/files/Helper"), 0);
        return;
    }
    QVERIFY(!e->ApplyUpdates().IsDone());
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("old program"));
    QCOMPARE(fx.read(fx.installDir() + "Helper"), QByteArray("new helper"));
    QCOMPARE(fx.lastSFUpdate(), QStringLiteral("01/01/2013 00:00:00"));
}

void TestWebUpdater::cutShortDownloadLeavesNothing()
{
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0755);
    auto e = fx.engine();
    TTestHttpServer::TRoute cut;
    cut.body = QByteArray(5000, 'x');
    cut.mode = TTestHttpServer::TMode::Drop;
    cut.cutAt = 1200;
    fx.site.server.setRoute("/files/Tallivo", cut);
    fx.site.publishDescription({"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00")});
    QCOMPARE(e->CheckForUpdates(), 1);
    fx.world.ui.answers = {TMsgResult::Yes};
    QVERIFY(e->DownloadUpdates());
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("HTTP Download Error"));
    QVERIFY(e->Mods.front()->Skipped);
    QCOMPARE(QDir(e->TempFolder).entryList({"Tallivo*"}, QDir::Files), QStringList());
    QVERIFY(!e->ApplyUpdates().IsDone());
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("old program"));
}

void TestWebUpdater::unwritableInstallation_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("disk full") << false;
    QTest::newRow("read-only") << true;
}

void TestWebUpdater::unwritableInstallation()
{
    QFETCH(bool, readOnly);
    TUpdateFixture fx;
    TTmpfsMount disk(fx.install.path(), 256);
    if (!disk.mounted())
        QSKIP(qPrintable("no file system of the test's own: " + disk.reason()));
    fx.writeInstalled("Tallivo", "old program", 0755);
    auto e = fx.engine();
    fx.site.publishComponent("Tallivo", QByteArray(64 * 1024, 'n'));
    fx.site.publishDescription({"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00")});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(e->DownloadUpdates());
    const QString source = e->Mods.front()->Download;
    // the download waits in a private file of the temporary folder
    QVERIFY(source.startsWith(e->TempFolder));
    QCOMPARE(modeOf(source), mode_t(0600));
    QVERIFY(readOnly ? disk.makeReadOnly() : disk.fill());
    QVERIFY(!e->ApplyUpdates().IsDone());
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("Filesave Error"));
    QCOMPARE(fx.world.ui.shown.first().text,
             "Failed : Error replacing " + fx.installDir() + "Tallivo with " + source);
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("old program"));
    QVERIFY(!QFile::exists(fx.installDir() + "Tallivo.bak"));
    // no staged copy is left behind
    QCOMPARE(QDir(fx.installDir()).entryList({".Tallivo.*"}, QDir::Files | QDir::Hidden),
             QStringList());
    QCOMPARE(fx.lastSFUpdate(), QStringLiteral("01/01/2013 00:00:00"));
}

// A download that fills the temporary folder's disk in the middle of a write says
// why, and leaves nothing behind: on a write of its own, or on the last bytes,
// which the file held back until the end.
void TestWebUpdater::downloadFillsTheDisk_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("in the middle") << 64 * 1024;
    QTest::newRow("at the end") << 10 * 1024;
}

void TestWebUpdater::downloadFillsTheDisk()
{
    QFETCH(int, size);
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "old program", 0755);
    auto e = fx.engine();
    TTmpfsMount disk(e->TempFolder, 64);
    if (!disk.mounted())
        QSKIP(qPrintable("no file system of the test's own: " + disk.reason()));
    fx.site.publishComponent("Tallivo", QByteArray(size, 'n'));
    fx.site.publishDescription({"a=" + fx.site.line("Tallivo", "01/15/2014", "09:00")});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(disk.fill(8)); // two pages left
    fx.world.ui.answers = {TMsgResult::No};
    QVERIFY(!e->DownloadUpdates());
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("HTTP Download Error"));
    QVERIFY2(fx.world.ui.shown.first().text.contains(QStringLiteral("No space left on device")),
             qPrintable(fx.world.ui.shown.first().text));
    QCOMPARE(QDir(e->TempFolder).entryList({"Tallivo*"}, QDir::Files), QStringList());
    QCOMPARE(fx.read(fx.installDir() + "Tallivo"), QByteArray("old program"));
}

void TestWebUpdater::newFileModes()
{
    TUpdateFixture fx;
    auto e = fx.engine();
    fx.site.publishComponent("Runner", "#!/bin/sh\n");
    fx.site.publishComponent("Readme", "text");
    fx.site.publishDescription(
        {"a=" + fx.site.line("Runner", "01/15/2014", "09:00", "<INSTALLDIR>", 1),
         "b=" + fx.site.line("Readme", "01/15/2014", "09:00", "<INSTALLDIR>docs", 0)});
    QCOMPARE(e->CheckForUpdates(), 1);
    QVERIFY(e->DownloadUpdates());
    QVERIFY(e->ApplyUpdates().IsDone());
    QCOMPARE(modeOf(fx.installDir() + "Runner"), mode_t(0755));
    QCOMPARE(modeOf(fx.installDir() + "docs/Readme"), mode_t(0644));
    QVERIFY(!QFile::exists(fx.installDir() + "Runner.bak"));
}

void TestWebUpdater::runFirstFlaggedOnly()
{
    TUpdateFixture fx;
    const QString marks = fx.installDir() + "marks";
    auto e = fx.engine();
    auto script = [&](const QString &name) {
        return QByteArray("#!/bin/sh\necho ") + name.toUtf8() + " >> '" + QFile::encodeName(marks) +
               "'\n";
    };
    fx.site.publishComponent("first", script("first"));
    fx.site.publishComponent("second", script("second"));
    fx.site.publishDescription(
        {"a=" + fx.site.line("plain", "01/14/2013", "09:00", "<INSTALLDIR>", 0),
         "b=" + fx.site.line("first", "01/15/2014", "09:00", "<INSTALLDIR>", 1),
         "c=" + fx.site.line("second", "01/15/2014", "09:00", "<INSTALLDIR>", 1)});
    QCOMPARE(e->CheckForUpdates(), 1);
    e->Mods.erase(e->Mods.begin()); // "plain" is not published
    QVERIFY(e->DownloadUpdates());
    QVERIFY(e->ApplyUpdates().IsDone());
    QVERIFY(e->RunUpdatedFiles());
    QTRY_VERIFY(QFile::exists(marks));
    QTest::qWait(200); // a second start would have written by now as well
    QCOMPARE(fx.read(marks), QByteArray("first\n"));
}

void TestWebUpdater::runMissingFileSaysWhy()
{
    TUpdateFixture fx;
    auto e = fx.engine();
    const QString path = fx.installDir() + "Missing";
    QVERIFY(!e->RunElevated(path));
    QCOMPARE(fx.world.ui.shown.size(), 1);
    QCOMPARE(fx.world.ui.shown.first().caption, QStringLiteral("Error"));
    QCOMPARE(fx.world.ui.shown.first().text, "Could not run " + path + " : \n\nfile not found");
    fx.writeInstalled("NotRunnable", "x", 0644);
    QVERIFY(!e->RunElevated(fx.installDir() + "NotRunnable"));
    QCOMPARE(fx.world.ui.shown.last().text, "Could not run " + fx.installDir() +
                                                "NotRunnable : \n\nAccess to the specified "
                                                "file is denied.");
}

void TestWebUpdater::lastUpdateFallbacks()
{
    TUpdateFixture fx;
    fx.writeInstalled("Tallivo", "x", 0755);
    const QDateTime stamp(QDate(2014, 3, 15), QTime(14, 3, 27));
    QFile f(fx.installDir() + "Tallivo");
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    f.close();
    fx.site.configure(fx.world.iniFile());
    TWebUpdater e;
    e.LoadSettings(fx.installDir() + "Tallivo"); // no LastSFUpdate: the file's date
    QCOMPARE(e.LastUpdate, stamp);
    TIniFile(fx.world.iniFile()).WriteString("UPDATER", "LastSFUpdate", "not a date");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    e.LoadSettings(fx.installDir() + "Tallivo");
    QVERIFY(e.LastUpdate >= before);
    TIniFile(fx.world.iniFile()).WriteString("UPDATER", "LastSFUpdate", "02/03/2012 08:09:10");
    e.LoadSettings(fx.installDir() + "Tallivo");
    QCOMPARE(e.LastUpdate, QDateTime(QDate(2012, 2, 3), QTime(8, 9, 10)));
}

void TestWebUpdater::proxySettings_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::newRow("list") << "http=proxy.example:8080;ftp=ftp.example:21" << true << "proxy.example"
                          << 8080;
    QTest::newRow("list in capitals")
        << "FTP=f:21;HTTP=proxy.example:3128" << true << "proxy.example" << 3128;
    QTest::newRow("no port") << "proxy.example" << true << "proxy.example" << 80;
    QTest::newRow("localhost") << "LocalHost:8080" << false << "" << 0;
    QTest::newRow("loopback") << "127.0.0.1:3128" << false << "" << 0;
    QTest::newRow("other protocol only") << "ftp=f:21" << false << "" << 0;
    QTest::newRow("port not a number") << "proxy.example:abc" << false << "" << 0;
    QTest::newRow("disabled") << "" << false << "" << 0;
    QTest::newRow("environment form")
        << TlvProxy::StripProxyAddress("http://user:secret@proxy.example:8080/") << true
        << "proxy.example" << 8080;
}

void TestWebUpdater::proxySettings()
{
    QFETCH(QString, setting);
    QFETCH(bool, found);
    QFETCH(QString, server);
    QFETCH(int, port);
    QString s;
    int p = -1;
    QCOMPARE(TlvProxy::ParseProxySetting(setting, "HTTP", 80, s, p), found);
    QCOMPARE(s, server);
    QCOMPARE(p, port);
}

void TestWebUpdater::proxyFromEnvironment_data()
{
    QTest::addColumn<QByteArray>("httpProxy");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("port");
    QTest::newRow("address with user")
        << QByteArray("http://user:secret@proxy.example:3128/") << "proxy.example"
        << "3128";
    QTest::newRow("host only") << QByteArray("proxy.example") << "proxy.example"
                               << "80";
    QTest::newRow("loopback") << QByteArray("http://127.0.0.1:3128") << "def"
                              << "def";
    QTest::newRow("none") << QByteArray() << "def"
                          << "def";
}

void TestWebUpdater::proxyFromEnvironment()
{
    QFETCH(QByteArray, httpProxy);
    QFETCH(QString, server);
    QFETCH(QString, port);
    TTestWorld world;
    const QByteArray oldLower = qgetenv("http_proxy"), oldUpper = qgetenv("HTTP_PROXY");
    qunsetenv("HTTP_PROXY");
    if (httpProxy.isEmpty())
        qunsetenv("http_proxy");
    else
        qputenv("http_proxy", httpProxy);
    TWebUpdater e;
    QCOMPARE(e.ProxyServer, server);
    QCOMPARE(e.ProxyPort, port);
    qputenv("http_proxy", oldLower);
    qputenv("HTTP_PROXY", oldUpper);
    if (oldLower.isEmpty())
        qunsetenv("http_proxy");
    if (oldUpper.isEmpty())
        qunsetenv("HTTP_PROXY");
}

void TestWebUpdater::signingScript_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("version"); // given to the script; empty: none
    QTest::addColumn<QString>("name");    // given to the script; empty: none
    QTest::addColumn<QString>("signedName");
    QTest::addColumn<QString>("signedVersion"); // empty: the script refuses
    QTest::newRow("public key") << "public"
                                << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("description") << "description"
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("component, its file name") << "component"
                                              << "10.0.0.52"
                                              << ""
                                              << "payload.bin"
                                              << "10.0.0.52";
    QTest::newRow("component, named") << "component"
                                      << "10.00.0.052"
                                      << "Tallivo"
                                      << "Tallivo"
                                      << "10.0.0.52";
    QTest::newRow("component, no version") << "component"
                                           << ""
                                           << ""
                                           << ""
                                           << "";
    QTest::newRow("component, version not four numbers") << "component"
                                                         << "10.0.52"
                                                         << "Tallivo"
                                                         << ""
                                                         << "";
}

void TestWebUpdater::signingScript()
{
    QFETCH(QString, what);
    QFETCH(QString, version);
    QFETCH(QString, name);
    QFETCH(QString, signedName);
    QFETCH(QString, signedVersion);
    QTemporaryDir dir;
    const QString key = dir.path() + "/key.pem";
    const QString file = dir.path() + "/payload.bin";
    QFile k(key), f(file);
    QVERIFY(k.open(QIODevice::WriteOnly) && f.open(QIODevice::WriteOnly));
    k.write(TlvTestKey::PrivateKeyPem());
    const QByteArray content("release bytes\0with a NUL", 24);
    f.write(content);
    k.close();
    f.close();
    QStringList args{key, what};
    if (what != "public")
        args << file;
    if (!version.isEmpty())
        args << version;
    if (!name.isEmpty())
        args << name;
    QProcess script;
    script.start(qEnvironmentVariable("TALLIVO_SOURCE_DIR") + "/tools/sign-update.sh", args);
    QVERIFY(script.waitForFinished());
    if (what == "component" && signedVersion.isEmpty()) {
        QCOMPARE(script.exitCode(), 2);
        QVERIFY(!QFile::exists(file + ".sig"));
        return;
    }
    QCOMPARE(script.exitCode(), 0);
    if (what == "public") {
        QCOMPARE(script.readAllStandardOutput().trimmed(), TlvTestKey::PublicKeyBase64());
        return;
    }
    QFile sig(file + ".sig");
    QVERIFY(sig.open(QIODevice::ReadOnly));
    const QByteArray signature = sig.readAll();
    const QByteArray message =
        what == "description" ? content
                              : TlvSignature::ComponentMessage(signedName, signedVersion, content);
    QVERIFY(TlvSignature::Verify(TlvTestKey::PublicKey(), message, signature));
    QVERIFY(!TlvSignature::Verify(TlvTestKey::PublicKey(), message + "x", signature));
    if (what == "component") // the same file under another version is not the signed one
        QVERIFY(!TlvSignature::Verify(
            TlvTestKey::PublicKey(),
            TlvSignature::ComponentMessage(signedName, "10.0.0.51", content), signature));
}

QTEST_GUILESS_MAIN(TestWebUpdater)
#include "tst_webupdater.moc"
