// Names list, name entry and name type chooser over a real database.
#include "DBLedger.h"
#include "DataModule.h"
#include "FakeServices.h"
#include "FormPlacement.h"
#include "IniFile.h"
#include "LedgerTestUtil.h"
#include "ModalTestUtil.h"
#include "NameEntryFormUnit.h"
#include "NameTypeSelectFormUnit.h"
#include "NamesListFormUnit.h"
#include "PickLists.h"
#include "PrintHooks.h"
#include "RecordSet.h"
#include "TestDatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <functional>

namespace {
// The committee that nameValue() reads and that the names here belong to unless a test says
// otherwise. Rows put under 999-9999 belong to a second committee.
const QString Filer = QStringLiteral("123-4567");

// A committee with names of its own, written straight to the tables.
struct TNamesWorld
{
    // The world owns the data module and dm only points at it, so a TNamesWorld has to outlive the
    // forms built from dm->Lookups(). The tests declare it first for that reason, since locals are
    // destroyed in reverse order.
    TTestWorld world;
    Tdm *dm = nullptr;

    TNamesWorld()
    {
        dm = &world.startDataModule();
        world.addCommittee(Filer, 1);
    }

    // Names carry an old change stamp, so that a save shows in it.
    void addName(int id, int type, const QString &name, const QString &filerId = Filer)
    {
        // Address and city are left to the world's defaults, and some tests lean on them:
        // refusals() expects ADDRESS1 to read "1 Oak St" and closeQuestion() expects CITY to read
        // "SPRINGDALE". A change of those defaults shows up as failures there.
        world.addName({.filerId = filerId,
                       .nameId = id,
                       .type = type,
                       .name = name,
                       .modified = QDateTime(QDate(2001, 1, 1), QTime(0, 0))});
    }

    void addTransaction(int transId, int nameId)
    {
        world.addTransaction({.filerId = Filer,
                              .transId = transId,
                              .nameId = nameId,
                              .amount = Money::fromDollars(50)});
    }

    QVariant nameValue(int id, const QString &column)
    {
        // A column name cannot be bound as a parameter, so it is put into the statement text,
        // while the committee and the id are bound. The committee is fixed to Filer, so a name
        // added under another committee cannot be read through this helper.
        return world.scalar(
            QStringLiteral("select %1 from NAMELIST where FILERID = ? and NAMEID = ?").arg(column),
            {Filer, id});
    }
};

QLineEdit *edit(QWidget *form, const QString &name)
{
    auto *e = form->findChild<QLineEdit *>(name);
    // Callers use the result without testing it. A wrong object name therefore ends the whole test
    // program here with the name in the message, instead of crashing later on a null pointer.
    if (!e)
        qFatal("no edit %s", qPrintable(name));
    return e;
}

// What a box of the window offers, as a pick list.
TPickList itemsOf(QWidget *form, const QString &name)
{
    auto *b = form->findChild<QComboBox *>(name);
    if (!b)
        qFatal("no box %s", qPrintable(name));
    TPickList items;
    // Each entry keeps the shown text together with the stored value behind it, in the box's
    // order. Comparing the result with a TPickLists list thus checks the texts, the values and
    // their order at once.
    for (int i = 0; i < b->count(); ++i)
        items.append({b->itemText(i), b->itemData(i)});
    return items;
}

// Opens the names list as the main window does: the form in a frame of the work
// area that goes when it closes.
TNamesListForm *openList(QMdiArea &area, Tdm &dm)
{
    auto *form = new TNamesListForm({dm.Lookups(), dm.Notices()});
    auto *sub = new QMdiSubWindow;
    // Closing the frame deletes it, and the form with it, because setWidget() makes the form a
    // child of the frame. The returned pointer is good only until then. The same parentage lets
    // the tests reach the frame through list->parentWidget().
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(form);
    area.addSubWindow(sub);
    sub->show();
    area.setActiveSubWindow(sub);
    return form;
}

// Where the list takes its keys.
QWidget *keyTarget(TDBLedger *ledger)
{
    // QTest::keyClick() delivers to exactly the widget it is given and does not follow a focus
    // proxy. When the ledger hands its focus to another widget, the keys have to be sent to that
    // one, as they would arrive from a real keyboard.
    return ledger->focusProxy() ? ledger->focusProxy() : ledger;
}

QStringList listedNames(TRecordSet *set)
{
    QStringList out;
    for (int r = 0; r < set->RecordCount(); ++r)
        out << set->Value(r, QStringLiteral("NAME")).toString();
    return out;
}

} // namespace

// Drives the names list, the name entry window and the type chooser as a user would, with clicks
// and keys, and then reads the tables to see what was stored. Except for typeChooser(), each test
// builds its own TNamesWorld, so rows do not carry over from one test or data row to the next.
// Messages go to world.ui, which gives the answers queued there beforehand and keeps the texts for
// comparison; an empty list of texts means nothing was said. Modal windows are answered by
// WhenModal handlers that are set up before the click that opens them.
class TestNamesForms : public QObject
{
    Q_OBJECT
private slots:
    void addName();
    void newContributorClass_data();
    void newContributorClass();
    void maskedNumbers_data();
    void maskedNumbers();
    void entryOpensInTheName_data();
    void entryOpensInTheName();
    void longFieldsAndLists();
    void escapeClosesTheList();
    void refusals_data();
    void refusals();
    void textsTheBooksCannotHold_data();
    void textsTheBooksCannotHold();
    void editName();
    void entryCentredOnTheList_data();
    void entryCentredOnTheList();
    void editUnchangedDoesNothing();
    void editQualifyingName();
    void closeQuestion_data();
    void closeQuestion();
    void layoutByType_data();
    void layoutByType();
    void deleteName_data();
    void deleteName();
    void emptyListEditAndDeleteDoNothing();
    void tabsAndCount();
    void sortByNameTitle();
    void refreshKeepsRememberedName();
    void postsLeaveTheListAlone();
    void typeChooser_data();
    void typeChooser();
    void addNameDialogs();
    void editMenuAndPlacement();
    void printCommandGoesToTheListingPrinter();
};

