// Typed entry of transactions without its window: the type table, the checks of a
// save in their order, the limit test, the in-kind pair, entering entries in a row,
// the close question and adding a name, on a real database.
#include "DataModule.h"
#include "ModalTestUtil.h"
#include "NameEntryFormUnit.h"
#include "RecordSet.h"
#include "TestDatabase.h"
#include "TransTypeAccounts.h"
#include "TypedEntryController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// The committee of every row the helpers below add, and the one they leave open. A row under
// another number is foreign to the entry, which editRefusesAnotherCommitteesRow relies on.
const QString Filer = QStringLiteral("123-4567");
// Lies inside period 2 of cycle 2014, the period each world opens with. OutOfPeriod is refused as
// long as the period check is on, and stored once it is switched off.
const QDate InPeriod(2014, 4, 15);
const QDate OutOfPeriod(2014, 8, 1);

// The text must be one that Money can parse, because the result is dereferenced without a test.
// Zero and negative texts such as "0" and "-60.00" are used here as well.
Money dollars(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// A candidate committee in cycle 2014, period 2, limits $2,500 for individuals and
// PACs and $5,000 for super PACs, with a few names of each kind.
struct TEntryWorld
{
    // Supplies the database, the data module and the ui object that records messages and gives the
    // scripted answers. dm below only points at the module this member starts, so nothing here
    // deletes it.
    TTestWorld world;
    Tdm *dm = nullptr;
    // Only addRow moves this counter. The controller numbers its own rows without it, so a test
    // that adds rows after a save has to keep the two from meeting on one number.
    int nextTransId = 100;

    // The data module has to be started before anything else, since every later step works through
    // dm or its database. Committee type 1 is the candidate committee whose contributions are
    // tested against the limits; type 4 is used below for one that is not.
    explicit TEntryWorld(int committeeType = 1)
    {
        dm = &world.startDataModule();
        world.openCommittee(Filer, committeeType);
        dm->OptData().SetLastOrg(Filer);
        dm->OptData().SetCurrentCycle(2014);
        dm->OptData().SetCurrentPeriod(2);
        dm->OptData().DisableOverlimitWarning = false;
        dm->OptData().SetDisablePeriodCheck(false);
        // An update changes only rows that exist, so cycle 2014 must already have its LIMITS rows
        // for the three contribution types. Cycle 2016 is left without any, which
        // cycleWithoutLimitsStoresAndSaysSoOnce needs.
        for (const auto &[type, limit] : {std::pair{1, 2500}, {2, 2500}, {3, 5000}})
            world.exec(QStringLiteral("update LIMITS set LOCALLIMIT = ? where CYCLE = 2014 and "
                                      "CONTRIBUTIONTYPE = ?"),
                       {limit, type});
        // The tests count on these names: seven in all, two of type 1, and exactly one each of the
        // types 3, 4 and 5. The last argument tells a PAC from a super PAC, which share type 2 but
        // have different limits. A further name here changes the expected lists and the unfiltered
        // count of 7.
        addName(1, 1, "DOE, JANE", QStringLiteral("IND"));
        addName(2, 2, "PEOPLE FOR PARKS PAC", QStringLiteral("PAC"));
        addName(3, 2, "BIG MONEY SUPER PAC", QStringLiteral("SPAC"));
        addName(4, 3, "FIRST STATE BANK");
        addName(5, 4, "ACME PRINTING");
        addName(6, 5, "SMITH, CANDIDATE");
        addName(7, 1, "ROE, RICHARD", QStringLiteral("IND"));
        // Drops whatever was said during the setup, so that a test can compare the complete list
        // of messages with what it expects.
        world.ui.clear();
    }

    void addName(int id, int type, const char *name, const QVariant &user4 = {})
    {
        world.addName({.filerId = Filer,
                       .nameId = id,
                       .type = type,
                       .name = QString::fromLatin1(name),
                       .user4 = user4});
    }
    // Writes the row straight into the table, past the checks of the entry. That is how tests get
    // rows dated outside the period or the cycle. The date is stored at midnight, and master links
    // the use of an in-kind contribution to that contribution.
    int addRow(int nameId, int debit, int credit, Money amount, const QDate &date, int master = 0)
    {
        const int id = nextTransId++;
        world.addTransaction({.filerId = Filer,
                              .transId = id,
                              .nameId = nameId,
                              .debit = debit,
                              .credit = credit,
                              .amount = amount,
                              .date = QDateTime(date, QTime(0, 0)),
                              .masterTransId = master});
        return id;
    }
    // Counts over the whole table, not only the open committee. Without a condition it gives all
    // transactions, which is how the tests prove that a refused save left nothing behind.
    int count(const QString &where = QStringLiteral("1 = 1"))
    {
        return world.scalar(QStringLiteral("select count(*) from TRANSACT where ") + where).toInt();
    }
    // A statement that makes the database refuse inserts of the given credit account.
    void refuseInserts(int creditAccount)
    {
        // The exception has to exist before the trigger whose body names it. Account 510 refuses
        // only the second row of an in-kind pair, while 100 refuses the contribution itself. Both
        // names are fixed, so this can be called once per world; saveAfterAFailedSave drops the
        // trigger by its name.
        world.exec(QStringLiteral("create exception E_REFUSED 'refused by the books'"));
        world.exec(QStringLiteral("create trigger T_REFUSE for TRANSACT before insert as begin "
                                  "if (new.CREDITACCOUNTID = %1) then exception E_REFUSED; end")
                       .arg(creditAccount));
    }
    // Gives back an entry that is already prepared, with the messages cleared. A refusal by
    // Prepare would therefore go unseen here, and messages from before the call are lost as well.
    // transId matters when a stored row is edited.
    std::unique_ptr<TTypedEntryController> open(quint8 type, quint8 mode = TransModeNew,
                                                int transId = 0)
    {
        TTransactionRequest request;
        request.Mode = mode;
        request.TransType = type;
        request.TransID = transId;
        auto entry = std::make_unique<TTypedEntryController>(EntryPartsOf(*dm), request);
        // the tests of a refused entry call Prepare themselves; these read what it set up
        (void)entry->Prepare();
        world.ui.clear();
        return entry;
    }
};

// Types the entry as a user would (0, an invalid date or nullptr: left alone).
void typeEntry(TTypedEntryController &entry, int nameId, const QDate &date, const char *amount,
               const QString &memo = {}, int candidateId = 0)
{
    if (nameId)
        entry.SetNameID(nameId);
    if (date.isValid())
        entry.SetTransDate(date);
    // Only nullptr leaves the amount alone. The text "0" is not null, so it sets a zero amount,
    // and the check for a positive amount can be reached that way.
    if (amount)
        entry.SetAmount(dollars(amount));
    if (!memo.isEmpty())
        entry.SetMemo(memo);
    if (candidateId)
        entry.SetCandidateID(candidateId);
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name ending in _data adds. Each
// test that needs the database builds its own TEntryWorld, so no test sees the rows or options of
// another, and they may run in any order or alone.
class TestTypedEntry : public QObject
{
    Q_OBJECT

private slots:
    // The last four rows expect 33, the answer for a pair that belongs to no configured type.
    // Direction counts: debit 210 with credit 100 is type 0, whereas 100 with 250 finds no type.
    void typeOfAccountPair_data()
    {
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        QTest::addColumn<int>("type");
        QTest::newRow("individual contribution") << 210 << 100 << 0;
        QTest::newRow("expenditure") << 100 << 700 << 32;
        QTest::newRow("transferred debt") << 630 << 1 << 19;
        QTest::newRow("vendor credit") << 700 << 400 << 28;
        QTest::newRow("in-kind used") << 100 << 510 << 6;
        QTest::newRow("loan repaid to the committee") << 320 << 100 << 33;
        QTest::newRow("qualifying") << 820 << 800 << 33;
        QTest::newRow("participating funding") << 100 << 250 << 33;
        QTest::newRow("no pair") << 0 << 0 << 33;
    }
    void typeOfAccountPair()
    {
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(int, type);
        QCOMPARE(int(TypeOfAccountPair(debit, credit)), type);
    }

    // Checks the table in both directions: from type to accounts, and from the accounts back to
    // the same type. A stored row holds the pair, so editing depends on the way back being
    // unambiguous.
    void everyConfiguredTypeRoundTrips()
    {
        // Collects the pairs seen so far. If two types shared one pair, TypeOfAccountPair could
        // name only one of them, and rows of the other would be taken for the wrong type.
        QSet<QPair<int, int>> pairs;
        for (int t = 0; t < TransTypeCount; ++t) {
            const TTransTypeInfo &info = TransTypeTable()[t];
            const TAccountPair pair = TransTypeAccounts()[t];
            QCOMPARE(pair, info.accounts);
            if (!info.Configured()) {
                // A type that is not configured must carry the empty pair, so that it cannot be
                // mistaken for the accounts of a real one. Its constant may be null, and the
                // failure text needs a string, hence the fallback.
                QVERIFY2(pair == TAccountPair{}, info.constant ? info.constant : "unused");
                QVERIFY(!IsEnterableTransType(t));
                continue;
            }
            QVERIFY(IsEnterableTransType(t));
            QCOMPARE(int(TypeOfAccountPair(pair.debit, pair.credit)), t);
            QVERIFY2(!pairs.contains({pair.debit, pair.credit}), info.constant);
            pairs.insert({pair.debit, pair.credit});
        }
        // The loop above accepts whatever Configured says of a type. This list pins the types that
        // must stay closed, so one of them becoming enterable fails here.
        for (int t : {7, 15, 16, 17, 18, 33})
            QVERIFY(!TransTypeTable()[t].Configured());
    }

    // Besides the six unconfigured types this tries 34 and 200. The request holds the type in a
    // quint8, which goes up to 255, so 200 arrives unchanged by the cast.
    void refusedTypesOpenNothing_data()
    {
        QTest::addColumn<int>("type");
        for (int t : {7, 15, 16, 17, 18, 33, 34, 200})
            QTest::newRow(qPrintable(QString::number(t))) << t;
    }
    void refusedTypesOpenNothing()
    {
        QFETCH(int, type);
        TEntryWorld w;
        TTransactionRequest request;
        request.TransType = quint8(type);
        // Built by hand instead of with open, because open clears the messages and the refusal
        // text is what is tested here.
        TTypedEntryController entry(EntryPartsOf(*w.dm), request);
        QVERIFY(entry.Prepare().IsRefused());
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral("This transaction type cannot be entered.")});
        // Saving after a refused Prepare must fail too: the refusal has to hold even if a caller
        // ignores it and goes on.
        QVERIFY(!entry.SaveEntry().IsDone());
        QCOMPARE(w.count(), 0);
    }

    void editRefusesAnotherCommitteesRow()
    {
        TEntryWorld w;
        w.world.addCommittee(QStringLiteral("999-0000"), 1, QStringLiteral("Other Friends"));
        // Makes Filer the open committee whatever adding the other one did, so that row 500 exists
        // in the database but belongs to somebody else.
        w.dm->OptData().SetLastOrg(Filer);
        w.world.addTransaction({.filerId = QStringLiteral("999-0000"), .transId = 500});
        TTransactionRequest request;
        request.Mode = TransModeEdit;
        request.TransID = 500;
        request.TransType = TransTypeIndividualContribution;
        TTypedEntryController entry(EntryPartsOf(*w.dm), request);
        QVERIFY(entry.Prepare().IsRefused());
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral(
                     "Transaction 500 is not a transaction of the open committee.")});
        // and with no committee open nothing opens either
        w.dm->OptData().SetLastOrg(QString());
        // A new entry needs no stored row, so this refusal can come only from the missing
        // committee and not from transaction 500 again. The first message is still in the list,
        // which is why only the last one is compared.
        request.Mode = TransModeNew;
        TTypedEntryController none(EntryPartsOf(*w.dm), request);
        QVERIFY(none.Prepare().IsRefused());
        QCOMPARE(w.world.ui.lastText(), QStringLiteral("No committee is open."));
    }

    // In the name types an empty list means the entry has no name box, and -1 means names of every
    // type are accepted. For both the offered column stays empty and is not compared.
    void configurationOfTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("debit");
        QTest::addColumn<int>("credit");
        QTest::addColumn<QList<int>>("nameTypes");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("individual")
            << 0 << 210 << 100 << QList<int>{1} << QStringList{"DOE, JANE", "ROE, RICHARD"};
        QTest::newRow("small: no names") << 2 << 200 << 100 << QList<int>{} << QStringList{};
        QTest::newRow("committee") << 3 << 220 << 100 << QList<int>{2}
                                   << QStringList{"BIG MONEY SUPER PAC", "PEOPLE FOR PARKS PAC"};
        QTest::newRow("in-kind: all") << 5 << 500 << 100 << QList<int>{-1} << QStringList{};
        QTest::newRow("independent: vendors")
            << 8 << 100 << 410 << QList<int>{4} << QStringList{"ACME PRINTING"};
        QTest::newRow("interest: banks")
            << 22 << 230 << 100 << QList<int>{3} << QStringList{"FIRST STATE BANK"};
    }
    void configurationOfTypes()
    {
        QFETCH(int, type);
        QFETCH(int, debit);
        QFETCH(int, credit);
        QFETCH(QList<int>, nameTypes);
        QFETCH(QStringList, offered);
        TEntryWorld w;
        auto entry = w.open(quint8(type));
        QCOMPARE(entry->DebitAccountID(), debit);
        QCOMPARE(entry->CreditAccountID(), credit);
        QCOMPARE(entry->NameTypes(), nameTypes);
        // A single type is reported only when the list has exactly one entry; otherwise the answer
        // is -1. For type 5 the list is {-1}, so its first entry gives -1 as well: "all names" is
        // not a single type.
        QCOMPARE(entry->SingleNameType(), nameTypes.size() == 1 ? nameTypes.first() : -1);
        if (type == 2 || type == 5) {
            QCOMPARE(entry->cdsNames().RecordCount(), 7); // unfiltered
        } else {
            // The order is part of the test. The committee list must give BIG MONEY SUPER PAC, id
            // 3, before PEOPLE FOR PARKS PAC, id 2, so the names come sorted by name and not by
            // id.
            QStringList names;
            for (int r = 0; r < entry->cdsNames().RecordCount(); ++r)
                names << entry->cdsNames().Value(r, QStringLiteral("NAME")).toString();
            QCOMPARE(names, offered);
        }
        // the candidate box of an independent expenditure offers candidates only
        if (type == 8) {
            // Of the seven names only SMITH, CANDIDATE has type 5. The true passed to FindName
            // makes it search this second list, and the lower case text still has to find id 6.
            QCOMPARE(entry->cdsOtherNames().RecordCount(), 1);
            QCOMPARE(entry->FindName(QStringLiteral("smith, candidate"), true), 6);
        }
    }

    // Several rows break more than one rule, and the message shows which check comes first. "name
    // first" lacks a name, has a zero amount and a date out of period, yet only the name may be
    // reported. "amount before date" supplies the name and must then stop at the amount.
    void checksInOrder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("nameId");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("candidate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // The fields are held as int because the column is declared as int, and the test casts
        // ProblemField the same way before comparing.
        const int name = int(TEntryField::Name), amount = int(TEntryField::Amount),
                  date = int(TEntryField::Date), memo = int(TEntryField::Memo),
                  candidate = int(TEntryField::Candidate);
        QTest::newRow("name first") << 0 << 0 << OutOfPeriod << "0"
                                    << "" << 0 << "Name must be specified" << name;
        QTest::newRow("amount before date")
            << 0 << 1 << OutOfPeriod << "0"
            << "" << 0 << "Amount must be entered and must be positive" << amount;
        QTest::newRow("negative amount")
            << 0 << 1 << InPeriod << "-5"
            << "" << 0 << "Amount must be entered and must be positive" << amount;
        QTest::newRow("no date") << 0 << 1 << QDate() << "25"
                                 << "" << 0 << "Date must be entered" << date;
        QTest::newRow("date out of period") << 0 << 1 << OutOfPeriod << "25"
                                            << "" << 0 << "Date not in period" << date;
        QTest::newRow("candidate of an independent expenditure")
            << 8 << 5 << InPeriod << "25"
            << "" << 0 << "Candidate must be specified" << candidate;
        QTest::newRow("memo of a bill") << 26 << 5 << InPeriod << "25"
                                        << "" << 0 << "Memo is required" << memo;
        // An empty message column means the wording is not pinned. The test then asks only that
        // the text mentions the memo and that the memo is the problem field.
        QTest::newRow("memo a character the books cannot hold")
            << 32 << 5 << InPeriod << "25" << QStringLiteral("Paper \u20ac and \u2603") << 0 << ""
            << memo;
        QTest::newRow("memo a control character")
            << 0 << 1 << InPeriod << "25" << QStringLiteral("line\tbreak") << 0 << "" << memo;
    }
    void checksInOrder()
    {
        QFETCH(int, type);
        QFETCH(int, nameId);
        QFETCH(QDate, date);
        QFETCH(QString, amount);
        QFETCH(QString, memo);
        QFETCH(int, candidate);
        QFETCH(QString, message);
        QFETCH(int, field);
        TEntryWorld w;
        auto entry = w.open(quint8(type));
        typeEntry(*entry, nameId, date, qPrintable(amount), memo, candidate);
        QVERIFY(!entry->SaveEntry().IsDone());
        // Exactly one message proves that the checks stop at the first failure instead of
        // reporting everything that is wrong.
        QCOMPARE(w.world.ui.shown.size(), 1);
        if (!message.isEmpty()) {
            QCOMPARE(w.world.ui.lastText(), message);
            QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Information);
        } else {
            QVERIFY2(w.world.ui.lastText().contains(QStringLiteral("Memo")),
                     qPrintable(w.world.ui.lastText()));
        }
        QCOMPARE(int(entry->ProblemField()), field);
        QCOMPARE(w.count(), 0);
        // the entry stays as typed
        QCOMPARE(entry->cdsTrans.row.NameID, nameId);
        // The refused entry still counts as changed, so closing it now would ask before the typed
        // values are thrown away.
        QVERIFY(entry->Changed());
    }

    // Uses the same date that checksInOrder sees refused, so the option alone makes the
    // difference. The query also shows that the date is stored as typed and not moved into the
    // period.
    void periodCheckCanBeSwitchedOff()
    {
        TEntryWorld w;
        w.dm->OptData().SetDisablePeriodCheck(true);
        auto entry = w.open(TransTypeIndividualContribution);
        typeEntry(*entry, 1, OutOfPeriod, "25");
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.count(QStringLiteral("TRANSDATE = '2014-08-01' and DEBITACCOUNTID = 210")), 1);
    }

    void typesWithoutNameBox()
    {
        TEntryWorld w;
        // type 2 never asks for a name and saves NAMEID 0
        auto small = w.open(TransTypeSmallContributions);
        // A type without a name box must not store a name left in the row. The entry holds 7 here,
        // and the saved row has to have 0.
        small->SetNameID(7); // whatever was there
        typeEntry(*small, 0, InPeriod, "20");
        QVERIFY(small->SaveEntry().IsDone());
        QCOMPARE(w.count(QStringLiteral("NAMEID = 0 and DEBITACCOUNTID = 200")), 1);
        // type 24 (editing a previous surplus) saves without a name check
        const int surplus = w.addRow(0, 620, 100, dollars("500"), InPeriod);
        auto edit = w.open(TransTypePreviousSurplus, TransModeEdit, surplus);
        QVERIFY(!edit->Info().NameShown());
        QVERIFY(edit->Info().boxes & BoxMemoDisabled);
        edit->SetAmount(dollars("650"));
        QVERIFY(edit->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(
            w.world
                .scalar(QStringLiteral("select AMOUNT from TRANSACT where TRANSID = ?"), {surplus})
                .toDouble(),
            650.0);
    }

    // The amount already given and the new one are added and compared with the limit; equal
    // passes. 2000 + 500.00 is exactly 2500, while 500.01 is over by 0.01. An amount of 1600 makes
    // 3600, over by 1100. A super PAC has 5000, so 2000 + 3000 still passes.
    void limitBoundary_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("nameId");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        // every contributor has $2,000.00 already in the cycle
        QTest::newRow("individual: equal passes") << 0 << 1 << "500.00"
                                                  << "";
        QTest::newRow("individual: one cent over")
            << 0 << 1 << "500.01"
            << "Over limit contribution for Invididual Contributor DOE, JANE by $0.01";
        QTest::newRow("individual: no thousands separator")
            << 0 << 1 << "1600"
            << "Over limit contribution for Invididual Contributor DOE, JANE by $1100.00";
        QTest::newRow("committee: one cent over")
            << 3 << 2 << "500.01"
            << "Over limit contribution for Committee Contributor PEOPLE FOR PARKS PAC by $0.01";
        QTest::newRow("super PAC: its own limit") << 3 << 3 << "3000"
                                                  << "";
        QTest::newRow("in-kind individual")
            << 5 << 1 << "500.01"
            << "Over limit contribution for Invididual Contributor DOE, JANE by $0.01";
        QTest::newRow("in-kind PAC")
            << 5 << 2 << "600"
            << "Over limit contribution for PAC Contributor PEOPLE FOR PARKS PAC by $100.00";
        QTest::newRow("in-kind super PAC: its own limit") << 5 << 3 << "3000"
                                                          << "";
        QTest::newRow("in-kind super PAC over its own limit")
            << 5 << 3 << "3000.01"
            << "Over limit contribution for PAC Contributor BIG MONEY SUPER PAC by $0.01";
        QTest::newRow("in-kind from a bank: unchecked") << 5 << 4 << "90000"
                                                        << "";
    }
    void limitBoundary()
    {
        QFETCH(int, type);
        QFETCH(int, nameId);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        TEntryWorld w;
        // Dated in June 2013, outside the open period but within cycle 2014: the limit test has to
        // add up the whole cycle, not just the period. The individual's row uses debit account 210
        // and the others use 220.
        for (int id : {1, 2, 3, 4})
            w.addRow(id, id == 1 ? 210 : 220, 100, dollars("2000"), QDate(2013, 6, 1));
        const int before = w.count();
        auto entry = w.open(quint8(type));
        typeEntry(*entry, nameId, InPeriod, qPrintable(amount));
        // Keeps an in-kind contribution to a single row, so that one expected count, before + 1,
        // fits every type in the table.
        entry->SetExpendImmediately(false);
        QCOMPARE(entry->SaveEntry().IsDone(), message.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(w.world.ui.texts(), QStringList());
            QCOMPARE(w.count(), before + 1);
        } else {
            QCOMPARE(w.world.ui.texts(), QStringList{message});
            QCOMPARE(w.world.ui.shown.first().kind, TMsgKind::Plain);
            QCOMPARE(w.count(), before);
            QCOMPARE(entry->cdsTrans.row.Amount, dollars(qPrintable(amount)));
        }
    }

    // A cycle after the delivered limits (2016 has a period and no LIMITS rows): a
    // contribution far above any earlier limit is stored, and the entry says once
    // that the cycle has no known limits, however many entries follow.
    void cycleWithoutLimitsStoresAndSaysSoOnce()
    {
        TEntryWorld w;
        w.dm->OptData().SetCurrentCycle(2016);
        w.dm->OptData().SetCurrentPeriod(1);
        const QDate inPeriod(2015, 3, 2);
        // With these 2000 dollars, the 900 typed below makes 2900, which the 2500 limit of cycle
        // 2014 would refuse. Being stored therefore shows that no limit of an earlier cycle is
        // borrowed.
        w.addRow(1, 210, 100, dollars("2000"), QDate(2015, 1, 5));
        auto entry = w.open(TransTypeIndividualContribution);
        typeEntry(*entry, 1, inPeriod, "900");
        QVERIFY(entry->SaveEntry().IsDone());
        const QString said = QStringLiteral("No contribution limits are known for the 2016 "
                                            "election cycle: contributions are not checked "
                                            "against a limit.");
        QCOMPARE(w.world.ui.texts(), QStringList{said});
        typeEntry(*entry, 7, inPeriod, "4000");
        QVERIFY(entry->SaveEntry().IsDone());
        auto inKind = w.open(TransTypeInKindContribution);
        typeEntry(*inKind, 1, inPeriod, "700", QStringLiteral("Printing"));
        inKind->SetExpendImmediately(false);
        QVERIFY(inKind->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(), QStringList{said}); // a new window says it again, once
        // The row added at the start plus the three saved entries of 900, 4000 and 700. The
        // in-kind one adds no second row, because its immediate use was switched off.
        QCOMPARE(w.count(QStringLiteral("CREDITACCOUNTID = 100")), 4);
    }

    // Two separate reasons to let 9000 dollars pass a 2500 limit: the option that turns the
    // warning off, or a committee type the limits do not apply to. In the second row the option
    // stays off, so the type alone has to do it.
    void overLimitSavedWithoutTheWarning_data()
    {
        QTest::addColumn<int>("committeeType");
        QTest::addColumn<bool>("warningOff");
        QTest::newRow("warning switched off") << 1 << true;
        QTest::newRow("not a candidate committee") << 4 << false;
    }
    void overLimitSavedWithoutTheWarning()
    {
        QFETCH(int, committeeType);
        QFETCH(bool, warningOff);
        TEntryWorld w(committeeType);
        w.dm->OptData().DisableOverlimitWarning = warningOff;
        auto entry = w.open(TransTypeIndividualContribution);
        typeEntry(*entry, 1, InPeriod, "9000");
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.count(), 1);
    }

    // The edited row is already in the sum of the cycle, so only the change is tested. DOE has
    // 2250 + 100 = 2350; raising 100 to 250 adds 150 and reaches 2500 exactly. A new name, or a
    // stored row outside the cycle, means the old amount is not in that sum, so the whole new
    // amount counts: 2250 + 300 = 2550 is refused.
    void editChecksTheLimitWithTheDifference_data()
    {
        QTest::addColumn<int>("nameId");
        QTest::addColumn<QDate>("storedDate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("limitAmount");
        QTest::addColumn<bool>("saved");
        // DOE has $2,250.00 besides the edited $100.00 row
        QTest::newRow("100 to 250") << 1 << InPeriod << "250.00"
                                    << "150.00" << true;
        QTest::newRow("one cent over") << 1 << InPeriod << "250.01"
                                       << "150.01" << false;
        QTest::newRow("lowered") << 1 << InPeriod << "40.00"
                                 << "-60.00" << true;
        QTest::newRow("name changed: the whole amount") << 7 << InPeriod << "250.00"
                                                        << "250.00" << true;
        QTest::newRow("stored row outside the cycle: the whole amount")
            << 1 << QDate(2012, 6, 1) << "300.00"
            << "300.00" << false;
    }
    void editChecksTheLimitWithTheDifference()
    {
        QFETCH(int, nameId);
        QFETCH(QDate, storedDate);
        QFETCH(QString, amount);
        QFETCH(QString, limitAmount);
        QFETCH(bool, saved);
        TEntryWorld w;
        // One row is stored with a date in 2012. With the period check on, the save would stop at
        // that date and never reach the limit test.
        w.dm->OptData().SetDisablePeriodCheck(true);
        w.addRow(1, 210, 100, dollars("2250"), QDate(2013, 6, 1));
        const int edited = w.addRow(1, 210, 100, dollars("100"), storedDate);
        auto entry = w.open(TransTypeIndividualContribution, TransModeEdit, edited);
        QCOMPARE(entry->StoredAmount(), dollars("100"));
        if (nameId != 1)
            entry->SetNameID(nameId);
        entry->SetAmount(dollars(qPrintable(amount)));
        // Read before the save and after the name and amount are set, since the result depends on
        // both. Lowering 100 to 40 gives -60, so a negative result is valid.
        QCOMPARE(entry->LimitAmount(), dollars(qPrintable(limitAmount)));
        QCOMPARE(entry->SaveEntry().IsDone(), saved);
        const double stored =
            w.world
                .scalar(QStringLiteral("select AMOUNT from TRANSACT where TRANSID = ?"), {edited})
                .toDouble();
        // A refused edit must leave the old 100 in the table, and an accepted one must have
        // replaced it.
        QCOMPARE(stored, saved ? amount.toDouble() : 100.0);
    }

    void inKindNew_data()
    {
        QTest::addColumn<bool>("expend");
        QTest::newRow("expended immediately") << true;
        QTest::newRow("not expended") << false;
    }
    void inKindNew()
    {
        QFETCH(bool, expend);
        TEntryWorld w;
        auto entry = w.open(TransTypeInKindContribution);
        // The box starts checked, so a new in-kind contribution makes two rows unless the user
        // clears it.
        QVERIFY(entry->ExpendImmediately()); // checked for a new entry
        typeEntry(*entry, 5, InPeriod, "75.50", QStringLiteral("Printing"));
        entry->SetExpendImmediately(expend);
        QVERIFY(entry->SaveEntry().IsDone());
        const int contribution =
            w.world
                .scalar(QStringLiteral("select TRANSID from TRANSACT where DEBITACCOUNTID = 500 "
                                       "and CREDITACCOUNTID = 100 and AMOUNT = 75.5"))
                .toInt();
        // A query that finds nothing converts to 0, so this fails when the contribution is missing
        // instead of letting the next query search for master 0.
        QVERIFY(contribution > 0);
        QCOMPARE(w.count(), expend ? 2 : 1);
        if (expend) {
            // The second row repeats the name, date, amount and memo of the contribution, with
            // debit 100 and credit 510. Its master is the contribution's number while its own
            // number differs, and that link is how the uses of a contribution are found later.
            QCOMPARE(w.count(QStringLiteral("DEBITACCOUNTID = 100 and CREDITACCOUNTID = 510 and "
                                            "AMOUNT = 75.5 and NAMEID = 5 and TRANSMEMO = "
                                            "'Printing' and TRANSDATE = '2014-04-15' and "
                                            "MASTERTRANSID = %1 and TRANSID <> %1")
                                 .arg(contribution)),
                     1);
        }
    }

    // A save with the box checked records only what is still unused: the edited amount less the
    // linked uses. 300 - 100 posts 200, 350 - 300 posts 50, and 300 - 300 posts no row at all. The
    // box starts checked only if the contribution is fully used, so correcting the memo of a
    // partly used one expends nothing by itself.
    void inKindEdit_data()
    {
        QTest::addColumn<QString>("spent"); // its linked uses so far
        QTest::addColumn<bool>("startsChecked");
        QTest::addColumn<bool>("check");     // the user checks the box
        QTest::addColumn<QString>("amount"); // the edited amount
        QTest::addColumn<QString>("posted"); // the use recorded by the save ("" none)
        QTest::newRow("memo fixed: nothing expended silently") << "100" << false << false << "300"
                                                               << "";
        QTest::newRow("checked: the shortfall") << "100" << false << true << "300"
                                                << "200.00";
        QTest::newRow("fully used: memo fixed") << "300" << true << true << "300"
                                                << "";
        QTest::newRow("fully used, raised: the difference") << "300" << true << true << "350"
                                                            << "50.00";
        QTest::newRow("never used, checked: all of it") << "0" << false << true << "300"
                                                        << "300.00";
    }
    void inKindEdit()
    {
        QFETCH(QString, spent);
        QFETCH(bool, startsChecked);
        QFETCH(bool, check);
        QFETCH(QString, amount);
        QFETCH(QString, posted);
        TEntryWorld w;
        const int contribution = w.addRow(5, 500, 100, dollars("300"), InPeriod);
        // With "0" no linked row is written at all, so that case is a contribution that was never
        // used and not one with a use of zero dollars.
        if (dollars(qPrintable(spent)).isPositive())
            w.addRow(5, 100, 510, dollars(qPrintable(spent)), InPeriod, contribution);
        auto entry = w.open(TransTypeInKindContribution, TransModeEdit, contribution);
        QCOMPARE(entry->ExpendImmediately(), startsChecked);
        entry->SetMemo(QStringLiteral("Corrected"));
        entry->SetExpendImmediately(check);
        entry->SetAmount(dollars(qPrintable(amount)));
        const int before = w.count();
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.count(), before + (posted.isEmpty() ? 0 : 1));
        QCOMPARE(
            w.count(QStringLiteral("TRANSID = %1 and TRANSMEMO = 'Corrected'").arg(contribution)),
            1);
        if (!posted.isEmpty())
            QCOMPARE(w.count(QStringLiteral("CREDITACCOUNTID = 510 and MASTERTRANSID = %1 and "
                                            "AMOUNT = %2")
                                 .arg(contribution)
                                 .arg(posted)),
                     1);
        // The uses from before and the newly posted one must add up, for example 100 + 200 = 300.
        // A row posted without the right master would be missing from this sum.
        QCOMPARE(w.dm->GetInKindExpended(contribution),
                 dollars(qPrintable(spent)) +
                     (posted.isEmpty() ? Money() : dollars(qPrintable(posted))));
    }

    void inKindFailureLeavesNeither()
    {
        TEntryWorld w;
        // Only the second row of the pair is refused, after the contribution has been accepted. A
        // count of 0 therefore proves that both rows are written in one database transaction and
        // undone together.
        w.refuseInserts(510);
        auto entry = w.open(TransTypeInKindContribution);
        typeEntry(*entry, 5, InPeriod, "40");
        QVERIFY(!entry->SaveEntry().IsDone());
        QCOMPARE(w.count(), 0);
        QCOMPARE(w.world.ui.shown.size(), 1);
        QVERIFY(w.world.ui.lastText().startsWith(QStringLiteral("Error posting transaction !\n")));
        QVERIFY(w.world.ui.lastText().contains(QStringLiteral("refused by the books")));
        // the entry stays as typed, and saves once the use is not asked for
        QCOMPARE(entry->cdsTrans.row.Amount, dollars("40"));
        // The number is back at 0, so the entry still counts as not stored and the next save takes
        // a new one.
        QCOMPARE(entry->cdsTrans.row.TransID, 0);
        // The trigger is still in place. The save succeeds now because without the immediate use
        // no row with credit 510 is inserted.
        entry->SetExpendImmediately(false);
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.count(QStringLiteral("DEBITACCOUNTID = 500")), 1);
    }

    void failedSaveKeepsTheEntry()
    {
        TEntryWorld w;
        w.refuseInserts(100);
        auto entry = w.open(TransTypeIndividualContribution);
        typeEntry(*entry, 1, InPeriod, "25", QStringLiteral("Dinner"));
        QCOMPARE(entry->Ok(), TTypedEntryController::TOutcome::Stay);
        QCOMPARE(w.count(), 0);
        QVERIFY(w.world.ui.lastText().startsWith(QStringLiteral("Error posting transaction !")));
        QCOMPARE(entry->cdsTrans.row.NameID, 1);
        QCOMPARE(entry->cdsTrans.row.TransMemo, QStringLiteral("Dinner"));
        QVERIFY(entry->Changed());
        // Next goes through the same save, which the trigger still refuses. It must stay on this
        // entry and not clear it for a new one.
        QCOMPARE(entry->Next(), TTypedEntryController::TOutcome::Stay);
    }

    // A failed save gives its number back and leaves no transaction open: once the
    // books take the row, the same entry stores it under the number of that moment,
    // and the limit check of the next entry counts it.
    void saveAfterAFailedSave()
    {
        TEntryWorld w;
        const int earlier = w.addRow(1, 210, 100, dollars("2000"), QDate(2013, 6, 1));
        w.refuseInserts(100);
        auto entry = w.open(TransTypeIndividualContribution);
        typeEntry(*entry, 1, InPeriod, "400");
        QVERIFY(!entry->SaveEntry().IsDone());
        QCOMPARE(entry->cdsTrans.row.TransID, 0);
        QCOMPARE(entry->cdsTrans.row.MasterTransID, 0);
        QVERIFY(!w.dm->InTransaction());
        QCOMPARE(w.count(), 1);

        w.world.exec(QStringLiteral("drop trigger T_REFUSE"));
        // The first row has number 100 and this one takes 101, so the entry must now be stored as
        // 102, which is earlier + 2. Had it kept a number from the failed try, it could collide
        // with this row.
        w.addRow(7, 210, 100, dollars("10"), InPeriod); // another entry took a number meanwhile
        w.world.ui.clear();
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(), QStringList());
        // A contribution that belongs to no other row is its own master, so both numbers have to
        // be equal and both have to be the new one.
        QCOMPARE(w.count(QStringLiteral("NAMEID = 1 and TRANSID = MASTERTRANSID and TRANSID = ") +
                         QString::number(earlier + 2)),
                 1);

        // $2,400 stored: $100.01 more is one cent over the $2,500 limit
        typeEntry(*entry, 1, InPeriod, "100.01");
        QVERIFY(!entry->SaveEntry().IsDone());
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral(
                     "Over limit contribution for Invididual Contributor DOE, JANE by $0.01")});
        QVERIFY(!w.dm->InTransaction());
        w.world.ui.clear();
        entry->SetAmount(dollars("100"));
        QVERIFY(entry->SaveEntry().IsDone());
        // The rows of 2000, 400 and 100. After a successful save the same controller starts a new
        // row, so the second amount must not have overwritten the first.
        QCOMPARE(w.count(QStringLiteral("NAMEID = 1")), 3);
    }

    void nextCarriesDateAndZero_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("nameId");
        QTest::addColumn<QString>("benefit");
        QTest::newRow("individual") << 0 << 1 << "";
        QTest::newRow("independent expenditure: Benefitted") << 8 << 5 << "B";
    }
    void nextCarriesDateAndZero()
    {
        QFETCH(int, type);
        QFETCH(int, nameId);
        QFETCH(QString, benefit);
        TEntryWorld w;
        auto entry = w.open(quint8(type));
        // the first entry starts empty
        QVERIFY(entry->cdsTrans.row.Benefit.isEmpty());
        QVERIFY(!entry->cdsTrans.row.TransDate.isValid());
        QVERIFY(!entry->HasAssignedFields());
        // The candidate is given only for type 8, which refuses to save without one.
        typeEntry(*entry, nameId, InPeriod, "30", QString(), type == 8 ? 6 : 0);
        QCOMPARE(entry->Next(), TTypedEntryController::TOutcome::NextEntry);
        QCOMPARE(w.count(), 1);
        QCOMPARE(entry->LastDate(), QDateTime(InPeriod, QTime(0, 0)));
        QCOMPARE(entry->cdsTrans.row.TransDate, QDateTime(InPeriod, QTime(0, 0)));
        QCOMPARE(entry->cdsTrans.row.Amount, Money());
        QCOMPARE(entry->cdsTrans.row.NameID, 0);
        QCOMPARE(entry->cdsTrans.row.Benefit, benefit);
        QVERIFY(!entry->Changed());
        // A carried entry is not changed, so closing it asks nothing, yet it does hold fields.
        // That difference decides what OK does: an entry without any fields closes silently, while
        // this one goes through the checks and stops at the missing name.
        QVERIFY(entry->HasAssignedFields());
        // OK on the carried entry runs the checks
        w.world.ui.clear();
        QCOMPARE(entry->Ok(), TTypedEntryController::TOutcome::Stay);
        QCOMPARE(w.world.ui.texts(), QStringList{QStringLiteral("Name must be specified")});
        QCOMPARE(w.count(), 1);
    }

    // Nothing was typed, so neither button may run the checks; otherwise the empty name would be
    // reported. Next has to close as well, because there is no entry to follow.
    void untouchedEntryClosesSilently_data()
    {
        QTest::addColumn<bool>("next");
        QTest::newRow("OK") << false;
        QTest::newRow("Next") << true;
    }
    void untouchedEntryClosesSilently()
    {
        QFETCH(bool, next);
        TEntryWorld w;
        auto entry = w.open(TransTypeIndividualContribution);
        QCOMPARE(next ? entry->Next() : entry->Ok(), TTypedEntryController::TOutcome::Close);
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.count(), 0);
    }

    void editUnchangedWritesNothing()
    {
        TEntryWorld w;
        const int row = w.addRow(5, 100, 700, dollars("80"), InPeriod);
        // Read before the first edit is opened and compared at the end. It covers both edits, so a
        // write by either one that touches the stamp shows up.
        const QVariant stamp = w.world.scalar(
            QStringLiteral("select MODIFIED_DATE from TRANSACT where TRANSID = ?"), {row});
        auto entry = w.open(TransTypeExpenditure, TransModeEdit, row);
        QCOMPARE(entry->Ok(), TTypedEntryController::TOutcome::Close);
        // a change made back counts as saved, writing nothing
        auto again = w.open(TransTypeExpenditure, TransModeEdit, row);
        // The comparison is with the stored values and not with whether a setter was called: 80 to
        // 81 and back to 80 leaves nothing to save.
        again->SetAmount(dollars("81"));
        again->SetAmount(dollars("80"));
        QCOMPARE(again->Ok(), TTypedEntryController::TOutcome::Close);
        QCOMPARE(w.world.ui.texts(), QStringList());
        QCOMPARE(w.world.scalar(QStringLiteral("select MODIFIED_DATE from TRANSACT where "
                                               "TRANSID = ?"),
                                {row}),
                 stamp);
    }

    void closeQuestion()
    {
        const QString question =
            QStringLiteral("Data has been modified.  Do you want to quit without saving your "
                           "changes?");
        TEntryWorld w;
        auto entry = w.open(TransTypeIndividualContribution);
        QVERIFY(entry->ConfirmClose()); // unchanged: no question
        QCOMPARE(w.world.ui.texts(), QStringList());
        entry->SetMemo(QStringLiteral("x"));
        // The answer has to be in place before ConfirmClose asks, because the question is answered
        // during the call. No means the window stays open, so the result is false.
        w.world.ui.answers = {TMsgResult::No};
        QVERIFY(!entry->ConfirmClose());
        QCOMPARE(w.world.ui.texts(), QStringList{question});
        QCOMPARE(w.world.ui.shown.last().buttons, TMsgButton::Yes | TMsgButton::No);
        w.world.ui.answers = {TMsgResult::Yes};
        QVERIFY(entry->ConfirmClose());
        // after a save and the next entry there is nothing to ask
        w.world.ui.clear();
        typeEntry(*entry, 1, InPeriod, "10");
        // Next saves the entry and carries the date into a new one. The carried date does not
        // count as a change, so closing right after it must not ask.
        QCOMPARE(entry->Next(), TTypedEntryController::TOutcome::NextEntry);
        QVERIFY(entry->ConfirmClose());
        QCOMPARE(w.world.ui.texts(), QStringList());
    }

    void addNameOnLeavingTheBox()
    {
        TEntryWorld w;
        // Connects the name entry window to the lookups of this data module. Accepting the
        // question further down opens that window, so this has to happen first.
        TNameWindows::Install(w.dm->Lookups());
        auto entry = w.open(TransTypeIndividualContribution);
        // a known name, letter case aside
        QCOMPARE(entry->LeaveNameBox(QStringLiteral("doe, jane"), false), 1);
        QCOMPARE(w.world.ui.texts(), QStringList());
        // a name of another type counts as unknown; declined, it sets no name
        w.world.ui.answers = {TMsgResult::Cancel};
        QCOMPARE(entry->LeaveNameBox(QStringLiteral("ACME PRINTING"), false), 0);
        QCOMPARE(entry->cdsTrans.row.NameID, 0);
        QCOMPARE(w.world.ui.texts(),
                 QStringList{QStringLiteral(
                     "ACME PRINTING not in Individual Contributor list. Add to list?")});
        // leaving for Cancel asks nothing
        w.world.ui.clear();
        // The true says that the box is left for the Cancel button. An unknown name is then
        // ignored, so a user who is giving up is not asked to add it.
        QCOMPARE(entry->LeaveNameBox(QStringLiteral("NEW, PERSON"), true), 0);
        QCOMPARE(w.world.ui.texts(), QStringList());
        // accepted: the name entry window adds it and the entry takes it
        w.world.ui.answers = {TMsgResult::Ok};
        // Has to be set up before LeaveNameBox, which does not return while the modal window is
        // open. The handler fills in the address and presses OK from inside that call.
        const auto entryWindow = WhenModal<TNameEntryForm>([&w](TNameEntryForm *form) {
            QCOMPARE(form->windowTitle(), QStringLiteral("Individual"));
            form->findChild<QLineEdit *>(QStringLiteral("Address1"))
                ->setText(QStringLiteral("9 Elm St"));
            form->findChild<QLineEdit *>(QStringLiteral("City"))
                ->setText(QStringLiteral("Springdale"));
            form->findChild<QLineEdit *>(QStringLiteral("Zip"))
                ->setText(QStringLiteral("12345-6789"));
            QTest::mouseClick(form->OKButton, Qt::LeftButton);
            // A window still visible after OK has refused the input. It is closed first, as
            // LeaveNameBox would otherwise wait forever, and then the test fails with the messages
            // shown. QFAIL leaves only this handler; the code after the call still runs.
            if (form->isVisible()) {
                form->done(QDialog::Rejected); // refused: fail with what was said
                QFAIL(qPrintable(w.world.ui.texts().join(QLatin1Char('|'))));
            }
        });
        const int added = entry->LeaveNameBox(QStringLiteral("NEW, PERSON"), false);
        // Without this check the test could not tell a window that was filled in from one that
        // never opened.
        QVERIFY(entryWindow.answered());
        // The world hands out the name ids 1 to 7, so a larger id can only be a newly stored name.
        QVERIFY(added > 7);
        QCOMPARE(entry->cdsTrans.row.NameID, added);
        // The entry's own list must contain the new name too, and find it regardless of letter
        // case, or typing it again would bring back the question.
        QCOMPARE(entry->FindName(QStringLiteral("New, Person")), added);
        // Name 0 leaves the name alone, so the saved row shows that the entry itself took over the
        // added one.
        typeEntry(*entry, 0, InPeriod, "15");
        QVERIFY(entry->SaveEntry().IsDone());
        QCOMPARE(w.count(QStringLiteral("NAMEID = %1").arg(added)), 1);
    }
};

// The name entry window is a widget and needs a QApplication, which this macro creates when the
// widgets module is in use. The moc output is included below because the class with Q_OBJECT is
// defined in a source file and not in a header.
QTEST_MAIN(TestTypedEntry)
#include "tst_typed_entry.moc"
