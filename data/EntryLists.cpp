/*
 * Gives a record set its connection, key, SQL and parameters for a choice list and leaves opening
 * it to the caller. Both name lists bind filerId to their single question mark; the accounts list
 * takes no parameter.
 */
#include "EntryLists.h"

#include "RecordSet.h"

namespace EntryLists {

void SetupNames(TRecordSet &set, const QSqlDatabase &db, const QString &filerId)
{
    set.SetConnection(db);
    set.SetKeyFields({QStringLiteral("NAMEID")});
    // The left join keeps names whose type is null or not in NAMETYPE; their NAMETYPE comes back
    // null.
    set.SetSQL(QStringLiteral("select N.NAMEID, N.NAME, N.NAMETYPEID, NT.NAMETYPE\n"
                              "from NAMELIST N left join NAMETYPE NT on N.NAMETYPEID = "
                              "NT.NAMETYPEID\n"
                              "where N.FILERID = ?\n"
                              "order by N.NAME"));
    set.SetParams({filerId});
}

void SetupSolicitors(TRecordSet &set, const QSqlDatabase &db, const QString &filerId)
{
    set.SetConnection(db);
    set.SetKeyFields({QStringLiteral("NAMEID")});
    set.SetSQL(QStringLiteral("select NAMEID, NAME\nfrom NAMELIST N\nwhere FILERID = ?\n"
                              "and NAMETYPEID = 8\norder by NAME"));
    set.SetParams({filerId});
}

void SetupAccounts(TRecordSet &set, const QSqlDatabase &db)
{
    set.SetConnection(db);
    set.SetKeyFields({QStringLiteral("ACCOUNTID")});
    set.SetSQL(QStringLiteral("select *\nfrom ACCOUNTS\norder by ACCOUNTNAME"));
}

} // namespace EntryLists