void TestNamesForms::addName()
{
    TNamesWorld w;
    // Gives the committee a highest id of 4, so the new name is expected to get 5. In a committee
    // without names the first one gets 1, as maskedNumbers() and addNameDialogs() expect.
    w.addName(4, 1, QStringLiteral("OLDER, NAME"));
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(1, -1);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Individual"));
    // the boxes offer the state codes, the offices as stored and the counties
    TPickLists lists(w.dm->tlvdb());
    QCOMPARE(itemsOf(&form, QStringLiteral("State")), lists.States());
    QCOMPARE(itemsOf(&form, QStringLiteral("OfficeID")), lists.Offices());
    QCOMPARE(itemsOf(&form, QStringLiteral("CountyID")), lists.Counties());
    edit(&form, QStringLiteral("Name"))->setText(QStringLiteral("Smith, John"));
    edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("5 Main St"));
    edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Springdale"));
    edit(&form, QStringLiteral("Zip"))->setText(QStringLiteral("12345-6789"));
    edit(&form, QStringLiteral("Phone"))->setText(QStringLiteral("(502)555-1234"));
    form.findChild<QAbstractButton *>(QStringLiteral("User4FAM"))->click();
    // One second is taken off so that a stamp stored with less precision than the clock's
    // milliseconds does not read as earlier than a time taken just before the save.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Enter in an edit saves as OK does
    edit(&form, QStringLiteral("Zip"))->setFocus();
    QTest::keyClick(edit(&form, QStringLiteral("Zip")), Qt::Key_Return);

    QCOMPARE(w.world.ui.texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.NameID(), 5);
    // The name was typed as "Smith, John": texts are stored in capitals whatever case they were
    // entered in.
    QCOMPARE(w.nameValue(5, QStringLiteral("NAME")).toString(), QStringLiteral("SMITH, JOHN"));
    QCOMPARE(w.nameValue(5, QStringLiteral("NAMETYPEID")).toInt(), 1);
    // The test never touches the State box, so this is the value the form itself gives a new name.
    QCOMPARE(w.nameValue(5, QStringLiteral("STATE")).toString(), QStringLiteral("KV"));
    QCOMPARE(w.nameValue(5, QStringLiteral("ZIP")).toString(), QStringLiteral("12345-6789"));
    QCOMPARE(w.nameValue(5, QStringLiteral("PHONE")).toString(), QStringLiteral("(502)555-1234"));
    QCOMPARE(w.nameValue(5, QStringLiteral("USER4")).toString(), QStringLiteral("FAM"));
    QCOMPARE(w.nameValue(5, QStringLiteral("DELETED")).toString(), QStringLiteral("F"));
    QCOMPARE(w.nameValue(5, QStringLiteral("MODIFIED_USER")).toString(), QStringLiteral("USER"));
    QVERIFY(w.nameValue(5, QStringLiteral("MODIFIED_DATE")).toDateTime() >= before);
    QVERIFY(w.nameValue(5, QStringLiteral("NAMETS")).toDateTime() >= before);
}

// A new name opens with its contributor class chosen, as the radio buttons show
// it: an individual "Unrelated Individual" (IND), a committee "PAC"; a name of
// another type has none. Saved as it opens, the class is stored.
void TestNamesForms::newContributorClass_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("checked"); // the radio button checked; empty: none shown
    QTest::addColumn<QVariant>("user4");
    QTest::newRow("individual") << 1 << "User4IND" << QVariant(QStringLiteral("IND"));
    QTest::newRow("committee") << 2 << "User4PAC" << QVariant(QStringLiteral("PAC"));
    QTest::newRow("bank") << 3 << "" << QVariant();
    QTest::newRow("vendor") << 4 << "" << QVariant();
    QTest::newRow("candidate") << 5 << "" << QVariant();
    QTest::newRow("other") << 6 << "" << QVariant();
}

void TestNamesForms::newContributorClass()
{
    QFETCH(int, type);
    QFETCH(QString, checked);
    QFETCH(QVariant, user4);
    TNamesWorld w;
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(type, -1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The search also returns buttons that are hidden for the current type, so a button counts
    // only when it is both visible and checked. Names beginning with User4 pick out the class
    // buttons from the other buttons of the form.
    QStringList shownChecked;
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
        if (b->objectName().startsWith(QLatin1String("User4")) && b->isVisible() && b->isChecked())
            shownChecked << b->objectName();
    // An empty expectation has to become an empty list. A list holding one empty string would not
    // match when no button is checked.
    QCOMPARE(shownChecked, checked.isEmpty() ? QStringList() : QStringList{checked});
    edit(&form, QStringLiteral("Name"))->setText(QStringLiteral("NEW NAME"));
    edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("5 Main St"));
    edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Springdale"));
    edit(&form, QStringLiteral("Zip"))->setText(QStringLiteral("12345"));
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    QCOMPARE(w.world.ui.texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    const QVariant stored = w.nameValue(form.NameID(), QStringLiteral("USER4"));
    // A null and an empty text both turn into "", so the text comparison alone would accept an
    // empty string stored for a bank. Comparing isNull() first tells the two apart.
    QCOMPARE(stored.isNull(), user4.isNull());
    QCOMPARE(stored.toString(), user4.toString());
}

void TestNamesForms::maskedNumbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");   // keys typed at the start of the empty mask
    QTest::addColumn<QString>("skip");    // keys pressed first (to leave the area code)
    QTest::addColumn<QString>("stored");  // empty: refused
    QTest::addColumn<QString>("message"); // what the refusal says

    QTest::newRow("zip of five digits") << "Zip"
                                        << "12345"
                                        << ""
                                        << "12345"
                                        << "";
    QTest::newRow("zip and extension") << "Zip"
                                       << "123456789"
                                       << ""
                                       << "12345-6789"
                                       << "";
    // The mask drops the letters as they are typed: from 1a2b3c4d5 the digits 1, 2, 3, 4 and 5
    // remain, which is a complete zip.
    QTest::newRow("zip letters are not taken") << "Zip"
                                               << "1a2b3c4d5"
                                               << ""
                                               << "12345"
                                               << "";
    QTest::newRow("zip short")
        << "Zip"
        << "1234"
        << ""
        << ""
        << "Zip must be five digits, or five digits, a dash and four digits.";
    // Seven digits fill the five and leave two of the four after the dash. A started extension has
    // to be finished, so this is refused just like a zip of four digits.
    QTest::newRow("zip extension short")
        << "Zip"
        << "1234567"
        << ""
        << ""
        << "Zip must be five digits, or five digits, a dash and four digits.";
    QTest::newRow("phone of ten digits") << "Phone"
                                         << "5551234567"
                                         << ""
                                         << "(555)123-4567"
                                         << "";
    // With the area code left blank the number is stored without its parentheses, as 123-4567 and
    // not with an empty pair in front.
    QTest::newRow("phone of seven digits after the area code") << "Phone"
                                                               << "1234567"
                                                               << "end"
                                                               << "123-4567"
                                                               << "";
    QTest::newRow("phone short")
        << "Phone"
        << "555123"
        << ""
        << ""
        << "Phone must be seven digits, after a three-digit area code when one is given.";
}

void TestNamesForms::maskedNumbers()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, skip);
    QFETCH(QString, stored);
    QFETCH(QString, message);

    TNamesWorld w;
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(4, -1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit(&form, QStringLiteral("Name"))->setText(QStringLiteral("ACME SUPPLY"));
    edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("5 Main St"));
    edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Springdale"));
    // The phone cases need a complete zip, or the save could stop at the missing zip before it
    // judged the phone. The zip cases leave the field empty because they type into it below.
    if (field != QLatin1String("Zip"))
        edit(&form, QStringLiteral("Zip"))->setText(QStringLiteral("40001"));
    QLineEdit *e = edit(&form, field);
    e->setFocus();
    // Focusing an edit may leave the cursor elsewhere or select its text. Going home without
    // selecting makes the typed digits fill the mask from its first place.
    e->home(false);
    // In (555)123-4567 the parentheses stand at positions 0 and 4, so position 5 is the first
    // digit after the area code. Despite its name, the "end" value does not move to the end of the
    // text.
    if (skip == QLatin1String("end")) // past the area code's parentheses
        e->setCursorPosition(5);
    QTest::keyClicks(e, typed);
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    // An empty stored value marks a refusal. A refused save says one thing, leaves the window open
    // and puts the focus back on the field at fault.
    if (stored.isEmpty()) {
        QCOMPARE(w.world.ui.texts(), QStringList{message});
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), e);
        return;
    }
    QCOMPARE(w.world.ui.texts(), QStringList());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // The column is the control's name in capitals, "Zip" giving ZIP and "Phone" giving PHONE. The
    // id is 1 because the committee had no names before.
    QCOMPARE(w.nameValue(1, field.toUpper()).toString(), stored);
}

