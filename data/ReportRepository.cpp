/*
 * Builds the SQL of the period report and turns the results into plain structs. The report queries
 * come in two halves: a method that returns the text with its values, and a reader that runs it
 * through TRows and converts each row. Values are matched to placeholders by position only, and
 * columns are read by index, so a change to a statement must be carried into its value list and
 * its reader. Bills run from 400 to 700; rows from 700 or 100 to 400 settle them and name the bill
 * in MASTERTRANSID. The object's only state is the connection and the filer, so the methods can be
 * called in any order.
 */
#include "ReportRepository.h"

#include "DateUtil.h"
#include "DbError.h"
#include "FbRows.h"
#include "NameUtil.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

constexpr int kBank = 100;
constexpr int kBills = 400;
constexpr int kAccountsPayable = 700;

// Serves as the included lower bound of a range, and also as the excluded upper bound where a
// range stops before a day.
QDateTime dayStart(const QDate &day)
{
    return TlvDate::startOf(day);
}

// Goes with "<" and not "<=", so that a transaction carrying a time of day on the last day still
// falls in the range.
QDateTime dayAfter(const QDate &day)
{
    return TlvDate::rangeEnd(day);
}

// SUM gives null when it has no rows to add; that is read as zero money.
Money moneyOf(const QVariant &v)
{
    return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
}

// The rows of one statement: straight through the client library where it serves
// the connection, else (inside an open change) through the connection's query.
class TRows
{
public:
    // Exactly one of m_direct and m_query is set once the constructor ends, and next() and value()
    // choose by m_direct. When Open gives no reader, the same statement goes through QSqlQuery.
    TRows(const QSqlDatabase &db, const TReportStatement &statement) : m_direct(TFbRows::Open(db))
    {
        if (m_direct) {
            m_direct->Execute(statement.Sql, statement.Values);
            return;
        }
        m_query = std::make_unique<QSqlQuery>(db);
        // Forward-only has to be set before the query is executed. The rows are read once from
        // first to last, so the driver need not keep them for going back.
        m_query->setForwardOnly(true);
        DbPrepare(*m_query, statement.Sql);
        // Values are added after the statement is prepared and in list order, which ties the first
        // value to the first question mark.
        for (const QVariant &v : statement.Values)
            m_query->addBindValue(v);
        DbExec(*m_query);
    }
    // The reader starts before the first row, so next() must have returned true before value() is
    // called.
    bool next() { return m_direct ? m_direct->Next() : m_query->next(); }
    QVariant value(int column) const
    {
        return m_direct ? m_direct->Value(column) : m_query->value(column);
    }

private:
    std::unique_ptr<TFbRows> m_direct;
    std::unique_ptr<QSqlQuery> m_query;
};

TRows run(const QSqlDatabase &db, const TReportStatement &statement)
{
    return TRows(db, statement);
}

// For statements that return one sum. No row and a null sum both give zero, so a filer without
// matching transactions needs no special case.
Money singleSum(const QSqlDatabase &db, const TReportStatement &statement)
{
    TRows q = run(db, statement);
    return q.next() ? moneyOf(q.value(0)) : Money();
}

// The columns of a schedule row, transaction first, then its name.
const char *const kRowColumns = "SELECT T.TRANSID, T.TRANSDATE, T.AMOUNT, T.NAMEID, "
                                "T.DEBITACCOUNTID, T.CREDITACCOUNTID, T.TRANSMEMO, T.BENEFIT, "
                                "T.FILERID,\n"
                                "N.NAME, N.NAMETYPEID, N.ADDRESS1, N.ADDRESS2, N.CITY, N.STATE, "
                                "N.ZIP, N.OCCUPATION, N.EMPLOYER";
// Must equal the number of columns in kRowColumns: nine from T (0 to 8) and nine from N (9 to 17).
// The candidate columns follow at 18, 19 and 20, so a column added there moves them and this count
// has to follow.
constexpr int kRowColumnCount = 18;

