#pragma once
#include "EditRow.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// Committee rows (ORGS) as the committee window reads them. The writes go
// through the data module's committee writer (Tdm::SaveOrgRow).
class TOrgRepository
{
public:
    explicit TOrgRepository(const QSqlDatabase &db) : m_db(db) {}

    // The columns of ORGS in table order, with their widths and required flags.
    static const QList<TEditRow::TFieldDef> &Fields();
    // The committee chooser's list: the id and name of every committee.
    static QString ChooserSql();

    // Every column of one committee; empty when there is none. Throws TDbError.
    QVariantMap Read(const QString &filerId);

private:
    QSqlDatabase m_db;
};