void TestNamesForms::entryOpensInTheName_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("editId"); // -1: a new name
    for (int type : {1, 2, 4, 5, 8})
        QTest::addRow("new of type %d", type) << type << -1;
    // Uses the name with id 1 that the test adds for every row. The rows for new names have it in
    // the books as well but do not open it.
    QTest::newRow("existing individual") << 1 << 1;
}

void TestNamesForms::entryOpensInTheName()
{
    QFETCH(int, type);
    QFETCH(int, editId);
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("JONES, AMY"));
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(type, editId);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(QApplication::focusWidget(), edit(&form, QStringLiteral("Name")));
}

void TestNamesForms::longFieldsAndLists()
{
    TNamesWorld w;
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(4, -1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // a vendor name of the column's fifty characters is seen whole
    QLineEdit *name = edit(&form, QStringLiteral("Name"));
    // The text is cut in the middle of its last word to come to exactly fifty characters, the
    // length the check below expects the edit to have kept.
    QTest::keyClicks(name, QStringLiteral("keystone regional office supply and printing compa"));
    const QString shown = name->text();
    QCOMPARE(shown.size(), 50);
    // The width is measured on the text the edit holds, not on the typed one, because capitals are
    // wider than small letters. The edit has to be at least as wide as its text in the font it
    // really uses.
    QVERIFY2(name->width() >= name->fontMetrics().horizontalAdvance(shown),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(name->width())
                            .arg(name->fontMetrics().horizontalAdvance(shown))));
    QVERIFY(name->width() > 120);
    // the long lists show twenty rows at a time
    for (const char *boxName : {"State", "OfficeID", "CountyID"}) {
        auto *box = form.findChild<QComboBox *>(QLatin1String(boxName));
        box->showPopup();
        const QAbstractItemView *view = box->view();
        // The popup may need some turns of the event loop before it is up, and its height means
        // nothing until then.
        QTRY_VERIFY(view->isVisible());
        // Whole rows are counted by dividing the visible height by the height of the first row.
        // Twenty rows are expected, or the box's full count when it has fewer. One row either way
        // is allowed, so 19 to 21 pass for a long list, because margins and rounding differ
        // between styles.
        const int rows = view->viewport()->height() / view->sizeHintForRow(0);
        const int expected = std::min<int>(box->count(), 20);
        QVERIFY2(rows >= expected - 1 && rows <= expected + 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(rows).arg(box->count())));
        box->hidePopup();
    }
}

void TestNamesForms::escapeClosesTheList()
{
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("ADAMS"));
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    area.activateWindow();
    // Keyboard focus exists only inside the active window, so the area has to be active before the
    // ledger can take the focus and the Escape key.
    QVERIFY(QTest::qWaitForWindowActive(&area));
    TNamesListForm *list = openList(area, *w.dm);
    // A QPointer turns null when its object is deleted, which is how the test sees the frame go. A
    // plain pointer would be left dangling and could not be tested.
    QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    keyTarget(list->Ledger())->setFocus();
    QTest::keyClick(keyTarget(list->Ledger()), Qt::Key_Escape);
    // the list and its frame go
    QTRY_VERIFY(!sub);
    QVERIFY(!TNamesListForm::Instance());
    QVERIFY(area.subWindowList().isEmpty());
}

void TestNamesForms::refusals_data()
{
    QTest::addColumn<int>("editId"); // -1: a new name
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("message"); // empty: saved
    QTest::addColumn<QString>("focus");

    QTest::newRow("duplicate individual") << -1 << 1 << "JONES, AMY"
                                          << "1 A St"
                                          << "X"
                                          << "12345"
                                          << "Duplicate name entered"
                                          << "Name";
    // A duplicate is a name of the same type. JONES, AMY is already there as an individual, so a
    // vendor of that name is saved.
    QTest::newRow("same name as a vendor") << -1 << 4 << "JONES, AMY"
                                           << "1 A St"
                                           << "X"
                                           << "12345"
                                           << ""
                                           << "";
    // With address, city and zip all empty, only the address is reported: the checks go in order
    // and the first one that fails ends the save with a single message.
    QTest::newRow("no address, nothing else either") << -1 << 1 << "NEW, ONE"
                                                     << ""
                                                     << ""
                                                     << ""
                                                     << "Address must be specified"
                                                     << "Address1";
    QTest::newRow("no city") << -1 << 1 << "NEW, ONE"
                             << "1 A St"
                             << ""
                             << "12345"
                             << "City must be specified"
                             << "City";
    QTest::newRow("no zip") << -1 << 1 << "NEW, ONE"
                            << "1 A St"
                            << "X"
                            << ""
                            << "Zip must be specified"
                            << "Zip";
    QTest::newRow("no name") << -1 << 3 << ""
                             << "1 A St"
                             << "X"
                             << "12345"
                             << "Field 'NAME' must have a value"
                             << "Name";
    QTest::newRow("renamed to another individual") << 2 << 1 << "JONES, AMY"
                                                   << "1 A St"
                                                   << "X"
                                                   << "12345"
                                                   << "Duplicate name entered"
                                                   << "Name";
    // A name must not count as a duplicate of itself. The address and the city are changed in this
    // row so that there is something to save; with nothing changed, OK would leave the window
    // open, as editUnchangedDoesNothing() shows.
    QTest::newRow("renamed to its own name") << 2 << 1 << "BAKER, BOB"
                                             << "2 B St"
                                             << "X"
                                             << "12345"
                                             << ""
                                             << "";
    QTest::newRow("existing name loses its city") << 2 << 1 << "BAKER, BOB"
                                                  << "1 A St"
                                                  << ""
                                                  << "12345"
                                                  << "City must be specified"
                                                  << "City";
}

