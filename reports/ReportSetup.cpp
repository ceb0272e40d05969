/*
 * Keeps the disclosure schedules as one literal table and hands it out as a single list shared by
 * its callers. The first call of ReportSetupTable() runs build(), which copies each literal row
 * into a TReportSetupItem. Later calls return the same constant list, so nothing is rebuilt.
 * Pairs() then gives the account pairs of one schedule as plain pairs of numbers.
 */
#include "ReportSetup.h"

namespace {

// The literal form of a schedule. The rows below fill it by position, so the members must stay in
// this order: two swapped texts would still compile and come out in the wrong place.
struct TSetupRow
{
    const char *name;
    const char *title;
    const char *columnA;
    int numColumns;
    // In the table this is set for the four-column rows alone; those with three or five columns
    // leave it false.
    bool totalLine;
    QStringList fields;
    // Debit account first, then credit: {210, 100} is source 210 and target 100, while {300, 0}
    // takes source 300 with any target.
    std::vector<TReportSetupTransItem> pairs;
};

// These keys are objects built at program start, and build() copies them, so the table is to be
// asked for only after static initialisation.
const QString kName = QStringLiteral("NAME");
const QString kAddress = QStringLiteral("ADDRESS");
const QString kOccupation = QStringLiteral("OCCUPATION");
const QString kEmployer = QStringLiteral("EMPLOYER");
const QString kMemo = QStringLiteral("TRANSMEMO");
const QString kBenefit = QStringLiteral("BENEFIT");
const QString kCandidate = QStringLiteral("CANDIDATE");

TReportSetup build()
{
    const TSetupRow rows[] = {
        {"A",
         "Contributions more than $25 (from INDIVIDUALS)",
         "Name, Address, Occupation and Employer of Contributor",
         4,
         true,
         {kName, kAddress, kOccupation, kEmployer, kMemo},
         {{210, 100}}},
        {"A-1",
         "Contributions $25 or less (AGGREGATE AMOUNT)",
         "Description",
         3,
         false,
         {kMemo},
         {{200, 100}}},
        {"B",
         "Contributions from POLITICAL COMMITTEES",
         "ID#, Name, Address of Contributing Committee",
         4,
         true,
         {kName, kAddress, kMemo},
         {{220, 100}}},
        {"C",
         "Candidate Loans",
         "Name and Address from whom received",
         4,
         true,
         {kName, kAddress, kMemo},
         {{300, 0}}},
        {"C-1",
         "Other Loans",
         "Name and Address of each endorser or guarantor of loan",
         4,
         true,
         {kName, kAddress, kMemo},
         {{310, 0}}},
        {"D",
         "Expenditures for Operating Expenses",
         "Name and Address to whom expenditure was made",
         3,
         false,
         {kName, kAddress, kMemo},
         {{100, 400}, {100, 700}}},
        {"D-1",
         "Independent Expenditures",
         "Recipient of Expenditure and Candidate who is benefitted or opposed",
         3,
         false,
         {kName, kAddress, kMemo, kBenefit, kCandidate},
         {{100, 410}}},
        {"D-2",
         "Loans Made by Reporting Committee",
         "Name and Address to whom loan was made",
         3,
         false,
         {kName, kAddress, kMemo},
         {{100, 320}}},
        {"D-3",
         "Offsets to Operating Expenses",
         "Name and Address from whom refund or rebate was received",
         3,
         false,
         {kName, kAddress, kMemo},
         {{710, 100}}},
        {"D-4",
         "Repayment of Candidate Loans",
         "Name and Address to whom repayment was made",
         3,
         false,
         {kName, kAddress},
         {{100, 300}}},
        {"D-5",
         "Repayment of All Other Loans",
         "Name and Address to whom repayment was made",
         3,
         false,
         {kName, kAddress},
         {{100, 310}}},
        {"D-6",
         "Transfers to Other Political Committees",
         "Name and Address to whom transfer was made",
         3,
         false,
         {kName, kAddress, kMemo},
         {{100, 600}}},
        {"D-7",
         "Any Other Disbursement",
         "Name and Address to whom disbursement was made",
         3,
         false,
         {kName, kAddress, kMemo},
         {{100, 440}, {100, 630}}},
        {"E",
         "In-Kind Contributions and Expenditures",
         "Name and Address from whom received or whom given",
         3,
         false,
         {kName, kAddress, kMemo, kOccupation, kEmployer},
         {{500, 100}, {100, 510}}},
        {"F-1",
         "Dividends, Interest, and Other Receipts",
         "Name and Address",
         3,
         false,
         {kName, kAddress, kMemo},
         {{610, 100}, {240, 100}, {230, 100}, {320, 100}}},
        {"F-2",
         "Refunds and Offsets to Contributions Received",
         "Name and Address",
         3,
         false,
         {kName, kAddress, kMemo},
         {{100, 210}, {100, 220}}},
        {"F-3", "Outstanding Debts", "Name and Address", 5, false, {kName, kAddress, kMemo}, {}},
    };
    // The rows are appended in array order, so "A" gets index 0, "A-1" 1 and "B" 2. A row put in
    // between would shift the index of those after it.
    TReportSetup setup;
    for (const TSetupRow &r : rows) {
        TReportSetupItem item;
        // The texts are read as Latin-1, one byte to a character; a literal with characters beyond
        // that set would come out garbled.
        item.Name = QString::fromLatin1(r.name);
        item.Title = QString::fromLatin1(r.title);
        item.ColumnADesc = QString::fromLatin1(r.columnA);
        item.NumColumns = r.numColumns;
        item.TotalLine = r.totalLine;
        item.Fields = r.fields;
        item.Trans = r.pairs;
        setup.push_back(item);
    }
    return setup;
}

} // namespace

// Copies the pairs in table order: "D" gives (100, 400) and (100, 700). "F-3" has none and gives
// an empty list, which the caller must be ready for.
std::vector<TReportPair> TReportSetupItem::Pairs() const
{
    std::vector<TReportPair> pairs;
    for (const TReportSetupTransItem &t : Trans)
        pairs.push_back({t.SourceAccount, t.TargetAccount});
    return pairs;
}

const TReportSetup &ReportSetupTable()
{
    // A local static is built once, even when threads make the first call together, and the
    // reference stays valid until the program ends.
    static const TReportSetup setup = build();
    return setup;
}
