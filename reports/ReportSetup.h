#pragma once
#include "ReportRepository.h"

#include <QString>
#include <QStringList>
#include <vector>

// One account pair a schedule lists: debit -> credit, 0 = any account.
struct TReportSetupTransItem
{
    int SourceAccount = 0; // DEBITACCOUNTID
    int TargetAccount = 0; // CREDITACCOUNTID
};

// One disclosure schedule: what it lists and how its rows are printed.
struct TReportSetupItem
{
    QString Name;
    QString Title;
    QString ColumnADesc;
    int NumColumns = 0;                       // 3, 4 or 5
    std::vector<TReportSetupTransItem> Trans; // empty for F-3
    QStringList Fields; // keys of the name-and-address block, without regard to case
    bool TotalLine = false;

    bool HasField(const QString &key) const { return Fields.contains(key, Qt::CaseInsensitive); }
    std::vector<TReportPair> Pairs() const;
};

// The seventeen schedules A to F-3, in their fixed order (the index is the
// definition's identity).
using TReportSetup = std::vector<TReportSetupItem>;

// The built-in table.
const TReportSetup &ReportSetupTable();
