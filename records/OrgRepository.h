#pragma once
#include "EditRow.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// Reads and writes committee rows (ORGS). Every write stamps the row and runs in
// one database transaction; failures throw TDbError with the database's message
// and leave the table as it was.
class TOrgRepository
{
public:
    explicit TOrgRepository(const QSqlDatabase &db) : m_db(db) {}

    // The columns of ORGS in table order, with their widths and required flags.
    static const QList<TEditRow::TFieldDef> &Fields();
    // Starting values of a new committee row.
    static QVariantMap NewRowDefaults();

    bool FilerIDExists(const QString &filerId);
    // Every column of one committee; empty when there is none.
    QVariantMap Read(const QString &filerId);

    // Stamps the row (MODIFIED_DATE, MODIFIED_USER) and inserts it. A filer id that
    // another committee already has is refused before anything is written.
    void Insert(TEditRow &row);
    // Stamps the row and writes its changed columns to the committee filerId.
    void Update(const QString &filerId, TEditRow &row);

    static QString DuplicateFilerIDText(const QString &filerId);

private:
    QSqlDatabase m_db;
};
