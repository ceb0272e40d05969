// The printing commands through the main window: the accounts list from Lists,
// its Print to a PDF file, and the statement of organisation from Reports.
#include "AccountsListFormUnit.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "IniFile.h"
#include "MainFormUnit.h"
#include "ModalTestUtil.h"
#include "PdfTestUtil.h"
#include "PrintHooks.h"
#include "ReportEngine.h"
#include "ReportSystem.h"
#include "TLVReportPrinting.h"
#include "TestDatabase.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Runs printing commands from the main window's menus and reads the resulting PDF files back as
// text. Before each test, init builds a fresh world with one committee and installs a printing
// service and a fixed clock; cleanup takes them out again. The two PDF tests arm an answer to the
// setup dialog, trigger the command and then examine the file. The last test replaces the updates
// service instead and checks that accepting an update ends the report command early.
const QString Filer = QStringLiteral("123-4567");

// Answers the setup dialog with a PDF file.
TModalAnswer toFile(const QString &file)
{
    // The path is captured by value, so the handler does not depend on the caller's string. The
    // caller must keep the returned answer alive until the dialog has been shown, hence the small
    // blocks around each print command.
    return WhenModal<TReportSetupForm>([file](TReportSetupForm *setup) {
        setup->FileRadio->setChecked(true);
        setup->FileNameEdit->setText(file);
        setup->accept();
    });
}
} // namespace

class TestPrintingCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and cleanup after each, so no test sees rows or
    // messages left by another.
    void init()
    {
        world = std::make_unique<TTestWorld>();
        // The ui object belongs to the world, so the world has to exist first and must outlive
        // this registration.
        SetUserInteraction(&world->ui);
        Tdm &dm = world->startDataModule();
        world->addCommittee(Filer, 1, QStringLiteral("Friends of Jane"));
        world->addName({.filerId = Filer, .nameId = 1});
        world->addTransaction({.filerId = Filer,
                               .transId = 1,
                               .debit = 210,
                               .credit = 100,
                               .amount = Money::fromDollars(250),
                               .date = QDateTime(QDate(2014, 3, 1), QTime(0, 0))});
        // A debit to account 100 takes money out, so the bank account ends at 250 - 170 = 80, the
        // $80.00 looked for in the printed list.
        world->addTransaction({.filerId = Filer,
                               .transId = 2,
                               .debit = 100,
                               .credit = 700,
                               .amount = Money::fromDollars(170),
                               .date = QDateTime(QDate(2014, 3, 5), QTime(0, 0))});
        (void)dm;
        world->stopDataModule();
        // The settings must be in place before a test builds its TMainForm, which starts up from
        // them.
        TIniFile ini(world->iniFile());
        ini.WriteString(QStringLiteral("General"), QStringLiteral("LastOrg"), Filer);
        ini.WriteBool(QStringLiteral("General"), QStringLiteral("ShowSplash"), false);
        // Static, because the service table keeps a pointer that is used after init has returned;
        // a plain local would be gone by then.
        static TReportPrintingService printing;
        SetService(&TServices::listings, &printing);
        // Fixes the time printed on the reports: 10:00 on July 1, 2014 comes out as "07/01/2014
        // 10:00 AM".
        static TFakeClock clock(QDateTime(QDate(2014, 7, 1), QTime(10, 0)));
        SetService(&TServices::clock, &clock);
    }
    void cleanup()
    {
        SetService(&TServices::clock, nullptr);
        SetService(&TServices::listings, nullptr);
        // Unregistered before world.reset() destroys the ui object it points to.
        SetUserInteraction(nullptr);
        world.reset();
    }

    void accountsListPrintsToPdf();
    void statementFromTheReportsMenu();
    void reportForFilingChecksUpdatesFirst();

private:
    std::unique_ptr<TTestWorld> world;
    // Removes its directory and the PDF files in it when the test object is destroyed.
    QTemporaryDir dir;
};

void TestPrintingCommands::accountsListPrintsToPdf()
{
    TMainForm form;
    QVERIFY(!form.StartFailed());
    form.show();
    form.MenuAction(QStringLiteral("Accounts1"))->trigger();
    TAccountsListForm *list = TAccountsListForm::Instance();
    QVERIFY(list);
    QCOMPARE(list->windowTitle(), QStringLiteral("Accounts List"));
    // a second Lists > Accounts brings the same list forward
    form.MenuAction(QStringLiteral("Accounts1"))->trigger();
    QCOMPARE(TAccountsListForm::Instance(), list);
    const QString file = dir.filePath(QStringLiteral("accounts.pdf"));
    {
        // Armed before the click, because the setup dialog runs modally inside it.
        auto answer = toFile(file);
        list->PrintButton->click();
    }
    QCOMPARE(PdfPageCount(file), 1);
    const QString text = PdfText(file, 1);
    QVERIFY(text.contains(QStringLiteral("Account List Report")));
    QVERIFY(text.contains(QStringLiteral("Bank Account")));
    QVERIFY(text.contains(QStringLiteral("$80.00")));
    QVERIFY(text.contains(QStringLiteral("07/01/2014 10:00 AM Page 1/1")));
    // Printing must leave the list usable and must not have raised a message.
    QVERIFY(list->isEnabled());
    QVERIFY(world->ui.shown.isEmpty());
}

void TestPrintingCommands::statementFromTheReportsMenu()
{
    TMainForm form;
    QVERIFY(!form.StartFailed());
    form.show();
    // MenuAction still has to return these two actions; they are hidden, not absent. The name is
    // passed on as the failure text.
    for (const char *hidden : {"NamesReport1", "NamesFind1"})
        QVERIFY2(!form.MenuAction(QLatin1String(hidden))->isVisible(), hidden);
    const QString file = dir.filePath(QStringLiteral("soo.pdf"));
    {
        auto answer = toFile(file);
        form.MenuAction(QStringLiteral("StatementofOrganization1"))->trigger();
    }
    const QString text = PdfRawText(file, 1);
    QVERIFY(text.contains(QStringLiteral("STATEMENT OF ORGANIZATION")));
    QVERIFY(text.contains(QStringLiteral("Friends of Jane")));
    QVERIFY(text.contains(QStringLiteral("Candidate Committee")));
    QVERIFY(world->ui.shown.isEmpty());
}

void TestPrintingCommands::reportForFilingChecksUpdatesFirst()
{
    // Declared before the services scope, so the fake outlives its registration.
    TFakeUpdates updates(1);
    TServicesScope services;
    services.set(&TServices::updates, &updates);
    {
        TMainForm form;
        QVERIFY(!form.StartFailed());
        form.show();
        // Messages from start-up are dropped, and the Yes is queued before the trigger because the
        // update question comes up during that call.
        world->ui.clear();
        world->ui.answers << TMsgResult::Yes;
        // No dialog is expected. This handler is a safeguard: should one open, it is rejected
        // instead of blocking the test, and answered() reports it.
        auto selection = WhenModal<QDialog>([](QDialog *d) { d->reject(); });
        form.MenuAction(QStringLiteral("ReportforFiling1"))->trigger();
        // Going unanswered is the wanted outcome here, so the handler is withdrawn before the
        // check.
        selection.disarm();
        QVERIFY(!selection.answered()); // no report selection after the update
        QCOMPARE(updates.runs, 1);
        QCOMPARE(world->ui.lastText(), QStringLiteral("After the software has been updated, "
                                                      "remember you still need to run the report "
                                                      "again after the update!!"));
    }
}

QTEST_MAIN(TestPrintingCommands)
#include "tst_printing_commands.moc"
