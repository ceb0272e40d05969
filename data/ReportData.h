#pragma once
#include "Money.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

class QObject;
class TLookups;
class TRecordSet;

// What the printed reports read from the database beyond the report figures:
// the committee row of the forms and the account sums of the accounts list.
namespace TlvReportData {

// The committee's ORGS row joined with its type's description, the office
// sought and the candidate's county, with the address lines the forms print
// (Address3, Address, AddressML and their mailing, chairman, treasurer and
// candidate forms; an address only with its line 1) and CandOfficeName. Read at
// once (throws TDbError); empty when there is no such committee.
TRecordSet *OpenCommitteeRow(QSqlDatabase &db, const QString &filerId, const TLookups &lookups,
                             QObject *parent);
// The address block of a row: line 1, line 2 when not empty, the city line;
// CR LF between; empty without line 1.
QString AddressLines(const QString &line1, const QString &line2, const QString &cityLine);
// "Address, line 2, city line"; empty without line 1.
QString AddressText(const QString &line1, const QString &line2, const QString &cityLine);

// The chart of accounts with each account's type ("select * from accounts
// left join accttype ..."), ordered by account number.
QString AccountsSQL();

// Every account's sum of the committee's transactions on one side, over all dates.
struct TAccountTotals
{
    QHash<int, Money> credit; // by CREDITACCOUNTID
    QHash<int, Money> debit;  // by DEBITACCOUNTID
};
// The two grouped sums (throws TDbError).
TAccountTotals ReadAccountTotals(QSqlDatabase &db, const QString &filerId);

} // namespace TlvReportData
