/*
 * Builds the SQL of the contributor exports and reads the results into memory. Each Read function
 * hands a built statement to ReadStatement, which goes through TFbRows when that can be opened and
 * through QSqlQuery otherwise. The values of a TStatement stand in the order of the question marks
 * in its SQL, so a condition and its value must be moved together. Filter criteria pass
 * CheckFilterCriteria before a statement is made from them.
 */
#include "ExportStatements.h"

#include "DbError.h"
#include "FbRows.h"
#include "LogFile.h"
#include "Money.h"
#include "TextCheck.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <stdexcept>

namespace TlvExportData {

// Returns the first match when a name occurs twice, and -1 when there is none, which callers must
// test before indexing a row.
int TRows::FieldIndex(const QString &name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// The name columns every contributor export carries, in table order.
const char NameColumns[] = "N.NAMETYPEID, N.NAME, N.ADDRESS1, N.ADDRESS2, N.CITY, N.STATE, "
                           "N.ZIP, N.PHONE, N.OCCUPATION, N.EMPLOYER, N.PACID, N.FAXPHONE, "
                           "N.EMAIL, N.USER1, N.USER2, N.USER3, N.USER4, N.AFFILIATION";

QDateTime dayStart(const QDate &date)
{
    return QDateTime(date, QTime(0, 0));
}

// The number typed, or the reason it is not one (empty when it is).
double parseAmount(const QString &text, const char *label, QString *refusal)
{
    bool ok = false;
    // The C locale makes the decimal sign a point whatever the user's settings: " 12.50 " reads as
    // 12.5.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !Money::isAmount(value)) {
        *refusal = QStringLiteral("%1 \"%2\" is not a valid number.")
                       .arg(QLatin1String(label), TLogFile::OneLine(text));
        // This 0 is only a filler; the refusal text is what tells a failed parse from a number.
        return 0;
    }
    return value;
}

// A text criterion: the window's field, the column it is compared with (as the
// statement writes it) and that column's width.
struct TTextCriterion
{
    // A pointer to member lets one table drive both the check and the statement, so the two cannot
    // cover different fields.
    const QString TFilterCriteria::*input;
    const char *label;
    const char *column;
    int width;
};
// The order here is the order in which refusals are reported and conditions are added. Where the
// column is wrapped in UPPER, the criterion must arrive in upper case to match, since nothing here
// changes its case.
const TTextCriterion TextCriteria[] = {
    {&TFilterCriteria::city, "City", "UPPER(N.CITY)", 20},
    {&TFilterCriteria::state, "State", "UPPER(N.STATE)", 5},
    {&TFilterCriteria::zip, "Zip", "N.ZIP", 10},
    {&TFilterCriteria::affiliation, "Affiliation", "UPPER(N.AFFILIATION)", 15},
    {&TFilterCriteria::occupation, "Occupation", "UPPER(N.OCCUPATION)", 50},
    {&TFilterCriteria::employer, "Employer", "UPPER(N.EMPLOYER)", 50},
    {&TFilterCriteria::event, "Event", "UPPER(T.EVENTCODE)", 10},
};

} // namespace

std::unique_ptr<TFbRows> OpenRows(const QSqlDatabase &db, const TStatement &statement,
                                  QStringList &fields)
{
    std::unique_ptr<TFbRows> direct = TFbRows::Open(db);
    // Null tells the caller to use another way to read; fields is then left as it was.
    if (!direct)
        return nullptr;
    direct->Execute(statement.sql, statement.values);
    fields.clear();
    const int count = direct->ColumnCount();
    // Cleaned and upper-cased so that callers find the same names whichever way the rows are read.
    for (int i = 0; i < count; ++i)
        fields << direct->ColumnName(i).simplified().toUpper();
    return direct;
}