void TestNamesForms::refusals()
{
    QFETCH(int, editId);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, city);
    QFETCH(QString, zip);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("JONES, AMY"));
    w.addName(2, 1, QStringLiteral("BAKER, BOB"));
    w.addName(3, 1, QStringLiteral("JONES, AMY"), QStringLiteral("999-9999")); // other committee
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(type, editId);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    edit(&form, QStringLiteral("Name"))->setText(name);
    edit(&form, QStringLiteral("Address1"))->setText(address);
    edit(&form, QStringLiteral("City"))->setText(city);
    edit(&form, QStringLiteral("Zip"))->setText(zip);
    // Counts the whole table, the other committee's row included, so it is 3 here. The same figure
    // after a refusal shows that no row was added under any committee.
    const int before = w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt();
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    if (message.isEmpty()) {
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(w.world.ui.texts(), QStringList{message});
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt(), before);
    // The form held "1 A St" when the save was refused. Finding the old address in the table shows
    // that none of the typed values were written before the check failed.
    if (editId > 0)
        QCOMPARE(w.nameValue(editId, QStringLiteral("ADDRESS1")).toString(),
                 QStringLiteral("1 Oak St"));
}

void TestNamesForms::textsTheBooksCannotHold_data()
{
    QTest::addColumn<int>("editId"); // -1: a new name
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("throughRow"); // given to the row, as a file would, not typed
    QTest::addColumn<QString>("stored");  // what the column holds after the save
    QTest::addColumn<QString>("label");   // the field the refusal names otherwise

    // Writes the accented letters as a plain letter followed by a combining accent (U+0301),
    // fourteen characters in all. The stored form has one character for each accented letter,
    // which makes twelve.
    const QString decomposed = QStringLiteral("GARC") + QChar(u'I') + QChar(0x0301) +
                               QStringLiteral("A, JOSE") + QChar(0x0301);
    QTest::newRow("Chinese name") << -1 << "Name"
                                  << "NAME" << QString::fromUtf8("王, 小明") << false << ""
                                  << "Name";
    QTest::newRow("emoji in the city")
        << -1 << "City"
        << "CITY" << QString::fromUtf8("SPRINGDALE \xF0\x9F\x98\x80") << false << ""
        << "City";
    QTest::newRow("TAB in the address") << -1 << "Address1"
                                        << "ADDRESS1"
                                        << "5\tMAIN ST" << false << ""
                                        << "Address";
    QTest::newRow("NUL in the employer")
        << -1 << "Employer"
        << "EMPLOYER" << QStringLiteral("AC") + QChar(0) + QStringLiteral("ME") << false << ""
        << "Employer";
    QTest::newRow("line break in the e-mail") << -1 << "Email"
                                              << "EMAIL"
                                              << "a@b.com\nx" << false << ""
                                              << "Email";
    // The twenty-one letters go straight into the row, past the edit, so no limit of the edit can
    // shorten them first. The save itself has to notice the length and still name the field City.
    QTest::newRow("over-long city given to the row")
        << -1 << "City"
        << "CITY" << QString(21, QLatin1Char('C')) << true << ""
        << "City";
    QTest::newRow("decomposed accents are stored composed")
        << -1 << "Name"
        << "NAME" << decomposed << false << QString::fromUtf8("GARCÍA, JOSÉ") << "";
    // Unicode's capital for the micro sign is the Greek capital mu, a different character. Plain
    // upper-casing would replace the sign, so it has to be kept as it is while the letters around
    // it are raised.
    QTest::newRow("micro sign keeps its form in capitals")
        << -1 << "Name"
        << "NAME" << QString::fromUtf8("µ-tech labs") << false << QString::fromUtf8("µ-TECH LABS")
        << "";
    QTest::newRow("existing name: Chinese second address line")
        << 2 << "Address2"
        << "ADDRESS2" << QString::fromUtf8("二楼") << false << ""
        << "Address2";
}

void TestNamesForms::textsTheBooksCannotHold()
{
    QFETCH(int, editId);
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, throughRow);
    QFETCH(QString, stored);
    QFETCH(QString, label);

    TNamesWorld w;
    w.addName(2, 1, QStringLiteral("BAKER, BOB"));
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(1, editId);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A new name needs these fields before it can be saved, and filling them leaves the value
    // under test as the only possible cause of a refusal. The existing name has them already. The
    // tested value is set afterwards, because for the Name and City rows it overwrites what is
    // filled in here.
    if (editId == -1) {
        edit(&form, QStringLiteral("Name"))->setText(QStringLiteral("NEW, ONE"));
        edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("1 A St"));
        edit(&form, QStringLiteral("City"))->setText(QStringLiteral("X"));
        edit(&form, QStringLiteral("Zip"))->setText(QStringLiteral("12345"));
    }
    if (throughRow)
        form.Editor().Row().SetValue(column, value);
    else
        edit(&form, control)->setText(value);
    const int before = w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt();
    QTest::mouseClick(form.OKButton, Qt::LeftButton);

    // An empty label marks the rows that are saved. Only these use the stored column; the others
    // compare the label, the focus and the unchanged table.
    if (label.isEmpty()) {
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(w.nameValue(form.NameID(), column).toString(), stored);
        return;
    }
    // said once, naming the field by its label; the field takes the focus
    QCOMPARE(w.world.ui.shown.size(), 1);
    QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Error);
    const QString text = w.world.ui.lastText();
    // Only the beginning is compared, because what follows depends on what is wrong with the text.
    // The label is what the user reads beside the field and may differ from the control's name:
    // Address1 is called "Address".
    QVERIFY2(text.startsWith(QStringLiteral("The text of \"%1\" ").arg(label)), qPrintable(text));
    QVERIFY(form.isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), control);
    QCOMPARE(w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt(), before);
    // BAKER, BOB was added without a second address line, so the column stays null as long as the
    // refused text has not been written.
    if (editId > 0)
        QVERIFY(w.nameValue(editId, column).isNull());
}

void TestNamesForms::editName()
{
    TNamesWorld w;
    w.addName(1, 4, QStringLiteral("ACME PRINTING"));
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    QCOMPARE(list.List().CurrentNameID(), 1);
    // Set up before the double click, because the entry window is modal and the click does not
    // return until that window has closed. The handler does the user's part from inside, and its
    // click on OK lets the test go on.
    const auto answer = WhenModal<TNameEntryForm>([](TNameEntryForm *entry) {
        QCOMPARE(entry->windowTitle(), QStringLiteral("Vendor"));
        QCOMPARE(edit(entry, QStringLiteral("Name"))->text(), QStringLiteral("ACME PRINTING"));
        edit(entry, QStringLiteral("City"))->setText(QStringLiteral("Riverton"));
        QTest::mouseClick(entry->OKButton, Qt::LeftButton);
    });
    // a double click on the name opens it
    TDBLedger *ledger = list.Ledger();
    // The cell's rectangle is in the coordinates of the ledger's viewport, so the click is sent to
    // the viewport and not to the ledger itself. Row 0 is the only name in the list.
    QTest::mouseDClick(ledger->viewport(), Qt::LeftButton, {},
                       ledger->Core().DataCellRect(ledger->FindCellDef("NAME"), 0).center());
    QCOMPARE(w.world.ui.texts(), QStringList());
    QCOMPARE(w.nameValue(1, QStringLiteral("CITY")).toString(), QStringLiteral("RIVERTON"));
    QCOMPARE(w.nameValue(1, QStringLiteral("MODIFIED_DATE")).toDate(), QDate::currentDate());
    QCOMPARE(w.nameValue(1, QStringLiteral("NAMETYPEID")).toInt(), 4);
}

