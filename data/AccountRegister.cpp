/*
 * Lists the transactions of one account with a running balance and an ending balance, both built
 * from a signed step for each row. TRegisterRules decides the sign from the account's type and the
 * side it is on; the constructor hands these rules to the record set as calculated fields, a
 * running sum and a total. Open() sets the account before it reads, because those functions take
 * it from the members each time they run. Later reads go through keepCurrent(), which looks after
 * the current row, takes the ending balance anew and emits refreshed().
 */
#include "AccountRegister.h"

#include "DataModule.h"
#include "DbError.h"
#include "OptData.h"
#include "RecordSet.h"
#include "TypeCodes.h"

#include <QSqlQuery>

namespace TRegisterRules {

// Decides the sign for the whole register: for these two types a credit to the account raises its
// balance and a debit lowers it; for other types it is the other way round.
bool CreditsRaise(int accountTypeId)
{
    return accountTypeId == TAccountType::Bank || accountTypeId == TAccountType::Expense;
}

// A credit of 50.00 to a bank account gives +50.00 and a debit -50.00; for a type where debits
// raise the balance the signs swap. With the account on both sides the amount is added and taken
// off again, which gives zero.
Money Step(int accountId, int accountTypeId, int debitAccountId, int creditAccountId, Money amount)
{
    Money step;
    if (creditAccountId == accountId)
        step += amount;
    if (debitAccountId == accountId)
        step -= amount;
    return CreditsRaise(accountTypeId) ? step : -step;
}

// Tests the opposite side rather than the account's own, so a transaction with the account on both
// sides counts as a decrease for every type.
bool IsIncrease(int accountId, int accountTypeId, int debitAccountId, int creditAccountId)
{
    if (CreditsRaise(accountTypeId))
        return debitAccountId != accountId;
    return creditAccountId != accountId;
}

TAmountTitles AmountTitles(int accountId)
{
    struct TTitleRow
    {
        int accounts[3];
        const char *increase;
        const char *decrease;
    };
    static const TTitleRow Rows[] = {
        {{100, 0, 0}, "Deposit", "Payment"},
        {{300, 310, 0}, "Loan Amt", "Payment"},
        {{400, 0, 0}, "Billed", "Paid"},
        {{200, 210, 220}, "Contribution", "Refund"},
    };
    // Unused places in a row hold 0, so an account id of 0 is kept from matching them and gets the
    // general titles.
    for (const TTitleRow &row : Rows)
        for (int id : row.accounts)
            if (id != 0 && id == accountId)
                return {QString::fromLatin1(row.increase), QString::fromLatin1(row.decrease)};
    return {QStringLiteral("Increase"), QStringLiteral("Decrease")};
}

bool ShowsRed(Money balance)
{
    // ten-thousandths to cents, half away from zero
    const int64_t raw = balance.raw();
    // Raw -50 gives -1 cent and is red; raw -49 gives 0 and is not, so a balance that rounds to
    // 0.00 is never red.
    const int64_t cents = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    return cents < 0;
}

QColor NegativeColor()
{
    return QColor(255, 0, 0);
}

} // namespace TRegisterRules

// ---- filter --------------------------------------------------------------------------

TNameFilter::TNameFilter(const QString &text) : m_text(text)
{
    // "Smith*" keeps "Smith" as the prefix. A lone "*" leaves an empty prefix, which matches each
    // name that is not null.
    m_prefixMatch = text.endsWith(QLatin1Char('*'));
    m_prefix = m_prefixMatch ? text.chopped(1) : text;
}

bool TNameFilter::Matches(const QVariant &name) const
{
    const QString value = name.isNull() ? QString() : name.toString();
    if (m_text.isEmpty())
        return value.isEmpty();
    if (name.isNull())
        return false;
    return m_prefixMatch ? value.startsWith(m_prefix, Qt::CaseSensitive)
                         : value.compare(m_prefix, Qt::CaseSensitive) == 0;
}

QString TNameFilter::Label() const
{
    return QStringLiteral("Name='") + m_text + QLatin1Char('\'');
}

// ---- register ------------------------------------------------------------------------

