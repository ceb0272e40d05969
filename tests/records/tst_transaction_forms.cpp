// The typed entry window and the general transaction window as a user meets them,
// on a real database.
#include "DataModule.h"
#include "DateEdit.h"
#include "GeneralTransactionFormUnit.h"
#include "MTypeTransactionFormUnit.h"
#include "ModalTestUtil.h"
#include "MoneyEdit.h"
#include "NameEntryFormUnit.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The committee TFormsWorld opens and files its names under. A row filed under another id does not
// belong to the open committee.
const QString Filer = QStringLiteral("123-4567");
// The same day as the "04/15/2014" the tests type, so a date read back from a box or from the
// table can be compared with it.
const QDate InPeriod(2014, 4, 15);
// What closing a window with changes asks.
const QString QuitQuestion =
    QStringLiteral("Data has been modified.  Do you want to quit without saving your changes?");

// What each test starts from: a database with a running data module, an open committee, a cycle
// and period, and four names with fixed ids. The helpers read TRANSACT directly, so a test checks
// what was stored and not what a window shows. The tests rely on the ids 1 to 4, so a change to
// the names here changes what they expect.
struct TFormsWorld
{
    TTestWorld world;
    // Points at the module that world starts and hands out by reference. It is not deleted here,
    // and it can be used only while world exists.
    Tdm *dm = nullptr;

    TFormsWorld()
    {
        dm = &world.startDataModule();
        world.openCommittee(Filer, 1);
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().SetCurrentCycle(2014);
        dm->OptData().SetCurrentPeriod(2);
        // With this warning off, the amounts typed in the tests bring up no over-limit message,
        // and the lists of messages can be compared exactly.
        dm->OptData().DisableOverlimitWarning = true;
        // Ids 1 and 4 are of type 1, the individual contributors, so a test can enter two
        // different people. Type 8 makes name 3 a solicitor, the one entry in the solicitor list
        // of the general window.
        world.addName({.filerId = Filer, .nameId = 1, .type = 1, .name = "DOE, JANE"});
        world.addName({.filerId = Filer, .nameId = 2, .type = 4, .name = "ACME PRINTING"});
        world.addName({.filerId = Filer, .nameId = 3, .type = 8, .name = "SOLICITOR, SAM"});
        world.addName({.filerId = Filer, .nameId = 4, .type = 1, .name = "ROE, RICHARD"});
        // Messages recorded during the set-up are dropped, so a later comparison with an empty
        // list speaks for the test's own steps.
        world.ui.clear();
    }
    // The condition is placed in the statement as SQL text, so text values need their own quotes.
    // Without a condition, 1 = 1 counts the whole table.
    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        return world.scalar(QStringLiteral("select count(*) from TRANSACT where ") + where).toInt();
    }
    // A column name cannot be bound as a parameter, so it is put into the text, while the id is
    // bound.
    QVariant value(int transId, const QString &column)
    {
        return world.scalar(QStringLiteral("select %1 from TRANSACT where TRANSID = ?").arg(column),
                            {transId});
    }
    // A row of the committee with ACME PRINTING (name 2), dated in the period.
    static TTestTransaction acmeRow(int transId, int debit, int credit, int dollars)
    {
        // Designated initialisers must follow the order in which the members are declared. The
        // members not named keep their defaults, and a test that needs a master row or an old
        // stamp sets them on the returned row before adding it.
        return {.filerId = Filer,
                .transId = transId,
                .nameId = 2,
                .debit = debit,
                .credit = credit,
                .amount = Money::fromDollars(dollars),
                .date = QDateTime(InPeriod, QTime(0, 0))};
    }
    // Runs the entry window modally and returns its dialog result, so the call comes back only
    // once the window has closed. What is to happen in the window must therefore be set up with
    // WhenModal before this is called. A new entry needs no id; an edit passes the id of its row.
    int execute(quint8 type, quint8 mode = TransModeNew, int transId = 0)
    {
        TTransactionRequest request;
        request.Mode = mode;
        request.TransType = type;
        request.TransID = transId;
        return TMTypeTransactionForm::Execute(EntryPartsOf(*dm), nullptr, request);
    }
};

// A window a failed check left open is closed, so that the test ends.
void closeIfOpen(QDialog *form)
{
    // A window that has already closed is left alone, so the result it closed with is not replaced
    // by Rejected.
    if (form->isVisible())
        form->done(QDialog::Rejected);
}