void TestNamesForms::entryCentredOnTheList_data()
{
    QTest::addColumn<bool>("add");
    QTest::newRow("edit") << false;
    QTest::newRow("add") << true;
}

// The entry window opened from the list, for an edit or an add, stands centred on
// the list wherever the list is in the main window (the place leaves room on the
// screen for the whole window, so no edge moves it).
void TestNamesForms::entryCentredOnTheList()
{
    QFETCH(bool, add);
    TNamesWorld w;
    // The tests that add a name through the list or the data module install the name windows
    // first. An edit from the list works without this, as in editName().
    TNameWindows::Install(w.dm->Lookups());
    w.addName(1, 4, QStringLiteral("ACME PRINTING"));
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(0, 0, 760, 560);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto *list = new TNamesListForm({w.dm->Lookups(), w.dm->Notices()});
    QMdiSubWindow *sub = area->addSubWindow(list);
    sub->show();
    sub->setGeometry(150, 90, 440, 380); // away from the main window's centre
    QCoreApplication::processEvents();
    QPoint entryCentre, listCentre;
    QRect entryFrame;
    auto chooser = WhenModal<TNameTypeSelectForm>([](TNameTypeSelectForm *c) {
        // The box counts from 0 and the name types from 1, so index 3 stands for type 4.
        c->NameTypeCB->setCurrentIndex(3); // "Vendor"
        QTest::mouseClick(c->OkButton, Qt::LeftButton);
    });
    // An edit goes straight to the entry window, so in that case the watch for a chooser is taken
    // down before the double click.
    if (!add)
        chooser.disarm();
    const auto answer = WhenModal<TNameEntryForm>([&](TNameEntryForm *entry) {
        // The places are read while the entry window is still open, before Cancel closes it. The
        // list is a child widget, so its corner has to be mapped to the screen before its centre
        // can be compared with the frame of a top-level window.
        entryFrame = entry->frameGeometry();
        entryCentre = entryFrame.center();
        listCentre = QRect(list->mapToGlobal(QPoint(0, 0)), list->size()).center();
        QTest::mouseClick(entry->CancelButton, Qt::LeftButton);
    });
    if (add) {
        QTest::mouseClick(list->AddButton, Qt::LeftButton);
    } else {
        TDBLedger *ledger = list->Ledger();
        QTest::mouseDClick(ledger->viewport(), Qt::LeftButton, {},
                           ledger->Core().DataCellRect(ledger->FindCellDef("NAME"), 0).center());
    }
    // Without this check a window that never opened would pass the comparison below, since both
    // centres would still be (0, 0).
    QVERIFY(answer.answered());
    QVERIFY2(main.screen()->availableGeometry().contains(entryFrame),
             "the place chosen must leave the window wholly on the screen");
    // QRect::center() works in whole pixels, so halving can put each centre one pixel off in each
    // direction. The distance adds both directions, hence 2.
    QVERIFY2((entryCentre - listCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("entry centre (%1, %2), list centre (%3, %4)")
                            .arg(entryCentre.x())
                            .arg(entryCentre.y())
                            .arg(listCentre.x())
                            .arg(listCentre.y())));
}

void TestNamesForms::editUnchangedDoesNothing()
{
    TNamesWorld w;
    w.addName(1, 4, QStringLiteral("ACME PRINTING"));
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(4, 1);
    form.show();
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    QVERIFY(form.isVisible()); // nothing to save: the window stays
    // The date is the old stamp that TNamesWorld::addName() writes, so the row was not written
    // again, not even with the same values.
    QCOMPARE(w.nameValue(1, QStringLiteral("MODIFIED_DATE")).toDate(), QDate(2001, 1, 1));
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    QCOMPARE(w.world.ui.texts(), QStringList()); // Cancel closes without a question
    QVERIFY(!form.isVisible());
}

void TestNamesForms::editQualifyingName()
{
    // names of types 7 and 8 are listed under "All Names" and can be edited there
    TNamesWorld w;
    w.addName(1, 7, QStringLiteral("QUAL, CONTRIB"));
    w.addName(2, 8, QStringLiteral("QUAL, SOLICITOR"));
    for (int id : {1, 2}) {
        TNameEntryForm form(w.dm->Lookups());
        // The ids 1 and 2 give the types 7 and 8, matching the two names added above. The type is
        // read back after the save because an edit has to keep it.
        form.OpenName(6 + id, id);
        form.show();
        QCOMPARE(form.windowTitle(), id == 1 ? QStringLiteral("CEC Qualifying Contributor")
                                             : QStringLiteral("CEC Qualifying Solicitor"));
        QCOMPARE(edit(&form, QStringLiteral("Name"))->text(), w.nameValue(id, "NAME").toString());
        edit(&form, QStringLiteral("Address1"))->setText(QStringLiteral("77 New St"));
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(w.nameValue(id, QStringLiteral("ADDRESS1")).toString(),
                 QStringLiteral("77 NEW ST"));
        QCOMPARE(w.nameValue(id, QStringLiteral("NAMETYPEID")).toInt(), 6 + id);
    }
    // Both saves changed their own row. Had one of them added a row, there would be three or more.
    QCOMPARE(w.world.scalar(QStringLiteral("select count(*) from NAMELIST")).toInt(), 2);
}

void TestNamesForms::closeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("No keeps the window") << int(TMsgResult::No) << false;
    QTest::newRow("Yes drops the typing") << int(TMsgResult::Yes) << true;
}

void TestNamesForms::closeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    TNamesWorld w;
    w.addName(1, 4, QStringLiteral("ACME PRINTING"));
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(4, 1);
    form.show();
    edit(&form, QStringLiteral("City"))->setText(QStringLiteral("Elsewhere"));
    // The answer has to be queued before the key is pressed, because the question is asked and
    // answered while the key is being handled.
    w.world.ui.answers = {TMsgResult(answer)};
    QTest::keyClick(&form, Qt::Key_Escape);
    QCOMPARE(w.world.ui.texts(),
             QStringList{
                 QStringLiteral("Data has been modified.  Do you want to quit without saving?")});
    QCOMPARE(form.isVisible(), !closed);
    // Holds for both answers: No keeps the window with the typing still in it, and Yes throws the
    // typing away, so in neither case does "Elsewhere" reach the table.
    QCOMPARE(w.nameValue(1, QStringLiteral("CITY")).toString(), QStringLiteral("SPRINGDALE"));
}

void TestNamesForms::layoutByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<bool>("phone");
    QTest::newRow("individual") << 1 << "LAST, FIRST MI"
                                << QStringList{"GeneralInfo", "IndividualInfo", "ExtraInfo"}
                                << true;
    QTest::newRow("committee") << 2 << "Committee Name"
                               << QStringList{"GeneralInfo", "PoliticalCommitteeInfo"} << true;
    QTest::newRow("bank") << 3 << "Name" << QStringList{"GeneralInfo"} << true;
    QTest::newRow("vendor") << 4 << "Name" << QStringList{"GeneralInfo"} << true;
    QTest::newRow("candidate") << 5 << "LAST, FIRST MI"
                               << QStringList{"GeneralInfo", "CandidateInfo"} << true;
    QTest::newRow("other") << 6 << "LAST, FIRST MI" << QStringList{"GeneralInfo"} << true;
    // Type 7 is the one that shows CCECInfo, and type 8 is the one without a phone field, so the
    // two qualifying types cannot share a layout.
    QTest::newRow("qualifying contributor")
        << 7 << "LAST, FIRST MI" << QStringList{"GeneralInfo", "CCECInfo"} << true;
    QTest::newRow("qualifying solicitor")
        << 8 << "LAST, FIRST MI" << QStringList{"GeneralInfo"} << false;
}