// Reads the current row by position, in the order of kRowColumns. withCandidate must be the flag
// the statement was built with, since columns 18 to 20 exist only then.
TReportSourceRow readRow(const TRows &q, bool withCandidate)
{
    TReportSourceRow r;
    r.TRANSID = q.value(0).toInt();
    r.TRANSDATE = q.value(1).toDateTime();
    r.AMOUNT = moneyOf(q.value(2));
    // NAMEID stays unset when null, which keeps a row without a name apart from one with number 0.
    // The other whole numbers simply become 0 when null.
    if (!q.value(3).isNull())
        r.NAMEID = q.value(3).toInt();
    r.DEBITACCOUNTID = q.value(4).toInt();
    r.CREDITACCOUNTID = q.value(5).toInt();
    r.TRANSMEMO = q.value(6).toString();
    r.BENEFIT = q.value(7).toString();
    r.FILERID = q.value(8).toString();
    r.NAME = q.value(9).toString();
    r.NAMETYPEID = q.value(10).toInt();
    r.ADDRESS1 = q.value(11).toString();
    r.ADDRESS2 = q.value(12).toString();
    r.CITY = q.value(13).toString();
    r.STATE = q.value(14).toString();
    r.ZIP = q.value(15).toString();
    r.OCCUPATION = q.value(16).toString();
    r.EMPLOYER = q.value(17).toString();
    if (withCandidate) {
        r.CandidateName = q.value(kRowColumnCount).toString();
        r.CandidateOffice = q.value(kRowColumnCount + 1).toString();
        r.CandidateYear = q.value(kRowColumnCount + 2).toString();
    }
    return r;
}

} // namespace

// Text and values grow together, so their order agrees. Pairs {100, 400} and {0, 700} with alias T
// give "(T.DEBITACCOUNTID=?", "AND T.CREDITACCOUNTID=?)", "OR", "T.CREDITACCOUNTID=?" on four
// lines, with the values 100, 400, 700.
TReportStatement TReportRepository::PairLines(const std::vector<TReportPair> &pairs,
                                              const QString &alias)
{
    TReportStatement s;
    QStringList lines;
    const QString debit = alias + QStringLiteral(".DEBITACCOUNTID=?");
    const QString credit = alias + QStringLiteral(".CREDITACCOUNTID=?");
    for (const TReportPair &p : pairs) {
        if (!lines.isEmpty())
            lines << QStringLiteral("OR");
        if (p.Debit != 0 && p.Credit != 0) {
            lines << QLatin1Char('(') + debit << QStringLiteral("AND ") + credit + QLatin1Char(')');
            s.Values << p.Debit << p.Credit;
        } else if (p.Debit != 0) {
            lines << debit;
            s.Values << p.Debit;
        } else if (p.Credit != 0) {
            lines << credit;
            s.Values << p.Credit;
        }
    }
    s.Sql = lines.join(QLatin1Char('\n'));
    return s;
}

