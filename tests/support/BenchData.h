#pragma once
#include <QList>
#include <QString>

class Tdm;

// What GenerateBooks wrote, for the benchmarks that measure on it.
struct TGeneratedBooks
{
    int names = 0;
    int transactions = 0;
    int firstNameId = 0;    // NAMEIDs firstNameId .. firstNameId + names - 1
    int firstTransId = 0;   // TRANSIDs firstTransId .. firstTransId + transactions - 1
    QList<int> individuals; // NAMEIDs of individual contributors (type 1)
    QList<int> committees;  // NAMEIDs of committee contributors (type 2)
    QList<int> openBills;   // bills (400 -> 700) with a balance left
    QList<int> paidBills;   // bills paid in full (PAID "T")
    QList<int> openDebts;   // transferred debts (630 -> 1) with a balance left
    QList<int> loans;       // loans received (300/310 -> 100)
    int busiestBill = 0;    // the bill with the most payments and credits
};

// Fills one committee with generated books: `names` names of every type (about
// 70% individuals with their contributor classes) and `transactions` rows of the
// whole chart of accounts (contributions, refunds, expenses, bills with payments
// and vendor credits, loans with interest and repayments, transferred debts with
// payments, in-kind contributions and their use, transfers, qualifying
// contributions), dated from January 2019 on in TRANSID order, linked through
// MASTERTRANSID and with the paid flags of bills and debts as the posting
// routines keep them. The same arguments always give the same books. When the
// committee's ORGS row is missing it is made: a candidate committee (type 1, office
// 1, election year 2026). Numbering continues after the committee's rows. Everything is written in
// one database transaction with prepared statements; throws TDbError when the database refuses.
TGeneratedBooks GenerateBooks(Tdm &dm, const QString &filerId, int names, int transactions);