void TestNamesForms::layoutByType()
{
    QFETCH(int, type);
    QFETCH(QString, hint);
    QFETCH(QStringList, groups);
    QFETCH(bool, phone);
    TNamesWorld w;
    TNameEntryForm form(w.dm->Lookups());
    form.OpenName(type, -1);
    form.show();
    QCOMPARE(form.NameDescLabel->text(), hint);
    QStringList shown;
    // The search returns hidden boxes too, and other boxes may belong to the form, so only visible
    // ones whose name ends in "Info" are collected.
    for (QGroupBox *g : form.findChildren<QGroupBox *>())
        if (g->isVisible() && g->objectName().endsWith(QLatin1String("Info")))
            shown << g->objectName();
    // The order in which children are found says nothing about the layout, so both lists are
    // sorted before they are compared. For an individual that gives ExtraInfo, GeneralInfo,
    // IndividualInfo.
    shown.sort();
    groups.sort();
    QCOMPARE(shown, groups);
    QCOMPARE(edit(&form, QStringLiteral("Phone"))->isVisible(), phone);
    // For an individual the class is chosen with the User4 radio buttons, so the edit of the same
    // name stays out of sight.
    if (type == 1)
        QVERIFY(!edit(&form, QStringLiteral("User4"))->isVisible());
}

void TestNamesForms::deleteName_data()
{
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("deleted");
    // Yes is queued here although no question should come. If the list did ask, the answer would
    // let the delete go ahead and the row would be missing from the table.
    QTest::newRow("used in a transaction")
        << true << int(TMsgResult::Yes)
        << "Name <BAKER, BOB> is used in transactions. Cannot delete." << false;
    QTest::newRow("unused, No") << false << int(TMsgResult::No)
                                << "Are you sure you want to delete this name ?" << false;
    QTest::newRow("unused, Yes") << false << int(TMsgResult::Yes)
                                 << "Are you sure you want to delete this name ?" << true;
}

void TestNamesForms::deleteName()
{
    QFETCH(bool, used);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(bool, deleted);
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("ADAMS, ANN"));
    w.addName(2, 1, QStringLiteral("BAKER, BOB"));
    w.addName(3, 1, QStringLiteral("COLE, CAL"));
    if (used)
        w.addTransaction(1, 2);
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    // Delete works on the current row, so name 2 is made current first. Its place between two
    // others lets the check at the end tell a stay on name 2 from a return to name 1.
    QVERIFY(list.List().Names()->Locate(QStringLiteral("NAMEID"), 2));
    w.world.ui.answers = {TMsgResult(answer)};
    QTest::keyClick(keyTarget(list.Ledger()), Qt::Key_Delete);
    QCOMPARE(w.world.ui.texts(), QStringList{message});
    QCOMPARE(
        w.world.scalar(QStringLiteral("select count(*) from NAMELIST where NAMEID = 2")).toInt(),
        deleted ? 0 : 1);
    QCOMPARE(list.List().CurrentNameID(), deleted ? 1 : 2); // after a delete: the first name
}

void TestNamesForms::emptyListEditAndDeleteDoNothing()
{
    TNamesWorld w;
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("0"));
    // no window may open: one that does is closed and counted
    auto watch = WhenModal<QWidget>([](QWidget *modal) { modal->close(); });
    QTest::mouseClick(list.EditButton, Qt::LeftButton);
    QTest::mouseClick(list.DeleteButton, Qt::LeftButton);
    QTest::keyClick(keyTarget(list.Ledger()), Qt::Key_Delete);
    QTest::keyClick(keyTarget(list.Ledger()), Qt::Key_Return);
    QCOMPARE(watch.count(), 0);
    watch.disarm();
    // The watch counts windows, while messages go to world.ui, so both have to be looked at to
    // know that nothing happened.
    QCOMPARE(w.world.ui.texts(), QStringList());
}

void TestNamesForms::tabsAndCount()
{
    TNamesWorld w;
    // Nine names: two individuals and one each of types 2 to 8. Types 7 and 8 have no tab of their
    // own and count only under All Names, which explains the expected 9, 2 and then five times 1.
    const int types[] = {1, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i)
        w.addName(i + 1, types[i], QStringLiteral("NAME %1").arg(i + 1));
    // Ids are numbered within a committee, so this row shares id 1 with a name of Filer. It must
    // not be listed or counted on any tab.
    w.addName(1, 1, QStringLiteral("OTHER COMMITTEE"), QStringLiteral("999-9999"));
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    QStringList tabs;
    for (int i = 0; i < list.Tabs()->count(); ++i)
        tabs << list.Tabs()->tabText(i);
    QCOMPARE(tabs, (QStringList{"All Names", "Individuals", "Committees", "Banks", "Vendors",
                                "Candidates", "Other"}));
    const int counts[] = {9, 2, 1, 1, 1, 1, 1};
    // The list opens on tab 0, and setting the index it already has would change nothing. Tab 0
    // therefore comes last, where the move back to it is a real change.
    for (int tab : {1, 2, 3, 4, 5, 6, 0}) {
        list.Tabs()->setCurrentIndex(tab);
        QCOMPARE(list.NumberOfNames->text(), QString::number(counts[tab]));
        QCOMPARE(list.List().Names()->RecordCount(), counts[tab]);
    }
    list.Tabs()->setCurrentIndex(6);
    // Names are numbered from 1, so the seventh entry of types, which is 6, belongs to NAME 7.
    QCOMPARE(listedNames(list.List().Names()), QStringList{QStringLiteral("NAME 7")});
    QCOMPARE(list.List().Names()->AsString(QStringLiteral("NAMETYPE")), QStringLiteral("Other"));

    // names written elsewhere (an import, another window): the count follows the rows
    list.Tabs()->setCurrentIndex(0);
    w.addName(10, 1, QStringLiteral("NAME 10"));
    w.addName(11, 1, QStringLiteral("NAME 11"));
    w.dm->RefreshOpenWindows();
    QCoreApplication::processEvents(); // open windows catch up on the next turn
    QCOMPARE(list.List().Names()->RecordCount(), 11);
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("11"));
    // a delete from the list
    QVERIFY(list.List().Names()->Locate(QStringLiteral("NAMEID"), 10));
    w.world.ui.answers = {TMsgResult::Yes};
    QTest::keyClick(keyTarget(list.Ledger()), Qt::Key_Delete);
    QCOMPARE(list.List().Names()->RecordCount(), 10);
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("10"));
    list.Tabs()->setCurrentIndex(1);
    // The individuals are now names 1, 2 and 11: two from the start and two added later, less name
    // 10, which was just deleted.
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("3"));
}

