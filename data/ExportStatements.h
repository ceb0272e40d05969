#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

class TFbRows;

// The statements of the export files: each export is one statement with bound
// values, its rows read at once (the writer counts them for its progress).
// Failures throw TDbError with the database's message.
namespace TlvExportData {

struct TRows
{
    QStringList fields; // upper case, as the statement names them
    QList<QVariantList> rows;

    int FieldIndex(const QString &name) const;
};

// One statement and its values, in the order of its "?".
struct TStatement
{
    QString sql;
    QVariantList values;
};

// The statement's rows read at once.
TRows ReadStatement(const QSqlDatabase &db, const TStatement &statement);

// The statement run straight through the client library on the connection's own
// attachment, for a writer that takes each row as it comes; fields gets the column
// names as TRows names them. None when the connection cannot give it (see
// TFbRows::Open): ReadStatement then.
std::unique_ptr<TFbRows> OpenRows(const QSqlDatabase &db, const TStatement &statement,
                                  QStringList &fields);

// Every name of the committee, ordered by NAME.
TStatement NamesExportStatement(const QString &filerId);
TRows ReadNamesExport(const QSqlDatabase &db, const QString &filerId);

// Every name of the committee with a contribution (210 or 220 -> 100) or a
// refund (100 -> 210 or 220) dated in [from, toExclusive): its columns, then
// CONTRIBUTION (contributions less refunds) and LASTDATE (latest contribution;
// null when there is only a refund). Ordered by NAME.
TStatement ContributorsExportStatement(const QString &filerId, const QDateTime &from,
                                       const QDateTime &toExclusive);
TRows ReadContributorsExport(const QSqlDatabase &db, const QString &filerId, const QDateTime &from,
                             const QDateTime &toExclusive);

// The committee's $5 qualifying contributions (debit -> credit, amount not 0)
// dated in [from, toExclusive), with the contributor, the contributor's county
// and the solicitor. Ordered by county, contributor, date, TRANSID.
TStatement CCECExportStatement(const QString &filerId, const QDateTime &from,
                               const QDateTime &toExclusive, int debitAccountId = 800,
                               int creditAccountId = 820);
TRows ReadCCECExport(const QSqlDatabase &db, const QString &filerId, const QDateTime &from,
                     const QDateTime &toExclusive, int debitAccountId = 800,
                     int creditAccountId = 820);

// What the filter window chooses. Texts are patterns ("%" any run of characters,
// nothing else special), already upper case; empty texts choose nothing.
struct TFilterCriteria
{
    QString city, state, zip, affiliation, occupation, employer;
    QString minimum, maximum; // numbers with "." decimals; Maximum only without Minimum
    QString event;
    std::optional<QDate> dateFrom, dateTo;       // TRANSDATE, both days included
    std::optional<QDate> enteredFrom, enteredTo; // TRANSTS, both days included
    QStringList sortFields;                      // among SortableFields(), in order; empty: NAME
};

// The columns the filtered export may be sorted by.
const QStringList &SortableFields();

// A typed pattern as a LIKE pattern with the escape character "\": "%" stays a
// wildcard, "_" and "\" are taken literally.
QString LikePattern(const QString &typed);

// Why the criteria cannot be used, naming the field: a text longer than its column
// or with a character the column cannot hold (TextCheck), a Minimum or Maximum that
// is not a number or not an amount (nan, inf, beyond the money range). Empty when
// they can.
QString CheckFilterCriteria(const TFilterCriteria &criteria);

// One row per name of the committee with contributions (210 or 500 -> 100) that
// the criteria choose, CONTRIBUTION the sum of their amounts; the text and
// contribution criteria choose names, Event and the date ranges choose the
// contributions summed. Throws std::invalid_argument with the reason when the
// criteria cannot be used (CheckFilterCriteria).
TStatement FilteredExportStatement(const QString &filerId, const TFilterCriteria &criteria);
TRows ReadFilteredExport(const QSqlDatabase &db, const QString &filerId,
                         const TFilterCriteria &criteria);

} // namespace TlvExportData