namespace {
// Shared by the list and the single-record statement, so both give the same columns in the same
// places; TField counts on this order. It ends inside the WHERE clause, so a further condition or
// an ORDER BY can follow. The left join keeps transactions that have no name.
const QString TransColumns = QStringLiteral(
    "SELECT T.FILERID, T.TRANSID, CAST(T.TRANSDATE AS DATE) AS TRANSDATE, N.NAME AS \"Name\", "
    "T.AMOUNT, "
    "T.CREDITACCOUNTID, T.DEBITACCOUNTID, T.NAMEID, T.TRANSMEMO AS \"TransMemo\", T.REFNO, "
    "T.MASTERTRANSID "
    "FROM TRANSACT T LEFT JOIN NAMELIST N ON T.FILERID = N.FILERID AND T.NAMEID = N.NAMEID "
    "WHERE T.FILERID = ? AND (T.CREDITACCOUNTID = ? OR T.DEBITACCOUNTID = ?)");

// The places of the statement's columns, and of the running balance after them
// (the calculated columns follow the stored ones in the order they were added).
enum TField { FDate = 2, FAmount = 4, FCredit = 5, FDebit = 6, StoredFields = 11 };
// AccountName, CreditAmount and DebitAmount take the places 11 to 13, so the running sum is at 14.
// A calculated field added ahead of it moves this number.
constexpr int FRunning = StoredFields + 3;

Money amountOf(const QVariant &v)
{
    return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
}
} // namespace

TAccountRegister::TAccountRegister(QSqlDatabase &db, TOptData &opt, QObject *parent)
    : QObject(parent), m_db(db), m_opt(opt)
{
    m_trans = new TRecordSet(this);
    m_trans->setObjectName(QStringLiteral("cdsTrans"));
    m_trans->SetKeyFields({QStringLiteral("TRANSID")});
    // the order of the list; rows read again by key keep their place in it
    m_trans->SetSort({QStringLiteral("TRANSDATE"), QStringLiteral("TRANSID")});
    m_fDate = FDate;
    m_fAmount = FAmount;
    m_fCredit = FCredit;
    m_fDebit = FDebit;
    m_fRunning = FRunning;

    m_trans->AddCalculatedField(
        QStringLiteral("AccountName"), [this](const TRecordSet &set, int source) -> QVariant {
            const int debit = set.SourceValue(source, m_fDebit).toInt();
            const int credit = set.SourceValue(source, m_fCredit).toInt();
            // The name shown is that of the other side of the transaction; an id not in the list
            // gives an empty name.
            return m_accountNames.value(debit == m_accountId ? credit : debit);
        });
    m_trans->AddCalculatedField(QStringLiteral("CreditAmount"),
                                [this](const TRecordSet &set, int source) -> QVariant {
                                    // The column follows the balance, not the side: it holds the
                                    // amounts that raise the account, and DebitAmount the rest, so
                                    // a row fills one of the two.
                                    if (!increaseOf(set, source))
                                        return QString();
                                    return amountOf(set.SourceValue(source, m_fAmount)).format();
                                });
    m_trans->AddCalculatedField(QStringLiteral("DebitAmount"),
                                [this](const TRecordSet &set, int source) -> QVariant {
                                    if (increaseOf(set, source))
                                        return QString();
                                    return amountOf(set.SourceValue(source, m_fAmount)).format();
                                });
    // Each row's balance is the one before it plus its step; a row without a date
    // adds nothing. The steps are taken when rows are read or change, the sums run
    // as numbers.
    m_trans->AddRunningSum(
        QStringLiteral("RunningBalance"),
        [this](const TRecordSet &set, int source) -> qint64 {
            if (set.SourceValue(source, m_fDate).isNull())
                return 0;
            return stepOf(set, source).raw();
        },
        [](qint64 sum) { return QVariant::fromValue(Money::fromRaw(sum)); },
        TRecordSet::TRunningScope::AllRecords);
    // the ending balance: every row's step, kept as rows change
    m_endingTotal = m_trans->AddTotal(
        [this](const TRecordSet &set, int source) { return stepOf(set, source).raw(); });
    m_trans->AddCalculatedField(QStringLiteral("Balance"),
                                [this](const TRecordSet &set, int source) -> QVariant {
                                    // A row without a date shows zero here instead of the sum
                                    // carried down to it, though the ending total does count its
                                    // step.
                                    if (set.SourceValue(source, m_fDate).isNull())
                                        return QVariant::fromValue(Money());
                                    return set.SourceValue(source, m_fRunning);
                                });
    // a balance below zero is shown in red
    m_trans->SetRoleFunc(QStringLiteral("Balance"), Qt::ForegroundRole,
                         [](const TRecordSet &set, int source) -> QVariant {
                             const QVariant v = set.SourceValue(source, QStringLiteral("Balance"));
                             if (v.isNull() || !TRegisterRules::ShowsRed(v.value<Money>()))
                                 return QVariant();
                             return TRegisterRules::NegativeColor();
                         });
}

