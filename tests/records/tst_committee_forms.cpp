// Committee selection and properties windows over a real database.
#include "CommitteeInfoFormUnit.h"
#include "DBLedger.h"
#include "DataModule.h"
#include "LedgerTestUtil.h"
#include "OpenOrgFormUnit.h"
#include "PickLists.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using TPage = TCommitteeEditor::TPage;

namespace {
// Finds an edit by its object name at any depth of the window. A function that returns a pointer
// cannot use QVERIFY, so a wrong name ends the whole run here instead of crashing later on a null
// pointer.
QLineEdit *edit(QWidget *form, const QString &name)
{
    auto *e = form->findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no edit %s", qPrintable(name));
    return e;
}

QComboBox *box(QWidget *form, const QString &name)
{
    auto *b = form->findChild<QComboBox *>(name);
    if (!b)
        qFatal("no box %s", qPrintable(name));
    return b;
}

// What a box offers, as a pick list.
TPickList itemsOf(QComboBox *b)
{
    // Keeps the order and pairs each text with its data, so comparing the result with a pick list
    // checks all three.
    TPickList items;
    for (int i = 0; i < b->count(); ++i)
        items.append({b->itemText(i), b->itemData(i)});
    return items;
}

// Chooses by the item's data, which is the stored code, and not by the text shown. A failed check
// marks the test as failed but returns from this helper alone; the caller goes on.
void chooseData(QComboBox *b, const QVariant &value)
{
    const int i = b->findData(value);
    QVERIFY2(i >= 0, qPrintable(value.toString()));
    b->setCurrentIndex(i);
}

// The fields a new committee needs besides the candidate and ballot ones.
void fillRequired(TCommitteeInfoForm &form, const QString &filerId, int type)
{
    // setText() works without key events or focus, so edits on pages that are not in front can be
    // filled too. Real typing is left to typedNumbers().
    edit(&form, QStringLiteral("FilerID"))->setText(filerId);
    chooseData(box(&form, QStringLiteral("CommitteeType")), type);
    // Given in mixed case on purpose for the checks later on: the column is expected to hold
    // CITIZENS FOR PARKS, and the zip below loses its dash to become 123456789.
    edit(&form, QStringLiteral("Name"))->setText(QStringLiteral("Citizens for Parks"));
    edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("12 Elm St"));
    edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Springdale"));
    edit(&form, QStringLiteral("Zip"))->setText(QStringLiteral("12345-6789"));
    edit(&form, QStringLiteral("ChName"))->setText(QStringLiteral("Doe, Jane"));
    edit(&form, QStringLiteral("TrName"))->setText(QStringLiteral("Roe, Rick"));
}

// Asks the database for an office id instead of fixing one; the lowest that meets the condition is
// taken, so the choice is the same on every run over the same table.
int firstOfficeId(TTestWorld &world)
{
    return world
        .scalar(QStringLiteral("select min(OFFICEID) from OFFCODE where OFFICEID = 1 or "
                               "COUNTYID <> 0"))
        .toInt();
}
} // namespace

// The tests show the window without exec() and keep it on the stack, so its result, pages and row
// can still be read after a button has closed it. Messages are recorded in world.ui instead of
// waiting for a user, and what was saved is read back by SQL, not from the window.
class TestCommitteeForms : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row of
    // the table.
    void createCommittee_data();
    void createCommittee();
    void typedNumbers_data();
    void typedNumbers();
    void createCommitteeStoresDefaultsAndStamps();
    void textsTheBooksCannotHold_data();
    void textsTheBooksCannotHold();
    void describeCommittee();
    void finishWithoutTypingSavesNothing();
    void pageVisibilityByType_data();
    void pageVisibilityByType();
    void switchingTypeInTheBox();
    void cancelQuestion_data();
    void cancelQuestion();
    void nextAndPrevSkipHiddenPages();
    void committeeSelect();
};

