#pragma once
#include "DataPart.h"
#include "Money.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>

class TOptData;
class TRecordSet;

// The rules of an account's register: which rows raise its balance, what its two
// amount columns are called, when a balance shows in red.
namespace TRegisterRules {

// Accounts of type 1 and 5 grow with what is credited to them; all others with
// what is debited.
bool CreditsRaise(int accountTypeId);
// What one row adds to the account's balance: the amount when it is credited to the
// account, less the amount when it is debited from it, the other way round unless
// credits raise the account. A row with the account on both sides adds nothing.
Money Step(int accountId, int accountTypeId, int debitAccountId, int creditAccountId, Money amount);
// The row is shown in the increase column (else in the decrease column).
bool IsIncrease(int accountId, int accountTypeId, int debitAccountId, int creditAccountId);

// The titles of the increase and decrease columns; the account's number decides.
struct TAmountTitles
{
    QString increase;
    QString decrease;
};
TAmountTitles AmountTitles(int accountId);

// A balance is shown in red when it is below zero once rounded to cents.
bool ShowsRed(Money balance);
// The colour of such a balance, in the register's rows (the foreground of their
// "Balance" column) and under them.
QColor NegativeColor();

} // namespace TRegisterRules

// The register's filter by name: the text equals the name, or with a trailing "*"
// starts it; case-sensitive; every other character stands for itself. An empty
// text matches the rows without a name.
class TNameFilter
{
public:
    explicit TNameFilter(const QString &text = QString());
    bool Matches(const QVariant &name) const;
    QString Text() const { return m_text; }
    // What the register's label shows.
    QString Label() const;

private:
    QString m_text;
    QString m_prefix;
    bool m_prefixMatch = false;
};

// The rows of one account's register for the open committee, in date and TRANSID
// order, with the other account's name, the two amount texts and a running balance
// that counts every row of the account whatever the filter hides.
class TAccountRegister : public QObject
{
    Q_OBJECT
public:
    // Reads through the connection for the committee the options hold open.
    TAccountRegister(QSqlDatabase &db, TOptData &opt, QObject *parent = nullptr);

    // Reads the chart of accounts and the account's rows (throws TDbError). An
    // account that is not in the chart has no name and type 0.
    void Open(int accountId);
    int AccountID() const { return m_accountId; }
    int AccountTypeID() const { return m_accountTypeId; }
    QString AccountName() const { return m_accountName; }
    bool AccountFound() const { return m_accountFound; }
    QString AccountNameOf(int accountId) const { return m_accountNames.value(accountId); }

    // The rows shown: FILERID, TRANSID, TRANSDATE, Name, AMOUNT, CREDITACCOUNTID,
    // DEBITACCOUNTID, NAMEID, TransMemo, REFNO, MASTERTRANSID, and the calculated
    // AccountName, CreditAmount, DebitAmount and Balance.
    TRecordSet *cdsTrans() const { return m_trans; }

    // Reads every row again, keeping the current TRANSID or going to the last row.
    void Refresh();
    // Brings the rows up to date after writes (only the rows written when that is
    // all that changed), keeping the current TRANSID or going to the last row.
    void ApplyChanges(const TDataChanges &changes);

    void SetNameFilter(const TNameFilter &filter);
    void ClearFilter();
    bool Filtered() const;

    // The balance over every row of the account (the filter does not count).
    Money EndingBalance() const { return m_ending; }

    // The row's balance after it (0 for a row without a date).
    static Money BalanceOf(const TRecordSet &set, int record);

signals:
    void refreshed();

private:
    void keepCurrent(const std::function<void()> &read);
    void computeEnding();
    // What one record adds to the balance, read by field index.
    Money stepOf(const TRecordSet &set, int source) const;
    bool increaseOf(const TRecordSet &set, int source) const;

    QSqlDatabase &m_db;
    TOptData &m_opt;
    TRecordSet *m_trans = nullptr;
    QHash<int, QString> m_accountNames;
    int m_accountId = 0;
    int m_accountTypeId = 0;
    QString m_accountName;
    bool m_accountFound = false;
    Money m_ending;
    int m_endingTotal = -1;
    // the indexes of the fields the calculated columns read (known once opened)
    int m_fDate = -1, m_fDebit = -1, m_fCredit = -1, m_fAmount = -1, m_fRunning = -1;
};
