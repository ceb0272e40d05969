#include "AccountRegister.h"

#include "DataModule.h"
#include "DbError.h"
#include "OptData.h"
#include "RecordSet.h"

#include <QSqlQuery>

namespace TRegisterRules {

bool CreditsRaise(int accountTypeId)
{
    return accountTypeId == 1 || accountTypeId == 5;
}

Money Step(int accountId, int accountTypeId, int debitAccountId, int creditAccountId, Money amount)
{
    Money step;
    if (creditAccountId == accountId)
        step += amount;
    if (debitAccountId == accountId)
        step -= amount;
    return CreditsRaise(accountTypeId) ? step : -step;
}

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
    const int64_t cents = raw >= 0 ? (raw + 50) / 100 : -((-raw + 50) / 100);
    return cents < 0;
}

} // namespace TRegisterRules

// ---- filter --------------------------------------------------------------------------

TNameFilter::TNameFilter(const QString &text) : m_text(text)
{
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
const QString TransColumns = QStringLiteral(
    "SELECT T.FILERID, T.TRANSID, CAST(T.TRANSDATE AS DATE) AS TRANSDATE, N.NAME AS \"Name\", "
    "T.AMOUNT, "
    "T.CREDITACCOUNTID, T.DEBITACCOUNTID, T.NAMEID, T.TRANSMEMO AS \"TransMemo\", T.REFNO, "
    "T.MASTERTRANSID "
    "FROM TRANSACT T LEFT JOIN NAMELIST N ON T.FILERID = N.FILERID AND T.NAMEID = N.NAMEID "
    "WHERE T.FILERID = ? AND (T.CREDITACCOUNTID = ? OR T.DEBITACCOUNTID = ?)");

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

    const auto other = [this](const TRecordSet &set, int source) {
        const int debit = set.SourceValue(source, QStringLiteral("DEBITACCOUNTID")).toInt();
        const int credit = set.SourceValue(source, QStringLiteral("CREDITACCOUNTID")).toInt();
        return debit == m_accountId ? credit : debit;
    };
    const auto increase = [this](const TRecordSet &set, int source) {
        return TRegisterRules::IsIncrease(
            m_accountId, m_accountTypeId,
            set.SourceValue(source, QStringLiteral("DEBITACCOUNTID")).toInt(),
            set.SourceValue(source, QStringLiteral("CREDITACCOUNTID")).toInt());
    };
    m_trans->AddCalculatedField(QStringLiteral("AccountName"),
                                [this, other](const TRecordSet &set, int source) -> QVariant {
                                    return m_accountNames.value(other(set, source));
                                });
    m_trans->AddCalculatedField(
        QStringLiteral("CreditAmount"), [increase](const TRecordSet &set, int source) -> QVariant {
            if (!increase(set, source))
                return QString();
            return amountOf(set.SourceValue(source, QStringLiteral("AMOUNT"))).format();
        });
    m_trans->AddCalculatedField(
        QStringLiteral("DebitAmount"), [increase](const TRecordSet &set, int source) -> QVariant {
            if (increase(set, source))
                return QString();
            return amountOf(set.SourceValue(source, QStringLiteral("AMOUNT"))).format();
        });
    // One pass over the rows in order: each row's balance is the one before it
    // plus its step; a row without a date adds nothing.
    m_trans->AddRunningField(
        QStringLiteral("RunningBalance"),
        [this](const TRecordSet &set, int source, const QVariant &previous) -> QVariant {
            Money balance = previous.isNull() ? Money() : previous.value<Money>();
            if (!set.SourceValue(source, QStringLiteral("TRANSDATE")).isNull())
                balance += TRegisterRules::Step(
                    m_accountId, m_accountTypeId,
                    set.SourceValue(source, QStringLiteral("DEBITACCOUNTID")).toInt(),
                    set.SourceValue(source, QStringLiteral("CREDITACCOUNTID")).toInt(),
                    amountOf(set.SourceValue(source, QStringLiteral("AMOUNT"))));
            return QVariant::fromValue(balance);
        },
        TRecordSet::TRunningScope::AllRecords);
    m_trans->AddCalculatedField(
        QStringLiteral("Balance"), [](const TRecordSet &set, int source) -> QVariant {
            if (set.SourceValue(source, QStringLiteral("TRANSDATE")).isNull())
                return QVariant::fromValue(Money());
            return set.SourceValue(source, QStringLiteral("RunningBalance"));
        });
}

void TAccountRegister::Open(int accountId)
{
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
    m_trans->SetRecordSQL(TransColumns + QStringLiteral(" AND T.TRANSID = ?"));
    m_trans->SetParams({filerId, accountId, accountId});
    m_trans->Open();
    m_trans->Last();
    computeEnding();
    emit refreshed();
}

void TAccountRegister::keepCurrent(const std::function<void()> &read)
{
    const QVariant current = m_trans->FieldByName(QStringLiteral("TRANSID"));
    read();
    if (current.isNull() || !m_trans->Locate(QStringLiteral("TRANSID"), current))
        m_trans->Last();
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
    Money ending;
    const int n = m_trans->SourceCount();
    for (int source = 0; source < n; ++source)
        ending += TRegisterRules::Step(
            m_accountId, m_accountTypeId,
            m_trans->SourceValue(source, QStringLiteral("DEBITACCOUNTID")).toInt(),
            m_trans->SourceValue(source, QStringLiteral("CREDITACCOUNTID")).toInt(),
            amountOf(m_trans->SourceValue(source, QStringLiteral("AMOUNT"))));
    m_ending = ending;
}
