// The options object and the "General" section of the settings file.
#include "DataModule.h"
#include "DateUtil.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "TestDatabase.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Checks how the options object reads its settings from the "General" section and writes them
// back, including defaults, garbage input and signals. Each test builds its own TTestWorld, writes
// any keys it needs to that world's settings file, starts the data module and then calls Load, as
// the fields are compared only after that; the signal test alone skips Load. Qt Test runs the
// private slots as tests, and settingsTable once for each row that settingsTable_data supplies.
// writeGeneral is not a slot, so it stays a plain helper.
class TestOptions : public QObject
{
    Q_OBJECT
    static void writeGeneral(TTestWorld &w, const QList<QPair<QString, QString>> &keys)
    {
        // The ini object is local, so it is destroyed before the helper returns and the data
        // module starts with no other writer on the file. Keys are written in list order as raw
        // strings, which lets a test store text that does not fit the setting's type.
        TIniFile ini(w.iniFile());
        for (const auto &k : keys)
            ini.WriteString("General", k.first, k.second);
    }

private slots:
    // No key is written here, so every value compared is what Load falls back to by itself.
    void defaultsWithoutAFile()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        TOptData &o = dm.OptData();
        o.Load();
        // Both start at -1, which is no real cycle or period, so a zero left in the options cannot
        // match by accident if the call fills in nothing.
        int cycle = -1, period = -1;
        // The default cycle and period depend on the day the test runs, so the expected numbers
        // come from the data module's own calendar instead of being fixed here.
        dm.GetPeriodForDate(QDateTime::currentDateTime(), cycle, period);
        QCOMPARE(o.CurrentCycle, cycle);
        QCOMPARE(o.CurrentPeriod, period);
        QVERIFY(o.ShowSplash && o.RestoreWindows && o.ShowBalancesInAccounts &&
                o.ShowBalancesInLedger && o.ShowStatusBar && o.Sounds);
        QVERIFY(!o.DisablePeriodCheck && !o.DisableOverlimitWarning &&
                !o.DisableLimitViolationsCheck);
        QCOMPARE(o.BackupCount, 0);
        QVERIFY(o.LastOrg.isEmpty());
        QString expected = TOptData::DefaultFilingURL();
        // Load yields the address without its closing slash, even for the built-in default, so the
        // last character is dropped before comparing.
        expected.chop(1);
        QCOMPARE(o.FilingURL, expected);
        QVERIFY(o.FilingURL.startsWith(QLatin1String("https://")));
        QVERIFY(TOptData::DefaultFilingURL().contains(QLatin1String(":8888/")));
        QVERIFY(TOptData::ManualURL().endsWith(QLatin1String("/Manual.pdf")));
        QVERIFY(!dm.DebugMode());
    }

    void settingsTable_data()
    {
        // Values in each row are streamed in this column order. "key" is what goes into the file
        // and "field" picks the entry of the map in settingsTable; the two agree in every row so
        // far, but they are looked up separately.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Booleans: any non-zero number is true; text that is not a number is the default
        QTest::newRow("ShowSplash 0") << "ShowSplash"
                                      << "0"
                                      << "ShowSplash"
                                      << "false";
        // Garbage falls back to the setting's own default, not to false: "no" leaves ShowSplash
        // true, while "yes" for DisableOverlimitWarning below leaves that one false.
        QTest::newRow("ShowSplash garbage") << "ShowSplash"
                                            << "no"
                                            << "ShowSplash"
                                            << "true";
        QTest::newRow("RestoreWindows 0") << "RestoreWindows"
                                          << "0"
                                          << "RestoreWindows"
                                          << "false";
        QTest::newRow("Sounds 0") << "Sounds"
                                  << "0"
                                  << "Sounds"
                                  << "false";
        QTest::newRow("ShowStatusBar 0") << "ShowStatusBar"
                                         << "0"
                                         << "ShowStatusBar"
                                         << "false";
        QTest::newRow("ledger balances 0") << "ShowBalancesInLedger"
                                           << "0"
                                           << "ShowBalancesInLedger"
                                           << "false";
        QTest::newRow("ledger balances garbage") << "ShowBalancesInLedger"
                                                 << "x"
                                                 << "ShowBalancesInLedger"
                                                 << "true";
        QTest::newRow("period check 5") << "DisablePeriodCheck"
                                        << "5"
                                        << "DisablePeriodCheck"
                                        << "true";
        QTest::newRow("overlimit garbage") << "DisableOverlimitWarning"
                                           << "yes"
                                           << "DisableOverlimitWarning"
                                           << "false";
        QTest::newRow("violations 1") << "DisableLimitViolationsCheck"
                                      << "1"
                                      << "DisableLimitViolationsCheck"
                                      << "true";
        // the cycle is taken from the file between 2010 and 2012, and when the
        // calendar has it (a later cycle the user chose survives a restart)
        QTest::newRow("cycle 2011 kept") << "CurrentCycle"
                                         << "2011"
                                         << "CurrentCycle"
                                         << "2011";
        // 2014 lies past the fixed range that ends in 2012, so this row and the 2016 one pass only
        // through the calendar check.
        QTest::newRow("cycle 2014 in the calendar kept") << "CurrentCycle"
                                                         << "2014"
                                                         << "CurrentCycle"
                                                         << "2014";
        QTest::newRow("cycle 2016 in the calendar kept") << "CurrentCycle"
                                                         << "2016"
                                                         << "CurrentCycle"
                                                         << "2016";
        // <today> is a placeholder that settingsTable swaps for the current cycle, since the right
        // answer changes with the date of the run.
        QTest::newRow("cycle 2030 not in the calendar replaced") << "CurrentCycle"
                                                                 << "2030"
                                                                 << "CurrentCycle"
                                                                 << "<today>";
        QTest::newRow("cycle 2009 replaced") << "CurrentCycle"
                                             << "2009"
                                             << "CurrentCycle"
                                             << "<today>";
        QTest::newRow("cycle garbage") << "CurrentCycle"
                                       << "abc"
                                       << "CurrentCycle"
                                       << "<today>";
        // Only the period is in the file, so it is kept even though the cycle beside it comes from
        // today's date.
        QTest::newRow("period 3 kept") << "CurrentPeriod"
                                       << "3"
                                       << "CurrentPeriod"
                                       << "3";
        // 0 counts as not set, so it gives the same result as a missing key.
        QTest::newRow("period 0 is today's") << "CurrentPeriod"
                                             << "0"
                                             << "CurrentPeriod"
                                             << "<todayperiod>";
        QTest::newRow("backup count") << "BackupCount"
                                      << "12"
                                      << "BackupCount"
                                      << "12";
        QTest::newRow("backup count garbage") << "BackupCount"
                                              << "many"
                                              << "BackupCount"
                                              << "0";
        QTest::newRow("LastOrg trimmed") << "LastOrg"
                                         << "  123-4567  "
                                         << "LastOrg"
                                         << "123-4567";
        QTest::newRow("export file") << "ExportFile"
                                     << "/tmp/names.txt"
                                     << "ExportFile"
                                     << "/tmp/names.txt";
        // filing address normalisation
        QTest::newRow("url three slashes") << "FilingURL"
                                           << "http://f.example:8888///"
                                           << "FilingURL"
                                           << "http://f.example:8888";
        QTest::newRow("url without scheme") << "FilingURL"
                                            << "f.example:8888/"
                                            << "FilingURL"
                                            << "http://f.example:8888";
        QTest::newRow("url in capitals") << "FilingURL"
                                         << "HTTP://F.EXAMPLE"
                                         << "FilingURL"
                                         << "HTTP://F.EXAMPLE";
        QTest::newRow("url https kept") << "FilingURL"
                                        << "https://f.example/"
                                        << "FilingURL"
                                        << "https://f.example";
        QTest::newRow("url empty") << "FilingURL"
                                   << ""
                                   << "FilingURL"
                                   << "<defaulturl>";
        // An address on the old host is replaced as a whole, so the "/x" path is dropped too and
        // the default takes its place. The value is joined at run time because the host name comes
        // from a function.
        QTest::newRow("url old host")
            << "FilingURL" << ("http://" + TOptData::OldFilingHost() + "/x") << "FilingURL"
            << "<defaulturl>";
        // Text that is not a date leaves a value that formats as an empty string, hence the empty
        // expectation.
        QTest::newRow("update check garbage") << "LastUpdateCheckDate"
                                              << "soon"
                                              << "LastUpdateCheckDate"
                                              << "";
        // Month comes first: 15 could not be a month, so a reader that swapped day and month would
        // fail here.
        QTest::newRow("update check date") << "LastUpdateCheckDate"
                                           << "03/15/2014 14:03:27"
                                           << "LastUpdateCheckDate"
                                           << "03/15/2014 14:03:27";
    }
    void settingsTable()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        TTestWorld w;
        // One key per row, so every other setting is at its default and cannot influence the
        // result.
        writeGeneral(w, {{key, value}});
        Tdm &dm = w.startDataModule();
        int cycle = 0, period = 0;
        dm.GetPeriodForDate(QDateTime::currentDateTime(), cycle, period);
        QString defaultUrl = TOptData::DefaultFilingURL();
        defaultUrl.chop(1);
        // The closing bracket is part of the search text, so "<today>" does not match inside
        // "<todayperiod>" and the order of these replacements does not matter.
        expected.replace("<today>", QString::number(cycle));
        expected.replace("<todayperiod>", QString::number(period));
        expected.replace("<defaulturl>", defaultUrl);
        TOptData &o = dm.OptData();
        o.Load();
        // Every field is turned into text so that one table can cover booleans, numbers, strings
        // and dates. A row for a new field needs an entry here as well.
        const QMap<QString, QString> actual{
            {"ShowSplash", o.ShowSplash ? "true" : "false"},
            {"RestoreWindows", o.RestoreWindows ? "true" : "false"},
            {"Sounds", o.Sounds ? "true" : "false"},
            {"ShowStatusBar", o.ShowStatusBar ? "true" : "false"},
            {"ShowBalancesInLedger", o.ShowBalancesInLedger ? "true" : "false"},
            {"DisablePeriodCheck", o.DisablePeriodCheck ? "true" : "false"},
            {"DisableOverlimitWarning", o.DisableOverlimitWarning ? "true" : "false"},
            {"DisableLimitViolationsCheck", o.DisableLimitViolationsCheck ? "true" : "false"},
            {"CurrentCycle", QString::number(o.CurrentCycle)},
            {"CurrentPeriod", QString::number(o.CurrentPeriod)},
            {"BackupCount", QString::number(o.BackupCount)},
            {"LastOrg", o.LastOrg},
            {"ExportFile", o.ExportFile},
            {"FilingURL", o.FilingURL},
            {"LastUpdateCheckDate", TlvDate::formatDateTime(o.LastUpdateCheckDate)},
        };
        // value() returns an empty string for a name that is not in the map, so a misspelt field
        // would still pass in a row that expects an empty result.
        QCOMPARE(actual.value(field), expected);
    }

    // The key sits in "General" with the others, but Load hands it on to the data module, so the
    // result is read from there. Without the key it stays false, as the defaults test checks.
    void debugModeGoesToTheDataModule()
    {
        TTestWorld w;
        writeGeneral(w, {{"DebugMode", "1"}});
        Tdm &dm = w.startDataModule();
        dm.OptData().Load();
        QVERIFY(dm.DebugMode());
    }

    void settersThatActAtOnceAnnounceTheirChange()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        // The spies have to be connected before the setters run, because a signal sent earlier is
        // not recorded.
        QSignalSpy ledger(&dm.OptData(), &TOptData::showBalancesInLedgerChanged);
        QSignalSpy accounts(&dm.OptData(), &TOptData::showBalancesInAccountsChanged);
        QSignalSpy bar(&dm.OptData(), &TOptData::showStatusBarChanged);
        dm.OptData().SetShowBalancesInLedger(false);
        dm.OptData().SetShowBalancesInAccounts(false);
        dm.OptData().SetShowStatusBar(false);
        QCOMPARE(ledger.size(), 1);
        // First emission, first argument: the signal carries the new value, so a listener need not
        // ask the options object for it.
        QCOMPARE(ledger.at(0).at(0).toBool(), false);
        QCOMPARE(accounts.size(), 1);
        QCOMPARE(bar.size(), 1);
    }

    void printerMatchesExactly()
    {
        TServicesScope services;
        // The service table is given a pointer to this local. Both worlds below are declared after
        // it and so are destroyed before it.
        TFakePrinters machine({"Office LaserJet", "PDF"});
        services.set(&TServices::printers, &machine);
        {
            // The inner block ends the first world before the second one starts, so the two data
            // modules do not exist side by side.
            TTestWorld w;
            writeGeneral(w, {{"Printer", "office laserjet"}});
            Tdm &dm = w.startDataModule();
            dm.OptData().Load();
            // The stored name differs from the installed one only in case, and that is enough for
            // Load to drop it and leave the field empty.
            QVERIFY(dm.OptData().Printer.isEmpty());
        }
        TTestWorld w;
        writeGeneral(w, {{"Printer", "Office LaserJet"}});
        Tdm &dm = w.startDataModule();
        dm.OptData().Load();
        QCOMPARE(dm.OptData().Printer, QStringLiteral("Office LaserJet"));
        dm.OptData().Save();
        // A fresh ini object reads the file again, so this shows what Save wrote and not what the
        // options hold in memory.
        QCOMPARE(TIniFile(w.iniFile()).ReadString("General", "Printer", ""),
                 QStringLiteral("Office LaserJet"));
        // The services hold a pointer to this object, so the emptied list takes effect at the next
        // call without another set().
        machine.names.clear(); // no printer installed: the key goes
        dm.OptData().Save();
        QVERIFY(!TIniFile(w.iniFile()).ValueExists("General", "Printer"));
    }

    void saveAndLoadRoundTrip()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        TOptData &o = dm.OptData();
        o.Load();
        // The blanks around the number are there on purpose: the file and the reloaded object must
        // both have it trimmed.
        o.SetLastOrg(" 123-4567 ");
        // 2012 is the last cycle kept without asking the calendar, so the round trip does not
        // depend on the date of the run.
        o.SetCurrentCycle(2012);
        o.SetCurrentPeriod(7);
        o.SetShowSplash(false);
        o.SetDisablePeriodCheck(true);
        o.BackupCount = 4;
        o.BackupFile = "/tmp/tlv2data.tqb";
        o.FilingURL = "https://filing.example";
        o.LastUpdateCheckDate = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
        o.ProxyPassword = "never-stored";
        o.Save();
        TIniFile ini(w.iniFile());
        QCOMPARE(ini.ReadString("General", "LastOrg", ""), QStringLiteral("123-4567"));
        // Booleans are stored as digits, the form Load expects, since words would be read back as
        // the default.
        QCOMPARE(ini.ReadString("General", "ShowSplash", ""), QStringLiteral("0"));
        QVERIFY(!ini.ValueExists("General", "DebugMode"));
        QFile f(w.iniFile());
        f.open(QIODevice::ReadOnly);
        // The whole file is searched, not one key, so the password is caught under any section or
        // name.
        QVERIFY(!f.readAll().contains("never-stored"));

        // A second options object on the same data module starts without the values set above, so
        // what it holds after Load has come through the file.
        TOptData again(&dm);
        again.Load();
        QCOMPARE(again.GetLastOrg(), QStringLiteral("123-4567"));
        QCOMPARE(again.CurrentCycle, 2012);
        QCOMPARE(again.CurrentPeriod, 7);
        QVERIFY(!again.ShowSplash);
        QVERIFY(again.DisablePeriodCheck);
        QCOMPARE(again.BackupCount, 4);
        QCOMPARE(again.BackupFile, QStringLiteral("/tmp/tlv2data.tqb"));
        QCOMPARE(again.FilingURL, QStringLiteral("https://filing.example"));
        // The time is in whole seconds, like the stored text form; a value with milliseconds would
        // not compare equal after the round trip.
        QCOMPARE(again.LastUpdateCheckDate, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));

        // The comparison just above proves the key was in the file, so its absence after this Save
        // means it was removed and not merely left unwritten.
        again.LastUpdateCheckDate = QDateTime(); // 0 removes the key
        again.Save();
        QVERIFY(!TIniFile(w.iniFile()).ValueExists("General", "LastUpdateCheckDate"));
    }
};

// Supplies a main() with a core application and no GUI, so the tests run without a display. The
// .moc include after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
