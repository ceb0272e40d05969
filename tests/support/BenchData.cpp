/*
 * Builds a repeatable set of committee books and writes it to the database. Names are inserted
 * first and their ids sorted into lists by kind; the transactions then draw from those lists and
 * are built in memory, because payments, credits and repayments need the earlier row they settle.
 * Once all rows exist, passes over them work out the paid flags and fill the result lists, and
 * only then are the rows inserted. The commit comes last, after the block that holds the queries
 * has ended.
 */
#include "BenchData.h"

#include "DbTransaction.h"

#include "DataModule.h"
#include "DbError.h"
#include "Posting.h"

#include <QSqlQuery>
#include <QVector>
#include <random>

namespace {

const char *const LastNames[] = {
    "SMITH",     "JOHNSON", "WILLIAMS",  "BROWN",  "JONES",  "GARCIA",   "MILLER",   "DAVIS",
    "RODRIGUEZ", "MARTIN",  "HERNANDEZ", "LOPEZ",  "WILSON", "ANDERSON", "THOMAS",   "TAYLOR",
    "MOORE",     "JACKSON", "WHITE",     "HARRIS", "CLARK",  "LEWIS",    "ROBINSON", "WALKER"};
const char *const FirstNames[] = {"JAMES",   "MARY",  "ROBERT", "PATRICIA",  "JOHN",    "JENNIFER",
                                  "MICHAEL", "LINDA", "DAVID",  "ELIZABETH", "WILLIAM", "BARBARA",
                                  "RICHARD", "SUSAN", "JOSEPH", "JESSICA",   "THOMAS",  "SARAH"};
const char *const Cities[] = {"Capital City", "Riverton",   "Lakeside",    "Hill Valley",
                              "Fairview",     "Greenville", "Springfield", "Oak Grove"};

// One TRANSACT row, held in memory until the paid flags are known. An empty string or an unset
// solicitor is stored as a null.
struct TGenRow
{
    int transId = 0;
    QDateTime date;
    int nameId = 0;
    int debit = 0;
    int credit = 0;
    Money amount;
    // The row's own transId when it stands alone, otherwise the transId of the bill, debt, loan or
    // in-kind gift it belongs to.
    int master = 0;
    QString memo;
    QString refNo;
    QString paid;
    std::optional<int> solicitor;
};

// An open item that later rows settle.
struct TOpen
{
    int index = 0; // position in the generated rows
    Money balance;
    int settlements = 0;
};

// The source of the random choices. All draws share one engine, so adding, removing or reordering
// a draw shifts the ones after it and changes the books.
class TGenerator
{
public:
    // The seed depends on the two sizes alone: 10 names and 100 transactions give 20190101 + 70 +
    // 100 = 20190271. Different sizes can share a seed, as 11 names and 93 transactions do here.
    TGenerator(int names, int transactions)
        : m_rng(20190101u + unsigned(names) * 7u + unsigned(transactions))
    {}