TReportStatement TReportRepository::ScheduleRowsStatement(const std::vector<TReportPair> &pairs,
                                                          const QDate &begin, const QDate &end,
                                                          bool withCandidate) const
{
    // The alias must be the one the FROM clause below gives TRANSACT. At least one pair is needed,
    // as the text fills a pair of brackets in the WHERE clause.
    const TReportStatement pairLines = PairLines(pairs, QStringLiteral("T"));
    TReportStatement s;
    QStringList lines;
    // The candidate columns are appended after kRowColumns so that readRow finds the shared
    // columns at the same positions with or without them.
    lines << QString::fromLatin1(kRowColumns) +
                 (withCandidate ? QStringLiteral(", C.NAME, O.OFFICENAME, C.CANDYEAR") : QString())
          << QStringLiteral("FROM TRANSACT T LEFT JOIN NAMELIST N")
          << QStringLiteral("ON T.FILERID=N.FILERID AND T.NAMEID=N.NAMEID");
    // NAMELIST is joined a second time as C, because a transaction's candidate is a different
    // entry from its name N. The office comes from C, so its join must come after. Left joins keep
    // transactions that have no candidate.
    if (withCandidate)
        lines << QStringLiteral("LEFT JOIN NAMELIST C")
              << QStringLiteral("ON C.FILERID=T.FILERID AND C.NAMEID=T.CANDIDATEID")
              << QStringLiteral("LEFT JOIN OFFCODE O ON C.OFFICEID=O.OFFICEID");
    // AND binds tighter than OR, so without the brackets round the pair lines a second pair would
    // escape the filer and date conditions. Rows with a zero amount are left out, and TRANSID
    // settles the order of rows with equal date and name.
    lines << QStringLiteral("WHERE T.FILERID=?") << QStringLiteral("AND (") << pairLines.Sql
          << QStringLiteral(")") << QStringLiteral("AND (T.TRANSDATE >= ?")
          << QStringLiteral("AND T.TRANSDATE < ?)") << QStringLiteral("AND T.AMOUNT <> 0.0")
          << QStringLiteral("ORDER BY T.TRANSDATE, N.NAME, T.TRANSID");
    s.Sql = lines.join(QLatin1Char('\n'));
    // Follows the question marks in the text: filer, pair accounts, then dates. Streaming the pair
    // list adds its elements one by one, not as a single nested value.
    s.Values << m_filerId << pairLines.Values << dayStart(begin) << dayAfter(end);
    return s;
}

// Keeps a bill when its amount less its settlements is not zero. A bill of 100.00 with 60.00 and
// 40.00 settled leaves 0 and is dropped; with only the 60.00 it leaves 40.00 and stays. One
// settled for 110.00 leaves -10.00 and stays too.
TReportStatement TReportRepository::OutstandingBillsStatement(const QDate &end) const
{
    // What settles a bill is summed through the index of the bill it names: its
    // other conditions are written so that no index matches them ("+ 0"), so
    // that the plan is the same whatever the engine knows of the indexes (a plan
    // that reads the committee's rows by date once for every bill takes seconds).
    TReportStatement s;
    // T is the bill and T1 the rows that settle it. COALESCE matters for a bill nobody has paid:
    // its inner sum is null, the difference would be null, and "<> 0" would then drop the bill.
    const QStringList lines{
        QString::fromLatin1(kRowColumns), QStringLiteral("FROM TRANSACT T LEFT JOIN NAMELIST N"),
        QStringLiteral("ON T.FILERID=N.FILERID AND T.NAMEID=N.NAMEID"),
        QStringLiteral("WHERE T.FILERID = ?"),
        QStringLiteral("AND T.DEBITACCOUNTID=? AND T.CREDITACCOUNTID=?"),
        QStringLiteral("AND T.TRANSDATE < ?"),
        // The balance is a sum of doubles: rounded to the four decimals of an amount before
        // it is compared, so that a bill paid in parts is settled whatever the order the
        // engine adds them in.
        QStringLiteral("AND (ROUND(T.AMOUNT - COALESCE((SELECT SUM(T1.AMOUNT) FROM TRANSACT T1"),
        QStringLiteral("  WHERE T1.FILERID = T.FILERID AND T1.MASTERTRANSID = T.TRANSID"),
        QStringLiteral("  AND T1.TRANSDATE + 0 < ?"),
        QStringLiteral("  AND ((T1.DEBITACCOUNTID + 0 = ? AND T1.CREDITACCOUNTID + 0 = ?)"),
        QStringLiteral(
            "    OR (T1.DEBITACCOUNTID + 0 = ? AND T1.CREDITACCOUNTID + 0 = ?))), 0), 4)"),
        QStringLiteral("  <> 0)"), QStringLiteral("ORDER BY N.NAME, T.TRANSDATE, T.TRANSID")};
    s.Sql = lines.join(QLatin1Char('\n'));
    // The end date is bound twice, first for the bill and then for its settlements, so a payment
    // made after the end date leaves the bill outstanding. The last four values are the two
    // settling pairs, 700 to 400 and 100 to 400.
    s.Values << m_filerId << kBills << kAccountsPayable << dayAfter(end) << dayAfter(end)
             << kAccountsPayable << kBills << kBank << kBills;
    return s;
}