TRows ReadStatement(const QSqlDatabase &db, const TStatement &statement)
{
    TRows out;
    // When OpenRows gives null, out.fields is still empty, so the code below can append to it.
    if (const std::unique_ptr<TFbRows> direct = OpenRows(db, statement, out.fields)) {
        const int count = direct->ColumnCount();
        while (direct->Next()) {
            QVariantList row;
            row.reserve(count);
            for (int i = 0; i < count; ++i)
                row << direct->Value(i);
            out.rows << std::move(row);
        }
        return out;
    }
    QSqlQuery q(db);
    // Rows are copied into out as they pass, so the query need not keep them for going back.
    q.setForwardOnly(true);
    DbPrepare(q, statement.sql);
    // Values are bound by position, the first to the first question mark.
    for (const QVariant &v : statement.values)
        q.addBindValue(v);
    DbExec(q);
    const QSqlRecord record = q.record();
    const int count = record.count();
    for (int i = 0; i < count; ++i)
        out.fields << record.fieldName(i).toUpper();
    while (q.next()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row << q.value(i);
        out.rows << std::move(row);
    }
    return out;
}

QString CheckFilterCriteria(const TFilterCriteria &criteria)
{
    for (const TTextCriterion &c : TextCriteria) {
        const QString &text = criteria.*(c.input);
        if (text.isEmpty())
            continue;
        const TextCheck::TChecked checked = TextCheck::Check(text, QLatin1String(c.label), c.width);
        // The first refusal ends the check, so the user is told of one field at a time.
        if (!checked.Ok())
            return checked.refusal;
    }
    QString refusal;
    // A maximum is looked at only when the minimum is blank, the same choice
    // FilteredExportStatement makes for its HAVING. With minimum "10" and maximum "abc" the result
    // is empty, because the maximum takes no part.
    if (!criteria.minimum.trimmed().isEmpty())
        parseAmount(criteria.minimum, "Minimum", &refusal);
    else if (!criteria.maximum.trimmed().isEmpty())
        parseAmount(criteria.maximum, "Maximum", &refusal);
    return refusal;
}

TStatement NamesExportStatement(const QString &filerId)
{
    // NAMEID settles the order of equal names, so repeated exports list them alike.
    return {QStringLiteral("SELECT ") + QLatin1String(NameColumns) +
                QStringLiteral(" FROM NAMELIST N WHERE N.FILERID = ? "
                               "ORDER BY N.NAME, N.NAMEID"),
            {filerId}};
}

TRows ReadNamesExport(const QSqlDatabase &db, const QString &filerId)
{
    return ReadStatement(db, NamesExportStatement(filerId));
}

// Credits to account 100 add and debits to it subtract: contributions of 50 and 30 with a refund
// of 20 give 60. The CASE for LASTDATE has no ELSE, so refunds yield null, which MAX skips; a name
// with refunds alone gets a negative total and a null date.
TStatement ContributorsExportStatement(const QString &filerId, const QDateTime &from,
                                       const QDateTime &toExclusive)
{
    // One pass over the window's contributions and refunds, grouped by name.
    const QString sql =
        QStringLiteral("SELECT ") + QLatin1String(NameColumns) +
        QStringLiteral(", S.CONTRIBUTION, S.LASTDATE FROM ("
                       "SELECT T.NAMEID, "
                       "SUM(CASE WHEN T.CREDITACCOUNTID = 100 THEN T.AMOUNT ELSE 0 END) - "
                       "SUM(CASE WHEN T.DEBITACCOUNTID = 100 THEN T.AMOUNT ELSE 0 END) "
                       "AS CONTRIBUTION, "
                       "MAX(CASE WHEN T.CREDITACCOUNTID = 100 THEN T.TRANSDATE END) AS LASTDATE "
                       "FROM TRANSACT T WHERE T.FILERID = ? "
                       "AND ((T.DEBITACCOUNTID IN (210, 220) AND T.CREDITACCOUNTID = 100) OR "
                       "(T.DEBITACCOUNTID = 100 AND T.CREDITACCOUNTID IN (210, 220))) "
                       "AND T.TRANSDATE >= ? AND T.TRANSDATE < ? GROUP BY T.NAMEID) S "
                       "JOIN NAMELIST N ON N.FILERID = ? AND N.NAMEID = S.NAMEID "
                       "ORDER BY N.NAME, N.NAMEID");
    // filerId is bound twice, for the inner query and for the join to NAMELIST after the dates.
    return {sql, {filerId, from, toExclusive, filerId}};
}

