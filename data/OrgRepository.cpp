/*
 * Describes the columns of ORGS and reads committees from it, either one whole row or the short
 * list for the chooser. Fields() and ChooserSql() need no database and are only handed to callers;
 * Read alone runs a statement, on the connection given to the constructor. Nothing here writes or
 * opens a transaction.
 */
#include "OrgRepository.h"

#include "DbError.h"

#include <QSqlQuery>
#include <QSqlRecord>

const QList<TEditRow::TFieldDef> &TOrgRepository::Fields()
{
    // Each entry gives the name, the text width and the required flag, and width 0 stands at
    // columns without one, such as ids and dates. The widths differ between similar columns:
    // EMAIL, CHEMAIL and TREMAIL take 150 characters, CANDEMAIL and DESIGNEEEMAIL only 50. STATE
    // takes 2 here but 5 in the names table, so a text that fits there may not fit here. The list
    // is built on the first call and shared afterwards, so the returned reference stays valid.
    static const QList<TEditRow::TFieldDef> fields = {
        {"FILERID", 20, true},
        {"COMMITTEETYPEID", 0, true},
        {"NAME", 90, true},
        {"ADDRESS1", 40, true},
        {"ADDRESS2", 40, false},
        {"CITY", 20, true},
        {"STATE", 2, true},
        {"ZIP", 10, true},
        {"MAILADDRESS1", 40, false},
        {"MAILADDRESS2", 40, false},
        {"MAILCITY", 20, false},
        {"MAILSTATE", 2, false},
        {"MAILZIP", 10, false},
        {"PHONE", 14, false},
        {"FAXPHONE", 14, false},
        {"EMAIL", 150, false},
        {"CHNAME", 50, true},
        {"CHADDRESS1", 40, false},
        {"CHADDRESS2", 40, false},
        {"CHCITY", 20, false},
        {"CHSTATE", 2, false},
        {"CHZIP", 10, false},
        {"CHPHONE", 14, false},
        {"CHFAXPHONE", 14, false},
        {"CHOCCUPATION", 50, false},
        {"CHEMPLOYER", 50, false},
        {"TRNAME", 50, true},
        {"TRADDRESS1", 40, false},
        {"TRADDRESS2", 40, false},
        {"TRCITY", 20, false},
        {"TRSTATE", 2, false},
        {"TRZIP", 10, false},
        {"TRPHONE", 14, false},
        {"TRFAXPHONE", 14, false},
        {"TROCCUPATION", 50, false},
        {"TREMPLOYER", 50, false},
        {"CANDNAME", 50, false},
        {"CANDADDRESS1", 40, false},
        {"CANDADDRESS2", 40, false},
        {"CANDCITY", 20, false},
        {"CANDSTATE", 2, false},
        {"CANDZIP", 10, false},
        {"CANDPARTY", 30, false},
        {"CANDOFFICEID", 0, false},
        {"CANDCOUNTYID", 0, false},
        {"CANDINCUMBANT", 1, false},
        {"CANDPHONE", 14, false},
        {"CANDFAXPHONE", 14, false},
        {"CANDEMAIL", 50, false},
        {"CANDOFFICENAME", 30, false},
        {"CANDYEAR", 0, false},
        {"DESIGNEENAME", 50, false},
        {"DESIGNEEADDRESS1", 40, false},
        {"DESIGNEEADDRESS2", 40, false},
        {"DESIGNEECITY", 20, false},
        {"DESIGNEESTATE", 2, false},
        {"DESIGNEEZIP", 10, false},
        {"DESIGNEEPHONE", 14, false},
        {"DESIGNEEFAXPHONE", 14, false},
        {"DESIGNEEEMAIL", 50, false},
        {"SPONSOR", 50, false},
        {"SPONSORADDRESS1", 40, false},
        {"SPONSORCITY", 20, false},
        {"SPONSORSTATE", 2, false},
        {"SPONSORZIP", 10, false},
        {"SPONSORRELATIONSHIP", 40, false},
        {"REG_DATE", 0, false},
        {"AMEND_DATE", 0, false},
        {"ALLOWEXCESS", 1, false},
        {"EXCESS_DATE", 0, false},
        {"OUTOFSTATE", 1, false},
        {"CECAPPLYDATE", 0, false},
        {"CECDATE", 0, false},
        {"NOACTIVITYDATE", 0, false},
        {"LASTREPORTDATE", 0, false},
        {"TRIGGERLEVELPRIMARY", 0, false},
        {"TRIGGERLEVELGENERAL", 0, false},
        {"GENREPORTFLAG", 1, false},
        {"GENREPORTDATE", 0, false},
        {"MODIFIED_DATE", 0, true},
        {"MODIFIED_USER", 20, true},
        {"DELETED", 1, false},
        {"FINANCIALINSTITUTION1", 30, false},
        {"FINANCIALINSTITUTION2", 30, false},
        {"FINANCIALINSTITUTION3", 30, false},
        {"REALLOCATIONFLAG", 1, false},
        {"FORAGAINST", 1, false},
        {"STATUS", 1, false},
        {"TERM_DATE", 0, false},
        {"CHEMAIL", 150, false},
        {"TREMAIL", 150, false},
    };
    return fields;
}

QString TOrgRepository::ChooserSql()
{
    // Without an ORDER BY the database may return the rows in any order, so a caller that needs
    // them sorted has to see to it.
    return QStringLiteral("SELECT FILERID,NAME\nFROM ORGS");
}

QVariantMap TOrgRepository::Read(const QString &filerId)
{
    QSqlQuery q(m_db);
    // The star takes the columns from the table itself, so the result does not depend on Fields().
    // The id is bound as a parameter and never becomes part of the statement's text.
    DbPrepare(q, QStringLiteral("select * from ORGS where FILERID = ?"));
    q.addBindValue(filerId);
    DbExec(q);
    return DbNextRow(q);
}
