// The about box and Preferences.
#include "CampaignLimitsFormUnit.h"
#include "DBLedger.h"
#include "DataModule.h"
#include "DbErrorBrowserFormUnit.h"
#include "FakeServices.h"
#include "LedgerTestUtil.h"
#include "OptionsFormUnit.h"
#include "RecordSet.h"
#include "SplashFormUnit.h"
#include "TestDatabase.h"
#include "Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the test of the same name. The tests build the windows directly, drive their public widgets
// with keys and clicks, and then compare the widgets and the option data behind them. The about
// box and the error browser fed with made-up errors need no database. The other windows get a
// TTestWorld and its data module, declared before the form so that the form is destroyed first.
class TestSmallWindows : public QObject
{
    Q_OBJECT
private slots:
    void editionText_data()
    {
        QTest::addColumn<QString>("jurisdiction");
        QTest::addColumn<QString>("shown");
        QTest::newRow("default") << "Secretary of State"
                                 << "2013 - Secretary of State";
        const QString longName(120, QLatin1Char('x'));
        // The prefix "2013 - " takes 7 characters, which leaves 90 of the 97 for the name, so the
        // last 30 of the 120 are dropped.
        QTest::newRow("cut to 97") << longName << QStringLiteral("2013 - ") + QString(90, 'x');
    }
    void editionText()
    {
        QFETCH(QString, jurisdiction);
        QFETCH(QString, shown);
        QCOMPARE(TSplashForm::EditionText(jurisdiction), shown);
    }

