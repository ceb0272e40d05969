// The filing calendar: periods, cycles, the election cycle and account sums.
#include "DataModule.h"
#include "DateUtil.h"
#include "DbError.h"

#include <QSqlQuery>

// Both results stay 0 when no period covers the date. Where periods overlap, the earliest
// BEGINDATE wins, then the lowest cycle, then the lowest period id, because only the first row is
// read.
void TCalendar::GetPeriodForDate(const QDateTime &date, int &cycle, int &periodId) const
{
    cycle = 0;
    periodId = 0;
    QSqlQuery q(m_db);
    DbPrepare(q, QStringLiteral("select cycle, periodid\nfrom Periods\nwhere ? >= BEGINDATE\n"
                                "  and ? < ENDDATE + 1\nORDER BY BEGINDATE, CYCLE, PERIODID"));
    // The time of day is dropped before the comparison, and the query tests against ENDDATE + 1,
    // so a period's last day still belongs to it.
    const QDateTime day = TlvDate::startOf(date.date());
    q.addBindValue(day);
    q.addBindValue(day);
    DbExec(q);
    if (q.next()) {
        cycle = q.value(0).toInt();
        periodId = q.value(1).toInt();
    }
}

bool TCalendar::IsDateInCurrentPeriod(const QDateTime &date) const
{
    if (m_opt->DisablePeriodCheck)
        return true;
    int cycle = 0, period = 0;
    GetPeriodForDate(date, cycle, period);
    // A date outside the periods arrives here as 0 and 0, so it passes only if the options hold 0
    // for both.
    return cycle == m_opt->CurrentCycle && period == m_opt->CurrentPeriod;
}

// The statement must take one parameter, the cycle. A min or max over no rows still returns a row,
// holding null, so the null test is what turns an unknown cycle into the zero date.
static QDateTime cycleBound(QSqlDatabase &db, const char *sql, int cycle)
{
    QSqlQuery q(db);
    DbPrepare(q, QString::fromLatin1(sql));
    q.addBindValue(cycle);
    DbExec(q);
    if (q.next() && !q.value(0).isNull())
        return q.value(0).toDateTime();
    return TlvDate::zeroDateTime();
}

QDateTime TCalendar::GetCycleBeginDate(int cycle) const
{
    return cycleBound(m_db, "select min(begindate) from periods where cycle = ?", cycle);
}

QDateTime TCalendar::GetCycleEndDate(int cycle) const
{
    return cycleBound(m_db, "select max(enddate) from periods where cycle = ?", cycle);
}

// A committee that is not a candidate's gets the cycle back unchanged. A candidate without a year
// is taken to run in the cycle asked for.
int TCalendar::ElectionCycleStart(int cycle) const
{
    const int type = org()->FieldByName(QStringLiteral("COMMITTEETYPEID")).toInt();
    if (!IsCandidateCommitteeType(type))
        return cycle;
    const QVariant candYear = org()->FieldByName(QStringLiteral("CANDYEAR"));
    const int y = candYear.isNull() ? cycle : candYear.toInt();
    const QVariant office = org()->FieldByName(QStringLiteral("CANDOFFICEID"));
    int term = office.isNull() ? 0 : m_lookups.GetOfficeTerm(office.toInt());
    // The loop below steps back by the term, so a term of 0 would never end it.
    if (term < 1)
        term = 2;
    // An odd year is first rounded down to even. With year 2024 and term 6 the start is 2020; for
    // cycle 2018 the loop steps back once, to 2014.
    int d = (y / 2) * 2 - term + 2;
    while (d > cycle)
        d -= term;
    return d;
}

QDateTime TCalendar::GetElectionCycleBegin(int cycle) const
{
    return GetCycleBeginDate(ElectionCycleStart(cycle));
}

QDateTime TCalendar::GetElectionCycleEnd(int cycle) const
{
    return GetCycleEndDate(cycle);
}

void TCalendar::GetElectionCycleRange(int cycle, QDateTime &begin, QDateTime &endExclusive) const
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, QStringLiteral("select (select min(begindate) from periods where cycle = ?),\n"
                                "(select max(enddate) from periods where cycle = ?)\n"
                                "from RDB$DATABASE"));
    // The placeholders are positional: the begin date comes from the election cycle's first cycle,
    // the end date from the cycle passed in.
    q.addBindValue(ElectionCycleStart(cycle));
    q.addBindValue(cycle);
    DbExec(q);
    QDateTime first = TlvDate::zeroDateTime();
    QDateTime last = TlvDate::zeroDateTime();
    if (q.next()) {
        if (!q.value(0).isNull())
            first = q.value(0).toDateTime();
        if (!q.value(1).isNull())
            last = q.value(1).toDateTime();
    }
    q.finish();
    begin = TlvDate::startOf(first.date());
    endExclusive = TlvDate::rangeEnd(last.date());
}

// An account id of 0 leaves that side unrestricted. The whole of toDate's day counts.
Money TCalendar::SumTransactions(const QString &filerId, int debitAccountId, int creditAccountId,
                                 const QDateTime &fromDate, const QDateTime &toDate) const
{
    QString sql = QStringLiteral("Select sum(Amount) From Transact\nWhere FilerId = ?");
    QVariantList values{filerId};
    if (debitAccountId != 0) {
        sql += QStringLiteral("\nand DebitAccountId = ?");
        values << debitAccountId;
    }
    if (creditAccountId != 0) {
        sql += QStringLiteral("\nand CreditAccountId = ?");
        values << creditAccountId;
    }
    sql += QStringLiteral("\nand TransDate >= ?\nand TransDate < ?");
    // Values must be appended in the order their placeholders enter the statement.
    values << TlvDate::startOf(fromDate.date()) << TlvDate::rangeEnd(toDate.date());
    QSqlQuery q(m_db);
    DbPrepare(q, sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    DbExec(q);
    // The sum over no rows is null, which gives zero money.
    if (q.next() && !q.value(0).isNull())
        return Money::fromDouble(q.value(0).toDouble());
    return Money();
}

int TCalendar::EarliestCycle() const
{
    QSqlQuery q(m_db);
    DbPrepare(q, QStringLiteral("SELECT MIN(CYCLE) FROM PERIODS"));
    DbExec(q);
    // An empty table yields a null minimum, which toInt() turns into 0.
    return q.next() ? q.value(0).toInt() : 0;
}

QString TCalendar::PeriodListSql(bool ordered)
{
    return ordered ? QStringLiteral("SELECT * FROM PERIODS\nORDER BY CYCLE, PERIODID")
                   : QStringLiteral("SELECT * FROM PERIODS");
}
