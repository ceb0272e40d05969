#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// One account pair of a report schedule: debit (where the money comes from) and
// credit (where it goes); 0 stands for any account.
struct TReportPair
{
    int Debit = 0;
    int Credit = 0;
};

// The sums of one account pair over the ranges the period report needs.
struct TReportPairSums
{
    int Debit = 0;
    int Credit = 0;
    Money BeforeCycle;  // from 01/01/1900 to the day before the cycle start
    Money CycleToBegin; // from the cycle start to the day before the period begins
    Money Period;       // the period, both days included
    Money CycleToEnd;   // from the cycle start to the period's last day
};

// One schedule row as read: the transaction, its name and (for independent
// expenditures) its candidate.
struct TReportSourceRow
{
    int TRANSID = 0;
    QDateTime TRANSDATE;
    Money AMOUNT;
    std::optional<int> NAMEID;
    int DEBITACCOUNTID = 0;
    int CREDITACCOUNTID = 0;
    QString TRANSMEMO;
    QString BENEFIT;
    QString FILERID;
    // NAMELIST columns; empty when the row has no name.
    QString NAME;
    int NAMETYPEID = 0;
    QString ADDRESS1;
    QString ADDRESS2;
    QString CITY;
    QString STATE;
    QString ZIP;
    QString OCCUPATION;
    QString EMPLOYER;
    // The candidate named by CANDIDATEID, with the office sought.
    QString CandidateName;
    QString CandidateOffice;
    QString CandidateYear;
};

// Payments and credits that settle one bill, by the name they carry.
struct TBillSettlements
{
    Money PriorCredits;  // 700 -> 400 before the period
    Money PriorPayments; // 100 -> 400 before the period
    Money Credits;       // 700 -> 400 in the period
    Money Payments;      // 100 -> 400 in the period
};

// A statement and its values, as built for one schedule.
struct TReportStatement
{
    QString Sql;
    QVariantList Values;
};

// One NAMELIST row with its office name and city line.
struct TReportName
{
    QString NAME;
    QString ADDRESS1;
    QString ADDRESS2;
    QString CITY;
    QString STATE;
    QString ZIP;
    QString OFFICENAME;
    QString CANDYEAR;
    QString ADDRESS3; // FormatCityStateZip of CITY, STATE, ZIP
};

// The statements of the period report: account sums, the outstanding debts, the
// rows of a schedule, the running totals of its names and the outstanding bills.
// Every value goes in bound; dates are days, a range runs from its first day up
// to the day after its last. Database errors throw TDbError.
class TReportRepository
{
public:
    TReportRepository(const QSqlDatabase &db, const QString &filerId) : m_db(db), m_filerId(filerId)
    {}

    // The pair lines of a schedule's selection ("(T.DEBITACCOUNTID=? AND
    // T.CREDITACCOUNTID=?)", "OR", ...) with their values, columns of alias.
    static TReportStatement PairLines(const std::vector<TReportPair> &pairs, const QString &alias);
    // The row statement of a schedule (not the outstanding debts).
    TReportStatement ScheduleRowsStatement(const std::vector<TReportPair> &pairs,
                                           const QDate &begin, const QDate &end,
                                           bool withCandidate) const;
    // The outstanding bills statement (bills up to the end date not yet settled).
    TReportStatement OutstandingBillsStatement(const QDate &end) const;
    // The statements behind the reads below, for whoever runs them bare.
    TReportStatement PairSumsStatement(const QDate &cycleStart, const QDate &begin,
                                       const QDate &end) const;
    TReportStatement BillsSumStatement(const QDate &from, const QDate &end) const;
    TReportStatement BillsSettledSumStatement(const QDate &from, const QDate &end) const;
    TReportStatement NameTotalsStatement(const std::vector<TReportPair> &pairs,
                                         const QDate &cycleStart, const QDate &begin) const;
    TReportStatement BillSettlementsStatement(const QDate &begin, const QDate &end) const;

    // Sums of every account pair the committee has used up to the end date.
    std::vector<TReportPairSums> PairSums(const QDate &cycleStart, const QDate &begin,
                                          const QDate &end) const;
    // Bills (400 -> 700) dated from `from` up to the end date, and the credits and
    // payments before the end date that settle them.
    Money BillsSum(const QDate &from, const QDate &end) const;
    Money BillsSettledSum(const QDate &from, const QDate &end) const;

    // The rows of a schedule in the period, ordered by date, name, TRANSID.
    std::vector<TReportSourceRow> ScheduleRows(const std::vector<TReportPair> &pairs,
                                               const QDate &begin, const QDate &end,
                                               bool withCandidate) const;
    // The totals by NAMEID of the schedule's transactions from the cycle start to
    // the day before the period begins (rows without a name are left out).
    std::map<int, Money> NameTotalsBefore(const std::vector<TReportPair> &pairs,
                                          const QDate &cycleStart, const QDate &begin) const;
    // The bills still outstanding at the end date, by name, date and TRANSID.
    std::vector<TReportSourceRow> OutstandingBills(const QDate &end) const;
    // What settles each bill up to the end date, keyed by the bill's TRANSID and
    // the settling row's NAMEID.
    std::map<std::pair<int, int>, TBillSettlements> BillSettlementsByName(const QDate &begin,
                                                                          const QDate &end) const;

    // One name of the committee with its office name; nullopt when there is none.
    std::optional<TReportName> ReadName(int nameId) const;

private:
    QSqlDatabase m_db;
    QString m_filerId;
};