void TestNamesForms::sortByNameTitle()
{
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("BAKER"));
    w.addName(2, 1, QStringLiteral("ADAMS"));
    w.addName(3, 4, QStringLiteral("COLE"));
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"ADAMS", "BAKER", "COLE"}));
    // The state 2 goes with the ascending order just compared, which is how the list opens. Each
    // click on the title turns the order round.
    QCOMPARE(LedgerSortState(list.Ledger(), QStringLiteral("NAME")), 2);
    ClickLedgerTitle(list.Ledger(), QStringLiteral("NAME"));
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"COLE", "BAKER", "ADAMS"}));
    ClickLedgerTitle(list.Ledger(), QStringLiteral("NAME"));
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"ADAMS", "BAKER", "COLE"}));
    // the order holds across a tab change
    ClickLedgerTitle(list.Ledger(), QStringLiteral("NAME"));
    list.Tabs()->setCurrentIndex(1);
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"BAKER", "ADAMS"}));
}

// The list shows names only: posting transactions, one or many, reads nothing
// again; a change of names (or of unknown extent) reads it once.
void TestNamesForms::postsLeaveTheListAlone()
{
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("MILLER"));
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    w.addName(2, 1, QStringLiteral("NASH")); // behind the list's back
    for (int i = 0; i < 3; ++i) {
        int id = 0;
        // TakeNumber() puts the new number into id and leaves the outcome of the write to be
        // compared, so a post that failed stops the test here.
        QCOMPARE(TakeNumber(w.dm->PostTransaction(1, TAccount::IndividualContributions,
                                                  QDateTime(QDate(2026, 3, 2), QTime(0, 0)),
                                                  TAccount::Bank, Money::fromDollars(5), 0, {}, {}),
                            id),
                 TWriteResult::Done);
    }
    // Open windows catch up when the event loop turns. Without this turn the list would look
    // unchanged even if the posts had asked it to read again, and the next check would prove
    // nothing.
    QCoreApplication::processEvents();
    QCOMPARE(listedNames(list.List().Names()), QStringList{QStringLiteral("MILLER")});
    w.dm->RefreshOpenWindows();
    QCoreApplication::processEvents();
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"MILLER", "NASH"}));
}

void TestNamesForms::refreshKeepsRememberedName()
{
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("MILLER"));
    w.addName(2, 1, QStringLiteral("NASH"));
    w.addName(3, 1, QStringLiteral("OWENS"));
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    QVERIFY(list.List().Names()->Locate(QStringLiteral("NAMEID"), 2));
    // names that sort before the remembered one move it back in the list
    w.addName(4, 1, QStringLiteral("ABBOTT"));
    w.addName(5, 1, QStringLiteral("BROWN"));
    w.dm->RefreshOpenWindows();
    QCoreApplication::processEvents();
    QCOMPARE(list.List().CurrentNameID(), 2);
    // Rows count from 0. In the order ABBOTT, BROWN, MILLER, NASH the remembered name has moved
    // from row 1 to row 3, so it was found by its id and not by its old place.
    QCOMPARE(list.List().Names()->CurrentRow(), 3);
    // and names after it move nothing
    w.addName(6, 1, QStringLiteral("ZANE"));
    list.RefreshNames();
    QCOMPARE(list.List().CurrentNameID(), 2);
    // names gone from before it move it forward in the list: it is still found
    w.world.exec(QStringLiteral("delete from NAMELIST where NAMEID in (1, 4, 5)"));
    // Called directly, RefreshNames() reads at once; the event loop has to turn only after
    // RefreshOpenWindows().
    list.RefreshNames();
    QCOMPARE(list.List().CurrentNameID(), 2);
    // MILLER, ABBOTT and BROWN are gone, which leaves NASH, OWENS and ZANE, with the remembered
    // name on the first row.
    QCOMPARE(list.List().Names()->CurrentRow(), 0);
    // Puts a name in front of NASH, which moves to row 1. When NASH is deleted next, a list that
    // merely kept its row number would stand on OWENS; only a return to the first row gives
    // ABBOTT.
    w.addName(7, 1, QStringLiteral("ABBOTT"));
    list.RefreshNames();
    // a remembered name that is gone leaves the list on its first name
    w.world.exec(QStringLiteral("delete from NAMELIST where NAMEID = 2"));
    list.RefreshNames();
    QCOMPARE(list.List().Names()->CurrentRow(), 0);
    QCOMPARE(list.List().CurrentName(), QStringLiteral("ABBOTT"));
}

void TestNamesForms::typeChooser_data()
{
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<int>("selected");
    // With no type given, or with -1, the chooser starts on Individual. A single type that it
    // offers is chosen at once. A type outside its six, or more than one type, leaves nothing
    // chosen, reported as -1, so that the user has to decide.
    QTest::newRow("none given") << QList<int>{} << 1;
    QTest::newRow("-1") << QList<int>{-1} << 1;
    QTest::newRow("vendor") << QList<int>{4} << 4;
    QTest::newRow("qualifying contributor is not offered") << QList<int>{7} << -1;
    QTest::newRow("several") << QList<int>{1, 2} << -1;
}

void TestNamesForms::typeChooser()
{
    QFETCH(QList<int>, types);
    QFETCH(int, selected);
    TNameTypeSelectForm form;
    form.SetAllowedTypes(types);
    QCOMPARE(form.GetSelectedType(), selected);
    QCOMPARE(form.NameTypeCB->count(), 6);
    QCOMPARE(form.NameTypeCB->itemText(1), QStringLiteral("Political Committee"));
}