// The columns office and chairman say whether those fields are filled. Each refused row has a
// single thing wrong, so its message cannot come from another check. In the saved rows page and
// focus are fillers, as the test returns before it compares them.
void TestCommitteeForms::createCommittee_data()
{
    QTest::addColumn<QString>("filerId");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("office");
    QTest::addColumn<bool>("chairman");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");

    QTest::newRow("candidate without year")
        << "200-0001" << 1 << "" << true << true << "Candidate year MUST be specified"
        << int(TPage::Candidate) << "CandYearEdit";
    QTest::newRow("candidate without office")
        << "200-0001" << 1 << "2012" << false << true << "Candidate Office MUST be specified"
        << int(TPage::Candidate) << "OfficeCodeEdit";
    QTest::newRow("recall candidate without office")
        << "200-0001" << 9 << "2012" << false << true << "Candidate Office MUST be specified"
        << int(TPage::Candidate) << "OfficeCodeEdit";
    // Type 11 shows the candidate page like type 1, but here it is saved with no office chosen.
    QTest::newRow("exploratory needs the year only")
        << "200-0001" << 11 << "2014" << false << true << "" << 0 << "";
    QTest::newRow("candidate complete")
        << "200-0001" << 1 << "2012" << true << true << "" << 0 << "";
    // This refusal comes with the posting of the row and names the column CHNAME, yet the window
    // still has to turn to the chairman page and its ChName edit.
    QTest::newRow("no chairman") << "200-0001" << 4 << "" << false << false
                                 << "Error posting data: Field 'CHNAME' must have a value"
                                 << int(TPage::Chairman) << "ChName";
    // The id is that of the committee the test adds before it opens the window.
    QTest::newRow("filer id of another committee")
        << "123-4567" << 4 << "" << false << true << "FilerID '123-4567' already exists."
        << int(TPage::Committee) << "FilerID";
    // No choice for or against the measure is made, so this row also covers the default that the
    // test reads back for type 3.
    QTest::newRow("ballot measure") << "200-0001" << 3 << "" << false << true << "" << 0 << "";
}

void TestCommitteeForms::createCommittee()
{
    QFETCH(QString, filerId);
    QFETCH(int, type);
    QFETCH(QString, year);
    QFETCH(bool, office);
    QFETCH(bool, chairman);
    QFETCH(QString, message);
    QFETCH(int, page);
    QFETCH(QString, focus);

    TTestWorld world;
    Tdm &dm = world.startDataModule();
    // Serves two purposes: its id makes the duplicate row of the table fail, and it is the one
    // committee that must remain in ORGS after a refusal.
    world.addCommittee(QStringLiteral("123-4567"), 4, QStringLiteral("Existing Committee"));
    // Opened before the new committee exists, so the later check on this data set shows that
    // saving brings it up to date and moves it to the new row.
    dm.cdsOrg()->Open();

    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::New);
    form.show();
    // The focus is checked after a refusal, and for that the window has to be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    fillRequired(form, filerId, type);
    if (!chairman)
        edit(&form, QStringLiteral("ChName"))->clear();
    box(&form, QStringLiteral("CandYearEdit"))->setEditText(year);
    if (office)
        chooseData(box(&form, QStringLiteral("OfficeCodeEdit")), firstOfficeId(world));

    // Drops whatever was recorded while the fields were filled, so that the messages compared
    // below come from Finish.
    world.ui.clear();
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(world.ui.texts(), QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
        QCOMPARE(world
                     .scalar(QStringLiteral("select COMMITTEETYPEID from ORGS where FILERID = ?"),
                             {filerId})
                     .toInt(),
                 type);
        // the committee data set stands on the new row
        QCOMPARE(dm.cdsOrg()->AsString(QStringLiteral("FILERID")), filerId);
        // The test left the choice alone, so the F in the table was put there by the window.
        if (type == 3)
            QCOMPARE(world
                         .scalar(QStringLiteral("select FORAGAINST from ORGS where FILERID = ?"),
                                 {filerId})
                         .toString(),
                     QStringLiteral("F"));
        return;
    }
    // Comparing with a list of one text also rules out a second message for the same refusal.
    QCOMPARE(world.ui.texts(), QStringList{message});
    QVERIFY(form.isVisible());
    QCOMPARE(form.PageControl()->currentWidget(), form.Page(TPage(page)));
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    // The row must still be in its inserting state, so that the user can correct the field and
    // press Finish again; ORGS still holds just the committee added at the start.
    QVERIFY(form.Editor().Row().Inserting());
    QCOMPARE(world.scalar(QStringLiteral("select count(*) from ORGS")).toInt(), 1);
}