// Four sums come from one pass over the rows. With a cycle from January 1 and a period from April
// 1 to June 30, a row of February 10 counts in the second and fourth sums, and one of May 5 in the
// third and fourth.
TReportStatement TReportRepository::PairSumsStatement(const QDate &cycleStart, const QDate &begin,
                                                      const QDate &end) const
{
    TReportStatement s;
    s.Sql =
        QStringLiteral("SELECT DEBITACCOUNTID, CREDITACCOUNTID,\n"
                       "SUM(CASE WHEN TRANSDATE < ? THEN AMOUNT ELSE 0 END),\n"
                       "SUM(CASE WHEN TRANSDATE >= ? AND TRANSDATE < ? THEN AMOUNT ELSE 0 END),\n"
                       "SUM(CASE WHEN TRANSDATE >= ? AND TRANSDATE < ? THEN AMOUNT ELSE 0 END),\n"
                       "SUM(CASE WHEN TRANSDATE >= ? AND TRANSDATE < ? THEN AMOUNT ELSE 0 END)\n"
                       "FROM TRANSACT\n"
                       "WHERE FILERID = ?\n"
                       "AND TRANSDATE >= ? AND TRANSDATE < ?\n"
                       "GROUP BY DEBITACCOUNTID, CREDITACCOUNTID");
    const QDateTime cs = dayStart(cycleStart), b = dayStart(begin), e = dayAfter(end);
    // The WHERE clause applies to all four sums, so rows dated before this day are in none of
    // them, not even the sum before the cycle.
    const QDateTime first = dayStart(QDate(1900, 1, 1));
    // The upper limit is the later of the two dates because the first sum runs up to the cycle
    // start. With an end of June 30, 2023 and a cycle start of January 1, 2024, stopping at July 1
    // would lose the second half of 2023 from it.
    s.Values << cs << cs << b << b << e << cs << e << m_filerId << first << qMax(e, cs);
    return s;
}

// A pair without transactions in the date limits has no element at all, so callers must take a
// missing pair as zero.
std::vector<TReportPairSums> TReportRepository::PairSums(const QDate &cycleStart,
                                                         const QDate &begin, const QDate &end) const
{
    const TReportStatement s = PairSumsStatement(cycleStart, begin, end);
    TRows q = run(m_db, s);
    std::vector<TReportPairSums> sums;
    while (q.next()) {
        TReportPairSums p;
        p.Debit = q.value(0).toInt();
        p.Credit = q.value(1).toInt();
        p.BeforeCycle = moneyOf(q.value(2));
        p.CycleToBegin = moneyOf(q.value(3));
        p.Period = moneyOf(q.value(4));
        p.CycleToEnd = moneyOf(q.value(5));
        sums.push_back(p);
    }
    return sums;
}

// Adds the full amounts of the bills, whatever has been paid on them since;
// BillsSettledSumStatement supplies the part to subtract for the same bills.
TReportStatement TReportRepository::BillsSumStatement(const QDate &from, const QDate &end) const
{
    return {QStringLiteral("select sum(amount)\n"
                           "from transact\n"
                           "where filerid=?\n"
                           "and debitaccountid=? \n"
                           "and creditaccountid=?\n"
                           "and transdate >= ?\n"
                           "and transdate < ?"),
            {m_filerId, kBills, kAccountsPayable, dayStart(from), dayAfter(end)}};
}