void TestNamesForms::addNameDialogs()
{
    TNamesWorld w;
    TNameWindows::Install(w.dm->Lookups());
    // one type: straight to the entry window, with the name filled in
    const auto entered = WhenModal<TNameEntryForm>([](TNameEntryForm *entry) {
        QCOMPARE(entry->windowTitle(), QStringLiteral("Vendor"));
        QCOMPARE(edit(entry, QStringLiteral("Name"))->text(), QStringLiteral("ACME"));
        edit(entry, QStringLiteral("Address1"))->setText(QStringLiteral("1 Way"));
        edit(entry, QStringLiteral("City"))->setText(QStringLiteral("Town"));
        edit(entry, QStringLiteral("Zip"))->setText(QStringLiteral("40001"));
        QTest::mouseClick(entry->OKButton, Qt::LeftButton);
    });
    // AddName() returns after the entry window has closed and gives the new name's id, which is 1
    // in this empty committee. If the user cancels it gives -1, as the next call shows.
    QCOMPARE(w.dm->AddName(QStringLiteral("ACME"), {4}), 1);
    QCOMPARE(w.nameValue(1, QStringLiteral("NAMETYPEID")).toInt(), 4);

    // cancelling the type choice adds nothing and shows no entry window
    const auto cancelled = WhenModal<TNameTypeSelectForm>([](TNameTypeSelectForm *chooser) {
        QCOMPARE(chooser->GetSelectedType(), -1);
        QTest::mouseClick(chooser->CancelButton, Qt::LeftButton);
    });
    QCOMPARE(w.dm->AddName(QStringLiteral("X"), {1, 2}), -1);

    // Add on the names list: the chooser (Individual), then the entry window
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    list.show();
    // One click on Add opens the chooser and then the entry window, and does not return until both
    // are closed. Both handlers therefore have to be in place before the click.
    const auto chosen = WhenModal<TNameTypeSelectForm>([](TNameTypeSelectForm *chooser) {
        QCOMPARE(chooser->GetSelectedType(), 1);
        QTest::mouseClick(chooser->OkButton, Qt::LeftButton);
    });
    // then the entry window
    const auto added = WhenModal<TNameEntryForm>([](TNameEntryForm *entry) {
        edit(entry, QStringLiteral("Name"))->setText(QStringLiteral("ZED, ZOE"));
        edit(entry, QStringLiteral("Address1"))->setText(QStringLiteral("1 Way"));
        edit(entry, QStringLiteral("City"))->setText(QStringLiteral("Town"));
        edit(entry, QStringLiteral("Zip"))->setText(QStringLiteral("40001"));
        QTest::mouseClick(entry->OKButton, Qt::LeftButton);
    });
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("1"));
    QTest::mouseClick(list.AddButton, Qt::LeftButton);
    QCOMPARE(w.nameValue(2, QStringLiteral("NAME")).toString(), QStringLiteral("ZED, ZOE"));
    // the list was refreshed after the save, once the event loop turned, and counts the new name
    QCoreApplication::processEvents();
    QCOMPARE(listedNames(list.List().Names()), (QStringList{"ACME", "ZED, ZOE"}));
    QCOMPARE(list.NumberOfNames->text(), QStringLiteral("2"));
}

void TestNamesForms::editMenuAndPlacement()
{
    TNamesWorld w;
    w.addName(1, 1, QStringLiteral("ADAMS"));
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    TNamesListForm *list = openList(area, *w.dm);
    QCOMPARE(TNamesListForm::Instance(), list);
    QCOMPARE(list->EditMenu()->title(), QStringLiteral("&Edit"));
    QStringList captions;
    // Hidden commands are marked in the text, so one comparison covers the captions, their order
    // and which of them can be seen.
    for (QAction *a : list->EditActions())
        captions << a->text() + (a->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    QCOMPARE(captions,
             (QStringList{"&New", "&Properties", "&Delete", "&Print Names List (hidden)"}));

    // with no placement stored the window is fitted into the work area
    auto *sub = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    QVERIFY(sub);
    // Placed near the lower right corner so that the stored position is easy to tell from a
    // default. Closing the window writes its place to the ini file, and the Left value read back
    // below is the 700 set here.
    sub->setGeometry(700, 500, 300, 300);
    sub->close();
    // No event loop has run since the close, and the frame's own deletion waits for one.
    // Instance() therefore has to be cleared by the closing itself, or a later opening could be
    // given a form that is about to go.
    QVERIFY(!TNamesListForm::Instance());
    TIniFile ini(w.world.iniFile());
    QCOMPARE(ini.ReadInteger(QStringLiteral("Window_TNamesListForm"), QStringLiteral("Left"), -1),
             700);
    ini.WriteInteger(QStringLiteral("Window_TNamesListForm"), QStringLiteral("Left"), 40);
    ini.WriteInteger(QStringLiteral("Window_TNamesListForm"), QStringLiteral("Top"), 20);
    ini.WriteInteger(QStringLiteral("Window_TNamesListForm"), QStringLiteral("Width"), 500);
    ini.WriteInteger(QStringLiteral("Window_TNamesListForm"), QStringLiteral("Height"), 250);
    list = openList(area, *w.dm);
    sub = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    // The stored numbers are left, top, width and height within the work area, and a stored
    // placement is used exactly as written.
    QCOMPARE(sub->geometry(), QRect(40, 20, 500, 250));
    sub->close();
    ini.EraseSection(QStringLiteral("Window_TNamesListForm"));
    list = openList(area, *w.dm);
    sub = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    sub->setGeometry(600, 400, 400, 400);
    QTest::qWait(1);
    sub->close();
    // The section has to be erased after the close, because closing writes it again. With it gone,
    // the next opening finds no placement and takes the path that fits the window into the area.
    ini.EraseSection(QStringLiteral("Window_TNamesListForm"));
    list = openList(area, *w.dm);
    sub = qobject_cast<QMdiSubWindow *>(list->parentWidget());
    QVERIFY(sub->geometry().right() <= area.viewport()->width());
    QVERIFY(sub->geometry().bottom() <= area.viewport()->height());

    // the fit leaves 30 pixels at the right and bottom of the area
    QWidget plain;
    plain.setGeometry(700, 500, 300, 300);
    // With an area of 800 by 600 the limits are 770 and 570. A window at 700, 500 keeps its corner
    // and is cut to 770 - 700 = 70 wide and 570 - 500 = 70 high.
    TlvPlacement::FitInto(&plain, 800, 600);
    QCOMPARE(plain.geometry(), QRect(700, 500, 70, 70));
    plain.setGeometry(10, 10, 300, 300);
    // This window ends at 310 in both directions, well inside the limits, so it is left as it is:
    // the fit shrinks a window but does not enlarge it.
    TlvPlacement::FitInto(&plain, 800, 600);
    QCOMPARE(plain.geometry(), QRect(10, 10, 300, 300));
}

void TestNamesForms::printCommandGoesToTheListingPrinter()
{
    TNamesWorld w;
    TNamesListForm list({w.dm->Lookups(), w.dm->Notices()});
    QAction *print = list.EditActions().last();
    QCOMPARE(print->text(), QStringLiteral("&Print Names List"));
    print->trigger(); // no listing printer: nothing happens
    QStringList calls;
    TFakeListingPrinter listings;
    // Declared after the fake printer so that it is destroyed first. The services then stop
    // pointing at the fake before the fake itself goes.
    TServicesScope services;
    services.set(&TServices::listings, &listings);
    listings.print = [&](TLookups &lookups, QWidget *window, TListingKind kind,
                         const QString &title, TRecordSet *rows) {
        // When a comparison fails, QCOMPARE leaves the function it stands in with a plain return,
        // which would not compile in a handler that returns bool. The inner function returns
        // nothing and so can hold the comparisons.
        [&] {
            QCOMPARE(&lookups, &w.dm->Lookups());
            QCOMPARE(window, &list);
            QCOMPARE(kind, TListingKind::NamesList);
            // The printer is handed the list's own record set and not a second reading of the
            // table, so it gets the rows the window is showing.
            QCOMPARE(rows, list.List().Names());
        }();
        calls << title;
        return true;
    };
    print->trigger();
    // One title in the list means one call: the first trigger, made before the printer was set,
    // left no trace, and the second printed once.
    QCOMPARE(calls, QStringList{QStringLiteral("Names List")});
}

QTEST_MAIN(TestNamesForms)
#include "tst_names_forms.moc"
