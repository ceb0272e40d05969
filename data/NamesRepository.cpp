/*
 * Lists, reads, inserts, updates and deletes a committee's rows in NAMELIST. Fields() is the
 * column table shared by the writes: Insert and Update walk it to pick the values of a TEditRow
 * that reach the database, so neither writes a column it lacks. Both pass the row's texts through
 * checkTexts before they open a transaction, while Delete asks CountNameUse inside its own.
 * Leaving a write before Commit, by a return or an exception, stores nothing.
 */
#include "NamesRepository.h"

#include "DataPart.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "RowWriter.h"
#include "TextCheck.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

const QList<TEditRow::TFieldDef> &TNamesRepository::Fields()
{
    // Width 0 stands at columns that hold numbers or times, such as NAMEID and NAMETS; the other
    // widths are the text lengths.
    static const QList<TEditRow::TFieldDef> fields = {
        {"FILERID", 20, true},       {"NAMEID", 0, true},    {"NAMETS", 0, true},
        {"NAMETYPEID", 0, true},     {"NAME", 50, true},     {"ADDRESS1", 40, true},
        {"ADDRESS2", 40, false},     {"CITY", 20, true},     {"STATE", 5, true},
        {"ZIP", 10, true},           {"PHONE", 14, false},   {"OCCUPATION", 50, false},
        {"EMPLOYER", 50, false},     {"PACID", 20, false},   {"FAXPHONE", 14, false},
        {"EMAIL", 30, false},        {"USER1", 10, false},   {"USER2", 10, false},
        {"USER3", 10, false},        {"USER4", 10, false},   {"OFFICEID", 0, false},
        {"AFFILIATION", 15, false},  {"COUNTYID", 0, false}, {"MODIFIED_DATE", 0, true},
        {"MODIFIED_USER", 20, true}, {"DELETED", 1, false},  {"CANDYEAR", 0, false},
    };
    return fields;
}

QString TNamesRepository::ListSql(bool ascending)
{
    // BETWEEN includes both bounds: 1 and 3 list the types 1, 2 and 3, and equal bounds list a
    // single type. The join drops a name whose NAMETYPEID has no row in NAMETYPE.
    QString sql = QStringLiteral("SELECT T1.FILERID, T1.NAMEID, T1.NAMETS, T1.NAMETYPEID, T1.NAME, "
                                 "T1.ADDRESS1, T1.ADDRESS2, T1.CITY, T1.STATE, T1.ZIP, T1.PHONE, "
                                 "T1.OCCUPATION, T1.EMPLOYER, T1.PACID, T1.FAXPHONE, T1.EMAIL, "
                                 "T1.USER1, T1.USER2, T1.USER3, T1.USER4, T1.OFFICEID, "
                                 "T1.AFFILIATION, T1.COUNTYID, T1.MODIFIED_DATE, T1.MODIFIED_USER, "
                                 "T1.DELETED, T1.CANDYEAR, T2.NameType\n"
                                 "FROM NAMELIST T1, NAMETYPE T2\n"
                                 "WHERE T1.NAMETYPEID = T2.NAMETYPEID\n"
                                 "AND T1.FILERID = ?\n"
                                 "AND T1.NAMETYPEID BETWEEN ? AND ?\n");
    // DESC covers the name alone; equal names stay in ascending order of their type in both cases.
    sql += ascending ? QStringLiteral("ORDER BY Name, NameType")
                     : QStringLiteral("ORDER BY Name DESC, NameType");
    return sql;
}

int TNamesRepository::CountNameUse(const QString &filerId, int nameId)
{
    QSqlQuery q(m_db);
    DbPrepare(
        q, QStringLiteral("SELECT COUNT(TRANSID) FROM TRANSACT WHERE FILERID = ? AND NAMEID = ?"));
    q.addBindValue(filerId);
    q.addBindValue(nameId);
    DbExec(q);
    return q.next() ? q.value(0).toInt() : 0;
}

QVariantMap TNamesRepository::Read(const QString &filerId, int nameId)
{
    QSqlQuery q(m_db);
    DbPrepare(q, QStringLiteral("SELECT * FROM NAMELIST WHERE FILERID = ? AND NAMEID = ?"));
    q.addBindValue(filerId);
    q.addBindValue(nameId);
    DbExec(q);
    return DbNextRow(q);
}

// Refuses a text the table cannot hold, naming the column; normalises the others.
static void checkTexts(TEditRow &row, const QStringList &only = {})
{
    if (const auto refusal = TextCheck::CheckRow(row, nullptr, only))
        throw TDbError(refusal->message, false);
}

int TNamesRepository::Insert(const QString &filerId, TEditRow &row)
{
    checkTexts(row);
    TDbTransaction tr(m_db);
    // The number is taken inside the transaction that stores the row, so taking it and using it
    // belong to one unit of work.
    const int nameId = NextCommitteeID(m_db, TIdKind::NameId, filerId);
    const QDateTime now = QDateTime::currentDateTime();
    row.SetValue(QStringLiteral("FILERID"), filerId);
    row.SetValue(QStringLiteral("NAMEID"), nameId);
    row.SetValue(QStringLiteral("DELETED"), QStringLiteral("F"));
    row.SetValue(QStringLiteral("NAMETS"), now);
    row.SetValue(QStringLiteral("MODIFIED_DATE"), now);
    row.SetValue(QStringLiteral("MODIFIED_USER"), QStringLiteral("USER"));
    TRowWriter::TColumnValues values;
    // Null values are left out of the statement, which leaves those columns to the database's
    // default or null.
    for (const TEditRow::TFieldDef &f : Fields())
        if (!row.IsNull(f.name))
            values.append({f.name, row.Value(f.name)});
    TRowWriter(m_db, QStringLiteral("NAMELIST")).Insert(values);
    tr.Commit();
    return nameId;
}

void TNamesRepository::Update(const QString &filerId, int nameId, TEditRow &row)
{
    // The stamps are set first so that they are among the changed columns collected below.
    row.SetValue(QStringLiteral("MODIFIED_DATE"), QDateTime::currentDateTime());
    row.SetValue(QStringLiteral("MODIFIED_USER"), QStringLiteral("USER"));
    checkTexts(row, row.ChangedFields());
    // The list is taken again after the check, because checkTexts may have normalised a text in
    // the row.
    const QStringList changed = row.ChangedFields();
    TRowWriter::TColumnValues values;
    for (const TEditRow::TFieldDef &f : Fields()) {
        if (!changed.contains(f.name) || f.name == QLatin1String("FILERID") ||
            f.name == QLatin1String("NAMEID"))
            continue;
        values.append({f.name, row.Value(f.name)});
    }
    TDbTransaction tr(m_db);
    TRowWriter(m_db, QStringLiteral("NAMELIST"),
               {QStringLiteral("FILERID"), QStringLiteral("NAMEID")})
        .Update(values, {filerId, nameId});
    tr.Commit();
}

TResult TNamesRepository::Delete(const QString &filerId, int nameId)
{
    TDbTransaction tr(m_db);
    // The count and the delete share one transaction; a refusal returns with it uncommitted.
    if (CountNameUse(filerId, nameId) > 0)
        return TResult::refused(QStringLiteral("Name is used in transactions. Cannot delete."));
    {
        QSqlQuery q(m_db);
        DbPrepare(q, QStringLiteral("DELETE FROM NAMELIST WHERE FILERID = ? AND NAMEID = ?"));
        q.addBindValue(filerId);
        q.addBindValue(nameId);
        DbExec(q);
    }
    tr.Commit();
    return TResult::done();
}