// An empty stored text marks a refused row, which needs message and page; a saved row needs column
// and stored instead.
void TestCommitteeForms::typedNumbers_data()
{
    QTest::addColumn<QString>("field");   // the edit or year box typed into
    QTest::addColumn<QString>("typed");   // keys typed at the start of the empty mask
    QTest::addColumn<QString>("column");  // where the stored text is read
    QTest::addColumn<QString>("stored");  // empty: refused
    QTest::addColumn<QString>("message"); // the refusal
    QTest::addColumn<int>("page");

    const int committee = int(TPage::Committee), candidate = int(TPage::Candidate);
    const QString filerForm =
        QStringLiteral("Filerid must be three digits, a dash and four digits.");
    // Seven digits are typed and the mask supplies the dash after the third: 2000001 becomes
    // 200-0001, and the column keeps that dash.
    QTest::newRow("filer id typed") << "FilerID"
                                    << "2000001"
                                    << "FILERID"
                                    << "200-0001"
                                    << "" << committee;
    // Two of the five keys are digits, and the form needs seven.
    QTest::newRow("filer id letters and too few digits") << "FilerID"
                                                         << "abc12"
                                                         << ""
                                                         << "" << filerForm << committee;
    // A blank id has a message of its own, apart from the one for an incomplete id.
    QTest::newRow("filer id nothing typed") << "FilerID"
                                            << ""
                                            << ""
                                            << ""
                                            << "Filerid is required." << committee;
    // With the dash of the mask, 1234567 reads 123-4567, which is taken.
    QTest::newRow("filer id of another committee")
        << "FilerID"
        << "1234567"
        << ""
        << ""
        << "FilerID '123-4567' already exists." << committee;
    // Unlike the filer id, the zip is stored without its dash.
    QTest::newRow("zip digits only stored") << "Zip"
                                            << "123456789"
                                            << "ZIP"
                                            << "123456789"
                                            << "" << committee;
    QTest::newRow("zip short") << "Zip"
                               << "123"
                               << ""
                               << ""
                               << "Zip must be five digits, or five digits, a dash and four digits."
                               << committee;
    QTest::newRow("phone digits only stored") << "Phone"
                                              << "5025551234"
                                              << "PHONE"
                                              << "5025551234"
                                              << "" << committee;
    // Eight digits fit neither form: a number has seven, or ten with the area code.
    QTest::newRow("chairman fax short")
        << "ChFaxPhone"
        << "50255512"
        << ""
        << ""
        << "Fax must be seven digits, after a three-digit area code when one is given."
        << int(TPage::Chairman);
    QTest::newRow("year of four digits") << "CandYearEdit"
                                         << "2016"
                                         << "CANDYEAR"
                                         << "2016"
                                         << "" << candidate;
    // The second key is the letter o, not a zero. Without it 2, 1 and 8 remain, one digit short of
    // a year.
    QTest::newRow("year takes digits only") << "CandYearEdit"
                                            << "2o18"
                                            << ""
                                            << ""
                                            << "Candidate year must be four digits." << candidate;
    // Two digits are refused and not completed to a year.
    QTest::newRow("year short") << "CandYearEdit"
                                << "20"
                                << ""
                                << ""
                                << "Candidate year must be four digits." << candidate;
}