Money TAccountRegister::stepOf(const TRecordSet &set, int source) const
{
    return TRegisterRules::Step(
        m_accountId, m_accountTypeId, set.SourceValue(source, m_fDebit).toInt(),
        set.SourceValue(source, m_fCredit).toInt(), amountOf(set.SourceValue(source, m_fAmount)));
}

bool TAccountRegister::increaseOf(const TRecordSet &set, int source) const
{
    return TRegisterRules::IsIncrease(m_accountId, m_accountTypeId,
                                      set.SourceValue(source, m_fDebit).toInt(),
                                      set.SourceValue(source, m_fCredit).toInt());
}

void TAccountRegister::Open(int accountId)
{
    // Set before the transactions are read, since stepOf() uses these members while the rows come
    // in. An account that is not found leaves an empty name and type 0.
    m_accountId = accountId;
    m_accountNames.clear();
    m_accountFound = false;
    m_accountName.clear();
    m_accountTypeId = 0;
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        DbPrepare(q, QStringLiteral("SELECT ACCOUNTID, ACCOUNTNAME, ACCOUNTTYPEID FROM ACCOUNTS"));
        DbExec(q);
        while (q.next()) {
            const int id = q.value(0).toInt();
            m_accountNames.insert(id, q.value(1).toString());
            if (id == accountId) {
                m_accountFound = true;
                m_accountName = q.value(1).toString();
                m_accountTypeId = q.value(2).toInt();
            }
        }
    }
    const QString filerId = m_opt.GetLastOrg().trimmed();
    m_trans->SetConnection(m_db);
    m_trans->SetSQL(TransColumns + QStringLiteral(" ORDER BY T.TRANSDATE, T.TRANSID, N.NAME"));
    // One placeholder more than the list has, for the key of the row to read again.
    m_trans->SetRecordSQL(TransColumns + QStringLiteral(" AND T.TRANSID = ?"));
    m_trans->SetParams({filerId, accountId, accountId});
    m_trans->Open();
    m_trans->Last();
    computeEnding();
    emit refreshed();
}

void TAccountRegister::keepCurrent(const std::function<void()> &read)
{
    // Taken before the read, to tell afterwards whether the same row is still current. If it is
    // gone, or there was none, the list goes to its last row.
    const QVariant current = m_trans->FieldByName(QStringLiteral("TRANSID"));
    read();
    // the set keeps its current record by key when it can (no search needed here)
    if (current.isNull() || m_trans->FieldByName(QStringLiteral("TRANSID")) != current)
        m_trans->Last();
    // Comes before the signal, so that a receiver finds the new ending balance.
    computeEnding();
    emit refreshed();
}

void TAccountRegister::Refresh()
{
    if (!m_trans->Active())
        return;
    keepCurrent([this] { m_trans->Refresh(); });
}

void TAccountRegister::ApplyChanges(const TDataChanges &changes)
{
    if (!m_trans->Active())
        return;
    // Changes not told as transaction ids need the whole list read again. This comes before the
    // test for an empty transIds, which would otherwise end the call with the old rows still
    // shown.
    if (changes.names || changes.allTransactions || changes.other) {
        Refresh();
        return;
    }
    if (changes.transIds.isEmpty())
        return;
    keepCurrent([&] { ApplyTransactionChanges(*m_trans, changes); });
}

void TAccountRegister::SetNameFilter(const TNameFilter &filter)
{
    // The filter is captured by copy, because the set calls this function after the caller's
    // object may be gone.
    m_trans->SetFilter([filter](const TRecordSet &set, int source) {
        return filter.Matches(set.SourceValue(source, QStringLiteral("Name")));
    });
}

void TAccountRegister::ClearFilter()
{
    m_trans->ClearFilter();
}

bool TAccountRegister::Filtered() const
{
    return m_trans->Filtered();
}

Money TAccountRegister::BalanceOf(const TRecordSet &set, int record)
{
    const QVariant v = set.Value(record, QStringLiteral("Balance"));
    return v.isNull() ? Money() : v.value<Money>();
}

void TAccountRegister::computeEnding()
{
    m_ending = Money::fromRaw(m_trans->Total(m_endingTotal));
}