// Focus moves (and a box is left) only in the active window.
bool activate(QWidget *window)
{
    // activateWindow only asks the window system, so the wait is needed before the focus can be
    // relied on. False means that the window did not become active in time, which the callers
    // check with QVERIFY.
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The keys go in at the cursor and nothing is cleared first. A box that already holds text has to
// be selected by the caller if the typed text is to replace it.
void typeInto(QWidget *box, const QString &text)
{
    box->setFocus();
    QTest::keyClicks(box, text);
}

// The ways a user picks a name of a name box's list.
enum class TPick { ArrowKeys, DropDownKeys, DropDownClick };

// Picks the row `row` of the box's list as a user would.
void pickRow(QComboBox *box, int row, TPick how)
{
    // A failed check in this function returns from this function alone, as it does in any helper,
    // and the calling test carries on with its next step.
    box->setFocus();
    // An editable box takes its keys in its line edit, a plain one takes them itself.
    QWidget *keys = box->lineEdit() ? static_cast<QWidget *>(box->lineEdit()) : box;
    QAbstractItemView *view = box->view();
    switch (how) {
    case TPick::ArrowKeys:
        // Each press goes towards the wanted row: from index -1 to row 2 takes three times Down if
        // a press moves one row. The limit of 50 ends the loop when the row cannot be reached, and
        // the comparison at the end then fails instead of the test hanging.
        for (int i = 0; i < 50 && box->currentIndex() != row; ++i)
            QTest::keyClick(keys, box->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
        break;
    case TPick::DropDownKeys:
        // Alt+Down opens the list. From then on the keys go to the list, whose own current row
        // moves while the box keeps its index until Return takes the choice.
        QTest::keyClick(keys, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(view->isVisible());
        for (int i = 0; i < 50 && view->currentIndex().row() != row; ++i)
            QTest::keyClick(view, view->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        break;
    case TPick::DropDownClick: {
        box->showPopup();
        QTRY_VERIFY(view->isVisible());
        // a release right after the list opened is not taken as a choice
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // The point is taken in the column the box displays and in the coordinates of the
        // viewport, which is why the mouse events below are sent to the viewport and not to the
        // view.
        const QPoint at = view->visualRect(view->model()->index(row, box->modelColumn())).center();
        // The pointer is moved first, so that the row under it is the current one when the click
        // comes.
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        break;
    }
    }
    // The list must have closed before the index is compared, since the choice is complete only
    // then.
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentIndex(), row);
}

// The row of a name in a name box's list.
int rowOfName(QComboBox *box, int nameId)
{
    // The search goes by id because two names may have the same text, which makes the text useless
    // for finding the right row. A box whose model is not a TRecordSet gives -1, and the caller
    // checks for a negative row.
    auto *names = qobject_cast<TRecordSet *>(box->model());
    return names ? names->Find({QStringLiteral("NAMEID")}, {nameId}) : -1;
}

} // namespace

// The entry window is modal, so its tests work from inside: WhenModal is given a function to run
// once the window is up, then the call that opens it blocks until that function has closed it.
// Inside, the steps sit in a lambda that is called at once, so a failed check leaves only that
// lambda and closeIfOpen still ends the window. answered() afterwards confirms that the window
// came up at all. Messages go to the scripted world.ui, which replies from answers and records the
// texts. The general window is tested the same way, except where it is built directly to look at
// its boxes.
class TestTransactionForms : public QObject
{
    Q_OBJECT

private slots:
    // In the list of shown parts, "check" and "instructions" are words of this test for the check
    // number box and the instructions label. The other entries are object names of group boxes and
    // must match them letter for letter. Parts that are not listed are expected to be hidden.
    void typedWindowConfiguration_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("nameLabel"); // empty: hidden
        QTest::addColumn<QString>("dateLabel");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("individual")
            << 0 << "Receive Individual/Personal/Family Contribution"
            << "&From"
            << "&Date of Contribution" << QStringList{"check", "AdditionalInfo", "EventInfo"};
        QTest::newRow("small") << 2 << "Receive Contribution of $25 or less"
                               << ""
                               << "&Date of Contribution" << QStringList{"instructions"};
        QTest::newRow("in-kind") << 5 << "Receive In-Kind Contribution"
                                 << "&From"
                                 << "&Date of Contribution" << QStringList{"InKindInfo"};
        QTest::newRow("independent") << 8 << "Independent Expenditures"
                                     << "Vendor"
                                     << "&Date" << QStringList{"IndependentInfo"};
        QTest::newRow("expenditure")
            << 32 << "Record an Expenditure"
            << "Payee"
            << "&Date of Expenditure" << QStringList{"check", "instructions"};
        // The empty list says that none of the optional parts is shown for this type.
        QTest::newRow("disbursement") << 23 << "Other Disbursements"
                                      << "To"
                                      << "&Date" << QStringList{};
    }
    void typedWindowConfiguration()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, nameLabel);
        QFETCH(QString, dateLabel);
        QFETCH(QStringList, shown);
        TFormsWorld w;
        int heightWithout = 0;
        // This only arranges what happens in the window; nothing runs until execute opens it
        // further down. The function captures the locals by reference, so they must live until
        // execute has returned.
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            // The checking macros return from the function they stand in. Called on the spot, this
            // inner lambda confines that return, and the closing below it is still reached.
            [&] {
                // While the window is up, OpenWindow gives this very form for its type; after the
                // close it must give null, which the end of the test checks.
                QCOMPARE(TMTypeTransactionForm::OpenWindow(quint8(type)), form);
                QCOMPARE(form->windowTitle(), caption);
                QCOMPARE(form->NameBox->isVisible(), !nameLabel.isEmpty());
                if (!nameLabel.isEmpty())
                    QCOMPARE(form->NameLabel->text(), nameLabel);
                QCOMPARE(form->DateLabel->text(), dateLabel);
                QCOMPARE(form->CheckNoEdit->isVisible(), shown.contains("check"));
                QCOMPARE(form->InstructionsLabel->isVisible(), shown.contains("instructions"));
                // The expected state is looked up by object name, so a box missing from the list
                // is checked to be hidden as well.
                for (QGroupBox *box : {form->AdditionalInfo, form->EventInfo, form->IndependentInfo,
                                       form->InKindInfo})
                    QCOMPARE(box->isVisible(), shown.contains(box->objectName()));
                // new mode: Next is there and is the default button
                QVERIFY(form->NextButton->isVisible());
                QVERIFY(form->NextButton->isDefault());
                QVERIFY(!form->OkButton->isDefault());
                QCOMPARE(form->OkButton->toolTip(),
                         QStringLiteral("Add this transaction and close window"));
                QCOMPARE(form->NextButton->toolTip(),
                         QStringLiteral("Add this transaction and prepare to enter next one"));
                QCOMPARE(form->CancelButton->toolTip(),
                         QStringLiteral("Cancel transaction and close window"));
                // the focus starts in the name box, or the date box without one
                QWidget *focus = form->focusWidget();
                // The casts give both branches of the conditional one common type, which two
                // different widget classes do not have.
                QWidget *first = nameLabel.isEmpty() ? static_cast<QWidget *>(form->DateEdit)
                                                     : static_cast<QWidget *>(form->NameBox);
                // An editable box passes the focus on to its line edit, so the focus may rest on a
                // child of the expected widget.
                QVERIFY(focus == first || first->isAncestorOf(focus));
                heightWithout = form->height();
                QTest::keyClick(form, Qt::Key_Escape); // untouched: closes without a question
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(quint8(type)), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QVERIFY(!TMTypeTransactionForm::OpenWindow(quint8(type)));
        // The height is taken after the checks in the window, so a value above 0 shows that they
        // were passed and did not stop half way.
        QVERIFY(heightWithout > 0);
    }

    // One window saves two entries: Next stores the first and keeps the window open, OK stores the
    // second and closes it. The name is typed in small letters at first and must still be matched
    // with DOE, JANE of the list.
    void twoEntriesWithNextThenOk()
    {
        TFormsWorld w;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                typeInto(form->NameBox, QStringLiteral("doe, jane"));
                typeInto(form->DateEdit, QStringLiteral("04/15/2014"));
                typeInto(form->AmountEdit, QStringLiteral("125"));
                typeInto(form->MemoEdit, QStringLiteral("Dinner"));
                QTest::mouseClick(form->NextButton, Qt::LeftButton);
                QCOMPARE(w.world.ui.texts(), QStringList());
                QVERIFY(form->isVisible());
                // the next entry carries the date and a zero amount
                QCOMPARE(form->DateEdit->Date(), InPeriod);
                QCOMPARE(form->AmountEdit->text(), QStringLiteral("0.00"));
                QCOMPARE(form->NameBox->currentText(), QString());
                QVERIFY(form->MemoEdit->text().isEmpty());
                typeInto(form->NameBox, QStringLiteral("ROE, RICHARD"));
                // The box already holds 0.00, so it is selected for the 50 to replace it instead
                // of being typed into it.
                form->AmountEdit->selectAll();
                typeInto(form->AmountEdit, QStringLiteral("50"));
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeIndividualContribution), int(QDialog::Accepted));
        QVERIFY(answer.answered());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.count(), 2);
        // Name 1 is DOE, JANE, found from the text in small letters. The two account numbers are
        // those an individual contribution is filed under.
        QCOMPARE(w.count(QStringLiteral("NAMEID = 1 and AMOUNT = 125 and TRANSMEMO = 'Dinner' "
                                        "and DEBITACCOUNTID = 210 and CREDITACCOUNTID = 100")),
                 1);
        // No date was typed for this entry, so the stored one is the date carried over from the
        // first.
        QCOMPARE(w.count(QStringLiteral("NAMEID = 4 and AMOUNT = 50 and TRANSDATE = "
                                        "'2014-04-15'")),
                 1);
        QVERIFY(!TMTypeTransactionForm::OpenWindow(TransTypeIndividualContribution));
    }

    // The database itself refuses the row. The window must report that, stay open and keep what
    // was typed, so that the user can try again or give up.
    void refusedSaveKeepsTheWindowOpen()
    {
        TFormsWorld w;
        w.world.exec(QStringLiteral("create exception E_REFUSED 'refused by the books'"));
        // The trigger fires before the row goes in and raises the exception, so each insert into
        // TRANSACT fails from here on, whatever values it has.
        w.world.exec(QStringLiteral("create trigger T_REFUSE for TRANSACT before insert as "
                                    "begin exception E_REFUSED; end"));
        // What the window looked like is noted here and compared after it has closed, so that
        // these checks do not cut short the steps that close it.
        bool stayed = false;
        QString amountShown;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                typeInto(form->NameBox, QStringLiteral("DOE, JANE"));
                typeInto(form->DateEdit, QStringLiteral("04/15/2014"));
                typeInto(form->AmountEdit, QStringLiteral("40"));
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
                stayed = form->isVisible();
                amountShown = form->AmountEdit->Value().toPlainString();
                // closing now asks, and Yes gives the entry up
                w.world.ui.answers = {TMsgResult::Yes};
                QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeIndividualContribution), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QVERIFY(stayed);
        QCOMPARE(amountShown, QStringLiteral("40.00"));
        QCOMPARE(w.count(), 0);
        const QStringList texts = w.world.ui.texts();
        // The order matters: first the failed save is reported, then Cancel asks about the changes
        // that are still unsaved.
        QCOMPARE(texts.size(), 2);
        QVERIFY(texts.first().startsWith(QStringLiteral("Error posting transaction !")));
        QCOMPARE(texts.last(), QuitQuestion);
    }

    // A memo alone counts as a change, although the entry has neither a name nor an amount. Escape
    // and closing the window must both ask, and only Yes closes it.
    void closeQuestionNoKeepsTheWindow()
    {
        TFormsWorld w;
        bool keptOpen = false;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                typeInto(form->MemoEdit, QStringLiteral("half typed"));
                w.world.ui.answers = {TMsgResult::No};
                QTest::keyClick(form, Qt::Key_Escape);
                keptOpen = form->isVisible();
                // The reply has to be in place before the step that brings up the question,
                // because the question is answered while that step runs.
                w.world.ui.answers = {TMsgResult::Yes};
                form->close();
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeExpenditure), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QVERIFY(keptOpen);
        QCOMPARE(w.world.ui.texts().size(), 2);
        QCOMPARE(w.count(), 0);
    }

    // Two names with the same text: the one picked is the one stored, whatever the
    // order the list gives the two.
    void pickedNameIsStored_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("nameId"); // SMITH, PAT: 10 the candidate, 11 the individual
        // The way of picking travels through the table as an int and is cast back to TPick where
        // it is used.
        const int arrows = int(TPick::ArrowKeys), dropKeys = int(TPick::DropDownKeys),
                  click = int(TPick::DropDownClick);
        QTest::newRow("receipt, arrow keys, individual") << 31 << false << arrows << 11;
        QTest::newRow("receipt, arrow keys, candidate") << 31 << false << arrows << 10;
        QTest::newRow("receipt, drop-down keys, individual") << 31 << false << dropKeys << 11;
        QTest::newRow("receipt, drop-down keys, candidate") << 31 << false << dropKeys << 10;
        QTest::newRow("receipt, click, individual") << 31 << false << click << 11;
        QTest::newRow("receipt, click, candidate") << 31 << false << click << 10;
        QTest::newRow("in-kind, click, individual") << 5 << false << click << 11;
        QTest::newRow("in-kind, arrow keys, candidate") << 5 << false << arrows << 10;
        QTest::newRow("disbursement, drop-down keys, individual") << 23 << false << dropKeys << 11;
        QTest::newRow("other loan, arrow keys, candidate") << 12 << false << arrows << 10;
        // In the edited rows the transaction is first filed under the other of the two names, so
        // the pick has to change the stored id although the text in the box stays the same.
        QTest::newRow("receipt edited, arrow keys, to the individual")
            << 31 << true << arrows << 11;
        QTest::newRow("receipt edited, click, to the candidate") << 31 << true << click << 10;
    }
    void pickedNameIsStored()
    {
        QFETCH(int, type);
        QFETCH(bool, edit);
        QFETCH(int, how);
        QFETCH(int, nameId);
        TFormsWorld w;
        w.world.addName({.filerId = Filer, .nameId = 10, .type = 5, .name = "SMITH, PAT"});
        w.world.addName(
            {.filerId = Filer, .nameId = 11, .type = 1, .name = "SMITH, PAT", .user4 = "IND"});
        // The accounts that belong to the type serve twice: to file the row to be edited so that
        // it fits the window, and to find the saved row afterwards.
        const TAccountPair pair = TransTypeAccounts()[type];
        // The row gets the name that is not going to be picked: 10 when 11 is wanted and the other
        // way round. A save that ignored the pick would leave the old id and fail the last check.
        if (edit) // filed under the other one
            w.world.addTransaction({.filerId = Filer,
                                    .transId = 9,
                                    .nameId = nameId == 10 ? 11 : 10,
                                    .debit = pair.debit,
                                    .credit = pair.credit,
                                    .amount = Money::fromDollars(60),
                                    .date = QDateTime(InPeriod, QTime(0, 0))});
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                // The row is looked up in the open window, since the order of two equal texts in
                // the list is not something the test may assume.
                const int row = rowOfName(form->NameBox, nameId);
                QVERIFY(row >= 0);
                pickRow(form->NameBox, row, TPick(how));
                // The text is the same for both names, so it only shows that one of them was
                // taken. Which one is settled by the stored id.
                QCOMPARE(form->NameBox->currentText(), QStringLiteral("SMITH, PAT"));
                // An edited row already has its date and amount.
                if (!edit) {
                    typeInto(form->DateEdit, QStringLiteral("04/15/2014"));
                    typeInto(form->AmountEdit, QStringLiteral("75"));
                }
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(quint8(type), edit ? TransModeEdit : TransModeNew, edit ? 9 : 0),
                 int(QDialog::Accepted));
        QVERIFY(answer.answered());
        QCOMPARE(w.world.ui.texts(), QStringList());
        // A single row with the accounts of the type is expected, also for an edit, which must
        // change the existing row and not add a second one.
        QCOMPARE(w.count(QStringLiteral("DEBITACCOUNTID = %1 and CREDITACCOUNTID = %2")
                             .arg(pair.debit)
                             .arg(pair.credit)),
                 1);
        // every row written (the in-kind use as well) is the picked name's
        QCOMPARE(w.count(QStringLiteral("NAMEID <> %1").arg(nameId)), 0);
    }

    // A name typed and not yet left: OK and Next take it.
    void typedNameTakenByOkAndNext_data()
    {
        QTest::addColumn<bool>("next");
        QTest::newRow("OK clicked") << false;
        QTest::newRow("Enter presses Next") << true;
    }
    // The name is typed last, so its box still has the focus when OK or Enter comes and the text
    // has not been taken by leaving the box. The save itself must take it.
    void typedNameTakenByOkAndNext()
    {
        QFETCH(bool, next);
        TFormsWorld w;
        bool stayed = false;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                typeInto(form->DateEdit, QStringLiteral("04/15/2014"));
                typeInto(form->AmountEdit, QStringLiteral("35"));
                typeInto(form->NameBox, QStringLiteral("roe, richard"));
                if (next)
                    QTest::keyClick(form->NameBox->lineEdit(), Qt::Key_Return);
                else
                    QTest::mouseClick(form->OkButton, Qt::LeftButton);
                // OK closes the window and Next keeps it open, so this also tells which of the two
                // buttons acted.
                stayed = form->isVisible();
                if (stayed) // the next entry carries the date alone: closes unasked
                    QTest::keyClick(form->NameBox->lineEdit(), Qt::Key_Escape);
            }();
            closeIfOpen(form);
        });
        // The result is not compared, because the two rows end the window in different ways. The
        // stored row shows whether the name was taken.
        w.execute(TransTypeIndividualContribution);
        QVERIFY(answer.answered());
        QCOMPARE(stayed, next);
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.count(QStringLiteral("NAMEID = 4 and AMOUNT = 35")), 1);
        QCOMPARE(w.count(), 1);
    }

    // A name typed and not yet left: closing asks the close question.
    void typedNameAsksBeforeClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("known"); // a name of the list, or a new one
        QTest::newRow("Escape, known name") << "Escape" << true;
        QTest::newRow("Escape, new name") << "Escape" << false;
        QTest::newRow("Cancel, known name") << "Cancel" << true;
        QTest::newRow("Cancel, new name") << "Cancel" << false;
        QTest::newRow("window closed, known name") << "close" << true;
    }
    // The typed name is the only change and its box has not been left, so the question shows that
    // the window looks at the text in the box and not just at a name already taken.
    void typedNameAsksBeforeClosing()
    {
        QFETCH(QString, how);
        QFETCH(bool, known);
        TFormsWorld w;
        bool keptOpen = false;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                typeInto(form->NameBox,
                         known ? QStringLiteral("DOE, JANE") : QStringLiteral("NEWCOMER, NED"));
                const auto closeIt = [&] {
                    if (how == QLatin1String("Escape"))
                        QTest::keyClick(form->focusWidget(), Qt::Key_Escape);
                    else if (how == QLatin1String("Cancel"))
                        QTest::mouseClick(form->CancelButton, Qt::LeftButton);
                    else
                        form->close();
                    // Events queued by the attempt to close are handled before the caller looks
                    // whether the window is still open.
                    QApplication::processEvents();
                };
                w.world.ui.answers = {TMsgResult::No};
                closeIt();
                keptOpen = form->isVisible();
                w.world.ui.answers = {TMsgResult::Yes};
                closeIt();
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeIndividualContribution), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QVERIFY(keptOpen);
        // Two attempts give two questions and nothing else. For the new name this also means that
        // no prompt to add it to the list came up.
        QCOMPARE(w.world.ui.texts(), QStringList({QuitQuestion, QuitQuestion}));
        QCOMPARE(w.count(), 0);
    }

    // A date typed wrong is kept and said when the box is left, with the focus back in
    // the box; OK then says the same and saves nothing. A date the box reads is shown in
    // the house form and the focus moves on.
    void dateTypedWrongIsKeptAndSaid_data()
    {
        // The rows with an empty second column are dates the box cannot read. The last row is read
        // and gains the leading zero: 4/15/2014 becomes 04/15/2014.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: no date
        QTest::newRow("no such day") << "02/30/2014"
                                     << "";
        QTest::newRow("no year") << "6/15"
                                 << "";
        QTest::newRow("seven digits") << "6152014"
                                      << "";
        QTest::newRow("a date") << "4/15/2014"
                                << "04/15/2014";
    }
    void dateTypedWrongIsKeptAndSaid()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TFormsWorld w;
        const QString said = QStringLiteral("'%1' is not a valid date").arg(typed);
        // The state is noted twice, after leaving the box and after OK, because both must give the
        // same message and put the focus back in the date box.
        QStringList afterLeaving, afterOk;
        bool inBoxAfterLeaving = false, inBoxAfterOk = false;
        QString textAfterLeaving, textAfterOk;
        bool openAfterOk = false;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                typeInto(form->NameBox, QStringLiteral("DOE, JANE"));
                typeInto(form->DateEdit, typed);
                QTest::keyClick(form->DateEdit, Qt::Key_Tab);
                // The short wait lets a focus change that is still under way finish before the
                // focus is looked at.
                QTest::qWait(50);
                afterLeaving = w.world.ui.texts();
                inBoxAfterLeaving = QApplication::focusWidget() == form->DateEdit;
                textAfterLeaving = form->DateEdit->text();
                // A readable date has nothing more to show here. The return leaves the inner
                // lambda, and closeIfOpen then ends the window without a save.
                if (!shown.isEmpty())
                    return;
                typeInto(form->AmountEdit, QStringLiteral("40"));
                // The message from leaving the box is removed, so that the next list holds only
                // what OK brings up.
                w.world.ui.clear();
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
                QTest::qWait(50);
                afterOk = w.world.ui.texts();
                inBoxAfterOk = QApplication::focusWidget() == form->DateEdit;
                textAfterOk = form->DateEdit->text();
                openAfterOk = form->isVisible();
            }();
            closeIfOpen(form);
        });
        // In either case the window is still open when the steps end and is closed by closeIfOpen,
        // so the result says nothing about the date and is not compared.
        w.execute(TransTypeIndividualContribution);
        QVERIFY(answer.answered());
        if (shown.isEmpty()) {
            QCOMPARE(afterLeaving, QStringList{said});
            QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Error);
            // The wrong text stays in the box exactly as typed, so that the user can correct it.
            QCOMPARE(textAfterLeaving, typed);
            QVERIFY(inBoxAfterLeaving);
            QCOMPARE(afterOk, QStringList{said});
            QCOMPARE(textAfterOk, typed);
            QVERIFY(inBoxAfterOk);
            QVERIFY(openAfterOk);
            QCOMPARE(w.count(), 0);
        } else {
            QCOMPARE(afterLeaving, QStringList());
            QCOMPARE(textAfterLeaving, shown);
            QVERIFY(!inBoxAfterLeaving);
        }
    }

    // The close question takes the focus to its own box: the name box is not left by
    // that, so no add-name prompt comes up over the question.
    void closeQuestionDoesNotLeaveTheNameBox()
    {
        // The other tests answer messages without any window appearing, which would not move the
        // focus. This one puts up a real window during each message, so that the entry window
        // loses its active state as it would for a user.
        TFormsWorld w;
        bool keptOpen = false;
        w.world.ui.onMessage = [](const TScriptedInteraction::Shown &) {
            // a message box of the system, up while the user answers it
            QWidget box;
            box.setWindowTitle(QStringLiteral("Confirm"));
            box.show();
            box.activateWindow();
            // Once the box is active, a short wait gives the form time to react to having lost the
            // focus, while the question is still up.
            if (QTest::qWaitForWindowActive(&box))
                QTest::qWait(50);
        };
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                typeInto(form->NameBox, QStringLiteral("newcomer, ned"));
                w.world.ui.answers = {TMsgResult::No};
                QTest::keyClick(form->NameBox->lineEdit(), Qt::Key_Escape);
                // The box took the activation away, so the form must be made active again before
                // its focus and further keys can be relied on.
                QVERIFY(activate(form));
                QTest::qWait(50);
                keptOpen = form->isVisible();
                // The text is still in small letters, as typed: neither the question nor the
                // return to the form has processed it.
                QCOMPARE(form->NameBox->currentText(), QStringLiteral("newcomer, ned"));
                w.world.ui.answers = {TMsgResult::Yes};
                QTest::keyClick(form->NameBox->lineEdit(), Qt::Key_Escape);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeIndividualContribution), int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QVERIFY(keptOpen);
        QCOMPARE(w.world.ui.texts(), QStringList({QuitQuestion, QuitQuestion}));
        // These are the four names from TFormsWorld; the typed one was not added.
        QCOMPARE(w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt(), 4);
    }

    // A name added through the prompt is stored in capitals, as typed in the name
    // entry window.
    void addedNameInCapitals()
    {
        // Follows a new name through three windows: the entry window asks whether to add it, the
        // name entry window takes the address, and the transaction is then saved under the new id.
        TFormsWorld w;
        // This comes before the entry window opens, so that agreeing to the prompt can bring up
        // the name entry window.
        TNameWindows::Install(w.dm->Lookups());
        QString shownInEntry;
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                // The reply is set before the name is typed, since the prompt appears as soon as
                // the name box is left.
                w.world.ui.answers = {TMsgResult::Ok}; // "... not in ... list. Add to list?"
                // A second arrangement inside the first: the name entry window opens on top of the
                // entry window, and its steps run while the outer ones are waiting. It has to be
                // in place before the Tab below that leads to it.
                const auto entry = WhenModal<TNameEntryForm>([&](TNameEntryForm *e) {
                    // The boxes are found by object name and used without a null check, so these
                    // names must match those in the form.
                    shownInEntry = e->findChild<QLineEdit *>(QStringLiteral("Name"))->text();
                    typeInto(e->findChild<QLineEdit *>(QStringLiteral("Address1")),
                             QStringLiteral("9 elm st"));
                    typeInto(e->findChild<QLineEdit *>(QStringLiteral("City")),
                             QStringLiteral("springdale"));
                    e->findChild<QLineEdit *>(QStringLiteral("Zip"))
                        ->setText(QStringLiteral("12345-6789"));
                    QTest::mouseClick(e->OKButton, Qt::LeftButton);
                    closeIfOpen(e);
                });
                typeInto(form->NameBox, QStringLiteral("McNeil, o'Brien-Ann"));
                QTest::keyClick(form->NameBox->lineEdit(), Qt::Key_Tab);
                // Leaving the box starts the prompt and the name entry window, so the test waits
                // until both are through before it reads the name box and goes on typing.
                QTRY_VERIFY(entry.answered());
                QTRY_COMPARE(form->NameBox->currentText(), QStringLiteral("MCNEIL, O'BRIEN-ANN"));
                typeInto(form->DateEdit, QStringLiteral("04/15/2014"));
                typeInto(form->AmountEdit, QStringLiteral("20"));
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(w.execute(TransTypeIndividualContribution), int(QDialog::Accepted));
        QVERIFY(answer.answered());
        // The capitals are there as soon as the name entry window opens, before anything is typed
        // in it.
        QCOMPARE(shownInEntry, QStringLiteral("MCNEIL, O'BRIEN-ANN"));
        // The prompt, unlike the windows after it, quotes the name the way the user typed it.
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral(
                     "McNeil, o'Brien-Ann not in Individual Contributor list. Add to list?")});
        // The apostrophe is doubled because it stands inside an SQL string. The address was typed
        // in small letters and is looked for in capitals.
        const QVariant added = w.world.scalar(
            QStringLiteral("select NAMEID from NAMELIST where NAME = 'MCNEIL, O''BRIEN-ANN' and "
                           "ADDRESS1 = '9 ELM ST' and NAMETYPEID = 1"));
        QVERIFY(added.isValid() && added.toInt() > 0);
        // The saved transaction must carry the id the new name was given, which is known only by
        // reading it back.
        QCOMPARE(w.count(QStringLiteral("NAMEID = %1").arg(added.toInt())), 1);
    }

    void editModeOkDefaultNoNext()
    {
        TFormsWorld w;
        w.world.addTransaction(TFormsWorld::acmeRow(9, 100, 700, 80));
        // The stamp is read before the window opens. If it is the same afterwards, the row was not
        // written again.
        const QVariant stamp = w.value(9, QStringLiteral("MODIFIED_DATE"));
        const auto answer = WhenModal<TMTypeTransactionForm>([&](TMTypeTransactionForm *form) {
            [&] {
                QVERIFY(!form->NextButton->isVisible());
                QVERIFY(form->OkButton->isDefault());
                QCOMPARE(form->NameBox->currentText(), QStringLiteral("ACME PRINTING"));
                QCOMPARE(form->AmountEdit->Value(), Money::fromDollars(80));
                QCOMPARE(form->DateEdit->Date(), InPeriod);
                // OK on an unchanged row closes silently and writes nothing
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        // The result is Accepted although nothing is written: OK on an unchanged row is a normal
        // end and not a cancel.
        QCOMPARE(w.execute(TransTypeExpenditure, TransModeEdit, 9), int(QDialog::Accepted));
        QVERIFY(answer.answered());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.value(9, QStringLiteral("MODIFIED_DATE")), stamp);
    }

    void refusedTypeOpensNoWindow()
    {
        // No WhenModal is needed, because the type is turned down before a window is shown and the
        // call returns at once.
        TFormsWorld w;
        QCOMPARE(w.execute(TransTypeQualifyingContribution), int(QDialog::Rejected));
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral("This transaction type cannot be entered.")});
        QVERIFY(!TMTypeTransactionForm::OpenWindow(TransTypeQualifyingContribution));
        QCOMPARE(w.count(), 0);
    }

    // ---- the general transaction window --------------------------------------------------

    void generalWindowShowsTheRow()
    {
        TFormsWorld w;
        w.world.addTransaction(TFormsWorld::acmeRow(5, 320, 100, 300));
        // The form is built and filled without being run modally, so its boxes can be read
        // directly in the test.
        TGeneralTransactionForm form(w.dm->Posting());
        QVERIFY(form.OpenRow(5));
        QCOMPARE(form.windowTitle(), QStringLiteral("General Transaction"));
        QVERIFY(!form.edtFrom->isEnabled());
        QVERIFY(!form.edtTo->isEnabled());
        // The debit account, 320, belongs in the From box and the credit account, 100, in the To
        // box. Their names are read from ACCOUNTS, so the test does not depend on the wording
        // there.
        QCOMPARE(form.edtFrom->currentText(),
                 w.world
                     .scalar(QStringLiteral("select ACCOUNTNAME from ACCOUNTS where "
                                            "ACCOUNTID = 320"))
                     .toString());
        QCOMPARE(form.edtTo->currentText(),
                 w.world
                     .scalar(QStringLiteral("select ACCOUNTNAME from ACCOUNTS where "
                                            "ACCOUNTID = 100"))
                     .toString());
        QCOMPARE(form.edtName->currentText(), QStringLiteral("ACME PRINTING"));
        // names of every type; solicitors of type 8 only
        QCOMPARE(form.edtName->count(), 4);
        // Only name 3 is of type 8, so it is the one entry here while the name box lists all four.
        QCOMPARE(form.edtSolicitorName->count(), 1);
        QCOMPARE(form.edtSolicitorName->itemText(0), QStringLiteral("SOLICITOR, SAM"));
        QVERIFY(form.OkButton->isDefault());
        // Without a focus policy, a click on OK leaves the focus in the box being edited, so the
        // click does not make the user leave that box.
        QCOMPARE(form.OkButton->focusPolicy(), Qt::NoFocus);
    }

    void generalWindowOkAndCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("change");
        QTest::newRow("OK unchanged still stamps") << true << false;
        QTest::newRow("OK with changes") << true << true;
        QTest::newRow("Cancel after changes") << false << true;
    }
    // Checks column by column what OK writes, what Cancel leaves alone and what neither may touch.
    // OK writes even without a change, unlike the typed entry window, which leaves the stamp of an
    // unchanged row as it was.
    void generalWindowOkAndCancel()
    {
        QFETCH(bool, ok);
        QFETCH(bool, change);
        TFormsWorld w;
        // A stamp well in the past cannot be mistaken for one written during the test.
        const QDateTime old(QDate(2013, 1, 2), QTime(3, 4));
        TTestTransaction row = TFormsWorld::acmeRow(5, 320, 100, 300);
        row.masterTransId = 4;
        row.modified = old;
        w.world.addTransaction(row);
        // The values are set directly in the table so that they differ from what a save would
        // write: the user OLD must become USER after OK and remain after Cancel.
        w.world.exec(QStringLiteral("update TRANSACT set DELETED = 'F', MODIFIED_USER = 'OLD'"));
        // Read back from the table before the window opens, to show at the end that the save left
        // this column alone.
        const QVariant transTs = w.value(5, QStringLiteral("TRANSTS"));
        int refreshes = 0;
        // Counts the requests to refresh open windows. A save must send at least one and a cancel
        // none, while the exact number is left open.
        QObject::connect(w.dm, &Tdm::openWindowsRefreshRequested, w.dm, [&] { ++refreshes; });
        const auto answer = WhenModal<TGeneralTransactionForm>([&](TGeneralTransactionForm *form) {
            [&] {
                if (change) {
                    form->edtMemo->setText(QStringLiteral("Repaid"));
                    form->edtAmount->SetValue(Money::fromDollars(275));
                    form->rbOpposed->setChecked(true);
                    // Index 0 is SOLICITOR, SAM, the only entry, whose name id 3 is expected in
                    // the row after the save.
                    form->edtSolicitorName->setCurrentIndex(0);
                }
                QTest::mouseClick(ok ? form->OkButton : form->CancelButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        const int result = EditGeneralTransaction(w.dm->Posting(), nullptr, 5, 40, 40);
        QVERIFY(answer.answered());
        QCOMPARE(result, int(ok ? QDialog::Accepted : QDialog::Rejected));
        QCOMPARE(w.world.ui.texts(), QStringList());
        const bool written = ok;
        QCOMPARE(w.value(5, QStringLiteral("MODIFIED_DATE")).toDateTime() != old, written);
        QCOMPARE(w.value(5, QStringLiteral("MODIFIED_USER")).toString(),
                 written ? QStringLiteral("USER") : QStringLiteral("OLD"));
        QCOMPARE(w.value(5, QStringLiteral("AMOUNT")).toDouble(), ok && change ? 275.0 : 300.0);
        // A memo that was never set is null in the table and turns into an empty string, which
        // equals QString().
        QCOMPARE(w.value(5, QStringLiteral("TRANSMEMO")).toString(),
                 ok && change ? QStringLiteral("Repaid") : QString());
        QCOMPARE(w.value(5, QStringLiteral("BENEFIT")).toString(),
                 ok && change ? QStringLiteral("O") : QString());
        // A null solicitor id reads as 0, so 0 stands for no solicitor.
        QCOMPARE(w.value(5, QStringLiteral("CECSOLICITORNAMEID")).toInt(), ok && change ? 3 : 0);
        // never touched
        QCOMPARE(w.value(5, QStringLiteral("TRANSTS")), transTs);
        QCOMPARE(w.value(5, QStringLiteral("MASTERTRANSID")).toInt(), 4);
        QCOMPARE(w.value(5, QStringLiteral("DELETED")).toString(), QStringLiteral("F"));
        QCOMPARE(w.value(5, QStringLiteral("DEBITACCOUNTID")).toInt(), 320);
        QCOMPARE(w.value(5, QStringLiteral("CREDITACCOUNTID")).toInt(), 100);
        QCOMPARE(refreshes > 0, written);
    }

    // The messages are only the beginnings of the expected texts, because a refusal by the
    // database adds its own words after them.
    void generalWindowRefusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("trigger");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero amount")
            << "0" << false << "Amount must be entered and must be positive";
        QTest::newRow("negative amount")
            << "-4" << false << "Amount must be entered and must be positive";
        QTest::newRow("the database refuses") << "10" << true << "Error posting transaction !";
    }
    void generalWindowRefusals()
    {
        QFETCH(QString, amount);
        QFETCH(bool, trigger);
        QFETCH(QString, message);
        TFormsWorld w;
        w.world.addTransaction({.filerId = Filer,
                                .transId = 5,
                                .nameId = 2,
                                .debit = 320,
                                .credit = 100,
                                .amount = Money::fromDollars(300)});
        if (trigger) {
            w.world.exec(QStringLiteral("create exception E_REFUSED 'refused by the books'"));
            // This trigger stops updates, since the general window changes an existing row. The
            // test of the typed entry window stops inserts instead.
            w.world.exec(QStringLiteral("create trigger T_REFUSE for TRANSACT before update as "
                                        "begin exception E_REFUSED; end"));
        }
        const QVariant stamp = w.value(5, QStringLiteral("MODIFIED_DATE"));
        bool stayed = false;
        const auto answer = WhenModal<TGeneralTransactionForm>([&](TGeneralTransactionForm *form) {
            [&] {
                // The text is set directly and not as a Money value, so that the box holds exactly
                // what a user could have typed, the minus sign included.
                form->edtAmount->setText(amount);
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
                stayed = form->isVisible();
                QTest::mouseClick(form->CancelButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(EditGeneralTransaction(w.dm->Posting(), nullptr, 5, 40, 40),
                 int(QDialog::Rejected));
        QVERIFY(answer.answered());
        QVERIFY(stayed);
        // The refusal is the one message. Cancel then closes the window without asking, even
        // though the amount in the box was changed.
        QCOMPARE(w.world.ui.texts().size(), 1);
        QVERIFY2(w.world.ui.lastText().startsWith(message), qPrintable(w.world.ui.lastText()));
        if (trigger)
            QVERIFY(w.world.ui.lastText().contains(QStringLiteral("refused by the books")));
        QCOMPARE(w.value(5, QStringLiteral("AMOUNT")).toDouble(), 300.0);
        QCOMPARE(w.value(5, QStringLiteral("MODIFIED_DATE")), stamp);
    }

    // A date that is no date, or none, is refused before anything is written.
    void generalWindowRefusesNoDate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no such day") << "13/45/2014";
        QTest::newRow("February 30") << "02/30/2014";
        QTest::newRow("words") << "next week";
        QTest::newRow("emptied") << "";
    }
    void generalWindowRefusesNoDate()
    {
        // The amount is changed along with the bad date. This shows that a refusal holds back the
        // whole row, and that the amount typed before it is still there for the save that follows.
        QFETCH(QString, typed);
        TFormsWorld w;
        TTestTransaction row = TFormsWorld::acmeRow(5, 320, 100, 300);
        row.modified = QDateTime(QDate(2013, 1, 2), QTime(3, 4));
        w.world.addTransaction(row);
        const QVariant stamp = w.value(5, QStringLiteral("MODIFIED_DATE"));
        bool stayed = false;
        bool dateFocused = false;
        QVariant dateAfterRefusal, stampAfterRefusal;
        const auto answer = WhenModal<TGeneralTransactionForm>([&](TGeneralTransactionForm *form) {
            [&] {
                QVERIFY(activate(form));
                form->edtAmount->setFocus();
                form->edtAmount->selectAll();
                QTest::keyClicks(form->edtAmount, QStringLiteral("250"));
                form->edtDate->setFocus();
                form->edtDate->selectAll();
                // The delete empties the box whatever it held. For the last row nothing is typed
                // afterwards, so the box stays empty.
                QTest::keyClick(form->edtDate, Qt::Key_Delete);
                QTest::keyClicks(form->edtDate, typed);
                QTest::keyClick(form->edtDate, Qt::Key_Return); // OK is the default button
                stayed = form->isVisible();
                dateFocused = form->focusWidget() == form->edtDate;
                // The table is read while the window is still open, between the refusal and the
                // correction. Afterwards the good save would hide a write that came too early.
                dateAfterRefusal = w.value(5, QStringLiteral("TRANSDATE"));
                stampAfterRefusal = w.value(5, QStringLiteral("MODIFIED_DATE"));
                // a real date then goes through
                form->edtDate->selectAll();
                QTest::keyClicks(form->edtDate, QStringLiteral("04/20/2014"));
                QTest::mouseClick(form->OkButton, Qt::LeftButton);
            }();
            closeIfOpen(form);
        });
        QCOMPARE(EditGeneralTransaction(w.dm->Posting(), nullptr, 5, 40, 40),
                 int(QDialog::Accepted));
        QVERIFY(answer.answered());
        QVERIFY(stayed);
        QVERIFY(dateFocused);
        // text that is no date is said to be none; an empty box is a date not entered
        if (typed.isEmpty()) {
            // The two cases also differ in kind: a missing date is a piece of information for the
            // user, a text that is no date is an error.
            QCOMPARE(w.world.ui.texts(), QStringList{QStringLiteral("Date must be entered")});
            QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Information);
        } else {
            QCOMPARE(w.world.ui.texts(),
                     QStringList{QStringLiteral("'%1' is not a valid date").arg(typed)});
            QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Error);
        }
        QCOMPARE(dateAfterRefusal.toDate(), InPeriod);
        QCOMPARE(stampAfterRefusal, stamp);
        QCOMPARE(w.value(5, QStringLiteral("TRANSDATE")).toDate(), QDate(2014, 4, 20));
        // The 250 was typed before the refusal and not again, so it comes from the box that the
        // refusal left as it was.
        QCOMPARE(w.value(5, QStringLiteral("AMOUNT")).toDouble(), 250.0);
    }

    void generalWindowOtherCommitteesRow()
    {
        TFormsWorld w;
        w.world.addCommittee(QStringLiteral("999-0000"), 1, QStringLiteral("Other Friends"));
        // The open committee is set again after the second one is added, so that row 77 belongs to
        // a committee that is not open.
        w.dm->OptData().SetLastOrg(Filer);
        w.world.addTransaction({.filerId = QStringLiteral("999-0000"), .transId = 77});
        // The row is refused before the window comes up, so the call returns by itself and no
        // steps are arranged for it.
        QCOMPARE(EditGeneralTransaction(w.dm->Posting(), nullptr, 77, 0, 0),
                 int(QDialog::Rejected));
        QCOMPARE(w.world.ui.texts(),
                 QStringList{
                     QStringLiteral("Transaction 77 is not a transaction of the open committee.")});
    }
};

// The macro supplies main with the application object that widgets need. The include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTransactionForms)
#include "tst_transaction_forms.moc"