void TestCommitteeForms::typedNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QFETCH(int, page);

    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 4, QStringLiteral("Existing Committee"));
    dm.cdsOrg()->Open();
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::New);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // an exploratory committee: the candidate page and its year, no office needed
    fillRequired(form, QStringLiteral("200-0001"), 11);
    // A valid year, so that the field under test is the one thing that can be refused. The rows
    // for the year box replace it again below.
    box(&form, QStringLiteral("CandYearEdit"))->setEditText(QStringLiteral("2014"));
    // Looked up as a plain widget because the field may be a line edit or the year's combo box;
    // the branches below find out which.
    QWidget *target = form.findChild<QWidget *>(field);
    QVERIFY(target);
    if (auto *e = qobject_cast<QLineEdit *>(target)) {
        // Takes out what fillRequired() entered. Under an input mask keys go in where the cursor
        // stands, so it is put at the start before typing.
        e->clear();
        e->setFocus();
        e->home(false);
        QTest::keyClicks(e, typed);
    } else {
        auto *year = qobject_cast<QComboBox *>(target);
        year->setEditText(QString());
        // An editable combo box takes its text through an inner line edit, so the keys are sent
        // there.
        QTest::keyClicks(year->lineEdit(), typed);
        target = year;
    }
    world.ui.clear();
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);
    if (stored.isEmpty()) {
        QCOMPARE(world.ui.texts(), QStringList{message});
        QVERIFY(form.isVisible());
        QCOMPARE(form.PageControl()->currentWidget(), form.Page(TPage(page)));
        // For the year box the focus may lie in its inner line edit, so a focused child of the
        // target counts as well.
        QVERIFY(QApplication::focusWidget() == target ||
                target->isAncestorOf(QApplication::focusWidget()));
        return;
    }
    QCOMPARE(world.ui.texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The row is looked up by the id it was saved under: the typed one when the filer id is the
    // field under test, otherwise the one from fillRequired().
    const QString filerId = field == QLatin1String("FilerID") ? stored : QStringLiteral("200-0001");
    // A column name cannot be a bound parameter, so it is put into the text of the query; the id
    // is bound.
    QCOMPARE(
        world.scalar(QStringLiteral("select %1 from ORGS where FILERID = ?").arg(column), {filerId})
            .toString(),
        stored);
}

void TestCommitteeForms::createCommitteeStoresDefaultsAndStamps()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::New);
    form.show();
    fillRequired(form, QStringLiteral("300-0003"), 4);
    edit(&form, QStringLiteral("Phone"))->setText(QStringLiteral("(502)555-1234"));
    // Taken a second early, so that a stamp stored with less precision still passes: at 10:00:00.7
    // the bound is 09:59:59.7, and a stamp cut to 10:00:00 is not before it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    auto value = [&](const char *column) {
        return world.scalar(QStringLiteral("select %1 from ORGS where FILERID = '300-0003'")
                                .arg(QLatin1String(column)));
    };
    // The test entered nothing for this column or for those down to DESIGNEESTATE, so their values
    // come from saving a new committee.
    QCOMPARE(value("MODIFIED_USER").toString(), QStringLiteral("USER"));
    QVERIFY(value("MODIFIED_DATE").toDateTime() >= before);
    QCOMPARE(value("DELETED").toString(), QStringLiteral("F"));
    QCOMPARE(value("OUTOFSTATE").toString(), QStringLiteral("F"));
    QCOMPARE(value("CANDINCUMBANT").toString(), QStringLiteral("F"));
    QCOMPARE(value("REALLOCATIONFLAG").toString(), QStringLiteral("N"));
    QCOMPARE(value("DESIGNEESTATE").toString(), QStringLiteral("KV"));
    QCOMPARE(value("NAME").toString(), QStringLiteral("CITIZENS FOR PARKS")); // typed in capitals
    QCOMPARE(value("ZIP").toString(), QStringLiteral("123456789"));           // digits only
    QCOMPARE(value("PHONE").toString(), QStringLiteral("5025551234"));
}

