// The about box and Preferences.
#include "DataModule.h"
#include "OptionsFormUnit.h"
#include "SplashFormUnit.h"
#include "TestDatabase.h"
#include "Version.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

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
        QTest::keyClick(&about, Qt::Key_P);
        QVERIFY(!about.ProxyStatusLabel->isVisible());
        QTest::keyClick(&about, Qt::Key_P, Qt::AltModifier);
        QVERIFY(about.ProxyStatusLabel->isVisible());
        // a click anywhere hides it
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(!about.isVisible());
    }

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
        TOptData::InstalledPrinters = [printers] { return printers; };
        opt.Printer = printerBefore;
        opt.ShowStatusBar = true;
        opt.ShowBalancesInLedger = true;
        opt.DisablePeriodCheck = false;
        opt.FilingURL = QStringLiteral("https://filing.example/");
        QSignalSpy statusBar(&opt, &TOptData::showStatusBarChanged);
        QSignalSpy ledger(&opt, &TOptData::showBalancesInLedgerChanged);
        {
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
        TOptData::InstalledPrinters = nullptr;
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!opt.ShowStatusBar);
        QCOMPARE(statusBar.count(), 1);
        QCOMPARE(ledger.count(), 1);
        QVERIFY(opt.DisablePeriodCheck);
        QCOMPARE(opt.FilingURL, QStringLiteral("filing.example/typed")); // as typed
        QCOMPARE(opt.Printer, printerAfter);
    }
};

QTEST_MAIN(TestSmallWindows)
#include "tst_small_windows.moc"