    // Both bounds are inclusive, so the result runs from 0 to n - 1 and n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }
    Money amount(int minDollars, int maxDollars)
    {
        // Drawn in cents with both ends included. With amount(5, 1000) a draw of 12345 becomes 123
        // dollars or stays 123.45; cutting the cents off cannot go below minDollars, as the lowest
        // draw is a whole dollar amount.
        const int64_t cents = std::uniform_int_distribution<int64_t>(
            int64_t(minDollars) * 100, int64_t(maxDollars) * 100)(m_rng);
        // Most amounts are round dollars, as contributions mostly are.
        return chance(70) ? Money::fromDollars(cents / 100) : Money::fromCents(cents);
    }
    template <typename T> const T &from(const QList<T> &list)
    {
        return list.at(pick(int(list.size())));
    }

private:
    std::mt19937 m_rng;
};

// Binds by position, so the values must stand in the order of the question marks; literals in the
// statement do not count. The query has to be prepared already.
void bindAll(QSqlQuery &q, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    DbExec(q);
}

// An empty string becomes a null of string type, so columns such as PAID and REFNO hold NULL
// rather than an empty text.
QVariant text(const QString &s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

} // namespace

TGeneratedBooks GenerateBooks(Tdm &dm, const QString &filerId, int names, int transactions)
{
    TGeneratedBooks books;
    TGenerator gen(names, transactions);
    QSqlDatabase db = dm.tlvdb();
    TDbTransaction trans(db);
    {
        const QDateTime now = QDateTime::currentDateTime();
        int firstName = 1;
        int firstTrans = 1;
        {
            QSqlQuery q(db);
            DbPrepare(q, QStringLiteral("select count(*) from ORGS where FILERID = ?"));
            q.addBindValue(filerId);
            DbExec(q);
            const bool exists = q.next() && q.value(0).toInt() > 0;
            q.finish();
            if (!exists) {
                DbPrepare(q,
                          QStringLiteral(
                              "insert into ORGS (FILERID, COMMITTEETYPEID, NAME, ADDRESS1, "
                              "CITY, STATE, ZIP, CHNAME, TRNAME, CANDNAME, CANDOFFICEID, CANDYEAR, "
                              "MODIFIED_DATE, MODIFIED_USER, DELETED) values (?, 1, ?, "
                              "'1 Main St', 'Capital City', 'KV', '40001', 'Chair Person', "
                              "'Treasurer Person', 'Pat Candidate', 1, 2026, ?, 'USER', 'F')"));
                bindAll(q, {filerId, QStringLiteral("Committee ") + filerId, now});
                q.finish();
            }
            DbPrepare(q, QStringLiteral("select max(NAMEID) from NAMELIST where FILERID = ?"));
            q.addBindValue(filerId);
            DbExec(q);
            // max over no rows still returns one row, holding null, and then numbering starts at
            // 1; a highest NAMEID of 250 gives 251.
            if (q.next() && !q.value(0).isNull())
                firstName = q.value(0).toInt() + 1;
            q.finish();
            DbPrepare(q, QStringLiteral("select max(TRANSID) from TRANSACT where FILERID = ?"));
            q.addBindValue(filerId);
            DbExec(q);
            if (q.next() && !q.value(0).isNull())
                firstTrans = q.value(0).toInt() + 1;
            q.finish();
        }
        books.firstNameId = firstName;
        books.firstTransId = firstTrans;

        // ---- names ------------------------------------------------------------------
        QList<int> vendors, banks, candidates, others, qualifying, solicitors;
        {
            QSqlQuery q(db);
            DbPrepare(q, QStringLiteral(
                             "insert into NAMELIST (FILERID, NAMEID, NAMETS, NAMETYPEID, NAME, "
                             "ADDRESS1, CITY, STATE, ZIP, OCCUPATION, EMPLOYER, USER4, OFFICEID, "
                             "MODIFIED_DATE, MODIFIED_USER, DELETED) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'USER', 'F')"));
            for (int i = 0; i < names; ++i) {
                const int id = firstName + i;
                const int roll = gen.pick(100);
                int type = 1;
                // The roll of 0 to 99 sets the type: 0 to 69 is type 1, 70 to 79 type 2, 80 to 89
                // type 4, 90 and 91 type 3, 92 to 94 type 5, 95 to 97 type 6, 98 type 7 and 99
                // type 8. With few names some types may not come up at all.
                if (roll >= 70)
                    type = roll < 80   ? 2
                           : roll < 90 ? 4
                           : roll < 92 ? 3
                           : roll < 95 ? 5
                           : roll < 98 ? 6
                           : roll < 99 ? 7
                                       : 8;
                QString name;
                QString user4;
                QString occupation;
                QString employer;
                QVariant office = QVariant(QMetaType(QMetaType::Int));
                switch (type) {
                case 1:
                    // The id goes into the name because the two lists give only 24 * 18 = 432
                    // pairs, so names would soon repeat.
                    name = QStringLiteral("%1, %2 %3")
                               .arg(QLatin1String(LastNames[gen.pick(std::size(LastNames))]),
                                    QLatin1String(FirstNames[gen.pick(std::size(FirstNames))]))
                               .arg(id);
                    user4 = gen.chance(95) ? QStringLiteral("IND") : QStringLiteral("FAM");
                    occupation = QStringLiteral("Teacher");
                    employer = QStringLiteral("County Schools");
                    books.individuals << id;
                    break;
                case 2: {
                    const int r = gen.pick(10);
                    user4 = r < 7   ? QStringLiteral("PAC")
                            : r < 9 ? QStringLiteral("PARTY")
                                    : QStringLiteral("SPAC");
                    name = QStringLiteral("%1 Committee %2").arg(user4).arg(id);
                    books.committees << id;
                    break;
                }
                case 3:
                    name = QStringLiteral("First Bank %1").arg(id);
                    banks << id;
                    break;
                case 4:
                    name = QStringLiteral("Vendor %1 Supply").arg(id);
                    vendors << id;
                    break;
                case 5:
                    name = QStringLiteral("CANDIDATE, PAT %1").arg(id);
                    office = 1;
                    candidates << id;
                    break;
                case 6:
                    name = QStringLiteral("Other Source %1").arg(id);
                    others << id;
                    break;
                case 7:
                    name = QStringLiteral("QUALIFIER, SAM %1").arg(id);
                    qualifying << id;
                    break;
                default:
                    name = QStringLiteral("SOLICITOR, LEE %1").arg(id);
                    solicitors << id;
                    break;
                }
                // The address and ZIP come from the id: 57 gives 58 Elm Street and 40057, while
                // 12345 gives 3346 Elm Street and 42345, as the remainder keeps the ZIP at five
                // digits.
                bindAll(q,
                        {filerId, id, now, type, name,
                         QStringLiteral("%1 Elm Street").arg(id % 9000 + 1),
                         QLatin1String(Cities[gen.pick(std::size(Cities))]), QStringLiteral("KV"),
                         QStringLiteral("4%1").arg(id % 10000, 4, 10, QLatin1Char('0')),
                         text(occupation), text(employer), text(user4), office, now});
            }
        }
        books.names = names;
        // Every kind of name exists, however few names were asked for.
        auto orAny = [&](const QList<int> &list) -> const QList<int> & {
            // An empty kind falls back to the individuals, and to the committees when there are no
            // individuals either. The result is a reference to one of the lists, not a copy.
            return list.isEmpty()
                       ? (books.individuals.isEmpty() ? books.committees : books.individuals)
                       : list;
        };
        // Keeps orAny from returning an empty list, which gen.from could not draw from. This
        // happens with no names, or with a few that all fell into other types.
        if (books.individuals.isEmpty() && books.committees.isEmpty())
            books.individuals << 0;

        // ---- transactions ---------------------------------------------------------------
        QVector<TGenRow> rows;
        // A pass of the loop adds one row at most, so the vector keeps its storage and the
        // references that add returns stay valid.
        rows.reserve(transactions);
        // Items that later rows can refer to. Bills, debts and in-kind gifts leave their lists
        // once the balance is 0; loans stay, so a repaid loan can still get interest rows.
        QList<TOpen> openBills, openDebts, loans, inKinds;
        const QDateTime start(QDate(2019, 1, 1), QTime(0, 0));
        const qint64 span = 8LL * 365; // days
        auto add = [&](int nameId, TAccountPair pair, Money amount, int master,
                       const QString &memo) -> TGenRow & {
            // The id and the date both come from the row count before the append, so row i has
            // transId firstTrans + i. The search for the busiest bill relies on that to find a row
            // from its id.
            TGenRow r;
            r.transId = firstTrans + int(rows.size());
            // Spreads the rows evenly over 2920 days, never going back in time: with 10
            // transactions, row 3 falls 3 * 2920 / 10 = 876 days after the start, on 26 May 2021.
            // The 64-bit product leaves room for large row counts.
            r.date = start.addDays(qint64(rows.size()) * span / qMax(1, transactions));
            r.nameId = nameId;
            r.debit = pair.debit;
            r.credit = pair.credit;
            r.amount = amount;
            // A row with no master points at itself, which is how the passes below tell it from a
            // row that settles or follows another.
            r.master = master ? master : r.transId;
            r.memo = memo;
            rows.append(r);
            return rows.last();
        };
        // Settles an open item by part or in full; returns the amount.
        auto settle = [&](QList<TOpen> &open, int which, bool full) {
            TOpen &item = open[which];
            // A part is a half, a third or a quarter of the balance in whole cents. raw() / 100 is
            // the balance in cents, so 100.00 gives 10000 and a divisor of 3 pays 33.33. The floor
            // of one cent keeps a payment from being 0, so a balance of 0.01 is settled even when
            // full is false.
            Money part = full ? item.balance
                              : Money::fromCents(
                                    qMax<int64_t>(1, item.balance.raw() / 100 / (2 + gen.pick(3))));
            if (part > item.balance)
                part = item.balance;
            item.balance -= part;
            ++item.settlements;
            return part;
        };
        while (rows.size() < transactions) {
            // The bands are parts per thousand, tested in order. A band that needs an open item is
            // skipped when there is none, and the roll then lands in the next band that fits: 700
            // with no open bills becomes a new loan, and 810 with no loans a transferred debt.
            const int roll = gen.pick(1000);
            if (roll < 400) { // individual contributions
                add(gen.from(orAny(books.individuals)), {210, 100}, gen.amount(5, 1000), 0,
                    QString());
            } else if (roll < 470) {
                add(gen.from(orAny(books.committees)), {220, 100}, gen.amount(50, 2500), 0,
                    QString());
            } else if (roll < 490) {
                add(0, {200, 100}, gen.amount(20, 400), 0, QStringLiteral("Small contributions"));
            } else if (roll < 500) {
                add(gen.from(orAny(banks)), {230, 100}, gen.amount(1, 30), 0,
                    QStringLiteral("Interest"));
            } else if (roll < 510) {
                add(gen.from(orAny(others)), {240, 100}, gen.amount(10, 500), 0, QString());
            } else if (roll < 600) { // expenses paid at once
                TGenRow &r = add(gen.from(orAny(vendors)), {100, 700}, gen.amount(10, 3000), 0,
                                 QStringLiteral("Campaign supplies"));
                r.refNo = QString::number(1000 + int(rows.size()) % 90000);
            } else if (roll < 680) { // bills
                add(gen.from(orAny(vendors)), TPair::Bill, gen.amount(100, 5000), 0,
                    QStringLiteral("Printing"));
                openBills.append({int(rows.size()) - 1, rows.last().amount, 0});
            } else if (roll < 760 && !openBills.isEmpty()) { // bill payments
                const int which = gen.pick(int(openBills.size()));
                const TGenRow bill = rows.at(openBills.at(which).index);
                // Settled before the row is added because the row needs the amount. The index
                // stays valid until the clean-up at the end of the pass.
                const Money part = settle(openBills, which, gen.chance(50));
                TGenRow &r = add(bill.nameId, TPair::BillPayment, part, bill.transId, bill.memo);
                r.refNo = QString::number(1000 + int(rows.size()) % 90000);
            } else if (roll < 780 && !openBills.isEmpty()) { // vendor credits
                const int which = gen.pick(int(openBills.size()));
                const TGenRow bill = rows.at(openBills.at(which).index);
                add(bill.nameId, TPair::VendorCredit, settle(openBills, which, false), bill.transId,
                    QStringLiteral("Credit"));
            } else if (roll < 800) { // loans received
                // Candidates are drawn from directly, without orAny, so an empty list has to turn
                // the loan into one on account 310.
                const bool candidate = gen.chance(50) && !candidates.isEmpty();
                add(candidate ? gen.from(candidates) : gen.from(orAny(banks)),
                    {candidate ? 300 : 310, 100}, gen.amount(1000, 20000), 0,
                    QStringLiteral("Loan"));
                loans.append({int(rows.size()) - 1, rows.last().amount, 0});
            } else if (roll < 830 && !loans.isEmpty()) { // interest and repayments
                const int which = gen.pick(int(loans.size()));
                const TGenRow loan = rows.at(loans.at(which).index);
                // Interest leaves the balance alone. A loan with nothing left gets no repayment,
                // so such a pass adds no row and the loop rolls again.
                if (gen.chance(40))
                    add(loan.nameId, {loan.debit, 420}, gen.amount(5, 200), loan.transId,
                        QStringLiteral("Interest"));
                else if (loans.at(which).balance.isPositive())
                    add(loan.nameId, {100, loan.debit}, settle(loans, which, gen.chance(20)),
                        loan.transId, QStringLiteral("Repayment"));
            } else if (roll < 840) { // transferred debts
                add(gen.from(orAny(vendors)), TPair::TransferredDebt, gen.amount(100, 3000), 0,
                    QStringLiteral("Debt of the previous committee"));
                openDebts.append({int(rows.size()) - 1, rows.last().amount, 0});
            } else if (roll < 855 && !openDebts.isEmpty()) {
                const int which = gen.pick(int(openDebts.size()));
                const TGenRow debt = rows.at(openDebts.at(which).index);
                add(debt.nameId, TPair::DebtPayment, settle(openDebts, which, gen.chance(50)),
                    debt.transId, debt.memo);
            } else if (roll < 875) { // in-kind contributions and their use
                add(gen.from(orAny(books.individuals)), {500, 100}, gen.amount(25, 800), 0,
                    QStringLiteral("Food for event"));
                inKinds.append({int(rows.size()) - 1, rows.last().amount, 0});
            } else if (roll < 890 && !inKinds.isEmpty()) {
                const int which = gen.pick(int(inKinds.size()));
                const TGenRow gift = rows.at(inKinds.at(which).index);
                add(gift.nameId, {100, 510}, settle(inKinds, which, true), gift.transId, gift.memo);
            } else if (roll < 910) { // refunds
                add(gen.from(orAny(books.individuals)), {100, 210}, gen.amount(5, 200), 0,
                    QStringLiteral("Refund"));
            } else if (roll < 930) {
                const TAccountPair pair =
                    gen.chance(50) ? TAccountPair{100, 600} : TAccountPair{610, 100};
                add(gen.from(orAny(books.committees)), pair, gen.amount(100, 5000), 0,
                    QStringLiteral("Transfer"));
            } else if (roll < 945) {
                add(gen.from(orAny(candidates)), {100, 410}, gen.amount(100, 4000), 0,
                    QStringLiteral("Independent expenditure"));
            } else if (roll < 960) {
                add(gen.from(orAny(vendors)), {100, 440}, gen.amount(10, 800), 0, QString());
            } else if (roll < 985) { // qualifying contributions
                TGenRow &r = add(gen.from(orAny(qualifying)), {800, 820}, Money::fromDollars(5), 0,
                                 QString());
                if (!solicitors.isEmpty())
                    r.solicitor = gen.from(solicitors);
            } else if (roll < 995) {
                add(gen.from(orAny(vendors)), {710, 100}, gen.amount(5, 300), 0,
                    QStringLiteral("Rebate"));
            } else {
                add(0, {620, 100}, gen.amount(100, 5000), 0, QStringLiteral("Previous surplus"));
            }
            // Drop settled items so that later settlements find open ones.
            for (QList<TOpen> *open : {&openBills, &openDebts, &inKinds})
                for (int i = int(open->size()) - 1; i >= 0; --i)
                    if (!open->at(i).balance.isPositive())
                        open->removeAt(i);
        }

        // Paid flags as the posting routines leave them: "T" when settled to 0,
        // "F" when part of it is settled, empty when nothing settles it.
        QHash<int, Money> settled;
        // Sums what was paid or credited against each bill or transferred debt. Loan repayments
        // and in-kind uses also have a master but get no paid flag, so they are left out.
        for (const TGenRow &r : rows)
            if (r.master != r.transId && (TAccountPair{r.debit, r.credit} == TPair::BillPayment ||
                                          TAccountPair{r.debit, r.credit} == TPair::VendorCredit ||
                                          TAccountPair{r.debit, r.credit} == TPair::DebtPayment))
                settled[r.master] += r.amount;
        int busiest = 0;
        QHash<int, int> counts;
        // Rows that follow loans and gifts are counted too, but the test for debit 400 lets only
        // bills win. A later bill must exceed the best count, so on a tie the first to reach it
        // keeps the place. Subtracting firstTrans turns the master id into its index.
        for (const TGenRow &r : rows)
            if (r.master != r.transId && TAccountPair{r.debit, r.credit} != TPair::DebtPayment)
                if (++counts[r.master] > busiest && rows.at(r.master - firstTrans).debit == 400) {
                    busiest = counts[r.master];
                    books.busiestBill = r.master;
                }
        for (TGenRow &r : rows) {
            const TAccountPair pair{r.debit, r.credit};
            if (pair != TPair::Bill && pair != TPair::TransferredDebt)
                continue;
            if (!settled.contains(r.transId))
                continue;
            // A bill of 100 with a payment of 40 and a credit of 60 is done; with the payment
            // alone it is marked F and listed as open.
            const bool done = settled.value(r.transId) == r.amount;
            r.paid = done ? QStringLiteral("T") : QStringLiteral("F");
            if (pair == TPair::Bill)
                (done ? books.paidBills : books.openBills) << r.transId;
            else if (!done)
                books.openDebts << r.transId;
        }
        // Adds the bills and debts that nothing has settled, so they follow the partly settled
        // ones in openBills and openDebts. A loan is known by credit account 100 as well, because
        // its interest rows share the debit account but credit 420.
        for (const TGenRow &r : rows) {
            const TAccountPair pair{r.debit, r.credit};
            if (pair == TPair::Bill && r.paid.isEmpty())
                books.openBills << r.transId;
            else if (pair == TPair::TransferredDebt && r.paid.isEmpty())
                books.openDebts << r.transId;
            else if ((r.debit == 300 || r.debit == 310) && r.credit == 100)
                books.loans << r.transId;
        }

        {
            QSqlQuery q(db);
            // The F for DELETED is a literal between the last two question marks, so the
            // fourteenth value, the second time stamp, goes to MODIFIED_DATE.
            DbPrepare(q,
                      QStringLiteral(
                          "insert into TRANSACT (FILERID, TRANSID, TRANSTS, TRANSDATE, NAMEID, "
                          "DEBITACCOUNTID, CREDITACCOUNTID, AMOUNT, TRANSMEMO, MASTERTRANSID, "
                          "REFNO, PAID, CECSOLICITORNAMEID, DELETED, MODIFIED_DATE, "
                          "MODIFIED_USER) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', ?, "
                          "'USER')"));
            for (const TGenRow &r : rows)
                bindAll(q,
                        {filerId, r.transId, now, r.date, r.nameId, r.debit, r.credit,
                         r.amount.toDouble(), text(r.memo), r.master, text(r.refNo), text(r.paid),
                         r.solicitor ? QVariant(*r.solicitor) : QVariant(QMetaType(QMetaType::Int)),
                         now});
        }
        books.transactions = int(rows.size());
    }
    trans.Commit();
    return books;
}
