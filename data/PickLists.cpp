/*
 * Runs fixed queries for states, offices and counties and turns each result into a pick list
 * through read(), which expects the value in the first column and the text in the second.
 */
#include "PickLists.h"

#include "DbError.h"

#include <QSqlQuery>

namespace {
const QString OfferedOffices =
    QStringLiteral("select OFFICEID, OFFICENAME from OFFCODE where OFFICEID = 1 or COUNTYID <> 0");
}

TPickList TPickLists::States()
{
    // The code is selected twice to fill both columns that read() takes.
    return read(QStringLiteral("select STATEID, STATEID from STATES order by 1"));
}

TPickList TPickLists::Offices()
{
    return read(OfferedOffices);
}

TPickList TPickLists::OfficesByName()
{
    return read(OfferedOffices + QStringLiteral(" order by OFFICENAME"));
}

TPickList TPickLists::Counties()
{
    return read(QStringLiteral("select COUNTYID, COUNTYNAME from COUNTIES order by COUNTYNAME"));
}

// The first column is the value, the second the text.
TPickList TPickLists::read(const QString &sql)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    DbPrepare(q, sql);
    DbExec(q);
    TPickList list;
    while (q.next())
        list.append({q.value(1).toString(), q.value(0)});
    return list;
}
