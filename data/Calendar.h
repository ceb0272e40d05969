#pragma once
#include "DataPart.h"
#include "Money.h"
#include "TypeCodes.h"

#include <QDateTime>

class TLookups;

// Candidate, exploratory and recall-candidate committees: their election cycle
// looks back a term.
inline bool IsCandidateCommitteeType(int committeeTypeId)
{
    return committeeTypeId == TCommitteeType::Candidate ||
           committeeTypeId == TCommitteeType::RecallCandidate ||
           committeeTypeId == TCommitteeType::Exploratory;
}

// The filing calendar: periods, cycles, the election cycle of the open committee
// and account sums over a range of days.
class TCalendar : public TDataPart
{
public:
    TCalendar(const TDataContext &context, const TLookups &lookups)
        : TDataPart(context), m_lookups(lookups)
    {}

    void GetPeriodForDate(const QDateTime &date, int &cycle, int &periodId) const;
    bool IsDateInCurrentPeriod(const QDateTime &date) const;
    // First and last day of a cycle; the zero date when the cycle has no periods.
    QDateTime GetCycleBeginDate(int cycle) const;
    QDateTime GetCycleEndDate(int cycle) const;
    // The election cycle of the open committee (candidate committees look back a term).
    QDateTime GetElectionCycleBegin(int cycle) const;
    QDateTime GetElectionCycleEnd(int cycle) const;
    // The election cycle as whole days, in one read: its first day (the time of day
    // dropped) and the day after its last, as GetElectionCycleBegin and
    // GetElectionCycleEnd give them.
    void GetElectionCycleRange(int cycle, QDateTime &begin, QDateTime &endExclusive) const;
    // The earliest cycle the calendar holds; 0 when it is empty.
    int EarliestCycle() const;
    // The statement of the period list the selection windows show: every
    // column of PERIODS, by cycle and period when ordered.
    static QString PeriodListSql(bool ordered);
    // Sum of the committee's transactions of a pair (0 = any account) over
    // [fromDate, toDate + 1 day); the time of day of both dates is dropped.
    Money SumTransactions(const QString &filerId, int debitAccountId, int creditAccountId,
                          const QDateTime &fromDate, const QDateTime &toDate) const;

private:
    // The cycle whose first day opens the election cycle of the open committee.
    int ElectionCycleStart(int cycle) const;

    const TLookups &m_lookups;
};
