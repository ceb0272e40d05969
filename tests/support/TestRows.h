#pragma once
#include "Money.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Rows written straight to the tables, for tests that need books in a given state
// without going through the program's windows or posting routines. A failed
// statement ends the test program: the test's own set-up is wrong.

// Runs one statement with bound values in a transaction of its own.
void TestExec(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
// The first column of the first row (null when there is none).
QVariant TestScalar(QSqlDatabase &db, const QString &sql, const QVariantList &values = {});

// A NAMELIST row with a complete address.
struct TTestName
{
    QString filerId;
    int nameId = 1;
    int type = 1; // individual
    QString name = QStringLiteral("DOE, JANE");
    QString address1 = QStringLiteral("1 Oak St");
    QString city = QStringLiteral("SPRINGDALE");
    QString zip = QStringLiteral("12345");
    QVariant user4 = {};     // the contributor kind the limits read (IND, PAC, ...)
    QDateTime modified = {}; // now when not given
};
void AddTestName(QSqlDatabase &db, const TTestName &name);

// A TRANSACT row; by default a $25 contribution from name 1 (210 -> 100) made today.
struct TTestTransaction
{
    QString filerId;
    int transId = 1;
    int nameId = 1;
    int debit = 210;
    int credit = 100;
    Money amount = Money::fromDollars(25);
    QDateTime date = {};     // now when not given
    int masterTransId = 0;   // its own number when 0
    QDateTime modified = {}; // now when not given
};
void AddTestTransaction(QSqlDatabase &db, const TTestTransaction &row);