TRows ReadContributorsExport(const QSqlDatabase &db, const QString &filerId, const QDateTime &from,
                             const QDateTime &toExclusive)
{
    return ReadStatement(db, ContributorsExportStatement(filerId, from, toExclusive));
}

TStatement CCECExportStatement(const QString &filerId, const QDateTime &from,
                               const QDateTime &toExclusive, int debitAccountId,
                               int creditAccountId)
{
    // Left joins keep a transaction that has no name, county or solicitor, with nulls in those
    // columns. NAMELIST is joined twice, as contributor and as solicitor, so the solicitor's
    // columns need aliases to stay distinct. Transactions of amount zero are left out.
    const QString sql = QStringLiteral(
        "SELECT N.NAME, N.ADDRESS1, N.ADDRESS2, N.CITY, N.STATE, N.ZIP, T.TRANSDATE, "
        "T.RECEIPTNO, C.COUNTYNAME, T.DEPOSITBATCH, S.NAME AS SOLICITOR, "
        "S.ADDRESS1 AS SOLADDRESS1, S.ADDRESS2 AS SOLADDRESS2, S.CITY AS SOLCITY, "
        "S.STATE AS SOLSTATE, S.ZIP AS SOLZIP "
        "FROM TRANSACT T "
        "LEFT JOIN NAMELIST N ON N.FILERID = T.FILERID AND N.NAMEID = T.NAMEID "
        "LEFT JOIN COUNTIES C ON C.COUNTYID = N.COUNTYID "
        "LEFT JOIN NAMELIST S ON S.FILERID = T.FILERID AND S.NAMEID = T.CECSOLICITORNAMEID "
        "WHERE T.FILERID = ? AND T.DEBITACCOUNTID = ? AND T.CREDITACCOUNTID = ? "
        "AND T.AMOUNT <> 0 AND T.TRANSDATE >= ? AND T.TRANSDATE < ? "
        "ORDER BY C.COUNTYNAME, N.NAME, T.TRANSDATE, T.TRANSID");
    // The account numbers come before the dates here, unlike in the argument list, because the SQL
    // tests them first.
    return {sql, {filerId, debitAccountId, creditAccountId, from, toExclusive}};
}

TRows ReadCCECExport(const QSqlDatabase &db, const QString &filerId, const QDateTime &from,
                     const QDateTime &toExclusive, int debitAccountId, int creditAccountId)
{
    return ReadStatement(
        db, CCECExportStatement(filerId, from, toExclusive, debitAccountId, creditAccountId));
}

// These names are put into the ORDER BY text, where values cannot be bound, so this list limits
// what can get there. A new entry must be a text column of NAMELIST, or be handled apart as
// CONTRIBUTION is.
const QStringList &SortableFields()
{
    static const QStringList fields = {QStringLiteral("NAME"), QStringLiteral("CITY"),
                                       QStringLiteral("ZIP"), QStringLiteral("CONTRIBUTION"),
                                       QStringLiteral("AFFILIATION")};
    return fields;
}

