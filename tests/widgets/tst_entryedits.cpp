// The nullable date edit and the money edit.
#include "DateEdit.h"
#include "MoneyEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>

// Types into a TDateEdit and a TMoneyEdit key by key and checks the value read, the empty state
// and the text left once editing ends. Qt Test runs each reads slot once per row of its _data
// table, with a new widget each time. Other slots set values from code and count change signals
// with a QSignalSpy, or open and close the date edit's calendar by keyboard.
class tst_EntryEdits : public QObject
{
    Q_OBJECT

private slots:
    // A null date marks text that can't be read. Readable text is rewritten as MM/dd/yyyy when
    // editing ends, while unreadable text stays as typed for the user to correct.
    void dateEdit_reads_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("left");
        QTest::newRow("house form") << "03/15/2014" << QDate(2014, 3, 15) << "03/15/2014";
        QTest::newRow("short parts") << "3/5/2014" << QDate(2014, 3, 5) << "03/05/2014";
        QTest::newRow("two-digit year") << "7/4/13" << QDate(2013, 7, 4) << "07/04/2013";
        QTest::newRow("iso") << "2012-11-06" << QDate(2012, 11, 6) << "11/06/2012";
        // typed as into a masked box: the digits alone
        QTest::newRow("digits only") << "12302014" << QDate(2014, 12, 30) << "12/30/2014";
        // Six digits split as 07, 04, 13, giving July 4, 2013.
        QTest::newRow("digits, two-digit year") << "070413" << QDate(2013, 7, 4) << "07/04/2013";
        QTest::newRow("digits, no such day") << "02302014" << QDate() << "02302014";
        // Seven digits fit neither the six-digit nor the eight-digit form.
        QTest::newRow("digits, too few") << "1230201" << QDate() << "1230201";
        QTest::newRow("empty") << "" << QDate() << "";
        QTest::newRow("no such day") << "02/30/2014" << QDate() << "02/30/2014";
        QTest::newRow("words") << "tomorrow" << QDate() << "tomorrow";
        // Blanks are dropped when editing ends, unlike a word that can't be read.
        QTest::newRow("blanks alone") << "   " << QDate() << "";
    }
    void dateEdit_reads()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, left);
        TDateEdit edit;
        edit.show();
        edit.setFocus();
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.Date(), date);
        // Emptiness follows the date, not the text: with "tomorrow" in the box the edit still
        // counts as empty.
        QCOMPARE(edit.IsEmpty(), !date.isValid());
        // Emitted by hand because no Return key or loss of focus ends the editing here.
        emit edit.editingFinished();
        QCOMPARE(edit.text(), left);
        // The rewritten text must read back as the same date.
        QCOMPARE(edit.Date(), date);
    }

    void dateEdit_set_and_clear_signal()
    {
        TDateEdit edit;
        QSignalSpy spy(&edit, &TDateEdit::DateChanged);
        edit.SetDate(QDate(2014, 4, 1));
        QCOMPARE(edit.text(), QStringLiteral("04/01/2014"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toDate(), QDate(2014, 4, 1));
        edit.SetDate(QDate(2014, 4, 1)); // the same date: no change
        QCOMPARE(spy.count(), 1);
        // A null date clears the box and is signalled as a change.
        edit.SetDate(QDate());
        QVERIFY(edit.text().isEmpty());
        QVERIFY(edit.Date().isNull());
        QCOMPARE(spy.count(), 2);
        QVERIFY(spy.last().at(0).toDate().isNull());
    }

    // The calendar is offered only where asked for; Escape closes it and the box keeps
    // its text, an empty box opens it on today.
    void dateEdit_calendar()
    {
        QDialog window;
        auto *plain = new TDateEdit(&window);
        auto *edit = new TDateEdit(&window);
        edit->SetCalendarPopup(true);
        // There is no layout, so this edit is moved to keep it from covering the first.
        edit->move(0, 40);
        window.show();
        // Keyboard focus needs an active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(!plain->CalendarPopup());
        QVERIFY(plain->findChildren<QAbstractButton *>().isEmpty());
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key_F4);
        QVERIFY(!plain->OpenCalendar());

        edit->setFocus();
        // Without a year this is no full date, so the calendar opens on today although the box has
        // text.
        QTest::keyClicks(edit, QStringLiteral("6/15"));
        QTest::keyClick(edit, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(edit->OpenCalendar());
        QCOMPARE(edit->OpenCalendar()->selectedDate(), QDate::currentDate());
        // The open calendar holds the focus, so Escape goes to the focus widget and not to the
        // edit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!edit->OpenCalendar());
        QCOMPARE(edit->text(), QStringLiteral("6/15"));
        QTRY_COMPARE(QApplication::focusWidget(), edit);
    }

    // The empty column tells a typed 0 from no amount, as both give 0 cents.
    void moneyEdit_reads_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<qlonglong>("cents");
        QTest::addColumn<QString>("left");
        QTest::newRow("plain") << "250" << false << 25000LL << "250.00";
        // One decimal counts as tenths: .5 is 50 cents, so 123450 in all.
        QTest::newRow("dollar sign and comma") << "$1,234.5" << false << 123450LL << "1234.50";
        QTest::newRow("negative") << "-3.10" << false << -310LL << "-3.10";
        QTest::newRow("parentheses") << "(12)" << false << -1200LL << "-12.00";
        QTest::newRow("zero") << "0" << false << 0LL << "0.00";
        // Unlike the date edit, the money edit drops text it can't read.
        QTest::newRow("not a number") << "12a" << true << 0LL << "";
        QTest::newRow("empty") << "" << true << 0LL << "";
    }
    void moneyEdit_reads()
    {
        QFETCH(QString, typed);
        QFETCH(bool, empty);
        QFETCH(qlonglong, cents);
        QFETCH(QString, left);
        TMoneyEdit edit;
        edit.show();
        edit.setFocus();
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.IsEmpty(), empty);
        QCOMPARE(edit.Value(), Money::fromCents(cents));
        emit edit.editingFinished();
        QCOMPARE(edit.text(), left);
        QCOMPARE(edit.IsEmpty(), empty);
    }

    void moneyEdit_setValue_signal()
    {
        TMoneyEdit edit;
        QSignalSpy spy(&edit, &TMoneyEdit::ValueChanged);
        edit.SetValue(Money::fromCents(10050));
        QCOMPARE(edit.text(), QStringLiteral("100.50"));
        QVERIFY(!edit.IsEmpty());
        QCOMPARE(spy.count(), 1);
        // The text differs but still means 10050 cents, and the signal follows the amount.
        edit.setText(QStringLiteral("$100.50")); // the same amount
        QCOMPARE(spy.count(), 1);
        edit.Clear();
        QVERIFY(edit.IsEmpty());
        QCOMPARE(edit.Value(), Money());
        QCOMPARE(spy.count(), 2);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(tst_EntryEdits)
#include "tst_entryedits.moc"