// A row with a label expects a refusal, one without expects the text under stored. The two stored
// rows show how far a text may be changed on the way: composed and put in capitals, but not
// altered otherwise.
void TestCommitteeForms::textsTheBooksCannotHold_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("throughRow"); // given to the row, not typed
    QTest::addColumn<QString>("stored");  // what the column holds after Finish
    QTest::addColumn<QString>("label");   // the field the refusal names otherwise
    QTest::addColumn<int>("page");        // and the page the window moves to

    QTest::newRow("emoji in the treasurer's city")
        << "TrCity"
        << "TRCITY" << QString::fromUtf8("Riverton \xF0\x9F\x98\x80") << false << ""
        << "Treasurer City" << int(TPage::Treasurer);
    QTest::newRow("Chinese mailing city") << "MailCity"
                                          << "MAILCITY" << QString::fromUtf8("北京") << false << ""
                                          << "Mailing City" << int(TPage::Committee);
    QTest::newRow("TAB in the sponsor") << "Sponsor"
                                        << "SPONSOR"
                                        << "ACME\tINC" << false << ""
                                        << "Sponsor" << int(TPage::Additional);
    // The NUL stands in the middle of a string of five characters, AC, NUL and ME, so the check
    // has to look at the whole length and not stop there as for a C string.
    QTest::newRow("NUL in the chairman's employer")
        << "ChEmployer"
        << "CHEMPLOYER" << QStringLiteral("AC") + QChar(0) + QStringLiteral("ME") << false << ""
        << "Chairman Employer" << int(TPage::Chairman);
    // The 91 letters go straight to the row, because setText() on an edit with a maximum length
    // would cut them and nothing would be left to refuse.
    QTest::newRow("over-long name given to the row")
        << "Name"
        << "NAME" << QString(91, QLatin1Char('N')) << true << ""
        << "Name" << int(TPage::Committee);
    // The e and the combining accent are two characters here; stored they are the single letter É,
    // in capitals like the rest.
    QTest::newRow("decomposed accent is stored composed")
        << "Name"
        << "NAME" << QStringLiteral("Friends of Jose") + QChar(0x0301) << false
        << QString::fromUtf8("FRIENDS OF JOSÉ") << "" << 0;
    // By the Unicode rules the capital of the micro sign is a Greek letter. The stored name keeps
    // the sign and raises the other letters only.
    QTest::newRow("micro sign keeps its form in capitals")
        << "Name"
        << "NAME" << QString::fromUtf8("µ-tech friends") << false
        << QString::fromUtf8("µ-TECH FRIENDS") << "" << 0;
}

void TestCommitteeForms::textsTheBooksCannotHold()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, throughRow);
    QFETCH(QString, stored);
    QFETCH(QString, label);
    QFETCH(int, page);

    TTestWorld world;
    Tdm &dm = world.startDataModule();
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::New);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    fillRequired(form, QStringLiteral("300-0003"), 4);
    // SetValue() takes the column name and edit() the name of the control, which is why the table
    // carries both.
    if (throughRow)
        form.Editor().Row().SetValue(column, value);
    else
        edit(&form, control)->setText(value);
    // No row expects the designee page, so starting from it proves that the refusal itself turned
    // the window to the page of the field.
    form.PageControl()->setCurrentWidget(form.Page(TPage::Designee));
    world.ui.clear();
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);

    if (label.isEmpty()) {
        QCOMPARE(world.ui.texts(), QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(
            world
                .scalar(
                    QStringLiteral("select %1 from ORGS where FILERID = '300-0003'").arg(column))
                .toString(),
            stored);
        return;
    }
    // said once, naming the field; the window goes to its page and field
    QCOMPARE(world.ui.shown.size(), 1);
    QCOMPARE(world.ui.shown.first().kind, TMsgKind::Error);
    const QString text = world.ui.lastText();
    // Only the start is compared, as the rest of the message may differ with what is wrong in the
    // text.
    QVERIFY2(text.startsWith(QStringLiteral("The text of \"%1\" ").arg(label)), qPrintable(text));
    QVERIFY(form.isVisible());
    QCOMPARE(form.PageControl()->currentWidget(), form.Page(TPage(page)));
    QCOMPARE(QApplication::focusWidget()->objectName(), control);
    QVERIFY(form.Editor().Row().Inserting());
    // No committee was added in this test, so a single row here would mean that the refused one
    // had been stored.
    QCOMPARE(world.scalar(QStringLiteral("select count(*) from ORGS")).toInt(), 0);
}