// Here t is the settling row and t1 the bill it names. The start date limits only the bill: with a
// start of April 1, a May payment on a March bill is not counted. The conditions on t1 also drop
// settling rows whose bill is not found, although the join is a left join.
TReportStatement TReportRepository::BillsSettledSumStatement(const QDate &from,
                                                             const QDate &end) const
{
    const QDateTime e = dayAfter(end);
    return {QStringLiteral("/* sum the credits and payments */\n"
                           "select sum(t.amount)\n"
                           "from transact t\n"
                           "left join transact t1\n"
                           "on t1.filerid=t.filerid and t1.transid=t.mastertransid\n"
                           "where (t.filerid=?) \n"
                           "  and ((t.debitaccountid=? and t.creditaccountid=?)\n"
                           "    or (t.debitaccountid=? and t.creditaccountid=?))\n"
                           "  and (t.transdate < ?)\n"
                           "  and (t1.debitaccountid=? and t1.creditaccountid=?)\n"
                           "  and (t1.transdate < ?) and (t1.transdate >= ?)"),
            {m_filerId, kBank, kBills, kAccountsPayable, kBills, e, kBills, kAccountsPayable, e,
             dayStart(from)}};
}

Money TReportRepository::BillsSum(const QDate &from, const QDate &end) const
{
    return singleSum(m_db, BillsSumStatement(from, end));
}

Money TReportRepository::BillsSettledSum(const QDate &from, const QDate &end) const
{
    return singleSum(m_db, BillsSettledSumStatement(from, end));
}

// The same flag goes to the statement and to readRow, which keeps the selected columns and the
// columns read in step.
std::vector<TReportSourceRow> TReportRepository::ScheduleRows(const std::vector<TReportPair> &pairs,
                                                              const QDate &begin, const QDate &end,
                                                              bool withCandidate) const
{
    TRows q = run(m_db, ScheduleRowsStatement(pairs, begin, end, withCandidate));
    std::vector<TReportSourceRow> rows;
    while (q.next())
        rows.push_back(readRow(q, withCandidate));
    return rows;
}

// The upper bound is the start of the first day of the period, so that day's transactions are left
// to the period itself and are not counted twice in a running total.
TReportStatement TReportRepository::NameTotalsStatement(const std::vector<TReportPair> &pairs,
                                                        const QDate &cycleStart,
                                                        const QDate &begin) const
{
    const TReportStatement pairLines = PairLines(pairs, QStringLiteral("T"));
    TReportStatement s;
    s.Sql = QStringLiteral("SELECT T.NAMEID, SUM(T.AMOUNT)\n"
                           "FROM TRANSACT T\n"
                           "WHERE T.FILERID=?\n"
                           "AND T.NAMEID IS NOT NULL\n"
                           "AND (\n") +
            pairLines.Sql +
            QStringLiteral("\n)\n"
                           "AND T.TRANSDATE >= ? AND T.TRANSDATE < ?\n"
                           "GROUP BY T.NAMEID");
    s.Values << m_filerId << pairLines.Values << dayStart(cycleStart) << dayStart(begin);
    return s;
}

std::map<int, Money> TReportRepository::NameTotalsBefore(const std::vector<TReportPair> &pairs,
                                                         const QDate &cycleStart,
                                                         const QDate &begin) const
{
    std::map<int, Money> totals;
    // A period that begins on or before the cycle start has nothing earlier in the cycle, so the
    // empty map is returned without a query. A name absent from the map has no earlier total.
    if (begin <= cycleStart)
        return totals;
    const TReportStatement s = NameTotalsStatement(pairs, cycleStart, begin);
    TRows q = run(m_db, s);
    // Plain assignment is enough because GROUP BY returns each name once.
    while (q.next())
        totals[q.value(0).toInt()] = moneyOf(q.value(1));
    return totals;
}

// AMOUNT in these rows is the full amount of the bill, not what is left of it. The settled part
// comes from BillSettlementsByName, matched by TRANSID. The statement selects no candidate
// columns, hence false for readRow.
std::vector<TReportSourceRow> TReportRepository::OutstandingBills(const QDate &end) const
{
    TRows q = run(m_db, OutstandingBillsStatement(end));
    std::vector<TReportSourceRow> rows;
    while (q.next())
        rows.push_back(readRow(q, false));
    return rows;
}

