#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// One choice of a pick list: the text a box shows and the value it stands for.
struct TPickItem
{
    QString text;
    QVariant value;

    bool operator==(const TPickItem &) const = default;
};
using TPickList = QList<TPickItem>;

// The reference lists the committee and name windows offer in their boxes:
// states, offices and counties. Reads throw TDbError.
class TPickLists
{
public:
    explicit TPickLists(const QSqlDatabase &db) : m_db(db) {}

    // The state codes in code order; each code is shown and is its own value.
    TPickList States();
    // The offices a candidate may run for (office 1, "Other Office", and every
    // office tied to a county), named, with the OFFICEID as value: in the order
    // the table holds them, or by name.
    TPickList Offices();
    TPickList OfficesByName();
    // The counties by name, with the COUNTYID as value.
    TPickList Counties();

private:
    TPickList read(const QString &sql);

    QSqlDatabase m_db;
};