    void aboutBox_data()
    {
        QTest::addColumn<bool>("usingProxy");
        QTest::addColumn<QString>("proxyLine");
        QTest::newRow("proxy") << true << "Using proxy";
        QTest::newRow("no proxy") << false << "Not using Proxy";
    }
    void aboutBox()
    {
        QFETCH(bool, usingProxy);
        QFETCH(QString, proxyLine);
        TSplashForm about(usingProxy);
        about.msg->hide();
        about.show();
        QCOMPARE(about.size(), QSize(400, 266));
        QCOMPARE(about.Version->text(), QStringLiteral("Version ") + GetVersionText());
        QCOMPARE(about.EditionNameLbl->text(), QStringLiteral("2013 - ") + JurisdictionName());
        QCOMPARE(about.Label3->text(), QStringLiteral("Tallivo Software"));
        QCOMPARE(about.ProxyStatusLabel->text(), proxyLine);
        // the proxy line waits for Alt+P
        QVERIFY(!about.ProxyStatusLabel->isVisible());
        // A plain P has to be tried before Alt+P: once the line is visible, the test could no
        // longer tell that P alone leaves it hidden.
        QTest::keyClick(&about, Qt::Key_P);
        QVERIFY(!about.ProxyStatusLabel->isVisible());
        QTest::keyClick(&about, Qt::Key_P, Qt::AltModifier);
        QVERIFY(about.ProxyStatusLabel->isVisible());
        // a click anywhere hides it
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!about.isVisible());
    }

    // Index 0 of the list is the default entry, so a printer sits one place after its position in
    // the list given: PDF, the second of two, is index 2. An empty stored name means the default
    // printer. Without any printers the list shows index 0, yet the stored name "Gone" must
    // survive a save.
    void preferences_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QString>("printerBefore");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<int>("chosenIndex");
        QTest::addColumn<QString>("printerAfter");
        const QStringList two{"Office LaserJet", "PDF"};
        QTest::newRow("no printer") << QStringList() << "Gone" << 0 << 0 << "Gone";
        QTest::newRow("default to a printer") << two << "" << 0 << 2 << "PDF";
        QTest::newRow("a printer to the default") << two << "PDF" << 2 << 0 << "";
    }
    // Two forms are opened in turn on the same options: the first is cancelled and must leave them
    // alone, the second is closed with CloseButton and must write them.
    void preferences()
    {
        QFETCH(QStringList, printers);
        QFETCH(QString, printerBefore);
        QFETCH(int, shownIndex);
        QFETCH(int, chosenIndex);
        QFETCH(QString, printerAfter);
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        TOptData &opt = dm.OptData();
        TServicesScope services;
        // The printers are put in place before a form is built, so the list shows these names and
        // not those of the machine running the test.
        TFakePrinters machine(printers);
        services.set(&TServices::printers, &machine);
        opt.Printer = printerBefore;
        opt.ShowStatusBar = true;
        opt.ShowBalancesInLedger = true;
        opt.DisablePeriodCheck = false;
        opt.FilingURL = QStringLiteral("https://filing.example/");
        // The spies start after the options are set up, so signals from the set-up are not
        // counted.
        QSignalSpy statusBar(&opt, &TOptData::showStatusBarChanged);
        QSignalSpy ledger(&opt, &TOptData::showBalancesInLedgerChanged);
        {
            // The block destroys the cancelled form before the next one is built from the same
            // options.
            TOptionForm form(opt);
            QCOMPARE(form.PrinterList->isEnabled(), !printers.isEmpty());
            QCOMPARE(form.PrinterList->count(), printers.size() + 1);
            QCOMPARE(form.PrinterList->itemText(0), QStringLiteral("<Default Printer>"));
            QCOMPARE(form.PrinterList->currentIndex(), shownIndex);
            QVERIFY(form.ShowStatusBar->isChecked());
            QCOMPARE(form.FilingURL->text(), opt.FilingURL);
            // Cancel changes nothing
            form.ShowStatusBar->setChecked(false);
            form.CancelButton->click();
            QVERIFY(opt.ShowStatusBar);
            QCOMPARE(statusBar.count(), 0);
        }
        TOptionForm form(opt);
        form.ShowStatusBar->setChecked(false);
        form.ShowBalancesInLedger->setChecked(false);
        form.DisablePeriodCheck->setChecked(true);
        form.FilingURL->setText(QStringLiteral("filing.example/typed"));
        form.PrinterList->setCurrentIndex(chosenIndex);
        form.CloseButton->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!opt.ShowStatusBar);
        // The spies also saw the cancelled round, so a count of 1 means that the save alone
        // signalled, and did so once.
        QCOMPARE(statusBar.count(), 1);
        QCOMPARE(ledger.count(), 1);
        QVERIFY(opt.DisablePeriodCheck);
        QCOMPARE(opt.FilingURL, QStringLiteral("filing.example/typed")); // as typed
        QCOMPARE(opt.Printer, printerAfter);
    }
    void campaignLimits()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        // The known amounts have to be in the table before the form is built on it.
        w.exec(QStringLiteral("update LIMITS set LOCALLIMIT = 2500, STATEWIDELIMIT = 1000, "
                              "LEGLIMIT = 500 where CYCLE = 2014 and CONTRIBUTIONTYPE = 1"));
        // The expected count comes from the table itself, so the test does not depend on how many
        // limits are delivered.
        const int rows = w.scalar(QStringLiteral("select count(*) from LIMITS")).toInt();
        TCampaignLimitsForm form(dm.Limits());
        QCOMPARE(form.windowTitle(), QStringLiteral("Campaign Limits"));
        QCOMPARE(form.cdsLimits->RecordCount(), rows);
        // With no rows the loop below would pass without comparing anything.
        QVERIFY(rows > 0);
        // ordered by cycle and contribution type
        for (int r = 1; r < rows; ++r) {
            const int c0 = form.cdsLimits->Value(r - 1, QStringLiteral("CYCLE")).toInt();
            const int c1 = form.cdsLimits->Value(r, QStringLiteral("CYCLE")).toInt();
            QVERIFY(c0 <= c1);
        }
        // Locate also makes the found record current, and CurrentRow then gives its row in the
        // list.
        QVERIFY(form.cdsLimits->Locate(QStringList{"CYCLE", "CONTRIBUTIONTYPE"}, {2014, 1}));
        const int r = form.cdsLimits->CurrentRow();
        QCOMPARE(form.Ledger->FieldText(r, QStringLiteral("LOCALLIMIT_TEXT")),
                 QStringLiteral("$2,500.00"));
        QCOMPARE(form.Ledger->FieldText(r, QStringLiteral("LEGLIMIT_TEXT")),
                 QStringLiteral("$500.00"));
        QCOMPARE(form.Ledger->RowDefs().Count(), 2);
    }

    // Every description, amount and statute shows whole at the list's font, the
    // longest description of the delivered limits included.
    void campaignLimitsShowWhole()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        TCampaignLimitsForm form(dm.Limits());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Finding the long description first makes sure it is among the rows, since the check for
        // cut texts would also pass if it were absent.
        QVERIFY(form.cdsLimits->Locate(
            QStringLiteral("DESCRIPTION"),
            QStringLiteral("Committee certified by the Secretary of State to give at the upper "
                           "limit")));
        QCOMPARE(LedgerCutTexts(form.Ledger), QStringList());
    }

    // The five pages' tabs are all in sight, none behind scroll arrows or cut short.
    void preferencesShowsEveryTab()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        TOptionForm form(dm.OptData());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTabBar *bar = form.PageControl->tabBar();
        QCOMPARE(bar->count(), 5);
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            // The rectangles are in the bar's coordinates, so a tab scrolled away has a negative
            // left or ends past the width. QRect::right() is left + width - 1: a tab 100 wide at
            // 300 ends at 399 and still fits a bar of 400.
            QVERIFY2(tab.left() >= 0 && tab.right() < bar->width(),
                     qPrintable(bar->tabText(i) + QStringLiteral(" is out of sight")));
            // The ampersand marks a shortcut letter and is not drawn, so it is left out of the
            // width the text needs.
            QVERIFY2(tab.width() >= bar->fontMetrics().horizontalAdvance(
                                        QString(bar->tabText(i)).remove(QLatin1Char('&'))),
                     qPrintable(bar->tabText(i) + QStringLiteral(" is cut")));
        }
        // The bar could itself be wider than the page control, so the last tab is measured against
        // the control too.
        QVERIFY(bar->tabRect(4).right() < form.PageControl->width());
    }

    void errorBrowser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("one entry") << "lock conflict" << QStringList{"lock conflict"};
        // The text is split at " - ", which gives three entries here.
        QTest::newRow("three entries")
            << "violation of key - Problematic key value - at line 1"
            << QStringList{"violation of key", "Problematic key value", "at line 1"};
    }
    void errorBrowser()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        TDbErrorBrowserForm browser;
        // The text goes in as the driver text with an empty database text, and the number as the
        // native error code.
        browser.SetError(
            DbErrorEntries(QSqlError(text, QString(), QSqlError::StatementError, "335544345")));
        const int n = messages.size();
        QCOMPARE(browser.ErrorNumber->text(), QStringLiteral("Error 1 of %1").arg(n));
        QCOMPARE(browser.ErrorMessage->text(), messages.first());
        QCOMPARE(browser.ErrorCode->text(), QStringLiteral("Code( 0; 0; 0; 335544345)"));
        // at the ends the buttons do nothing
        browser.PrevError->click();
        QCOMPARE(browser.ErrorNumber->text(), QStringLiteral("Error 1 of %1").arg(n));
        // This makes n + 1 clicks where n - 1 reach the last entry: with three entries, four
        // clicks, of which the last two must change nothing.
        for (int i = 1; i < n + 2; ++i)
            browser.NextError->click();
        // arg() replaces both places marked %1, giving "Error 3 of 3" for three entries.
        QCOMPARE(browser.ErrorNumber->text(), QStringLiteral("Error %1 of %1").arg(n));
        QCOMPARE(browser.ErrorMessage->text(), messages.last());
        // The native code belongs to the first entry, and the last of several shows 0 in its
        // place.
        if (n > 1)
            QCOMPARE(browser.ErrorCode->text(), QStringLiteral("Code( 0; 0; 0; 0)"));
    }

    void errorBrowserOfARealDuplicateKey()
    {
        TTestWorld w;
        Tdm &dm = w.startDataModule();
        // The table needs a row, because an insert that selects from an empty table would succeed
        // without adding anything.
        w.addCommittee(QStringLiteral("123-4567"));
        QSqlQuery q(dm.tlvdb());
        // The statement copies the committees back into their own table, so the key is repeated
        // whatever values the row holds. Here a failed exec is the expected result.
        QVERIFY(
            !q.exec(QStringLiteral("insert into ORGS (FILERID, COMMITTEETYPEID, NAME, ADDRESS1, "
                                   "CITY, STATE, ZIP, CHNAME, TRNAME, MODIFIED_DATE, "
                                   "MODIFIED_USER) select FILERID, COMMITTEETYPEID, NAME, "
                                   "ADDRESS1, CITY, STATE, ZIP, CHNAME, TRNAME, MODIFIED_DATE, "
                                   "MODIFIED_USER from ORGS")));
        const QList<TDbErrorEntry> entries = DbErrorEntries(q.lastError());
        QVERIFY2(entries.size() >= 2, qPrintable(q.lastError().databaseText()));
        QVERIFY(entries.first().message.contains(QStringLiteral("PRIMARY or UNIQUE KEY")));
        QVERIFY(entries.first().nativeError != 0);
        TDbErrorBrowserForm browser;
        browser.SetError(entries);
        QCOMPARE(browser.ErrorNumber->text(), QStringLiteral("Error 1 of %1").arg(entries.size()));
    }
};

QTEST_MAIN(TestSmallWindows)
#include "tst_small_windows.moc"