// The begin date is bound twice, splitting each group into what was settled before the period and
// in it, and the last value stops both at the end date. The bill's own date and accounts are not
// tested here; MASTERTRANSID only groups the rows.
TReportStatement TReportRepository::BillSettlementsStatement(const QDate &begin,
                                                             const QDate &end) const
{
    TReportStatement s;
    s.Sql =
        QStringLiteral("SELECT T.MASTERTRANSID, T.NAMEID, T.DEBITACCOUNTID,\n"
                       "SUM(CASE WHEN T.TRANSDATE < ? THEN T.AMOUNT ELSE 0 END),\n"
                       "SUM(CASE WHEN T.TRANSDATE >= ? THEN T.AMOUNT ELSE 0 END)\n"
                       "FROM TRANSACT T\n"
                       "WHERE T.FILERID=?\n"
                       "AND T.CREDITACCOUNTID=? AND (T.DEBITACCOUNTID=? OR T.DEBITACCOUNTID=?)\n"
                       "AND T.MASTERTRANSID IS NOT NULL AND T.NAMEID IS NOT NULL\n"
                       "AND T.TRANSDATE < ?\n"
                       "GROUP BY T.MASTERTRANSID, T.NAMEID, T.DEBITACCOUNTID");
    const QDateTime b = dayStart(begin);
    s.Values << b << b << m_filerId << kBills << kAccountsPayable << kBank << dayAfter(end);
    return s;
}

// The key holds the name on the settling row, so one bill has several entries when different names
// settled it. A bill with no settlements has none.
std::map<std::pair<int, int>, TBillSettlements>
TReportRepository::BillSettlementsByName(const QDate &begin, const QDate &end) const
{
    const TReportStatement s = BillSettlementsStatement(begin, end);
    TRows q = run(m_db, s);
    std::map<std::pair<int, int>, TBillSettlements> settled;
    while (q.next()) {
        // The statement also groups by debit account, so a key can come back in two rows that
        // share this entry. For one key, a 700 row of 10 and 0 and a 100 row of 20 and 15 give
        // PriorCredits 10, PriorPayments 20 and Payments 15.
        TBillSettlements &t = settled[{q.value(0).toInt(), q.value(1).toInt()}];
        const Money prior = moneyOf(q.value(3)), inPeriod = moneyOf(q.value(4));
        // The WHERE clause admits only debit accounts 700 and 100, so the else branch means 100.
        // Another settling account would need its own branch here.
        if (q.value(2).toInt() == kAccountsPayable) {
            t.PriorCredits += prior;
            t.Credits += inPeriod;
        } else {
            t.PriorPayments += prior;
            t.Payments += inPeriod;
        }
    }
    return settled;
}

// The number is looked up together with the filer, so a name held by another filer is not
// returned. The left join still finds a name without an office and leaves OFFICENAME empty.
std::optional<TReportName> TReportRepository::ReadName(int nameId) const
{
    TRows q = run(m_db, {QStringLiteral("SELECT N.NAME, N.ADDRESS1, N.ADDRESS2, N.CITY, "
                                        "N.STATE, N.ZIP, O.OFFICENAME, N.CANDYEAR\n"
                                        "FROM NAMELIST N\n"
                                        "LEFT JOIN OFFCODE O\n"
                                        "ON N.OFFICEID=O.OFFICEID\n"
                                        "WHERE FILERID=? \n"
                                        "AND NAMEID=?"),
                         {m_filerId, nameId}});
    // nullopt tells a missing name apart from one whose columns are blank.
    if (!q.next())
        return std::nullopt;
    TReportName n;
    n.NAME = q.value(0).toString();
    n.ADDRESS1 = q.value(1).toString();
    n.ADDRESS2 = q.value(2).toString();
    n.CITY = q.value(3).toString();
    n.STATE = q.value(4).toString();
    n.ZIP = q.value(5).toString();
    n.OFFICENAME = q.value(6).toString();
    n.CANDYEAR = q.value(7).toString();
    // Built from the three fields just filled, so it must come after them.
    n.ADDRESS3 = FormatCityStateZip(n.CITY, n.STATE, n.ZIP);
    return n;
}