void TestCommitteeForms::describeCommittee()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 4);
    // An old stamp, so that today's date at the end can come only from saving.
    world.exec(
        QStringLiteral("update ORGS set MODIFIED_DATE = '01/01/2001' where FILERID = '123-4567'"));
    dm.cdsOrg()->Open();
    // The shared data set is opened and placed on the committee before the window exists; the last
    // check needs it to show the new address without being opened again here.
    dm.cdsOrg()->Locate(QStringLiteral("FILERID"), QStringLiteral("123-4567"));

    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The id of an existing committee cannot be edited, and the window starts in the address
    // instead.
    QVERIFY(!edit(&form, QStringLiteral("FilerID"))->isEnabled());
    QCOMPARE(QApplication::focusWidget(), edit(&form, QStringLiteral("Address1")));
    QCOMPARE(edit(&form, QStringLiteral("City"))->text(), QStringLiteral("Capital City"));
    // the boxes offer the state codes, the offices by name and the counties
    TPickLists lists(dm.tlvdb());
    // Texts, codes and order must all match the pick list, because itemsOf() keeps the three
    // together.
    QCOMPARE(itemsOf(box(&form, QStringLiteral("MailState"))), lists.States());
    QCOMPARE(itemsOf(box(&form, QStringLiteral("OfficeCodeEdit"))), lists.OfficesByName());
    QCOMPARE(itemsOf(box(&form, QStringLiteral("CandCounty"))), lists.Counties());

    edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("99 New Road"));
    // A second change on another page, to show that one Finish saves the changes of both.
    form.PageControl()->setCurrentWidget(form.Page(TPage::Treasurer));
    edit(&form, QStringLiteral("TrCity"))->setText(QStringLiteral("Riverton"));
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);

    // This notice belongs to a real change; finishWithoutTypingSavesNothing() expects no message.
    QCOMPARE(world.ui.texts(),
             QStringList{QStringLiteral(
                 "Organization information has changed. Please print and file a Statement or "
                 "Organization immediately. Changes to your organization information must be "
                 "signed and filed on paper.")});
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(world.scalar(QStringLiteral("select ADDRESS1 from ORGS")).toString(),
             QStringLiteral("99 New Road"));
    QCOMPARE(world.scalar(QStringLiteral("select TRCITY from ORGS")).toString(),
             QStringLiteral("Riverton"));
    QVERIFY(world.scalar(QStringLiteral("select MODIFIED_DATE from ORGS")).toDateTime().date() ==
            QDate::currentDate());
    // the shared committee data set shows the change
    QCOMPARE(dm.cdsOrg()->AsString(QStringLiteral("ADDRESS1")), QStringLiteral("99 New Road"));
}

// Finish on an untouched committee closes as accepted without writing: the old stamp set here
// would turn into the current date if the row were saved.
void TestCommitteeForms::finishWithoutTypingSavesNothing()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 4);
    world.exec(QStringLiteral("update ORGS set MODIFIED_DATE = '01/01/2001'"));
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    form.show();
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);
    QCOMPARE(world.ui.texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(world.scalar(QStringLiteral("select MODIFIED_DATE from ORGS")).toDate(),
             QDate(2001, 1, 1));
}

void TestCommitteeForms::pageVisibilityByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("candidate");
    QTest::addColumn<bool>("ballot");
    // The two expected flags are worked out from the type: 1, 2, 9 and 11 have the candidate page,
    // 3 has the ballot choice, and 4 and 14 have neither.
    for (int type : {1, 2, 3, 4, 9, 11, 14})
        QTest::addRow("type %d", type)
            << type << (type == 1 || type == 2 || type == 9 || type == 11) << (type == 3);
}

void TestCommitteeForms::pageVisibilityByType()
{
    QFETCH(int, type);
    QFETCH(bool, candidate);
    QFETCH(bool, ballot);
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), type);
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    // isVisible() is true for a child only while its window is shown, so show() has to come before
    // the checks on the ballot choice.
    form.show();
    QCOMPARE(form.PageVisible(TPage::Candidate), candidate);
    QCOMPARE(form.ForAgainstEdit->isVisible(), ballot);
    QCOMPARE(form.ForAgainstLabel->isVisible(), ballot);
    QVERIFY(form.PageVisible(TPage::Designee));
    if (ballot) {
        // a ballot-measure committee without a choice is taken to support it
        QCOMPARE(form.Editor().Row().Text(QStringLiteral("FORAGAINST")), QStringLiteral("F"));
        // findChild() returns the first radio button it meets, which is the one for support;
        // switchingTypeInTheBox() uses the second for opposition.
        QVERIFY(form.findChild<QRadioButton *>()->isChecked());
    }
}

