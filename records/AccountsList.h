#pragma once
#include "ReportData.h"

#include <QObject>
#include <QString>

class TRecordSet;
class TLookups;

// The chart of accounts as the accounts list shows it: every account but the
// fund accounts 250, 800, 810 and 820, with the open committee's balance of
// each balance-sheet account, in one of six orders. Runs without a window.
class TAccountsList : public QObject
{
    Q_OBJECT
public:
    explicit TAccountsList(TLookups &lookups, QObject *parent = nullptr);

    // The rows: ACCOUNTID, ACCOUNTNAME, ACCOUNTTYPEID, ACCOUNTTYPE, BALANCESHEET and
    // the calculated Balance ("$,0.00"; empty while balances are off and for
    // accounts off the balance sheet).
    TRecordSet *Accounts() const { return cdsAccounts; }

    // The accounts never listed.
    static QList<int> HiddenAccounts() { return {250, 800, 810, 820}; }
    // The orders by name: "AccountID_ASC", "AccountID_DSC", "AccountName_ASC",
    // "AccountName_DSC", "AccountType_ASC", "AccountType_DSC".
    static QStringList IndexNames();
    void SetIndexName(const QString &name);
    QString IndexName() const { return m_index; }
    // The order a title click on a field chooses for a sort state (2 ascending);
    // empty for a field without one.
    static QString IndexForTitle(const QString &fieldName, int sortState);

    // Reads the sums and the accounts for the open committee (throws TDbError);
    // the first account becomes current.
    void Open();
    // Reads again and stands on the account that was current; on the first when it
    // is gone (throws TDbError).
    void RefreshAccounts();

    bool ShowBalance() const { return m_showBalance; }
    // Changes whether balances are computed; the rows are read again when open.
    // Nothing happens when the flag already has this value.
    void SetShowBalance(bool show);

    // The balance an account shows: credits less debits for types 1 and 5,
    // debits less credits for the others; empty off the balance sheet.
    static QString BalanceText(int accountId, int accountTypeId, const QString &balanceSheet,
                               const TlvReportData::TAccountTotals &totals);

    int CurrentAccountID() const; // -1 when the list is empty
    QString CurrentAccountName() const;

private:
    TLookups &m_lookups;
    TRecordSet *cdsAccounts;
    TlvReportData::TAccountTotals m_totals;
    QString m_index = QStringLiteral("AccountID_ASC");
    bool m_showBalance = true;
};