// Makes an underscore literal and leaves the percent sign as a wildcard: "A_B%" becomes "A\_B%"
// and finds values starting with "A_B". Without a percent sign the whole value must match.
QString LikePattern(const QString &typed)
{
    QString out;
    out.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        // The backslash is the escape character named in the statement, so a typed one has to be
        // doubled.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

TStatement FilteredExportStatement(const QString &filerId, const TFilterCriteria &criteria)
{
    // Conditions and values are gathered side by side: each step that adds a question mark adds
    // its value at once.
    QStringList where;
    QVariantList values{filerId};
    where << QStringLiteral("N.FILERID = ?")
          << QStringLiteral("T.CREDITACCOUNTID = 100 AND T.DEBITACCOUNTID IN (210, 500)");

    // Checked before any criterion is used, so a refused one throws and no statement is returned.
    if (const QString refusal = CheckFilterCriteria(criteria); !refusal.isEmpty())
        throw std::invalid_argument(refusal.toStdString());

    // Text criteria: the column (upper-cased where the window says so) against a pattern.
    for (const TTextCriterion &c : TextCriteria) {
        const QString &text = criteria.*(c.input);
        // An empty criterion adds no condition, so rows with a null in that column stay in.
        if (text.isEmpty())
            continue;
        where << QLatin1String(c.column) + QStringLiteral(" LIKE ? ESCAPE '\\'");
        values << LikePattern(text);
    }

    // Date criteria: from the first day on, before the day after the last.
    struct TDateCriterion
    {
        const std::optional<QDate> TFilterCriteria::*input;
        const char *condition;
        // Days added to the chosen date before it is turned into midnight.
        int addDays;
    };
    static const TDateCriterion dateCriteria[] = {
        {&TFilterCriteria::dateFrom, "T.TRANSDATE >= ?", 0},
        {&TFilterCriteria::dateTo, "T.TRANSDATE < ?", 1},
        {&TFilterCriteria::enteredFrom, "T.TRANSTS >= ?", 0},
        {&TFilterCriteria::enteredTo, "T.TRANSTS < ?", 1},
    };
    for (const TDateCriterion &c : dateCriteria) {
        const std::optional<QDate> &date = criteria.*(c.input);
        if (!date)
            continue;
        where << QLatin1String(c.condition);
        // A last day of 31 March becomes "before 1 April 00:00", so a transaction at 15:00 on 31
        // March is still included.
        values << dayStart(date->addDays(c.addDays));
    }

    // The total is a sum of doubles: it and the bound are both taken to the four decimals
    // of an amount, so that a total equal to the bound, made of parts, meets it.
    QString having;
    QString refusal; // none: the criteria were checked above
    // HAVING follows WHERE in the SQL, so its value must be appended after those of all the
    // conditions above.
    if (!criteria.minimum.trimmed().isEmpty()) {
        having = QStringLiteral(" HAVING ROUND(SUM(T.AMOUNT), 4) >= ?");
        // For example, 0.1 + 0.2 as doubles is slightly more than 0.3; rounded to four decimals it
        // equals a bound of 0.3.
        values << Money::fromDouble(parseAmount(criteria.minimum, "Minimum", &refusal)).toDouble();
    } else if (!criteria.maximum.trimmed().isEmpty()) {
        having = QStringLiteral(" HAVING ROUND(SUM(T.AMOUNT), 4) <= ?");
        values << Money::fromDouble(parseAmount(criteria.maximum, "Maximum", &refusal)).toDouble();
    }

    QStringList order;
    for (const QString &field : criteria.sortFields) {
        // The match is exact, including case; a field not in the list is skipped without an error.
        const int i = SortableFields().indexOf(field);
        if (i < 0)
            continue;
        // Text sorts without regard to case, as the program's lists do.
        order << (field == QLatin1String("CONTRIBUTION")
                      ? QStringLiteral("CONTRIBUTION")
                      : QStringLiteral("UPPER(N.") + field + QLatin1Char(')'));
    }
    // Reached when no sort field was given or none was accepted.
    if (order.isEmpty())
        order << QStringLiteral("UPPER(N.NAME)");
    // The unique last key keeps contributors with equal sort values in a fixed order.
    order << QStringLiteral("N.NAMEID");

    // NameColumns serves both SELECT and GROUP BY, since each selected column that is not a sum
    // must be grouped; a column added there reaches both. NAMEID comes after the total in the
    // result, and grouping by it keeps two people with the same name and address apart.
    const QString sql = QStringLiteral("SELECT ") + QLatin1String(NameColumns) +
                        QStringLiteral(", SUM(T.AMOUNT) AS CONTRIBUTION, N.NAMEID "
                                       "FROM NAMELIST N JOIN TRANSACT T "
                                       "ON T.FILERID = N.FILERID AND T.NAMEID = N.NAMEID WHERE ") +
                        where.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" GROUP BY N.NAMEID, ") + QLatin1String(NameColumns) +
                        having + QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return {sql, values};
}

TRows ReadFilteredExport(const QSqlDatabase &db, const QString &filerId,
                         const TFilterCriteria &criteria)
{
    return ReadStatement(db, FilteredExportStatement(filerId, criteria));
}

} // namespace TlvExportData