void TestCommitteeForms::switchingTypeInTheBox()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 1);
    // Written straight to the table, so that the candidate page has values to lose when the new
    // type hides it.
    world.exec(QStringLiteral("update ORGS set CANDNAME = 'SMITH, ANN', CANDYEAR = 2012"));
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    form.show();
    QVERIFY(form.PageVisible(TPage::Candidate));
    chooseData(box(&form, QStringLiteral("CommitteeType")), 3);
    QVERIFY(!form.PageVisible(TPage::Candidate));
    QVERIFY(form.ForAgainstEdit->isVisible());
    // The F is in the row as soon as the type is chosen, before Finish is pressed.
    QCOMPARE(form.Editor().Row().Text(QStringLiteral("FORAGAINST")), QStringLiteral("F"));
    // choosing opposition writes "A"
    auto radios = form.ForAgainstEdit->findChildren<QRadioButton *>();
    QCOMPARE(radios.size(), 2);
    QTest::mouseClick(radios.at(1), Qt::LeftButton);
    QCOMPARE(form.Editor().Row().Text(QStringLiteral("FORAGAINST")), QStringLiteral("A"));
    QTest::mouseClick(form.btnFinish, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // the hidden candidate page keeps its values
    QCOMPARE(world.scalar(QStringLiteral("select CANDNAME from ORGS")).toString(),
             QStringLiteral("SMITH, ANN"));
    QCOMPARE(world.scalar(QStringLiteral("select FORAGAINST from ORGS")).toString(),
             QStringLiteral("A"));
    // The type chosen in the box is saved together with the ballot choice, while the candidate's
    // name stays as it was.
    QCOMPARE(world.scalar(QStringLiteral("select COMMITTEETYPEID from ORGS")).toInt(), 3);
}

// Here type says whether something is typed into the window and has nothing to do with a committee
// type. The unchanged row gives None as its answer, since no question is expected.
void TestCommitteeForms::cancelQuestion_data()
{
    QTest::addColumn<bool>("type");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("escape");
    QTest::newRow("changed, No keeps the window")
        << true << int(TMsgResult::No) << true << false << false;
    QTest::newRow("changed, Yes drops the changes")
        << true << int(TMsgResult::Yes) << true << true << false;
    QTest::newRow("unchanged closes at once")
        << false << int(TMsgResult::None) << false << true << false;
    QTest::newRow("Escape asks as Cancel does")
        << true << int(TMsgResult::No) << true << false << true;
}

void TestCommitteeForms::cancelQuestion()
{
    QFETCH(bool, type);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, escape);
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 4);
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    form.show();
    if (type)
        edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Elsewhere"));
    // The answer is laid ready before the click, because the question is asked and answered while
    // the click is being handled.
    world.ui.answers = {TMsgResult(answer)};
    if (escape)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    QCOMPARE(world.ui.texts(),
             asked ? QStringList{QStringLiteral(
                         "Are you sure you want to cancel changes to Organization Data ?")}
                   : QStringList());
    QCOMPARE(form.isVisible(), !closed);
    if (closed)
        QCOMPARE(form.result(), int(QDialog::Rejected));
    else
        QCOMPARE(edit(&form, QStringLiteral("City"))->text(), QStringLiteral("Elsewhere"));
    // Holds for all the rows: whether the changes are dropped or the window stays open, cancelling
    // writes nothing to the table.
    QCOMPARE(world.scalar(QStringLiteral("select CITY from ORGS")).toString(),
             QStringLiteral("Capital City"));
}

// Type 4 has no candidate page, so the list below leaves it out and Next has to pass over it. Prev
// is disabled on the first page and enabled after each step forward.
void TestCommitteeForms::nextAndPrevSkipHiddenPages()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    world.addCommittee(QStringLiteral("123-4567"), 4);
    TCommitteeInfoForm form(CommitteePartsOf(dm), TCommitteeInfoForm::TMode::Current);
    form.show();
    QVERIFY(!form.btnPrev->isEnabled());
    for (TPage p : {TPage::Additional, TPage::Chairman, TPage::Treasurer, TPage::Designee}) {
        QTest::mouseClick(form.btnNext, Qt::LeftButton);
        QCOMPARE(form.PageControl()->currentWidget(), form.Page(p));
        QVERIFY(form.btnPrev->isEnabled());
    }
    QTest::mouseClick(form.btnPrev, Qt::LeftButton);
    QCOMPARE(form.PageControl()->currentWidget(), form.Page(TPage::Treasurer));
    // Prev has just gone back to the treasurer, so the last page is chosen again directly.
    form.PageControl()->setCurrentWidget(form.Page(TPage::Designee));
    // Next on the last page is Finish; nothing was typed, so it just closes
    QTest::mouseClick(form.btnNext, Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
}

