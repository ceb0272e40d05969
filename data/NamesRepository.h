#pragma once
#include "EditRow.h"
#include "Result.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// The committee's names (NAMELIST): the use count, reading one name,
// and the writes of the name windows. Every write stamps the row and runs in one
// database transaction; failures throw TDbError and leave the table as it was. A
// text the table cannot hold (TextCheck) is refused naming its column, before
// anything is written.
class TNamesRepository
{
public:
    explicit TNamesRepository(const QSqlDatabase &db) : m_db(db) {}

    // The columns of NAMELIST in table order, with widths and required flags.
    static const QList<TEditRow::TFieldDef> &Fields();
    // The names list: every column of the names of a committee (first value) whose
    // NAMETYPEID lies between the second and third values, with the name type's
    // text, by name ascending or descending.
    static QString ListSql(bool ascending);
    // Transactions of the committee that use the name, whatever their accounts.
    int CountNameUse(const QString &filerId, int nameId);
    // Every column of one name; empty when there is none.
    QVariantMap Read(const QString &filerId, int nameId);

    // Gives the row the committee, the next NAMEID, DELETED "F", NAMETS and the
    // stamps, inserts it and returns the new id.
    int Insert(const QString &filerId, TEditRow &row);
    // Stamps the row and writes its changed columns.
    void Update(const QString &filerId, int nameId, TEditRow &row);
    // Deletes the name unless a transaction uses it (then Refused, nothing written,
    // nothing shown). Database errors pass on as TDbError.
    TResult Delete(const QString &filerId, int nameId);

private:
    QSqlDatabase m_db;
};
