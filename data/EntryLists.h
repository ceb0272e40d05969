#pragma once
#include <QSqlDatabase>
#include <QString>

class TRecordSet;

// The lists the transaction windows choose from, set up on a record set (not opened).
namespace EntryLists {

// Every name of a committee with its type: NAMEID, NAME, NAMETYPEID, NAMETYPE; by name.
void SetupNames(TRecordSet &set, const QSqlDatabase &db, const QString &filerId);
// The committee's qualifying solicitors (name type 8): NAMEID, NAME; by name.
void SetupSolicitors(TRecordSet &set, const QSqlDatabase &db, const QString &filerId);
// The chart of accounts: every column of ACCOUNTS, by account name.
void SetupAccounts(TRecordSet &set, const QSqlDatabase &db);

} // namespace EntryLists