void TestCommitteeForms::committeeSelect()
{
    TTestWorld world;
    Tdm &dm = world.startDataModule();
    // Names and ids sort differently, which lets the order of the ids tell the sorting: by name
    // 200, 300, 100 (Alpha, Bravo, Charlie), by id 100, 200, 300.
    world.addCommittee(QStringLiteral("300-0001"), 4, QStringLiteral("Bravo"));
    world.addCommittee(QStringLiteral("100-0001"), 4, QStringLiteral("Charlie"));
    world.addCommittee(QStringLiteral("200-0001"), 12, QStringLiteral("Alpha"));
    // The open committee is the second by name, so a list that simply started on its first row
    // would fail the check below.
    dm.OptData().SetLastOrg(QStringLiteral("300-0001"));

    TOpenOrgForm form(dm.CommitteeStore());
    form.show();
    TRecordSet *orgs = form.Orgs();
    auto order = [&] {
        QStringList ids;
        for (int r = 0; r < orgs->RecordCount(); ++r)
            ids << orgs->Value(r, QStringLiteral("FILERID")).toString();
        return ids;
    };
    // by name, type 12 included, on the open committee, "ID#" marked ascending
    QCOMPARE(order(), (QStringList{"200-0001", "300-0001", "100-0001"}));
    QCOMPARE(form.GetSelectedFilerID(), QStringLiteral("300-0001"));
    // State 2 is the ascending mark and 0 is none. The mark stands on the id column although the
    // rows are in name order, which is why the first click there turns to descending.
    QCOMPARE(LedgerSortState(form.Ledger(), QStringLiteral("FILERID")), 2);

    ClickLedgerTitle(form.Ledger(), QStringLiteral("FILERID")); // first click: descending
    QCOMPARE(order(), (QStringList{"300-0001", "200-0001", "100-0001"}));
    // The selection follows the committee and not the row number: 300-0001 moves from the second
    // row to the first here, then to the last, and back to the second when sorted by name.
    QCOMPARE(form.GetSelectedFilerID(), QStringLiteral("300-0001"));
    ClickLedgerTitle(form.Ledger(), QStringLiteral("FILERID"));
    QCOMPARE(order(), (QStringList{"100-0001", "200-0001", "300-0001"}));
    ClickLedgerTitle(form.Ledger(), QStringLiteral("NAME")); // first click on Name: ascending
    // Sorting by name takes the mark off the id column.
    QCOMPARE(LedgerSortState(form.Ledger(), QStringLiteral("FILERID")), 0);
    QCOMPARE(order(), (QStringList{"200-0001", "300-0001", "100-0001"}));
    QCOMPARE(form.GetSelectedFilerID(), QStringLiteral("300-0001"));

    orgs->Locate(QStringLiteral("FILERID"), QStringLiteral("100-0001"));
    QTest::mouseClick(form.OKButton(), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The choice can still be read after the window has closed.
    QCOMPARE(form.GetSelectedFilerID(), QStringLiteral("100-0001"));

    // with no committee open the list stands on the first name
    dm.OptData().SetLastOrg(QString());
    // A new window is made because the first was built while a committee was open.
    TOpenOrgForm fresh(dm.CommitteeStore());
    QCOMPARE(fresh.GetSelectedFilerID(), QStringLiteral("200-0001"));
    // a double click on a committee chooses it
    fresh.show();
    TDBLedger *ledger = fresh.Ledger();
    // Rows count from 0, so row 1 is the second by name, Bravo with the id 300-0001. The window
    // has just opened on row 0, so accepting without moving would give 200-0001.
    const QPoint second = ledger->Core().DataCellRect(ledger->FindCellDef("NAME"), 1).center();
    // Both mouse events go to the viewport, at the centre of the same cell.
    QTest::mouseClick(ledger->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(ledger->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(fresh.result(), int(QDialog::Accepted));
    QCOMPARE(fresh.GetSelectedFilerID(), QStringLiteral("300-0001"));
}

QTEST_MAIN(TestCommitteeForms)
#include "tst_committee_forms.moc"
